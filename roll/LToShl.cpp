/*
 * Lists the entrants under the node chosen in the class tree and lets the user work on a selection
 * of them. They can be placed in a class from the send-to menu or by dragging onto a class node,
 * have their placement cancelled, get a number corrected in the first column, be enrolled with a
 * progress log, or be sorted and printed. Rows holds the query result and FillStudentList copies
 * it into items that carry the ID and the stored number; later removals change only the items. An
 * item with ID 0 stands in for an empty list, so most commands test for a non-zero ID. filling_
 * keeps ListView1Edited out of changes the code makes itself.
 */
#include "roll/LToShl.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "common/report/LRepGrid.h"
#include "platform/Clock.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/Admission.h"
#include "roll/LInClass.h"
#include "rollkeep/base/StudentNumbers.h"
#include "ui_LToShl.h"

#include <QActionGroup>
#include <QMenu>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

TLToShlF* LToShlF = nullptr;

namespace {
// The entrant's ID, kept on column 0; an item without it, such as the placeholder, reads as 0.
constexpr int kIdRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1; // the number as last stored, to put back after a refused edit

// Index order is the sort tag and the list column order alike, and the print command reuses these
// as titles in the same order as its field list.
const char* const kSortCaptions[] = {"学号", "姓名", "性别", "籍贯", "出生日期", "家庭地址", "入学总分"};

// Only the number column of the list takes typing.
class NoEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor, columns 1 to 6 stay read-only even though every item carries ItemIsEditable,
    // which column 0 needs.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// Two decimals, e.g. 512.5 shows as "512.50"; a null value shows as "0.00". Sorting by score
// parses this text back.
QString scoreText(const QVariant& v) {
    return QString::asprintf("%.2f", v.toDouble());
}
} // namespace

const QString& TLToShlF::UnplacedCaption() {
    static const QString text = QStringLiteral("未分班学生");
    return text;
}

const QString& TLToShlF::Placeholder() {
    static const QString text = QStringLiteral("没有学生数据。");
    return text;
}

