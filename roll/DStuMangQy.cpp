/*
 * Student roll query window. A StudentGrid drives the class tree on the left and the grid on the
 * right, and ClientDataSet1 points to its rows. Picking a tree node reloads the grid and keeps the
 * resulting command text in BaseCommandText. The tool buttons and the grid's pop-up menu set the
 * enter mode, sort, filter, column settings, photo mode and printing through the StudentGrid.
 * Double-clicking a row, or ToolButton7, opens the record viewer on the current row.
 */
#include "roll/DStuMangQy.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/SharedRoutines.h"
#include "platform/Dialogs.h"
#include "roll/DStuInfo.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_DStuMangQy.h"

#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

TDStuMangQyF* DStuMangQyF = nullptr;

TDStuMangQyF::TDStuMangQyF(QWidget* parent) : FormBase(this, &DStuMangQyF, parent) {
    setObjectName("DStuMangQyF");
    DBGrid1 = ui->DBGrid1;
    TreeView1 = ui->TreeView1;
    ui->Splitter1->setSizes({220, 1000});
    ui->Splitter1->setStretchFactor(1, 1);
    // The first panel is handed to the StudentGrid; the second gets the status tips caught in
    // event().
    StatusPanel0 = new QLabel(ui->StatusBar1);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(241);
    StatusPanel1 = new QLabel(ui->StatusBar1);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setFixedWidth(500);
    ui->StatusBar1->addWidget(StatusPanel0);
    ui->StatusBar1->addWidget(StatusPanel1);

    StudentGridSetup setup;
    setup.titleFields = {QStringLiteral("StudentNo"), QStringLiteral("Name")};
    setup.filterFile = QStringLiteral("Studtnes.Flt");
    setup.reportFile = QStringLiteral("StudentsMangQy.rep");
    setup.reportCaption = QStringLiteral("报表管理器 -- 学生学籍报表");
    setup.statusOnFilter = false;
    Students = new StudentGrid(setup, TreeView1, DBGrid1, StatusPanel0, this);
    // This is the grid's own row set, not a copy, so it reflects every reload.
    ClientDataSet1 = &Students->rows();

    QStyle* s = style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {ui->ToolButton12, QStyle::SP_FileDialogContentsView},
        {ui->ToolButton1, QStyle::SP_ArrowRight},
        {ui->ToolButton2, QStyle::SP_ArrowDown},
        {ui->ToolButton4, QStyle::SP_DirIcon},
        {ui->ToolButton3, QStyle::SP_FileDialogListView},
        {ui->ToolButton5, QStyle::SP_ArrowUp},
        {ui->ToolButton6, QStyle::SP_FileDialogInfoView},
        {ui->ToolButton7, QStyle::SP_FileDialogDetailedView},
        {ui->ToolButton9, QStyle::SP_FileIcon},
        {ui->ToolButton10, QStyle::SP_DialogHelpButton},
        {ui->ToolButton11, QStyle::SP_DialogCloseButton},
    };
    for (const auto& [button, icon] : icons)
        button->setIcon(s->standardIcon(icon));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // This call comes first because the R1 and B1 actions looked up next are found on the menu,
    // which is empty until then.
    Students->addEnterModeControls(ui->ToolButton1, ui->ToolButton2, PopupMenu1);
    for (const char* name : {"R1", "B1"})
        connectGuarded(PopupMenu1->findChild<QAction*>(name), &QAction::triggered, this, &TDStuMangQyF::R1Click);
    PopupMenu1->addSeparator();
    QAction* filterItem = PopupMenu1->addAction(QStringLiteral("数据过滤(&L)"));
    filterItem->setObjectName("L1");
    connectGuarded(filterItem, &QAction::triggered, this, &TDStuMangQyF::ToolButton6Click);
    PopupMenu1->addSeparator();
    QMenu* sortSubmenu = PopupMenu1->addMenu(QStringLiteral("排序方式(&I)"));
    sortSubmenu->setObjectName("I1");
    PopupMenu1->addSeparator();
    QAction* printItem = PopupMenu1->addAction(QStringLiteral("数据打印(&P)"));
    printItem->setObjectName("P1");
    connectGuarded(printItem, &QAction::triggered, this, &TDStuMangQyF::ToolButton9Click);
    // The sort submenu must exist before it is handed over here with ToolButton5.
    Students->setSortControls(ui->ToolButton5, sortSubmenu);

    // Both enter-mode buttons share one slot, which reads the mode from the sender's Tag property.
    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton1Click);
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton1Click);
    connectGuarded(ui->ToolButton4, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton4Click);
    connectGuarded(ui->ToolButton3, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton3Click);
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton5Click);
    connectGuarded(ui->ToolButton6, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton6Click);
    connectGuarded(ui->ToolButton7, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton7Click);
    connectGuarded(ui->ToolButton9, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton9Click);
    connectGuarded(ui->ToolButton12, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton12Click);
    connectGuarded(ui->ToolButton10, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton10Click);
    connectGuarded(ui->ToolButton11, &QToolButton::clicked, this, &TDStuMangQyF::ToolButton11Click);
    connectGuarded(TreeView1, &QTreeWidget::currentItemChanged, this, &TDStuMangQyF::TreeView1Change);
    connectGuarded(DBGrid1, &QTableView::doubleClicked, this, &TDStuMangQyF::ToolButton7Click);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });

    FillAvailableScreen(this);
    // The grid is opened last, so every control is already connected before the first load.
    runGuarded(this, [this] { Students->open(); });
}

