// One examination's tab of the exam centre: its class tree, its score grid over the working table, score entry.
#pragma once

#include "common/filter/LFilter.h"
#include "grades/ExamUse.h"
#include "grades/ScoreEntry.h"
#include "markkeep/base/GradeTables.h"

#include <QAbstractItemView>
#include <QList>
#include <QPersistentModelIndex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DataSet;
class DataSetModel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace grades {

// The score grid of a tab: tells its window when a cell is left and hands it the keys typed on a cell.
class ScoreGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    std::function<void(const QModelIndex& current, const QModelIndex& previous)> onCurrentChanged;
    std::function<bool(QKeyEvent*)> onKey; // true drops the key

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// What the exam centre's tabs share: where score entry stands and the lists read when the centre opened.
struct ExamCentreState {
    // The subject of the grid column last entered (ID -2 for a column that is no subject).
    markkeep::TSubjectInfo CurrentSubject;
    int LastColumnIndex = 0;
    bool StayInColumn = false;
    int EnterMode = 0; // 0 right, 1 down
    QStringList AssessmentCodes;
    bool TreeLoading = false; // set while a new tab's class tree is filled
};

// What a tab asks of the centre that shows it.
class ExamPageHost {
public:
    virtual ~ExamPageHost() = default;
    virtual ExamCentreState& CentreState() = 0;
    // Runs work on a connection of its own to the data database while the centre keeps painting and waits.
    virtual void RunWaiting(const std::function<void(const QSqlDatabase&)>& work) = 0;
    // True while the centre waits for such work.
    virtual bool IsWaiting() const = 0;
    // The rows of the active tab changed: the centre shows their count.
    virtual void ShowStudentCount() = 0;
    // Pops the centre's tab menu up at a point of the screen.
    virtual void PopupTabMenu(const QPoint& global) = 0;
};

// A tab of the exam centre: the class tree on the left, the grid of the chosen unit's rows of the working table on
// the right. The tab's object names end in the examination's ID.
class ExamPage : public QWidget {
    Q_OBJECT
public:
    ExamPage(const markkeep::TExamInfo& exam, ExamPageHost& host, QWidget* parent = nullptr);
    ~ExamPage() override;

    // Reads the examination's subjects and whether its score table keeps home addresses, and lays the grid's
    // columns out by them.
    void ReadSubjects();
    // Fills the class tree and selects its first class, whose rows are read then. For a tab that opens: its working
    // copy holds the examination's rows as stored.
    void LoadTree();
    // Reads the rows of the unit chosen, under the data filter, in the tab's order.
    void LoadRows();
    // The tree's node chosen: its rows are read, without a data filter (later, when the centre waits).
    void TreeChange(QTreeWidgetItem* node);
    // Writes the current row's changes to the working table, the value of an open editor handed over first. False,
    // nothing written, when the cell's check refused the value of the open editor: the command that asked goes no
    // further.
    bool PostCurrentRow();
    // Writes the changed rows to the working table; false when nothing had changed. A row the table refuses is put
    // back as stored and its error thrown, once the other rows are written.
    bool WriteRow();
    // Deletes the row the cursor stands in, after asking.
    void DeleteCurrentRow();
    // The grid takes no edits while the centre waits; its edits come back afterwards.
    void HoldEdits(bool waiting);
    // The subject of a grid column (ID -2 for a column that is no subject).
    markkeep::TSubjectInfo LoadSubjectInfo(const QString& field) const;
    // The view menu (a check item per subject column) and the sort menu (an item per shown column).
    void FillMenus(QMenu* viewMenu, QMenu* sortMenu);
    // Sorts the rows by a column, descending at the first click and turning at each further one.
    void SortByColumn(int column);
    // The shown columns' fields and titles in the order the grid shows them.
    void ShownColumns(QStringList& fields, QStringList& titles) const;
    // The code of the unit whose rows are shown.
    const QString& UnitCode() const { return unitCode_; }

    markkeep::TExamInfo exam;
    QString working; // the working table
    QList<markkeep::TSubjectInfo> subjects;
    bool hasAddress = false;
    QTreeWidget* tree = nullptr;
    ScoreGrid* grid = nullptr;
    DataSet* set = nullptr;
    DataSetModel* model = nullptr;
    QString nodeText;       // the chosen unit's caption
    bool opened = false;    // rows were loaded
    bool changed = false;   // the changed flag
    FilterCondition filter; // the data filter on top of the unit, until the unit changes or it is cancelled
    // A node chosen in the tree while the centre waited: read once the wait has ended.
    bool unitChosen = false;
    // The examination's use by this program while the tab is open (set by the centre).
    std::unique_ptr<ExamUse> use;

    // Takes the examination's use over; while another program has it, the grid is read-only, as for a closed
    // examination, and the centre changes none of the tab's rows.
    void HoldUse(std::unique_ptr<ExamUse> examUse);
    // True when another program had the examination when the tab opened.
    bool UsedElsewhere() const { return use && use->usedElsewhere(); }

private:
    void BuildGridColumns();
    void ShowFirstRows(const QString& sql, const QVariantMap& params);
    void GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    bool GridKey(QKeyEvent* event);
    void GridColumnMoved(int oldIndex, int newIndex);
    // How a score comes into its cell: typed into the cell's editor and handed over (Enter, Up, Down, a command, a
    // change of focus), or one of the values of a paste.
    enum class ScoreArrival { Typed, Pasted };
    // The one check of a score as it enters its row, whichever way it comes: the text of a scored subject's cell
    // rounded to the subject's decimals into the cell, or refused by the range test. A refused typed score empties
    // the cell and stops the command that asked for it, its message telling how the cell was left; a refused pasted
    // one leaves the cell as it was, with the message of a cell left sideways. The messages come once the event has
    // ended. False for a cell it does not check (no scored subject, or no number): the cell takes the text as it is.
    bool EnterScoreText(const QModelIndex& cell, const QString& text, ScoreArrival arrival);

    ExamPageHost& host_;
    ExamCentreState& state_;
    QString unitCode_;
    int unitKind_;
    QString sortText_;
    // The grid's edit triggers, kept while the centre waits and the grid takes no edits.
    std::optional<QAbstractItemView::EditTriggers> heldEdits_;
    // A score refused as it was entered, until its message is shown once the event has ended.
    struct RefusedScore {
        QPersistentModelIndex cell;
        QString field;
        OutOfRange why;
        CellLeave how;
    };
    std::optional<RefusedScore> refusedScore_;
};

} // namespace grades