TLToShlF::TLToShlF(QWidget* owner) : FormBase(this, &LToShlF, owner) {
    setObjectName("LToShlF");
    FillAvailableScreen(this);
    QTreeWidget* list = ui->ListView1;
    // One width for each of the seven columns, in the order of kSortCaptions.
    const int widths[] = {96, 80, 36, 96, 96, 120, 72};
    for (int c = 0; c < 7; ++c)
        list->setColumnWidth(c, widths[c]);
    list->headerItem()->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 keeps the default delegate, so only the number can be typed into.
    for (int c = 1; c < 7; ++c)
        list->setItemDelegateForColumn(c, new NoEditor(list));
    // Drag and drop events arrive at the viewports, which is where eventFilter looks for them.
    list->viewport()->installEventFilter(this);
    ui->TreeView1->viewport()->installEventFilter(this);
    ui->Splitter1->setSizes({260, 740});

    ui->ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    ui->ToolButton6->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ui->ToolButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui->ToolButton8->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->ToolButton4->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ui->ToolButton5->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // The sort orders, in the drop-down and in the list's menu.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    SortSubmenu = PopupMenu1->addMenu(QStringLiteral("排序方式"));
    SortSubmenu->setObjectName("N4");
    // The same seven checkable actions are built once for each menu, each set in its own exclusive
    // group; N9Click re-checks both so they stay in step.
    for (QMenu* menu : {PopupMenu2, SortSubmenu}) {
        auto* group = new QActionGroup(menu);
        for (int tag = 0; tag < 7; ++tag) {
            QAction* a = menu->addAction(QString::fromUtf8(kSortCaptions[tag]));
            a->setData(tag);
            a->setCheckable(true);
            a->setChecked(tag == SortColumn);
            group->addAction(a);
        }
        // The action's data is the sort tag that N9Click reads.
        connectGuarded(menu, &QMenu::triggered, this, &TLToShlF::N9Click);
    }
    ui->ToolButton2->setMenu(PopupMenu2);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("全部选择(&A)"), this, &TLToShlF::A1Click);
    PopupMenu1->addAction(QStringLiteral("反向选择(&U)"), this, &TLToShlF::U1Click);
    PopupMenu1->addSeparator();
    C1 = PopupMenu1->addAction(QStringLiteral("自动分班处理(&B)"));
    C1->setIcon(ui->ToolButton1->icon());
    C2 = PopupMenu1->addAction(QStringLiteral("取消分班处理(&C)"));
    PopupMenu1->addSeparator();
    J1 = PopupMenu1->addAction(QStringLiteral("学生入籍处理(&J)"));
    PopupMenu1->addSeparator();
    SendToMenu = PopupMenu1->addMenu(QStringLiteral("发送到"));
    SendToMenu->setObjectName("N3");
    N3 = SendToMenu->menuAction();
    connectGuarded(C1, &QAction::triggered, this, &TLToShlF::ToolButton1Click);
    connectGuarded(C2, &QAction::triggered, this, &TLToShlF::C2Click);
    connectGuarded(J1, &QAction::triggered, this, &TLToShlF::ToolButton6Click);
    connectGuarded(SendToMenu, &QMenu::triggered, this, &TLToShlF::SendToMenuItemClick);
    // The menu's items are enabled or disabled each time it opens, based on the current node and
    // item.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TLToShlF::PopupMenu1Popup);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(at)); });

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLToShlF::ToolButton1Click);
    connectGuarded(ui->ToolButton6, &QToolButton::clicked, this, &TLToShlF::ToolButton6Click);
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, &TLToShlF::ToolButton2Click);
    connectGuarded(ui->ToolButton8, &QToolButton::clicked, this, &TLToShlF::ToolButton8Click);
    connect(ui->ToolButton4, &QToolButton::clicked, this, [this] { RunHelpCommand(this); });
    connect(ui->ToolButton5, &QToolButton::clicked, this, &QDialog::reject);
    connectGuarded(list, &QTreeWidget::itemChanged, this, &TLToShlF::ListView1Edited);

    runGuarded(this, [this] {
        QTreeWidget* tree = ui->TreeView1;
        LoadClassTree(data(), tree, 1);
        // The unplaced node is appended after the loaded tree and carries no node info.
        // unplacedNode() relies on it being the last top-level item, and TreeView1Change loads the
        // rows with ClassID=-1 for it.
        auto* unplaced = new QTreeWidgetItem(QStringList{UnplacedCaption()});
        unplaced->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        tree->addTopLevelItem(unplaced);
        // The first node is expanded only when the tree loaded something besides the unplaced
        // node.
        if (tree->topLevelItemCount() > 1)
            tree->topLevelItem(0)->setExpanded(true);
        // The handler is connected before the unplaced node is made current, so that selection
        // runs the first load.
        connectGuarded(tree, &QTreeWidget::currentItemChanged, this, &TLToShlF::TreeView1Change);
        tree->setCurrentItem(unplaced);

        // Every unit with CodeKind 1, ordered by code. Each action's data is the class ID that
        // SendToClass receives.
        QSqlQuery q = db::run(data(), "Select ID, UnitCode_c From XClassStru where CodeKind=1 order by UnitCode_c");
        while (q.next()) {
            QAction* a = SendToMenu->addAction(q.value(1).toString());
            a->setData(q.value(0).toInt());
            a->setIcon(C1->icon());
        }
    });
}

TLToShlF::~TLToShlF() = default;

