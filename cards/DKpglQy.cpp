/*
 * Shows the card rows of one unit's students read-only, one grid per card tab, all over the shared
 * rows CDSetKpMg. Picking a class-tree node sets UnitCode, rebuilds BaseSQL for the current tab's
 * view and reloads the rows. Switching tabs changes the view and the sort menus and then reloads
 * the same way. Filtering, sorting and printing act on the current tab's grid and model. The
 * destructor detaches the grids and clears and empties the shared rows.
 */
#include "cards/DKpglQy.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/GridColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "ui_DKpglQy.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

TDKpglQyF* DKpglQyF = nullptr;

namespace {

const QList<CardTab>& queryTabs() {
    static const CardColumn name{"StuName", "姓名", true, false, 80}, number{"StudentNo", "学号", true, false, 80};
    static const QList<CardTab> tabs{
        {"个人简历",
         "XResume",
         "VResume",
         {name,
          number,
          {"DateFromTo", "何年何月至何年何月", false, false, 284},
          {"InSchool", "在何校学习", false, false, 276}}},
        {"家庭成员",
         "XFamilial",
         "VFamilial",
         {name,
          number,
          {"Relation", "家庭成员关系", false, false, 79},
          {"Name", "成员姓名", false, false, 85},
          {"Age", "年龄", false, false, 40},
          {"PoliticsInfo", "政治面貌", false, false, 85},
          {"JobInfot", "工作单位、职务、地址", false, false, 182},
          {"Tel", "联系电话", false, false, 86}}},
        {"学年评语",
         "XRemark",
         "VRemark",
         {name,
          number,
          {"AcademicYear", "学年", false, false, 38},
          {"Term", "学期", false, false, 34},
          {"Remark", "评语", false, false, 211},
          {"RPAndDate", "奖惩及日期", false, false, 105},
          {"CaseWork", "任何社会工作", false, false, 104},
          {"BanZhuRen", "班主任"}}},
        {"考勤统计",
         "XKaoQing",
         "VKaoQing",
         {{"GradeClass", "班级", true, false, 103},
          name,
          number,
          {"AcademicYear", "学年", false, false, 56},
          {"Term", "学期", false, false, 66},
          {"RrivateAffairLeave", "事假(天)"},
          {"SickLeave", "病假(天)"},
          {"CutSchool", "旷课(次)"},
          {"BeLateFor", "迟到(次)"},
          {"LeaveEarly", "早退(次)", false, false, 65}}},
    };
    return tabs;
}

// Every grid, query, filter and print in this window works on this one data set of the data
// module.
DataSet& cardRows() {
    return rollkeep::LDmlF->CDSetKpMg;
}

} // namespace

