#include "common/report/LReportG1.h"

TLReportG1F* LReportG1F = nullptr;

TLReportG1F::TLReportG1F(const ReportSource& source, QObject* owner) : TLReportBase(source, true, owner) {
    setObjectName("LReportG1F");
    LReportG1F = this;
}

TLReportG1F::~TLReportG1F() {
    if (LReportG1F == this)
        LReportG1F = nullptr;
}
