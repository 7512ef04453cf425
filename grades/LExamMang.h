// The exam centre "考试管理中心": enter, compute and save the scores of every open examination, one tab each.
#pragma once

#include "common/core/FormBase.h"
#include "grades/ExamProgress.h"
#include "markkeep/base/GradeTables.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>
#include <functional>
#include <memory>

class DataSet;
class DataSetModel;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace grades {

namespace Ui {
class TLExamMangF;
}

// The score grid of a tab: tells its window when a cell is left, when an editor closes with Enter and when Enter
// is pressed outside an editor.
class ScoreGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    std::function<void(const QModelIndex& current, const QModelIndex& previous)> onCurrentChanged;
    std::function<void()> onEnter;
    std::function<bool(QKeyEvent*)> onKey; // true drops the key

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The exam management centre: every open examination on a tab of its own, with its class tree and its score grid
// over the examination's working table; computing and saving.
class TLExamMangF : public FormBase<TLExamMangF, QDialog, Ui::TLExamMangF>, public CentreStatusBar {
    Q_OBJECT
public:
    explicit TLExamMangF(QWidget* parent = nullptr);
    ~TLExamMangF() override;

    // The active tab's examination, rows, grid and tree (null or ID -2 without a tab).
    markkeep::TExamInfo CurrentExam;
    DataSet* CurrentQuery = nullptr;
    ScoreGrid* CurrentGrid = nullptr;
    QTreeWidget* CurrentTree = nullptr;
    // The subject of the grid column last entered (ID -2 for a column that is no subject).
    markkeep::TSubjectInfo CurrentSubject;
    int LastColumnIndex = 0;
    bool StayInColumn = false;
    int EnterMode = 0; // 0 right, 1 down
    QStringList AssessmentCodes;
    bool HasHomeAddress = false;
    bool TreeLoading = false;

    // The IDs of the open examinations, in tab order.
    QList<int> OpenExamIDs() const;
    // The active tab's working table and subjects.
    QString CurrentWorkingTable() const;
    QList<markkeep::TSubjectInfo> CurrentSubjects() const;
    // The active tab's changed flag.
    bool CurrentChanged() const;
    void SetCurrentChanged(bool changed);

    void OpenExam(int examId);
    void NewExamClick();
    void OpenExamClick();
    // False when the tab stays (its save failed).
    bool CloseExamClick();
    void CloseAllClick();
    void SubjectsClick();
    void TeachersClick();
    void BatchEntryClick();
    void HelpClick();
    // The exam-number wizard; numbers it generated are shown at once and wait for the next save.
    void ExamNumbersClick();
    void ExportClick();
    void PrintClick();
    void FilterClick();
    void CancelFilterClick();
    void PrintGrid(int layoutKind);
    void ComputeClick();
    // False when the save failed.
    bool SaveClick();
    void DeleteParticipantClick();
    // The pass and fail lists of the rows the active tab shows.
    void PassListClick();
    void FailListClick();
    // The student count of the selected unit in status panel 0.
    void ShowStudentCount();
    // Writes the current row's changes to the working table (the range test of the column left first).
    void PostCurrentRow();

    QMenu* TabMenu() const { return tabMenu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct ExamTab;
    ExamTab* tab(int examId) const;
    ExamTab* activeTab() const;

    void FormCreate();
    void buildCommands();
    void SetCommandsEnabled(bool enabled);
    void runOnWorker(const std::function<void(const QSqlDatabase&)>& work);
    void SetWaiting(bool waiting);
    void ApplyChosenUnits();
    void BuildExamTab(const markkeep::TExamInfo& exam);
    void BuildGridColumns(ExamTab& t);
    void PageControl1Change();
    void TreeChange(ExamTab& t, QTreeWidgetItem* node);
    void LoadRows(ExamTab& t);
    void ShowFirstRows(ExamTab& t, const QString& sql, const QVariantMap& params);
    void GridCurrentChanged(ExamTab& t, const QModelIndex& current, const QModelIndex& previous);
    void GridEnter(ExamTab& t);
    bool GridKey(ExamTab& t, QKeyEvent* event);
    void GridColumnMoved(ExamTab& t, int oldIndex, int newIndex);
    void ApplyRow(ExamTab& t);
    bool WriteRow(ExamTab& t);
    markkeep::TSubjectInfo LoadSubjectInfo(const ExamTab& t, const QString& field) const;
    void FillTabMenu();
    void SortItemClick(int column);

    std::vector<std::unique_ptr<ExamTab>> tabs_;
    QList<QAction*> examCommands_;
    QMenu* tabMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    bool activated_ = false;
    bool closingAll_ = false;
    int waits_ = 0; // the waits for a worker under way
};

extern TLExamMangF* LExamMangF;

// The pass and fail list windows live in a folder above this one: the program hands their openers over at start-up,
// and a list without its opener leaves its command disabled. An opener shows the list of the score rows over owner.
using RowListOpener = std::function<void(QWidget* owner, const QString& caption, const DataSet& scores, int examId)>;
void SetRowListOpeners(RowListOpener passList, RowListOpener failList);

} // namespace grades