TDKpglQyF::TDKpglQyF(QWidget* parent) : FormBase(this, &DKpglQyF, parent) {
    setObjectName("DKpglQyF");
    // The second splitter pane takes the extra width on resize; the panes start at 220 and 800.
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({220, 800});
    const QStyle* s = style();
    ui->ToolButton1->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    ui->ToolButton2->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    ui->ToolButton3->setIcon(s->standardIcon(QStyle::SP_DirIcon));
    ui->ToolButton17->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    ui->ToolButton5->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->ToolButton6->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->ToolButton8->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    ui->ToolButton9->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    ui->ToolButton10->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    // The Tag of each button is the enter mode it stands for, the same numbers SetEnterMode takes.
    ui->ToolButton1->setProperty("Tag", 0);
    ui->ToolButton2->setProperty("Tag", 1);
    // The tree starts shown, to match ToolButton3Click, which shows the tree while this button is
    // checked.
    ui->ToolButton3->setChecked(true);

    // The tables.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // There is one action per tab, named N1 to N4, and its data is the tab index that N1Click
    // reads.
    for (int i = 0; i < queryTabs().size(); ++i) {
        QAction* item = PopupMenu1->addAction(QString::fromUtf8(queryTabs()[i].caption));
        item->setObjectName(QString("N%1").arg(i + 1));
        item->setData(i);
        tableItems << item;
    }
    ui->ToolButton17->setMenu(PopupMenu1);
    MakeDropdownRadioGroup(ui->ToolButton17);
    connectGuarded(PopupMenu1, &QMenu::triggered, this, &TDKpglQyF::N1Click);

    // The sort orders, filled per tab.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    ui->ToolButton5->setMenu(PopupMenu2);

    // The grids' menu.
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    // R1 and B1 are exclusive in one action group and carry the same mode numbers, 0 and 1, as the
    // two tool buttons.
    R1 = PopupMenu3->addAction(QStringLiteral("回车右移(&R)"));
    B1 = PopupMenu3->addAction(QStringLiteral("回车下移(&B)"));
    auto* modes = new QActionGroup(PopupMenu3);
    for (QAction* item : {R1, B1}) {
        item->setCheckable(true);
        modes->addAction(item);
    }
    R1->setData(0);
    B1->setData(1);
    PopupMenu3->addSeparator();
    L1 = PopupMenu3->addAction(QStringLiteral("数据过滤(&L)"));
    I1 = PopupMenu3->addMenu(QStringLiteral("排序方式(&I)"));
    I1->setObjectName("I1");
    P1 = PopupMenu3->addAction(QStringLiteral("数据打印(&P)"));
    PopupMenu3->addSeparator()->setVisible(false);
    PopupMenu3->addAction(QStringLiteral("卡片制作(&K)"))->setVisible(false);

    // Each tab gets its own grid and model over the same rows; grids_ and models_ keep tab order,
    // so one tab index serves both.
    for (int i = 0; i < queryTabs().size(); ++i) {
        auto* view = new QTableView(ui->Page);
        view->setObjectName(QString("DBGrid%1").arg(i + 1));
        models_ << makeCardGrid(view, &cardRows(), queryTabs()[i], false);
        (new GridEnterKeys(view, 0))->followMode([this] { return EnterMode; });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { PopupMenu3->popup(view->viewport()->mapToGlobal(pos)); });
        // The form watches each grid's keys; see eventFilter.
        view->installEventFilter(this);
        ui->Page->addTab(view, QString::fromUtf8(queryTabs()[i].caption));
        grids_ << view;
    }

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, [this] { SetEnterMode(0); });
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, [this] { SetEnterMode(1); });
    connectGuarded(R1, &QAction::triggered, this, [this] { SetEnterMode(0); });
    connectGuarded(B1, &QAction::triggered, this, [this] { SetEnterMode(1); });
    connectGuarded(ui->ToolButton3, &QToolButton::clicked, this, &TDKpglQyF::ToolButton3Click);
    connectGuarded(ui->ToolButton17, &QToolButton::clicked, this, [this] { SelectNextDropdownItem(ui->ToolButton17); });
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, [this] { SelectNextDropdownItem(ui->ToolButton5); });
    connectGuarded(ui->ToolButton6, &QToolButton::clicked, this, &TDKpglQyF::ToolButton6Click);
    connectGuarded(L1, &QAction::triggered, this, &TDKpglQyF::ToolButton6Click);
    connectGuarded(ui->ToolButton8, &QToolButton::clicked, this, &TDKpglQyF::ToolButton8Click);
    connectGuarded(P1, &QAction::triggered, this, &TDKpglQyF::ToolButton8Click);
    connectGuarded(ui->ToolButton9, &QToolButton::clicked, this, &TDKpglQyF::ToolButton9Click);
    connectGuarded(ui->ToolButton10, &QToolButton::clicked, this, &TDKpglQyF::ToolButton10Click);
    connectGuarded(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TDKpglQyF::TreeView1Change);
    connectGuarded(ui->Page, &QTabWidget::currentChanged, this, &TDKpglQyF::PageChange);

    // FormCreate runs last, once every grid, menu and connection exists, since it builds sort
    // menus from grids_ and selects a tree node.
    runGuarded(this, [this] { FormCreate(); });
}

// The grids are detached from their models before the shared rows are cleared and emptied.
TDKpglQyF::~TDKpglQyF() {
    FreeTreeNodeData(ui->TreeView1);
    for (QTableView* view : grids_)
        view->setModel(nullptr);
    cardRows().clearFilter();
    cardRows().emptyRows();
}