QSqlDatabase TLToShlF::data() const {
    TLDmlBase* dml = sharedDml();
    // Without the shared object, an invalid connection is returned.
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

QTreeWidget* TLToShlF::TreeView1() const {
    return ui->TreeView1;
}

QTreeWidget* TLToShlF::ListView1() const {
    return ui->ListView1;
}

qlonglong TLToShlF::itemId(const QTreeWidgetItem* item) {
    return item ? item->data(0, kIdRole).toLongLong() : 0;
}

QTreeWidgetItem* TLToShlF::unplacedNode() const {
    const int n = ui->TreeView1->topLevelItemCount();
    // An empty tree gives null.
    return n > 0 ? ui->TreeView1->topLevelItem(n - 1) : nullptr;
}

TLSetClassF::StudentList TLToShlF::unplacedStudents() {
    // The count is taken now. The callback receives the IDs the assignment placed and removes the
    // matching items, adding the placeholder if the list empties; IDs not in the list are ignored.
    return {listedCount(), [this](const QList<qlonglong>& ids) {
                const QSet<qlonglong> placed(ids.cbegin(), ids.cend());
                QList<QTreeWidgetItem*> items;
                for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
                    if (placed.contains(itemId(ui->ListView1->topLevelItem(i))))
                        items << ui->ListView1->topLevelItem(i);
                removeItems(items);
            }};
}

int TLToShlF::listedCount() const {
    // The placeholder counts 0, so a list holding only it gives 0.
    int n = 0;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        n += itemId(ui->ListView1->topLevelItem(i)) != 0;
    return n;
}

void TLToShlF::showCount(int count) {
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    // E.g. the unplaced node with 3 entrants gives "未分班学生有3个学生。".
    ui->StatusPanel0->setText((node ? node->text(0) : QString()) + QStringLiteral("有") + QString::number(count) +
                              QStringLiteral("个学生。"));
}

QList<QTreeWidgetItem*> TLToShlF::selectedDataItems() const {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        // The placeholder is left out even when it is selected.
        if (item->isSelected() && itemId(item) != 0)
            items << item;
    }
    return items;
}

void TLToShlF::TreeView1Change() {
    QTreeWidgetItem* node = ui->TreeView1->currentItem();
    if (!node)
        return;
    HourglassCursor hourglass;
    const ClassNodeInfoPtr info = nodeInfo(node);
    // A node with info limits the rows to classes whose code falls in its range; a node without
    // info, such as the unplaced one, loads the rows with ClassID=-1.
    if (info) {
        const UnitCodeRange unit = unitCodeRange(info->UnitCode, "Pattern");
        Rows.fillFromQuery(
            data(), "Select * From XToSchool Where ClassID in (Select ID from XClassStru where " + unit.condition + ")",
            unit.values);
    } else
        Rows.fillFromQuery(data(), "Select * From XToSchool Where ClassID=-1");
    showCount(Rows.rowCount());
    FillStudentList();
}

void TLToShlF::FillStudentList() {
    HourglassCursor hourglass;
    QTreeWidget* list = ui->ListView1;
    // Building items emits itemChanged, which must not reach ListView1Edited as if the user had
    // typed.
    filling_ = true;
    list->clear();
    const QIcon boy = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon girl = style()->standardIcon(QStyle::SP_FileLinkIcon);
    const int id = Rows.columnIndex("ID"), no = Rows.columnIndex("StudentNo"), name = Rows.columnIndex("Name"),
              sex = Rows.columnIndex("Sex"), place = Rows.columnIndex("NativePlace"),
              born = Rows.columnIndex("BornDate"), address = Rows.columnIndex("HomeAddress"),
              score = Rows.columnIndex("Score");
    QList<QTreeWidgetItem*> items;
    items.reserve(Rows.rowCount());
    for (int r = 0; r < Rows.rowCount(); ++r) {
        auto* item = new QTreeWidgetItem(QStringList{Rows.text(r, no), Rows.text(r, name), Rows.text(r, sex),
                                                     Rows.text(r, place), Rows.text(r, born), Rows.text(r, address),
                                                     scoreText(Rows.value(r, score))});
        // The number is also kept as last stored, so a refused edit can put it back.
        item->setData(0, kIdRole, Rows.value(r, id));
        item->setData(0, kNumberRole, Rows.text(r, no));
        item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        // Only the text "女" picks the second icon; every other value, empty included, gets the
        // first.
        item->setIcon(0, Rows.text(r, sex) == QStringLiteral("女") ? girl : boy);
        // Drag is enabled so that entrants can be dropped onto a class node.
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        items << item;
    }
    list->addTopLevelItems(items);
    // An empty result leaves the list bare; removing nothing still adds the placeholder.
    if (items.isEmpty())
        removeItems({});
    SortList();
    filling_ = false;
}

