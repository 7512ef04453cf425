// The report generator "报表生成器": every list of the programs is laid out, previewed and printed through it.
#pragma once

#include "common/core/FormBase.h"
#include "common/core/StatusHints.h"
#include "common/report/LReportG.h"
#include "common/report/ReportRows.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QAbstractItemModel;
class QMenu;
class QTableView;
class TRepInfo;
struct TRepInfoProps;
struct TRepFont;

namespace Ui {
class TLRepGridF;
}

// The report generator "报表生成器": every list of the programs is printed through it.
//
//     TLRepGridF f(parent);                  // LRepGridF points at it while it lives
//     f.SaveOnClose = true;
//     f.RepFileName = dml->ReportsDir + "StudentsMang.rep";
//     f.PrepareReport("报表管理器 -- 学生名册", 0, model, fieldNames, captions);  // throws on bad arguments
//     f.exec();
//
// The rows are copied once in PrepareReport; the caller's model is not used afterwards.
class TLRepGridF : public FormBase<TLRepGridF, QDialog, Ui::TLRepGridF> {
    Q_OBJECT
public:
    explicit TLRepGridF(QWidget* owner = nullptr);
    ~TLRepGridF() override;

    // Public fields.
    TRepInfo* RepInfo;
    QString RepFileName;
    bool SaveOnClose = false;
    int LayoutKind = 0; // 0 the list layout, 1 the repeated-caption layout
    int HelpContext = 0;
    // Rows the column auto-fit looks at; -1 all (Rollkeep), Markkeep sets 1001 at start-up.
    static int AutoFitRowLimit;

    TReportRows* ClientDataSet1;
    QTableView* DBGrid1;

    // Refuses with std::invalid_argument("Parameters error！") when the dataset is missing or the two lists
    // differ in length; otherwise copies the rows and builds the grid and the column list, then InitRepInfo.
    void PrepareReport(const QString& caption, int helpContext, QAbstractItemModel* dataSet,
                       const QStringList& fieldNames, const QStringList& captions);
    // Chooses the print layout (LayoutKind); callers set it before PrepareReport.
    void SetLayoutKind(int kind) { LayoutKind = kind; }
    // Status panel 0 shows the hint of the control under the mouse.
    void ShowAppHint(const QString& hint);
    // Defaults, then the report's layout file when there is one, then the per-column lists from the grid.
    void InitRepInfo();
    // Reads one layout from a file into target; throws RepStreamError (target unchanged) when it cannot.
    static void LoadRepInfo(const QString& path, TRepInfo* target);
    // Reads the window's own layout file into target as LoadRepInfo does, by its own name (own_files): false, target
    // unchanged, when there is none; throws RepStreamError when it cannot be read, a link or another name of a
    // database's file in its place included, which is not opened (*notOwn then set, when given).
    static bool LoadOwnRepInfo(const QString& path, TRepInfo* target, bool* notOwn = nullptr);
    // Writes the layout into the file (created or replaced whole, its folder made again when missing); throws
    // RepStreamError when it cannot.
    static void SaveRepInfo(const QString& path, const TRepInfo* info);
    // Writes a window's layout into its own layout file as the window's closing does, so that two programs closing
    // one report keep each other's changes: under the lock of the file's saves (save_lock), the file as it is then is
    // read again and every property the window left as it was read (read, when given) takes what is stored there;
    // the rest is this window's. A file that cannot be read is replaced by the window's layout. The file is the
    // window's own (own_files): a link in its place is replaced, never followed. Throws data_files::RefusedWrite when
    // its place may not be written (data_files::placeRefusal), save_lock::Busy when another save held the lock past its
    // wait, RepStreamError when the lock cannot be had otherwise or the file cannot be written.
    static void SaveRepInfoKeepingStored(const QString& path, TRepInfo* info, const TRepInfoProps* read);

    // The generator's defaults of every property; the fonts become copies of the window's font.
    static void SetDefaults(TRepInfo* info);
    // The font of the generator window, which the defaults copy.
    static TRepFont WindowFont();

    // A column of the grid as the report prints it.
    using GridColumn = ReportColumn;
    // Every column of the grid in grid order (the order the user has dragged them into).
    QVector<GridColumn> gridColumns() const;
    // What the print layouts print: the rows, the grid's columns and the layout.
    ReportSource reportSource() const { return {ClientDataSet1, RepInfo, gridColumns()}; }
    // The per-column lists of the layout, rebuilt from the grid.
    void RebuildColumnLists();
    // The column and cell fonts of the layout on the grid.
    void ApplyFontsToGrid();

public slots:
    void ToolButton1Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton6Click();
    void ToolButton9Click();
    void ToolButton11Click();
    void CheckListBox1ClickCheck();
    void C1Click();

protected:
    void done(int result) override;

private:
    // Saves the layout as the window closes (SaveOnClose); false when the clerk chose to stay in the window.
    bool FormClose();
    bool columnListsMatchGrid() const;

    QMenu* PopupMenu1;
    QHash<int, int> hiddenWidths_;        // widths of the hidden columns, by column
    std::unique_ptr<TRepInfoProps> read_; // the layout as InitRepInfo left it
    // The hints of the window's controls come as status tips, which rise to the window.
    StatusTipForwarder statusTips_{this, [this](const QString& hint) { ShowAppHint(hint); }};
};

extern TLRepGridF* LRepGridF;
