/*
 * Sets up a read-only record-browsing window around a StudentGrid: a class tree beside the grid, a
 * dropdown choosing which of the given tables the grid shows, the grid's right-click menu and a
 * two-panel status bar. The constructor connects each button and menu item to the grid. open()
 * hands over to the grid. After that, a change of tree node reloads the grid, a choice of table
 * swaps its table, and a filter reloads it with a condition. The grid starts on the first table,
 * and chooseTable keeps the chosen index in tag_.
 */
#include "movements/RecordQuery.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/SharedRoutines.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

RecordQueryFrame::RecordQueryFrame(const RecordQueryControls& controls, const QList<RecordQueryTable>& tables,
                                   const StudentGridSetup& setup)
    : QObject(controls.window), c_(controls), tables_(tables) {
    QDialog* w = c_.window;
    StatusPanel0 = new QLabel(c_.statusBar);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(241);
    StatusPanel1 = new QLabel(c_.statusBar);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setFixedWidth(500);
    c_.statusBar->addWidget(StatusPanel0);
    c_.statusBar->addWidget(StatusPanel1);
    // Status tips of the window's widgets reach showHint, which puts them in the second panel.
    statusTips_ = std::make_unique<StatusTipForwarder>(w, [this](const QString& hint) { showHint(hint); });

    // The caller's setup is copied and adjusted: its own condition dropped, selectAll on, editing
    // off, enterWrapColumn 0. With tables given, the grid starts on the first one as both table
    // and dictionary table; with none, the setup's own table stays.
    StudentGridSetup s = setup;
    s.ownCondition.clear();
    s.selectAll = true;
    s.editable = false;
    s.enterWrapColumn = 0;
    if (!tables_.isEmpty()) {
        s.table = tables_.first().table;
        s.dictionaryTable = tables_.first().table;
        s.fixedColumns = tables_.first().fixedColumns;
    }
    Students = new StudentGrid(s, c_.tree, c_.grid, StatusPanel0, this);
    c_.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    c_.tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    c_.splitter->setSizes({220, 1000});
    c_.splitter->setStretchFactor(1, 1);

    QStyle* st = w->style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {c_.enterRight, QStyle::SP_ArrowRight},  {c_.enterDown, QStyle::SP_ArrowDown},
        {c_.showTree, QStyle::SP_DirIcon},       {c_.tables, QStyle::SP_FileDialogContentsView},
        {c_.sort, QStyle::SP_ArrowUp},           {c_.filter, QStyle::SP_FileDialogInfoView},
        {c_.print, QStyle::SP_FileIcon},         {c_.help, QStyle::SP_DialogHelpButton},
        {c_.exit, QStyle::SP_DialogCloseButton},
    };
    for (const auto& [button, icon] : icons)
        button->setIcon(st->standardIcon(icon));

    // The choice of table: radio items, the first checked.
    PopupMenu1 = new QMenu(c_.tables);
    PopupMenu1->setObjectName("PopupMenu1");
    // Each item carries its index in tables_ as data; chooseTable matches on that data to check
    // exactly one item.
    for (int tag = 0; tag < tables_.size(); ++tag) {
        QAction* item = PopupMenu1->addAction(tables_[tag].caption);
        item->setObjectName(tables_[tag].itemName);
        item->setData(tag);
        connectGuarded(item, &QAction::triggered, w, [this, tag] { chooseTable(tag); });
        if (tables_[tag].separatorAfter)
            PopupMenu1->addSeparator();
    }
    c_.tables->setMenu(PopupMenu1);
    c_.tables->setPopupMode(QToolButton::MenuButtonPopup);
    MakeDropdownRadioGroup(c_.tables);
    // A click on the button itself, not its arrow, moves to the next item of the radio group.
    connect(c_.tables, &QToolButton::clicked, this, [this] { SelectNextDropdownItem(c_.tables); });

    // The grid's menu.
    PopupMenu3 = new QMenu(w);
    PopupMenu3->setObjectName("PopupMenu3");
    Students->addEnterModeControls(c_.enterRight, c_.enterDown, PopupMenu3);
    // At this point only the actions that addEnterModeControls added exist, so only they are tied
    // to setEnterMode through their data; the items added below are not.
    for (QAction* item : PopupMenu3->actions())
        connect(item, &QAction::triggered, this, [this, item] { Students->setEnterMode(item->data().toInt()); });
    // The two buttons take the mode from their Tag property instead.
    for (QToolButton* button : {c_.enterRight, c_.enterDown})
        connect(button, &QToolButton::clicked, this,
                [this, button] { Students->setEnterMode(button->property("Tag").toInt()); });
    PopupMenu3->addSeparator();
    L1 = PopupMenu3->addAction(QStringLiteral("数据过滤(&L)"));
    L1->setObjectName("L1");
    PopupMenu3->addSeparator();
    QMenu* sortSubmenu = PopupMenu3->addMenu(QStringLiteral("排序方式(&I)"));
    sortSubmenu->setObjectName("I1");
    PopupMenu3->addSeparator();
    QAction* printItem = PopupMenu3->addAction(QStringLiteral("数据打印(&P)"));
    printItem->setObjectName("P1");
    Students->setSortControls(c_.sort, sortSubmenu);
    connect(c_.grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(c_.grid->viewport()->mapToGlobal(pos)); });

    connect(c_.sort, &QToolButton::clicked, this, [this] { Students->nextSort(); });
    connect(c_.showTree, &QToolButton::clicked, this, [this] { c_.tree->setVisible(c_.showTree->isChecked()); });
    connectGuarded(c_.filter, &QToolButton::clicked, w, [this] { runFilter(); });
    // The print button and the menu's print item share one handler; qobject_cast tells the button
    // from the action, so each is connected through its own signal.
    for (auto* printer : std::initializer_list<QObject*>{c_.print, printItem}) {
        auto print = [this] { Students->print(c_.window); };
        if (auto* button = qobject_cast<QToolButton*>(printer))
            connectGuarded(button, &QToolButton::clicked, w, print);
        else
            connectGuarded(static_cast<QAction*>(printer), &QAction::triggered, w, print);
    }
    connect(c_.help, &QToolButton::clicked, this, [this] { RunHelpCommand(c_.window); });
    connect(c_.exit, &QToolButton::clicked, w, &QDialog::close);
    connectGuarded(c_.tree, &QTreeWidget::currentItemChanged, w, [this] { nodeChanged(); });

    // The window fills the screen.
    FillAvailableScreen(w);
}