void TLToShlF::removeItems(const QList<QTreeWidgetItem*>& items) {
    QTreeWidget* list = ui->ListView1;
    // The previous flag is restored rather than cleared, because FillStudentList calls this while
    // it already holds filling_.
    const bool was = filling_;
    filling_ = true;
    // Deleting a QTreeWidgetItem takes it out of its tree, so no separate removal is needed.
    qDeleteAll(items);
    if (list->topLevelItemCount() == 0) {
        auto* placeholder = new QTreeWidgetItem(QStringList{Placeholder()});
        placeholder->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
        placeholder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->addTopLevelItem(placeholder);
    }
    filling_ = was;
}

void TLToShlF::SortList() {
    QTreeWidget* list = ui->ListView1;
    QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    const int key = SortColumn;
    // The stable sort keeps the earlier order among equal keys. Scores sort numerically and
    // highest first, e.g. "512.50" before "498.00". Every other column compares as text without
    // case, so a number "10" sorts before "9".
    std::stable_sort(items.begin(), items.end(), [key](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        if (key == 6)
            return a->text(6).toDouble() > b->text(6).toDouble();
        return QString::compare(a->text(key), b->text(key), Qt::CaseInsensitive) < 0;
    });
    list->addTopLevelItems(items);
}

void TLToShlF::N9Click(QAction* item) {
    if (!item)
        return;
    // A number still in the list's editor is stored first; one its check refuses keeps the order, its item checked.
    const bool taken = open_edits::commitAll(this);
    // On a refusal SortColumn stays as it was, and the loop below moves the checks in both menus
    // back to it.
    if (taken)
        SortColumn = item->data().toInt();
    for (QMenu* menu : {PopupMenu2, SortSubmenu})
        for (QAction* a : menu->actions())
            a->setChecked(a->data().toInt() == SortColumn);
    if (taken)
        SortList();
}

void TLToShlF::ToolButton2Click() {
    const QList<QAction*> items = PopupMenu2->actions();
    // This cycles through the orders, e.g. from 6 (score) to (6+1)%7 = 0 (number).
    N9Click(items.at((SortColumn + 1) % items.size()));
}

void TLToShlF::A1Click() {
    ui->ListView1->selectAll();
}

void TLToShlF::U1Click() {
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        item->setSelected(!item->isSelected());
    }
}

void TLToShlF::PopupMenu1Popup() {
    const ClassNodeInfoPtr node = nodeInfo(ui->TreeView1->currentItem());
    // Send-to, cancel and enrol need the current item to be a real entrant. Auto assignment checks
    // only the first item, because the placeholder appears only in an empty list.
    const bool itemHasData = itemId(ui->ListView1->currentItem()) != 0;
    const bool firstHasData = itemId(ui->ListView1->topLevelItem(0)) != 0;
    N3->setEnabled(ui->TreeView1->currentItem() && itemHasData);
    // Auto assignment is offered only under a node without info; cancel and enrol are offered only
    // under a node with class info.
    C1->setEnabled(!node && firstHasData);
    C2->setEnabled(node && itemHasData);
    J1->setEnabled(C2->isEnabled());
}

void TLToShlF::SendToMenuItemClick(QAction* item) {
    if (!item)
        return;
    const ClassNodeInfoPtr node = nodeInfo(ui->TreeView1->currentItem());
    // Sending entrants to the class that is already shown is refused, checked by ID.
    if (node && node->ID == item->data().toInt()) {
        showInfo(this, QStringLiteral("选定的学生已经在此班级中！"));
        return;
    }
    SendToClass(item->data().toInt());
}

