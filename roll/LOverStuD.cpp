/*
 * Sets up the graduates browser around a StudentGrid built over the XOverStudents table. It wires
 * the toolbar buttons and the grid's context menu to that grid, and opens the data once the window
 * fills the screen. Selecting a node reloads that node's graduates and drops the filter gathered
 * so far. Each filter chosen afterwards is ANDed onto the earlier ones, and the whole condition is
 * reloaded. Tree icons are assigned from each node's code kind once the grid is open, and closing
 * saves the column layout before the dialog finishes.
 */
#include "roll/LOverStuD.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/SharedRoutines.h"
#include "roll/LPhotoView.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_LOverStuD.h"

#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

TLOverStuDF* LOverStuDF = nullptr;

TLOverStuDF::TLOverStuDF(QWidget* parent) : FormBase(this, &LOverStuDF, parent) {
    setObjectName("LOverStuDF");
    DBGrid1 = ui->DBGrid1;
    TreeView1 = ui->TreeView1;
    ui->Splitter1->setSizes({220, 1000});
    ui->Splitter1->setStretchFactor(1, 1);
    StatusPanel0 = new QLabel(QStringLiteral("准备。"), ui->StatusBar1);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(400);
    ui->StatusBar1->addWidget(StatusPanel0);

    StudentGridSetup setup;
    setup.table = QStringLiteral("XOverStudents");
    setup.ownCondition.clear(); // every graduate of the node
    setup.treeMode = 2;
    setup.titleFields = {QStringLiteral("StudentNo")};
    setup.filterFile = QStringLiteral("OverStudtnes.Flt");
    setup.reportFile = QStringLiteral("OverStudentsMang.rep");
    setup.reportCaption = QStringLiteral("报表管理器 -- 毕业学生学籍报表");
    setup.statusOnFilter = false;
    Students = new StudentGrid(setup, TreeView1, DBGrid1, StatusPanel0, this);
    // An alias into the grid's own rows, usable only while Students lives.
    ClientDataSet1 = &Students->rows();

    QStyle* s = style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {ui->ToolButton1, QStyle::SP_ArrowRight},
        {ui->ToolButton2, QStyle::SP_ArrowDown},
        {ui->ToolButton11, QStyle::SP_FileDialogContentsView},
        {ui->ToolButton15, QStyle::SP_FileDialogInfoView},
        {ui->ToolButton17, QStyle::SP_ArrowUp},
        {ui->ToolButton19, QStyle::SP_FileDialogListView},
        {ui->ToolButton21, QStyle::SP_FileIcon},
        {ui->ToolButton23, QStyle::SP_DialogHelpButton},
        {ui->ToolButton24, QStyle::SP_DialogCloseButton},
    };
    for (const auto& [button, icon] : icons)
        button->setIcon(s->standardIcon(icon));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Must run before the loop below: PopupMenu1 is new, so the R1 and B1 actions that findChild
    // looks up can only come from this call.
    Students->addEnterModeControls(ui->ToolButton1, ui->ToolButton2, PopupMenu1);
    for (const char* name : {"R1", "B1"})
        connectGuarded(PopupMenu1->findChild<QAction*>(name), &QAction::triggered, this, &TLOverStuDF::B1Click);
    PopupMenu1->addSeparator();
    QAction* photos = PopupMenu1->addAction(QStringLiteral("照片游览(&H)"));
    photos->setObjectName("N4");
    connectGuarded(photos, &QAction::triggered, this, &TLOverStuDF::ToolButton11Click);
    QAction* filter = PopupMenu1->addAction(QStringLiteral("数据过滤(&L)"));
    filter->setObjectName("L1");
    connectGuarded(filter, &QAction::triggered, this, &TLOverStuDF::ToolButton15Click);
    // The submenu is left empty here and handed to setSortControls together with ToolButton17.
    QMenu* sortSubmenu = PopupMenu1->addMenu(QStringLiteral("排序方式(&I)"));
    sortSubmenu->setObjectName("I1");
    PopupMenu1->addSeparator();
    QAction* print = PopupMenu1->addAction(QStringLiteral("数据打印(&P)"));
    print->setObjectName("P1");
    connectGuarded(print, &QAction::triggered, this, &TLOverStuDF::ToolButton21Click);
    Students->setSortControls(ui->ToolButton17, sortSubmenu);

    // Both enter-mode buttons share one slot, which reads the mode from the sender's Tag property.
    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLOverStuDF::ToolButton1Click);
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, &TLOverStuDF::ToolButton1Click);
    connectGuarded(ui->ToolButton11, &QToolButton::clicked, this, &TLOverStuDF::ToolButton11Click);
    connectGuarded(ui->ToolButton15, &QToolButton::clicked, this, &TLOverStuDF::ToolButton15Click);
    connectGuarded(ui->ToolButton17, &QToolButton::clicked, this, &TLOverStuDF::ToolButton17Click);
    connectGuarded(ui->ToolButton19, &QToolButton::clicked, this, &TLOverStuDF::ToolButton19Click);
    connectGuarded(ui->ToolButton21, &QToolButton::clicked, this, &TLOverStuDF::ToolButton21Click);
    connectGuarded(ui->ToolButton23, &QToolButton::clicked, this, &TLOverStuDF::ToolButton23Click);
    connectGuarded(ui->ToolButton24, &QToolButton::clicked, this, &TLOverStuDF::ToolButton24Click);
    connectGuarded(TreeView1, &QTreeWidget::currentItemChanged, this, &TLOverStuDF::TreeView1Change);
    // For a table view the requested position is relative to its viewport, so the viewport maps it
    // to screen coordinates.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });

    // The window is sized first. showTreeImages then runs after open, since it walks whatever
    // nodes the tree holds at that point.
    FillAvailableScreen(this);
    runGuarded(this, [this] {
        Students->open();
        showTreeImages();
    });
}

