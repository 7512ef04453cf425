// The repeated-caption print layout: every record is a block of a caption row and a value row.
#pragma once

#include "common/report/LReportG.h"

// The repeated-caption layout: every record is a block of a caption row and a value row.
class TLReportG1F : public TLReportBase {
    Q_OBJECT
public:
    explicit TLReportG1F(const ReportSource& source, QObject* owner = nullptr);
    ~TLReportG1F() override;

private:
    WindowInstance<TLReportG1F> instance_;
};

extern TLReportG1F* LReportG1F;
