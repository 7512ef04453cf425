// The exam centre "考试管理中心": enter, compute and save the scores of every open examination, one tab each.
#pragma once

#include "common/core/FormBase.h"
#include "grades/ExamPage.h"
#include "grades/ExamProgress.h"
#include "markkeep/base/GradeTables.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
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

// The exam management centre: every open examination on a tab of its own, with its class tree and its score grid
// over the examination's working table; computing and saving.
class TLExamMangF : public FormBase<TLExamMangF, QDialog, Ui::TLExamMangF>,
                    public CentreStatusBar,
                    public ExamCentreState,
                    private ExamPageHost {
    Q_OBJECT
public:
    explicit TLExamMangF(QWidget* parent = nullptr);
    ~TLExamMangF() override;

    // The active tab's examination, rows, grid and tree (null or ID -2 without a tab).
    markkeep::TExamInfo CurrentExam;
    DataSet* CurrentQuery = nullptr;
    ScoreGrid* CurrentGrid = nullptr;
    QTreeWidget* CurrentTree = nullptr;
    bool HasHomeAddress = false;

    // The IDs of the open examinations, in tab order.
    QList<int> OpenExamIDs() const;
    // The active tab's working table.
    QString CurrentWorkingTable() const;
    // The active tab's changed flag.
    bool CurrentChanged() const;
    void SetCurrentChanged(bool changed);

    void OpenExam(int examId);
    void NewExamClick();
    void OpenExamClick();
    // False when the tab stays: its save question was left with Escape, or its save failed.
    bool CloseExamClick();
    // Before the active tab's changes not saved are dropped: asks over the window over whether to save them, with
    // buttons (Yes and No, and Cancel where the question offers it). True when there are none, when they were saved
    // (是), or when the clerk lets them go (否); false when he keeps them (取消, Escape or the box's close button) or
    // their save failed.
    bool SaveOrLetGo(QWidget* over, QMessageBox::StandardButtons buttons);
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
    void ShowStudentCount() override;
    // Writes the current row's changes to the working table, the value of an open editor handed over first; false
    // when the cell's check refused that value, and the command goes no further.
    bool PostCurrentRow();

    QMenu* TabMenu() const { return tabMenu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    ExamPage* tab(int examId) const;
    ExamPage* activeTab() const;
    QList<ExamPage*> pages() const;

    ExamCentreState& CentreState() override { return *this; }
    void RunWaiting(const std::function<void(const QSqlDatabase&)>& work) override;
    bool IsWaiting() const override { return waits_ > 0; }
    void PopupTabMenu(const QPoint& global) override;

    void FormCreate();
    void buildCommands();
    void SetCommandsEnabled(bool enabled);
    void SetWaiting(bool waiting);
    void ApplyChosenUnits();
    void BuildExamTab(const markkeep::TExamInfo& exam, std::unique_ptr<ExamUse> use);
    // True, the clerk told, when the tab's examination was open in another program when the tab opened: its rows
    // are not changed here.
    bool RefusedHere(const ExamPage& t);
    void PageControl1Change();
    void FillTabMenu();

    QList<QAction*> examCommands_;
    QMenu* tabMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    bool activated_ = false;
    bool closingAll_ = false;
    int waits_ = 0; // the waits for a worker under way
};

extern TLExamMangF* LExamMangF;

} // namespace grades