void RecordQueryFrame::open() {
    Students->open();
}

void RecordQueryFrame::nodeChanged() {
    // Node changes are ignored until the grid is ready, and whenever no node is current.
    if (!Students->ready() || !Students->currentNode())
        return;
    Students->load();
}

void RecordQueryFrame::chooseTable(int tag) {
    // An index outside tables_ is ignored, and the current table and checks stay as they are.
    if (tag < 0 || tag >= tables_.size())
        return;
    tag_ = tag;
    for (QAction* item : PopupMenu1->actions())
        if (!item->isSeparator())
            item->setChecked(item->data().toInt() == tag);
    // The caller's callback sees the new tag before the grid changes table. reportCaption, when
    // set, gives the report's caption for that tag; otherwise the caption is empty.
    if (onTableChosen)
        onTableChosen(tag);
    const RecordQueryTable& t = tables_[tag];
    Students->changeTable(t.table, t.table, t.fixedColumns, reportCaption ? reportCaption(tag) : QString());
}

// A new filter starts from the unit's rows again; it holds until the next choice of node or table.
void RecordQueryFrame::runFilter() {
    // A cancelled dialog yields no condition, and then the grid is not reloaded.
    if (const std::optional<FilterCondition> filter = Students->askFilter(c_.window))
        Students->load(filter);
}

void RecordQueryFrame::showHint(const QString& hint) {
    // The first panel is refreshed with the grid's status only while the grid has a current item;
    // the hint always replaces the second panel.
    if (Students->currentItem())
        StatusPanel0->setText(Students->statusText());
    StatusPanel1->setText(hint);
}
