// The frame of both statistics centres "数据统计中心": result tabs that are saved, opened, printed and exported.
#pragma once

#include "common/stats/TotalTable.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class DataSet;
class DataSetModel;
class LongWorkThread;
class Progress;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace Ui {
class TTotalsFrame;
}

// The frame of both programs' statistics centres "数据统计中心": each statistic the user builds becomes one result
// tab with its own dataset, shown in a read-only grid; a tab can be saved as a statistic-table file (".QKT", the
// dataset's file format) and opened again, printed through the report generator and exported to a workbook.
//
// Tab n is made of the page "TotalTabSheet"+n (its "tag" property n), the dataset "TotalDataSet"+n, the model
// "TotalDataSource"+n and the grid "TotalDBGrid"+n, all owned by the window. n counts up from 0 and is never given
// twice while the window lives.
//
// Each program derives its centre, giving the new-statistic command (its kind chooser). A statistic runs through
// BuildTotal: its rows are counted on a worker thread with a connection of its own while the status bar shows the
// progress, and the tab is filled when they are complete.
class TTotalsFrame : public QDialog {
    Q_OBJECT
public:
    explicit TTotalsFrame(QWidget* owner = nullptr);
    ~TTotalsFrame() override;

    int TabCounter = 0;                // number of the next tab
    DataSet* CurrentDataSet = nullptr; // the dataset of the tab shown
    QTableView* CurrentGrid = nullptr; // its grid

    // Makes tab TabCounter with its objects, captioned MakeUniqueTabCaption(caption) when numbered, else caption;
    // makes it the active tab with its content hidden until ShowActiveTab(true), and enables the tab commands.
    // Returns the page; its dataset has no columns yet.
    QWidget* AddTotalTab(const QString& caption, bool numbered);
    // base + k for the smallest k >= 1 that no tab carries.
    QString MakeUniqueTabCaption(const QString& base) const;
    // Shows or hides the content of the active tab; nothing without one.
    void ShowActiveTab(bool visible);
    void ShowProgress(bool visible); // also sets the position to 0
    void SetProgressMax(int value);
    void SetProgressPosition(int value); // clamped at the maximum

    using TotalBuild = std::function<TotalTable(const QSqlDatabase& data, Progress& progress)>;
    // Runs one statistic into a new numbered tab: build on a worker thread over its own connection to the data
    // database, while this thread makes the tab (AddTotalTab(captionBase, true)) and the status bar's bar follows the
    // progress, then the rows into the tab's dataset and the tab shown. Meanwhile the centre and busyWindow (the wizard
    // that started it, when given) take no commands and cannot be closed. A statistic that fails shows its error and
    // leaves no tab behind. True when the tab was made.
    bool BuildTotal(const QString& captionBase, const TotalBuild& build, QWidget* busyWindow = nullptr);
    bool building() const { return building_; }

    // The tabs, in tab order, and their parts.
    int tabCount() const;
    QWidget* tabPage(int index) const;
    QWidget* activeTab() const;
    QString tabCaption(const QWidget* page) const;
    DataSet* tabDataSet(const QWidget* page) const;
    QTableView* tabGrid(const QWidget* page) const;

public slots:
    void ToolButton1Click();  // new statistic
    void ToolButton2Click();  // open a statistic-table file
    void ToolButton3Click();  // close the active tab
    void ToolButton12Click(); // close all tabs
    void ToolButton6Click();  // save the active tab
    void ToolButton8Click();  // print the current table
    void ToolButton13Click(); // export the current grid
    void ToolButton10Click(); // help
    void ToolButton11Click(); // exit
    void PageControl1Change();

protected:
    // The program's new-statistic command: its kind chooser and the statistic chosen.
    virtual void NewTotal() = 0;
    // After the rows of the active tab were shown, and after another tab became the current one.
    virtual void TabShown() {}
    // The folder of statistic-table files and the data database the statistics read.
    virtual QString totalsFolder() const;
    virtual QString dataDatabasePath() const;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    std::unique_ptr<Ui::TTotalsFrame> ui;
    QTabWidget* PageControl1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

private:
    QWidget* addTab(const QString& caption, DataSet* set);
    void removeTab(int index);
    void takeCurrent(QWidget* page);
    void setTabCommands(bool enabled);
    void fitColumns(QTableView* grid, const DataSet& set) const;

    std::unique_ptr<LongWorkThread> worker_; // the thread statistics count on, made by the first one
    bool activated_ = false;
    bool building_ = false;
};