void TDKpglQyF::FormCreate() {
    FillAvailableScreen(this);
    ViewName = QStringLiteral("VResume");
    // TreeReady stays false while the tree is loaded, so TreeView1Change ignores node changes
    // until the first leaf is picked below.
    TreeReady = false;
    cardRows().clearFilter();
    LoadClassTree(rollkeep::LDmlF->ADOConnTeacher(), ui->TreeView1, 1);
    QTreeWidgetItem* leaf = ui->TreeView1->topLevelItem(0);
    // Following the first child at each level leads to the deepest first node under the first
    // top-level node.
    while (leaf && leaf->childCount() > 0)
        leaf = leaf->child(0);
    ui->Page->setCurrentIndex(0);
    SetEnterMode(0);
    BuildSortMenus(grids_[0]);
    cardRows().sortBy({}); // StudentNo once the first rows are in
    TreeReady = true;
    if (leaf) {
        // The leaf is set current only after TreeReady is true, so the change reaches
        // TreeView1Change, which does the first load.
        ui->TreeView1->setCurrentItem(leaf);
        leaf->setExpanded(true);
    }
}

void TDKpglQyF::rebuildBaseSQL() {
    // unitCodeRange gives the condition on the unit's code range with named parameters based on
    // AUnitCode; its values become BaseParams.
    const UnitCodeRange range = unitCodeRange(UnitCode, QStringLiteral("AUnitCode"));
    BaseSQL = "Select * From " + db::quoteName(ViewName) + " Where ClassID IN(Select ID From XClassStru Where " +
              range.condition + ")";
    BaseParams = range.values;
}

void TDKpglQyF::ReloadCardData() {
    // With no unit chosen there is nothing to load, and the rows stay as they are.
    if (UnitCode.isEmpty())
        return;
    DataSet& rows = cardRows();
    rows.fillFromQuery(rollkeep::LDmlF->ADOConnTeacher(), BaseSQL, BaseParams);
    // The rows come by student number until the user chooses another order for this tab.
    if (rows.sortKeys().isEmpty())
        rows.setIndexFieldNames(QStringLiteral("StudentNo"));
    const int tab = ui->Page->currentIndex();
    // Only the current tab's grid has its columns set after a load; another tab reloads through
    // PageChange when it is shown.
    showCardColumns(grids_[tab], models_[tab], queryTabs()[tab]);
}

QString TDKpglQyF::statusText() const {
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    // Example: a node 初一(1) with 45 rows gives "[初一(1)] 有 [45] 个学生。"; with no current node the
    // first brackets are empty.
    return "[" + (node ? node->text(0) : QString()) + "] 有 [" + QString::number(cardRows().rowCount()) + "] 个学生。";
}

// The status tip forwarder calls this with each hint; the first panel is refreshed and the second
// shows the hint.
void TDKpglQyF::AppOnHint(const QString& hint) {
    ui->StatusPanel0->setText(statusText());
    ui->StatusPanel1->setText(hint);
}

void TDKpglQyF::TreeView1Change(QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    // Nodes without class info, and changes that come before FormCreate finishes, are ignored.
    if (!TreeReady || !info)
        return;
    UnitCode = info->UnitCode;
    rebuildBaseSQL();
    ReloadCardData();
    ui->StatusPanel0->setText(statusText());
}

void TDKpglQyF::PageChange(int index) {
    // An index outside the grids, such as -1 when there is no current tab, is ignored.
    if (index < 0 || index >= grids_.size())
        return;
    ViewName = QString::fromUtf8(queryTabs()[index].view);
    cardRows().sortBy({}); // StudentNo again once the new view's rows are in
    rebuildBaseSQL();
    ReloadCardData();
    BuildSortMenus(grids_[index]);
    // Marks the table entry for this tab in ToolButton17's menu, keeping it in step when the tab
    // is changed from the tab bar.
    CheckMenuItemsByTag(ui->ToolButton17, nullptr, index);
    ui->StatusPanel0->setText(statusText());
}

void TDKpglQyF::N1Click(QAction* item) {
    const int tab = item->data().toInt();
    // Picking the tab already shown reloads it through PageChange, since setCurrentIndex with the
    // same index emits no currentChanged.
    if (tab == ui->Page->currentIndex())
        PageChange(tab);
    else
        ui->Page->setCurrentIndex(tab);
}

void TDKpglQyF::BuildSortMenus(QTableView* view) {
    // SortGrid records which tab the menus belong to; SortMenuItemClick maps a chosen title back
    // through it.
    SortGrid = view;
    I1->clear();
    PopupMenu2->clear();
    // value() gives an empty tab for a grid not in grids_, which leaves both menus empty.
    const QList<CardColumn>& columns = queryTabs().value(int(grids_.indexOf(view))).columns;
    for (int column = 0; column < columns.size(); ++column) {
        const QString caption = QString::fromUtf8(columns[column].title);
        // Each column gets one action in the tool button's menu and one in the grid menu's
        // submenu, both with the column index as data.
        for (QMenu* menu : {PopupMenu2, I1}) {
            QAction* item = menu->addAction(caption);
            item->setData(column);
            item->setStatusTip("对数据按 [" + caption + "] 排序。");
            // The old actions belong to their menus and are deleted by clear() above, and their
            // connections go with them.
            connectGuarded(item, &QAction::triggered, this, [this, item] { SortMenuItemClick(item); });
        }
    }
    MakeDropdownRadioGroup(ui->ToolButton5);
    MakeMenuRadioGroup(I1);
}

