// The two print layouts' base and the list layout: bands built from the report generator's rows and layout.
#pragma once

#include "common/core/FormBase.h"
#include "common/report/QuickRep.h"
#include "common/report/ReportRows.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class QPagedPaintDevice;
class TRepInfo;
class TReportRows;

// A column of the printed grid.
struct ReportColumn {
    int field = -1; // column of the rows
    QString fieldName;
    QString caption;
    int width = 0;
    TFieldType type = ftUnknown;
    bool visible = true;
};

// What a print layout prints: the rows, the grid's columns in grid order, and the layout's properties. The
// caller keeps the rows and the properties alive while the layout lives.
struct ReportSource {
    const TReportRows* rows = nullptr;
    const TRepInfo* info = nullptr;
    QVector<ReportColumn> columns;
};

// What the two print layouts share: each builds its bands at run time from its source (the report generator's
// rows, grid columns and layout), then previews or prints the report.
class TLReportBase : public QObject {
    Q_OBJECT
public:
    qr::TQuickRep* QuickRep1;
    const TReportRows* ClientDataSet1 = nullptr;

    // Page settings from the source's layout.
    void ApplyPageSettings();
    // Labels, data fields, totals, lines and frames from the source's columns and layout.
    void BuildBands();

    // Lays the pages out and shows them in the preview window; returns when the preview is closed.
    void Preview();
    // Lays the pages out and sends them to a printer or PDF writer.
    void Print(QPagedPaintDevice* device);
    // The pages as they print (for the callers that look at them).
    std::unique_ptr<qr::TQRPrinter> Prepare() const { return QuickRep1->prepare(); }

protected:
    // FormCreate: takes the source's rows, applies the page settings and builds the bands.
    TLReportBase(const ReportSource& source, bool repeatedCaptions, QObject* owner);
    void QuickRep1Preview(const qr::TQRPrinter* printer);

private:
    void addDesignParts();
    const ReportSource source_;
    const bool repeatedCaptions_;
};

// The list layout: one caption row in the column header band, then one line per record.
class TLReportGF : public TLReportBase {
    Q_OBJECT
public:
    explicit TLReportGF(const ReportSource& source, QObject* owner = nullptr);
    ~TLReportGF() override;

private:
    WindowInstance<TLReportGF> instance_;
};

extern TLReportGF* LReportGF;
