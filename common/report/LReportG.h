#pragma once

#include "common/core/FormBase.h"
#include "common/report/QuickRep.h"

#include <QObject>
#include <memory>

class QPagedPaintDevice;
class TRepInfo;
class TReportRows;

// What the two print layouts share: each builds its bands at run time from the open report generator
// (LRepGridF: its rows, its grid's columns and its layout), then previews or prints the report.
class TLReportBase : public QObject {
    Q_OBJECT
public:
    qr::TQuickRep* QuickRep1;
    const TReportRows* ClientDataSet1 = nullptr;

    // Page settings from the generator's layout.
    void ApplyPageSettings();
    // Labels, data fields, totals, lines and frames from the generator's grid and layout.
    void BuildBands(const TRepInfo* info);

    // Lays the pages out and shows them in the preview window; returns when the preview is closed.
    void Preview();
    // Lays the pages out and sends them to a printer or PDF writer.
    void Print(QPagedPaintDevice* device);
    // The pages as they print (for the callers that look at them).
    std::unique_ptr<qr::TQRPrinter> Prepare() const { return QuickRep1->prepare(); }

protected:
    // FormCreate: takes the generator's rows, applies the page settings and builds the bands.
    TLReportBase(bool repeatedCaptions, QObject* owner);
    void QuickRep1Preview(const qr::TQRPrinter* printer);

private:
    void addDesignParts();
    const bool repeatedCaptions_;
};

// The list layout: one caption row in the column header band, then one line per record.
class TLReportGF : public TLReportBase {
    Q_OBJECT
public:
    explicit TLReportGF(QObject* owner = nullptr);
    ~TLReportGF() override;

private:
    WindowInstance<TLReportGF> instance_;
};

extern TLReportGF* LReportGF;