void TDKpglQyF::SortMenuItemClick(QAction* item) {
    // Columns are matched by title text, so the first column with that title wins; the rows are
    // indexed by its field, and the entry with this column index is checked in both menus.
    for (const CardColumn& column : queryTabs().value(int(grids_.indexOf(SortGrid))).columns)
        if (QString::fromUtf8(column.title) == item->text()) {
            cardRows().setIndexFieldNames(QString::fromUtf8(column.field));
            CheckMenuItemsByTag(ui->ToolButton5, I1, item->data().toInt());
            return;
        }
}

// Keeps both tool buttons and both menu actions in step with EnterMode; by the menu captions, 0
// moves right and 1 moves down.
void TDKpglQyF::SetEnterMode(int mode) {
    EnterMode = mode;
    ui->ToolButton1->setChecked(mode == 0);
    ui->ToolButton2->setChecked(mode == 1);
    R1->setChecked(mode == 0);
    B1->setChecked(mode == 1);
}

void TDKpglQyF::ToolButton3Click() {
    const bool shown = ui->ToolButton3->isChecked();
    ui->TreeView1->setVisible(shown);
}

void TDKpglQyF::ToolButton6Click() {
    QTableView* view = grids_[ui->Page->currentIndex()];
    const std::optional<FilterCondition> condition =
        RunFilterDialog(this, filter_builder::gridFields(view), QStringLiteral("StudtnesKPMLG.Flt"));
    // A cancelled dialog or a missing unit leaves the rows as they are.
    if (!condition || UnitCode.isEmpty())
        return;
    // The filter stands bracketed after the unit's restriction; BaseSQL itself stays unfiltered.
    const int where = BaseSQL.indexOf(QStringLiteral(" Where "));
    // indexOf finds the outer " Where ", which comes before the subquery's; it is 7 characters
    // long, so left(where + 7) keeps the text up to and including it, and the unit condition after
    // it is joined with the filter.
    const QString sql = BaseSQL.left(where + 7) + filter_builder::andCondition(BaseSQL.mid(where + 7), condition->sql);
    QVariantMap params = BaseParams;
    // Inserting the filter's values replaces any base parameter of the same name.
    params.insert(condition->values);
    cardRows().fillFromQuery(rollkeep::LDmlF->ADOConnTeacher(), sql, params);
    ui->StatusPanel0->setText(statusText());
}

void TDKpglQyF::ToolButton8Click() {
    // The check is on the shared rows, so an empty unit or a filter that matched nothing stops
    // printing on any tab.
    if (cardRows().rowCount() == 0) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    const int tab = ui->Page->currentIndex();
    QStringList fields, titles;
    // Only the columns shown in the current grid go to the report, with each field name paired to
    // its caption.
    for (int column : grid_columns::shownColumns(grids_[tab])) {
        fields << models_[tab]->fieldName(column);
        titles << models_[tab]->caption(column);
    }
    TLRepGridF report(this);
    report.SaveOnClose = true;
    // The report layout file lives in the reports directory and is saved when the report closes.
    report.RepFileName = rollkeep::LDmlF->ReportsDir + "StudentsKpQy.rep";
    report.PrepareReport(QStringLiteral("报表管理器 -- 学生卡片报表"), 0, models_[tab], fields, titles);
    report.exec();
}

void TDKpglQyF::ToolButton9Click() {
    RunHelpCommand(this);
}

void TDKpglQyF::ToolButton10Click() {
    close();
}

bool TDKpglQyF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        for (QTableView* view : grids_)
            if (watched == view) {
                const auto* key = static_cast<QKeyEvent*>(event);
                // Ctrl+Delete on any grid is consumed here and never reaches the grid; all other
                // events go on to the base filter.
                if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier)
                    return true;
            }
    return QDialog::eventFilter(watched, event);
}