TLOverStuDF::~TLOverStuDF() = default;

int TLOverStuDF::TreeView1GetImageIndex(const QTreeWidgetItem* node) {
    // Top-level nodes get 0 whatever their info. Below that, missing info counts as kind 1 and so
    // gets 2; kind 0 gets 1 and kind -1 gets 4. Any other kind, e.g. 3, also gets 2.
    if (!node->parent())
        return 0;
    const ClassNodeInfoPtr info = nodeInfo(node);
    const int kind = info ? info->CodeKind : 1;
    return kind == 0 ? 1 : kind == -1 ? 4 : 2;
}

void TLOverStuDF::showTreeImages() {
    const QList<QIcon> images = ClassTreeImageList();
    // The iterator visits nodes at every depth, not only the top level.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        setItemImage(*it, images, TreeView1GetImageIndex(*it));
}

// A node change starts again from the node's graduates: the filters applied so far are dropped.
void TLOverStuDF::TreeView1Change(QTreeWidgetItem* current) {
    // Ignored until the grid is ready, and when the new node carries no class info.
    if (!Students->ready() || !nodeInfo(current))
        return;
    applied_.reset();
    Students->load();
}

void TLOverStuDF::ToolButton1Click() {
    // The mode comes from the sender's Tag property; a call without a sender does nothing.
    if (QObject* button = sender())
        Students->setEnterMode(button->property("Tag").toInt());
}

void TLOverStuDF::B1Click() {
    // Menu items carry the mode in their QAction data rather than in a Tag property.
    if (auto* item = qobject_cast<QAction*>(sender()))
        Students->setEnterMode(item->data().toInt());
}

void TLOverStuDF::ToolButton11Click() {
    // finishLoading runs before the modal photo view is built over the same grid.
    Students->finishLoading();
    TLPhotoViewF view(*Students, this);
    view.exec();
}

// Each filter applied narrows the rows further, in brackets of its own, until another node is selected.
void TLOverStuDF::ToolButton15Click() {
    const std::optional<FilterCondition> filter = Students->askFilter(this);
    if (!filter)
        return;
    FilterCondition combined = *filter;
    // Example: a first filter A loads A alone. A second filter B then loads andCondition(A, B)
    // with both parameter maps merged; a key in B replaces the same key from A.
    if (applied_) {
        combined.sql = filter_builder::andCondition(applied_->sql, filter->sql);
        combined.values = applied_->values;
        combined.values.insert(filter->values);
    }
    Students->load(combined);
    // Stored only after the load, so the next filter builds on the condition now shown.
    applied_ = combined;
}

void TLOverStuDF::ToolButton17Click() {
    Students->nextSort();
}

void TLOverStuDF::ToolButton19Click() {
    Students->runColumnSettings(this, false);
}

void TLOverStuDF::ToolButton21Click() {
    Students->print(this);
}

void TLOverStuDF::ToolButton23Click() {
    RunHelpCommand(this);
}

void TLOverStuDF::ToolButton24Click() {
    close();
}

// Closing writes the order and widths of the columns back into the dictionary.
void TLOverStuDF::done(int result) {
    // The layout is written before the base done() finishes the dialog.
    runGuarded(this, [this] { Students->writeColumnLayout(); });
    FormBase::done(result);
}