void TLToShlF::SendToClass(int classId) {
    const QList<QTreeWidgetItem*> items = selectedDataItems();
    // A number still open in the editor is stored first; if its check refuses it, nothing is sent.
    if (items.isEmpty() || !open_edits::commitAll(this))
        return;
    // A class without number rules cannot number its entrants: nobody is placed there.
    if (!admission::classHasNumberRules(data(), classId)) {
        showInfo(this, QStringLiteral("此班级没有设置学号规则，不能给学生分配学号！请先设置班级的学号规则。"));
        return;
    }
    QList<qlonglong> ids;
    for (QTreeWidgetItem* item : items)
        ids << itemId(item);
    admission::PlacementResult result;
    {
        HourglassCursor hourglass;
        result = admission::placeInClass(data(), ids, classId);
    }
    // Only as many selected items are removed as were placed, counted from the front. E.g. with 5
    // selected and 3 placed, the first 3 go.
    removeItems(items.mid(0, result.placed.size()));
    showCount(listedCount());
}

void TLToShlF::C2Click() {
    if (!open_edits::commitAll(this) || !askYesNo(this, QStringLiteral("真的要取消选定的学生的分班处理吗？")))
        return;
    // The selection is read after the question, so it is what is selected when the user answers.
    const QList<QTreeWidgetItem*> items = selectedDataItems();
    QList<qlonglong> ids;
    for (QTreeWidgetItem* item : items)
        ids << itemId(item);
    HourglassCursor hourglass;
    // The placements are cancelled in the database first, then the items leave the list.
    admission::cancelPlacements(data(), ids);
    removeItems(items);
    showCount(listedCount());
}

void TLToShlF::ListView1Edited(QTreeWidgetItem* item, int column) {
    // The handler ignores the code's own changes, columns other than the number, and the
    // placeholder.
    if (filling_ || column != 0 || itemId(item) == 0)
        return;
    const QString old = item->data(0, kNumberRole).toString();
    const QString text = item->text(0);
    const QString refusal = admission::checkTypedNumber(data(), text);
    // The flag covers the setText below, so putting the old number back does not re-enter this
    // handler.
    filling_ = true;
    if (!refusal.isEmpty()) {
        item->setText(0, old);
        filling_ = false;
        // The check runs inside the editor's commit: its message comes once the commit is over.
        open_edits::refuseHandedValue();
        showInfoAfterEvent(this, refusal);
        return;
    }
    // The number is stored, then remembered as the value to restore after a later refusal.
    admission::setNumber(data(), itemId(item), text);
    item->setData(0, kNumberRole, text);
    filling_ = false;
}

void TLToShlF::ToolButton6Click() {
    const ClassNodeInfoPtr node = nodeInfo(ui->TreeView1->currentItem());
    // Enrolment needs a node with class info, at least one real entrant selected, and any open
    // number edit stored.
    if (!node || selectedDataItems().isEmpty() || !open_edits::commitAll(this))
        return;
    int state = -1;
    {
        HourglassCursor hourglass;
        // The state for the action "RJ"; -1 means none is configured, and then nothing changes.
        state = GetStateIdByName(data(), "RJ");
    }
    if (state == -1) {
        showInfo(this, QStringLiteral("没有配置此动作发生后的学生状态，请配置！"));
        return;
    }
    if (!askYesNo(this, QStringLiteral("您真的要对选定的学生进行入籍处理吗？")))
        return;
    const QList<QTreeWidgetItem*> items = selectedDataItems();
    // The previous log window is deleted and replaced by a new one.
    delete InClassLog;
    InClassLog = new TLInClassF(this);
    // The log cannot be closed during the run; it becomes closable again both at the end and on an
    // error.
    InClassLog->setCloseEnabled(false);
    InClassLog->setProgressMaximum(items.size());
    InClassLog->show();
    InClassLog->AddInClassInfo(QStringLiteral("开始对选定的学生进行入籍处理……"), 0);
    QList<QTreeWidgetItem*> done;
    // Each enrolment is dated with today's date from appclock.
    admission::Enroller enroller(data(), state, appclock::today());
    {
        HourglassCursor hourglass;
        // Each entrant is enrolled whole in a transaction of its own; an error stops the run, and the log keeps
        // the entrants enrolled before it.
        try {
            for (QTreeWidgetItem* item : items) {
                const QString name = item->text(1);
                // False means the entrant has no number. It is logged at level 2 and stays in the
                // list, and the run goes on.
                if (enroller.enrol(itemId(item))) {
                    InClassLog->AddInClassInfo(QStringLiteral("学生 [") + name + QStringLiteral("] 已成功入籍。"), 1);
                    done << item;
                } else {
                    InClassLog->AddInClassInfo(
                        QStringLiteral("学生 [") + name + QStringLiteral("] 没有学号，不能入籍！"), 2);
                }
                InClassLog->stepProgress();
            }
        } catch (...) {
            // Entrants already enrolled leave the list, the log becomes closable and the count is
            // refreshed before the error goes on to the caller.
            removeItems(done);
            InClassLog->setCloseEnabled(true);
            showCount(listedCount());
            throw;
        }
    }
    removeItems(done);
    // A blank line in the log before the closing message.
    InClassLog->AddInClassInfo(" ", -1);
    InClassLog->AddInClassInfo(QStringLiteral("当前选定学生的入籍处理工作完成！"), 0);
    InClassLog->setCloseEnabled(true);
    showCount(listedCount());
    showInfo(this, QStringLiteral("当前选定学生的入籍处理工作完成！"));
}

