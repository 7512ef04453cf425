/*
 * The repeated-caption layout: the shared base built with repeatedCaptions on, so every record
 * prints its captions.
 */
#include "common/report/LReportG1.h"

TLReportG1F* LReportG1F = nullptr;

TLReportG1F::TLReportG1F(const ReportSource& source, QObject* owner)
    : TLReportBase(source, true, owner), instance_(this, &LReportG1F) {
    setObjectName("LReportG1F");
}

TLReportG1F::~TLReportG1F() = default;
