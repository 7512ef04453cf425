#include "common/core/SharedRoutines.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/TestInstall.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(SortControls, ToolButtonClickMovesToTheNextOrderSkippingSeparators) {
    QToolButton button;
    QMenu menu;
    QString chosen;
    for (const char* caption : {"A", "-", "B", "C"}) {
        QAction* a = caption == QString("-") ? menu.addSeparator() : menu.addAction(caption);
        QObject::connect(a, &QAction::triggered, [&chosen, a] { chosen = a->text(); });
    }
    button.setMenu(&menu);
    MakeDropdownRadioGroup(&button);
    EXPECT_TRUE(menu.actions()[0]->isChecked());

    struct Case {
        int marked;
        const char* next;
    };
    for (Case c : {Case{2, "C"}, Case{3, "A"}, Case{0, "B"}}) {
        menu.actions()[c.marked]->setChecked(true);
        chosen.clear();
        SelectNextDropdownItem(&button);
        EXPECT_EQ(chosen, c.next);
    }

    QMenu mirror;
    for (int tag : {1, 2, 3})
        mirror.addAction(QString::number(tag))->setData(tag);
    MakeMenuRadioGroup(&mirror);
    menu.actions()[0]->setData(1);
    menu.actions()[2]->setData(2);
    menu.actions()[3]->setData(3);
    CheckMenuItemsByTag(&button, &mirror, 3);
    EXPECT_TRUE(menu.actions()[3]->isChecked());
    EXPECT_TRUE(mirror.actions()[2]->isChecked());
    EXPECT_FALSE(mirror.actions()[0]->isChecked());
    CheckMenuItemsByTag(nullptr, &mirror, 1); // a missing container is skipped
    EXPECT_TRUE(mirror.actions()[0]->isChecked());
}

TEST(SharedRoutines, ListCaptionsAndGridWidths) {
    QListWidget list;
    EXPECT_FALSE(ListViewHasCaption("初一(1)班", &list));
    list.addItem("初一(1)班");
    EXPECT_TRUE(ListViewHasCaption("初一(1)班", &list));
    list.addItem("Class A");
    EXPECT_FALSE(ListViewHasCaption("class a", &list));

    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"姓名", "家庭住址及联系方式"});
    QTableView grid;
    grid.setModel(&model);
    AutoFitGridColumns(&grid);
    const int titleOnly = grid.columnWidth(1);
    EXPECT_EQ(titleOnly, QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance("家庭住址及联系方式") + 10);
    model.appendRow({new QStandardItem("张"), new QStandardItem("a value much longer than the title of the column")});
    AutoFitGridColumns(&grid);
    EXPECT_GT(grid.columnWidth(1), titleOnly);

    // Widening only: a column too narrow for its title or value grows as the fit would, a wider one stays, a
    // hidden one is left alone.
    const int fitted0 = grid.columnWidth(0);
    const int fitted1 = grid.columnWidth(1);
    grid.setColumnWidth(0, 400);
    grid.setColumnWidth(1, 20);
    WidenGridColumnsToFit(&grid);
    EXPECT_EQ(grid.columnWidth(0), 400);
    EXPECT_EQ(grid.columnWidth(1), fitted1);
    grid.setColumnWidth(0, 5);
    grid.setColumnHidden(1, true);
    WidenGridColumnsToFit(&grid);
    EXPECT_EQ(grid.columnWidth(0), fitted0);
    EXPECT_TRUE(grid.isColumnHidden(1));
}

TEST(SharedRoutines, WindowPlacementIsWrittenUnderTheWindowsName) {
    test::TestInstall t;
    QWidget form;
    form.setObjectName("LMainF");
    form.setGeometry(40, 50, 640, 480);
    SaveFormPlacement(&form, t.path("System/System.Ini"));
    IniFile ini(t.path("System/System.Ini"));
    EXPECT_EQ(ini.readInteger("LMainF", "Width"), 640);
    EXPECT_EQ(ini.readInteger("LMainF", "Height"), 480);
    EXPECT_EQ(ini.readInteger("LMainF", "WindowsState", -1), 0);
    EXPECT_EQ(ini.readSection("LMainF"), QStringList({"Left", "Top", "Height", "Width", "WindowsState"}));
}

// A window that fills the screen lies, frame and all, in the screen's available area, a main window and a dialog
// over it alike; once the user has resized it, it keeps the size he gave it.
TEST(SharedRoutines, AWindowFillingTheScreenKeepsItsFrameInTheAvailableArea) {
    QMainWindow main;
    QDialog dialog(&main);
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&dialog)}) {
        FillAvailableScreen(window);
        window->show();
        const QRect area = window->screen()->availableGeometry();
        EXPECT_EQ(window->frameGeometry(), area) << window->metaObject()->className();
        EXPECT_TRUE(area.contains(window->geometry()));
        window->resize(400, 300);
        EXPECT_EQ(window->size(), QSize(400, 300));
    }
}

TEST(SharedRoutines, HelpDoesNothingWithoutTheFileAndLoadsTheViewerOnce) {
    help_viewer::reset();
    {
        test::TestInstall t;
        auto dml = t.createDml();
        RunHelpCommand(nullptr);
        EXPECT_EQ(help_viewer::loadCount(), 0);
        EXPECT_TRUE(help_viewer::lastDisplayed().isEmpty());
    }
    test::TestInstall t;
    ASSERT_TRUE(writeFile(t.path("Rollkeep.chm"), "help"));
    auto dml = t.createDml();

    // Without a viewer the error reaches the standard error box, and the next request tries again.
    help_viewer::setAvailable(false);
    RunHelpCommand(nullptr);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!");
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_TRUE(help_viewer::lastDisplayed().isEmpty());
    help_viewer::setAvailable(true);

    RunHelpCommand(nullptr);
    RunHelpCommand(nullptr);
    EXPECT_EQ(help_viewer::loadCount(), 1);
    EXPECT_EQ(help_viewer::lastDisplayed(), t.path("Rollkeep.chm"));
    EXPECT_EQ(dialog_script::shownBoxes().size(), 1);
}

// Where the desktop does not open the help file (no viewer for it, an opener that fails), the clerk is told so, with
// the file, once the opener has ended; the cause goes to the error log.
TEST(SharedRoutines, HelpTheDesktopDoesNotOpenIsTold) {
    test::TestInstall t;
    ASSERT_TRUE(writeFile(t.path("Rollkeep.chm"), "help"));
    auto dml = t.createDml();
    help_viewer::setRecording(false);
    spreadsheet_program::setRecording(true, false);
    RunHelpCommand(nullptr);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()); // told from the opener's end, not before
    QCoreApplication::processEvents();
    const QString opened = spreadsheet_program::lastOpened();
    help_viewer::setRecording(true);
    spreadsheet_program::setRecording(true);
    EXPECT_EQ(opened, t.path("Rollkeep.chm"));
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "不能打开帮助文件：\r" + QDir::toNativeSeparators(t.path("Rollkeep.chm")) +
                                             "\r请检查您的计算机中是否正确安装了查看帮助文件的软件！");
}