void TLToShlF::ToolButton8Click() {
    if (!open_edits::commitAll(this))
        return;
    // Printing uses Rows as loaded, not the items now in the list.
    if (Rows.isEmpty()) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    DataSetModel model(&Rows);
    TLRepGridF report(this);
    report.SaveOnClose = true;
    // Without the shared object the directory is empty, and the plain file name is used.
    report.RepFileName = (sharedDml() ? sharedDml()->ReportsDir : QString()) + "ToShl.rep";
    QStringList titles;
    for (const char* caption : kSortCaptions)
        titles << QString::fromUtf8(caption);
    // The field names pair up in order with the titles built from kSortCaptions.
    report.PrepareReport(QStringLiteral("报表管理器 -- 学生学籍报表"), 0, &model,
                         {"StudentNo", "Name", "Sex", "NativePlace", "BornDate", "HomeAddress", "Score"}, titles);
    report.exec();
}

void TLToShlF::ToolButton1Click() {
    if (!open_edits::commitAll(this))
        return;
    QTreeWidgetItem* node = ui->TreeView1->currentItem();
    // Auto assignment works only from the unplaced node.
    if (!node || node != unplacedNode()) {
        showInfo(this, QStringLiteral("只有对未分班的学生才能进行自动分班处理！"));
        return;
    }
    // An ID of 0 on the first item means the list holds only the placeholder.
    if (itemId(ui->ListView1->topLevelItem(0)) == 0) {
        showInfo(this, QStringLiteral("列表中没有学生！"));
        return;
    }
    // The dialog gets the count and the callback from unplacedStudents and takes placed entrants
    // off this list through it; the status line is refreshed after it closes.
    TLSetClassF dialog(unplacedStudents(), this);
    dialog.exec();
    showCount(listedCount());
}

void TLToShlF::done(int result) {
    if (open_edits::commitAll(this))
        QDialog::done(result);
}

bool TLToShlF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->TreeView1->viewport()) {
        // A drop is accepted only from this window's list, onto a node with CodeKind 1 that is not
        // the node already shown.
        auto accepts = [this](QObject* source, const QPoint& at) {
            QTreeWidgetItem* target = ui->TreeView1->itemAt(at);
            const ClassNodeInfoPtr info = nodeInfo(target);
            return source == ui->ListView1 && info && info->CodeKind == 1 && target != ui->TreeView1->currentItem();
        };
        auto drop = [this](QObject*, const QPoint& at) {
            // SendToClass acts on the whole selection, not only on the dragged item.
            runGuarded(this, [&] { SendToClass(nodeInfo(ui->TreeView1->itemAt(at))->ID); });
        };
        if (handleItemDrop(event, accepts, drop))
            return true;
    }
    // Drops onto the list itself are always refused, so items cannot be dragged within it.
    if (watched == ui->ListView1->viewport() &&
        handleItemDrop(
            event, [](QObject*, const QPoint&) { return false; }, [](QObject*, const QPoint&) {}))
        return true;
    return QDialog::eventFilter(watched, event);
}
