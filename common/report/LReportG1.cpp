#include "common/report/LReportG1.h"

TLReportG1F* LReportG1F = nullptr;

TLReportG1F::TLReportG1F(QObject* owner) : TLReportBase(true, owner) {
    setObjectName("LReportG1F");
    LReportG1F = this;
}

TLReportG1F::~TLReportG1F() {
    if (LReportG1F == this)
        LReportG1F = nullptr;
}
