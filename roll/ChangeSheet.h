// The change sheets "中学学籍变动表" and "小学学籍变动表": the roster's students with boxes for changes.
#pragma once

#include "common/report/QuickRep.h"
#include "common/report/ReportRows.h"

#include <memory>

class DataSet;

// The change sheets of the roster: the loaded students with their basic data, one row each in student-number order,
// and beside every student a block of empty boxes in which the school writes the changes of status by hand. A4
// landscape, laid out in millimetres, printed through the report engine (preview, printer, PDF).
class ChangeSheet {
public:
    enum class Kind {
        Secondary, // one box per term, six terms
        Primary,   // an upper and a lower half-year box for each of six school years
    };

    // Takes a copy of the rows as they stand (edits not yet saved included).
    ChangeSheet(Kind kind, const DataSet& students);
    virtual ~ChangeSheet();

    Kind kind() const { return kind_; }
    qr::TQuickRep QuickRep1;
    TReportRows ClientDataSet1;

    // The pages of the sheet.
    std::unique_ptr<qr::TQRPrinter> prepare() const;
    // Shows the pages in the print preview; returns when the preview is closed.
    void Preview() const;

    // Millimetres in the report's pixels (96 to the inch).
    static int mm(double millimetres);

private:
    void buildBands();
    Kind kind_;
};

// The secondary-school change sheet "中学学籍变动表".
class TDStuDataPrintF : public ChangeSheet {
public:
    explicit TDStuDataPrintF(const DataSet& students) : ChangeSheet(Kind::Secondary, students) {}
};

// The primary-school change sheet "小学学籍变动表".
class TDXiaoStuDataPrintF : public ChangeSheet {
public:
    explicit TDXiaoStuDataPrintF(const DataSet& students) : ChangeSheet(Kind::Primary, students) {}
};