TDStuMangQyF::~TDStuMangQyF() = default;

// The hints of the controls under the mouse go to the second status panel.
bool TDStuMangQyF::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        StatusPanel1->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TDStuMangQyF::TreeView1Change(QTreeWidgetItem* current) {
    // Nothing reloads before Students is ready or for an item without node info, and
    // BaseCommandText then keeps the previous command.
    if (!Students->ready() || !nodeInfo(current))
        return;
    Students->load();
    BaseCommandText = Students->commandText();
}

void TDStuMangQyF::ToolButton1Click() {
    if (QObject* button = sender())
        Students->setEnterMode(button->property("Tag").toInt());
}

void TDStuMangQyF::R1Click() {
    // The menu items carry the enter mode in their data, as the buttons carry it in Tag.
    if (auto* item = qobject_cast<QAction*>(sender()))
        Students->setEnterMode(item->data().toInt());
}

void TDStuMangQyF::ToolButton4Click() {
    // The tree shows exactly while the button is down; it is shown at opening, with the button up.
    TreeView1->setVisible(ui->ToolButton4->isChecked());
}

void TDStuMangQyF::ToolButton3Click() {
    Students->runColumnSettings(this, Students->photoMode());
}

void TDStuMangQyF::ToolButton5Click() {
    Students->nextSort();
}

// A new filter replaces the last one; both stand after the node's own restriction.
void TDStuMangQyF::ToolButton6Click() {
    const std::optional<FilterCondition> filter = Students->askFilter(this);
    // A cancelled filter gives no value and leaves the grid as it is.
    if (filter)
        Students->load(filter);
}

void TDStuMangQyF::ToolButton7Click() {
    // No columns means no query has run yet.
    if (ClientDataSet1->columnCount() == 0) {
        showInfo(this, QStringLiteral("还没有进行数据查询,不能进行显示详细信息！"));
        return;
    }
    // finishLoading runs before the empty check, so both the check and the viewer see the rows
    // once loading has ended.
    Students->finishLoading();
    if (ClientDataSet1->isEmpty())
        return;
    // The viewer is a local modal dialog that is destroyed on return; while it is open, its
    // navigator moves this grid's current row.
    TDStuInfoF viewer(this);
    viewer.LoadFieldList(QStringLiteral("XStudents"));
    viewer.ShowPhoto = Students->photoMode();
    viewer.ShowRecord(*Students);
    viewer.exec();
}

void TDStuMangQyF::ToolButton9Click() {
    Students->print(this);
}

void TDStuMangQyF::ToolButton12Click() {
    Students->setPhotoMode(ui->ToolButton12->isChecked());
    // BaseCommandText is read again after the photo mode switches, as after a tree change.
    BaseCommandText = Students->commandText();
}

void TDStuMangQyF::ToolButton10Click() {
    RunHelpCommand(this);
}

void TDStuMangQyF::ToolButton11Click() {
    close();
}
