/*
 * Maintains the unit structure: the class tree on the left, and on the right the children of the
 * current node as icons. rows_ holds the children read for the current node; every rename, delete
 * and create updates it together with the tree and the list. Tree nodes and list items each carry
 * their own copy of a node-info record, and the placeholder item has none, which is how commands
 * recognise it. Renames go from ContentItemDelegate to ListView1Edited. Del's shortcut is cleared
 * while an editor is open and restored when the list changes or the editor closes, and
 * ToolButton11Click reads an empty shortcut as an open editor.
 */
#include "roll/LUnitSet.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/SharedRoutines.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "roll/DGrdInfo.h"
#include "roll/DSetNewUnitCount.h"
#include "roll/LClsInfo.h"
#include "roll/LTopNode.h"
#include "roll/UnitImages.h"

#include "ui_LUnitSet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

TLUnitSetF* LUnitSetF = nullptr;

namespace {
// The placeholder caption, shown when the current node has no children.
const char* const kNoUnits = "没有分类或班级！";

// Hands the end of an in-place edit of the content list to the window's rename rules, which set the caption
// themselves, and lets the window decide which items may be edited.
class ContentItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the list, so it can outlive this class's part of the window;
    // hence detach().
    ContentItemDelegate(TLUnitSetF* window, QListWidget* list)
        : QStyledItemDelegate(list), window_(window), list_(list) {}

    // The window is going: an editor that closes now changes nothing.
    void detach() { window_ = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // There is no editor for the placeholder, and none after detach. ListView1Editing also
        // clears Del's shortcut.
        if (!window_ || !window_->ListView1Editing(list_->item(index.row())))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Nothing is written into the model: an empty or refused name leaves the old caption, since
    // only ListView1Edited changes it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QListWidgetItem* item = list_->item(index.row());
        if (window_ && edit && item)
            window_->ListView1Edited(item, edit->text());
    }

private:
    TLUnitSetF* window_;
    QListWidget* list_;
};

// The tree's image of a node: 0 for a root, else 1 for a category, 4 for a school and 2 for anything else.
int treeImage(const QTreeWidgetItem* node, int codeKind) {
    if (!node->parent())
        return 0;
    if (codeKind == unit_kind::Category)
        return 1;
    return codeKind == unit_kind::School ? 4 : 2;
}

void setTreeImages(QTreeWidgetItem* node, const QList<QIcon>& images) {
    // A node without info keeps its image, but its children are still visited.
    if (const ClassNodeInfoPtr info = nodeInfo(node))
        setItemImage(node, images, treeImage(node, info->CodeKind));
    for (int i = 0; i < node->childCount(); ++i)
        setTreeImages(node->child(i), images);
}

// A top-level node is at depth 0, and a child of one is at depth 1.
int treeDepth(const QTreeWidgetItem* node) {
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

// Visits the node before its children, depth first.
template <class Visit> void forEachNode(QTreeWidgetItem* node, const Visit& visit) {
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        forEachNode(node->child(i), visit);
}

// The name is not copied: the item shows it as its own caption.
ClassNodeInfoPtr recordOf(const UnitRow& row) {
    auto info = std::make_shared<TClassTreeNodeInfo>();
    info->ID = row.id;
    info->UnitCode = row.unitCode;
    info->ParentCode = row.parentCode;
    info->CodeLevel = row.codeLevel;
    info->OverDate = row.overDate;
    info->CodeKind = row.codeKind;
    return info;
}
} // namespace

TLUnitSetF::TLUnitSetF(QWidget* parent) : FormBase(this, &LUnitSetF, parent) {
    listImages_ = UnitListImageList();
    treeImages_ = ClassTreeImageList();

    ui->Splitter1->setSizes({240, 520});
    ui->Splitter1->setStretchFactor(1, 1);
    // A fixed cell size for the icon view.
    ui->ListView1->setGridSize(QSize(104, 76));
    ui->ListView1->setItemDelegate(new ContentItemDelegate(this, ui->ListView1));
    // The filter is installed on the list itself, not its viewport, because key presses arrive
    // there.
    ui->ListView1->installEventFilter(this);
    statusPanel0_ = new QLabel(ui->StatusBar1);
    statusPanel0_->setObjectName("StatusPanel0");
    statusPanel0_->setFixedWidth(300);
    ui->StatusBar1->addWidget(statusPanel0_);

    const QStyle* s = style();
    const struct {
        QToolButton* button;
        QIcon icon;
    } icons[] = {
        {ui->ToolButton11, s->standardIcon(QStyle::SP_FileDialogToParent)},
        {ui->ToolButton3, s->standardIcon(QStyle::SP_FileDialogNewFolder)},
        {ui->ToolButton4, s->standardIcon(QStyle::SP_FileIcon)},
        {ui->ToolButton5, s->standardIcon(QStyle::SP_TrashIcon)},
        {ui->ToolButton1, imageAt(treeImages_, 0)},
        {ui->ToolButton13, imageAt(treeImages_, 1)},
        {ui->ToolButton9, imageAt(treeImages_, 2)},
        {ui->ToolButton7, s->standardIcon(QStyle::SP_DialogHelpButton)},
        {ui->ToolButton8, s->standardIcon(QStyle::SP_DialogCloseButton)},
    };
    for (const auto& b : icons)
        b.button->setIcon(b.icon);

    // The popup menu of the content list; its items act as the window's keys too. Every command but the first may
    // work on the database.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Each item is also added to the window, so its shortcut works while the popup is closed.
    auto addItem = [this](const char* name, const char* text, auto handler) {
        QAction* item = PopupMenu1->addAction(QString::fromUtf8(text));
        item->setObjectName(name);
        connectGuarded(item, &QAction::triggered, this, handler);
        addAction(item);
        return item;
    };
    N5 = addItem("N5", "上一级", &TLUnitSetF::ToolButton11Click);
    PopupMenu1->addSeparator();
    K1 = addItem("K1", "新建分类(&T)", [this] { ToolButton3Click(unit_kind::Category); });
    // Insert makes a category, Ctrl+Insert a class, Delete deletes.
    K1->setShortcut(Qt::Key_Insert);
    C1 = addItem("C1", "新建班级(&C)", [this] { ToolButton3Click(unit_kind::Class); });
    C1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    PopupMenu1->addSeparator();
    D1 = addItem("D1", "删除(&D)", &TLUnitSetF::ToolButton5Click);
    D1->setShortcut(Qt::Key_Delete);
    PopupMenu1->addSeparator();
    N1 = addItem("N1", "教委属性(&F)", &TLUnitSetF::ToolButton1Click);
    I1 = addItem("I1", "年级属性(&G)", &TLUnitSetF::ToolButton13Click);
    N6 = addItem("N6", "班级属性(&I)", &TLUnitSetF::ToolButton9Click);
    // F2 renames through a hidden action that has no menu entry.
    auto* rename = new QAction(this);
    rename->setShortcut(Qt::Key_F2);
    connect(rename, &QAction::triggered, this, &TLUnitSetF::FormKeyUp);
    addAction(rename);

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLUnitSetF::ToolButton1Click);
    connectGuarded(ui->ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(unit_kind::Category); });
    connectGuarded(ui->ToolButton4, &QToolButton::clicked, this, [this] { ToolButton3Click(unit_kind::Class); });
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TLUnitSetF::ToolButton5Click);
    connectGuarded(ui->ToolButton13, &QToolButton::clicked, this, &TLUnitSetF::ToolButton13Click);
    connectGuarded(ui->ToolButton9, &QToolButton::clicked, this, &TLUnitSetF::ToolButton9Click);
    connect(ui->ToolButton11, &QToolButton::clicked, this, &TLUnitSetF::ToolButton11Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TLUnitSetF::ToolButton7Click);
    connect(ui->ToolButton8, &QToolButton::clicked, this, &TLUnitSetF::ToolButton8Click);
    // Only the new current node is passed on.
    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { TreeView1Change(current); });
    connectGuarded(ui->ListView1, &QListWidget::itemDoubleClicked, this, &TLUnitSetF::ListView1DblClick);
    // Each of these three signals restores Del's shortcut: the current item changes, an item
    // changes, or the editor closes.
    connect(ui->ListView1, &QListWidget::currentItemChanged, this, &TLUnitSetF::ListView1Change);
    connect(ui->ListView1, &QListWidget::itemChanged, this, &TLUnitSetF::ListView1Change);
    connect(ui->ListView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &TLUnitSetF::ListView1Change);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos));
    });

    FormCreate();
}

TLUnitSetF::~TLUnitSetF() {
    // The controls outlive this class's part of the window: nothing they signal while they go may reach it.
    static_cast<ContentItemDelegate*>(ui->ListView1->itemDelegate())->detach();
    // Each control's connections to this window are cut, so signals sent while the controls are
    // destroyed do not reach it.
    for (QObject* control : {static_cast<QObject*>(ui->ListView1), static_cast<QObject*>(ui->TreeView1),
                             static_cast<QObject*>(ui->ListView1->itemDelegate())})
        control->disconnect(this);
    FreeTreeNodeData(ui->TreeView1);
    FreeListItemData(ui->ListView1);
}

QSqlDatabase TLUnitSetF::data() const {
    return structureData();
}

void TLUnitSetF::FormCreate() {
    // While the tree loads, current-item changes must not read children. The flag is set again
    // before the first node is chosen, so that choice loads its children.
    treeReady_ = false;
    runGuarded(this, [this] { LoadClassTree(data(), ui->TreeView1, 1); });
    for (int i = 0; i < ui->TreeView1->topLevelItemCount(); ++i)
        setTreeImages(ui->TreeView1->topLevelItem(i), treeImages_);
    treeReady_ = true;
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0)) {
        ui->TreeView1->setCurrentItem(first);
        first->setExpanded(true);
    }
    // Ctrl+Up goes to the parent node.
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    // The commands that create units stay disabled while the window is open, and so does the popup's delete item;
    // the tool bar's delete button works.
    for (QAction* item : {K1, C1, D1})
        item->setEnabled(false);
    ui->ToolButton3->setEnabled(false);
    ui->ToolButton4->setEnabled(false);
}

void TLUnitSetF::ShowAppHint(const QString& hint) {
    statusPanel0_->setText(hint);
}

QString TLUnitSetF::statusText() const {
    return statusPanel0_->text();
}

// Enter in the content list opens the selected item as a double-click does; an Enter that ends an in-place edit
// (it rises from the editor to the list) does not.
bool TLUnitSetF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->ListView1 && event->type() == QEvent::KeyPress && ui->ListView1->hasFocus()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runGuarded(this, [this] { ListView1DblClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Tree and content list

void TLUnitSetF::TreeView1Change(QTreeWidgetItem* node) {
    // Changes during loading, and a null current node, are ignored.
    if (!treeReady_ || !node)
        return;
    nodeCaption_ = node->text(0);
    // Cleared first, so the previous node's children are never shown under this one.
    rows_.clear();
    const ClassNodeInfoPtr info = nodeInfo(node);
    // A node without info reads its children with an empty code.
    runGuarded(this, [&] { rows_ = readShownChildren(data(), info ? info->UnitCode : QString()); });
    FillContentList();
    // Focus moves only once the window is shown, not during construction.
    if (isVisible())
        ui->ListView1->setFocus();
}

void TLUnitSetF::FillContentList() {
    QListWidget* list = ui->ListView1;
    // Node data is released before the items are destroyed.
    FreeListItemData(list);
    list->clear();
    for (const UnitRow& row : rows_)
        addContentItem(row);
    if (list->count() == 0)
        addPlaceholder();
}

QListWidgetItem* TLUnitSetF::addContentItem(const UnitRow& row) {
    auto* item = new QListWidgetItem(row.name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setItemImage(item, listImages_, UnitListImageIndex(row.codeKind));
    setNodeInfo(item, recordOf(row));
    ui->ListView1->addItem(item);
    return item;
}

void TLUnitSetF::addPlaceholder() {
    auto* item = new QListWidgetItem(QString::fromUtf8(kNoUnits));
    // The placeholder carries no node info.
    setItemImage(item, listImages_, kUnitListPlaceholderImage);
    ui->ListView1->addItem(item);
}

QListWidgetItem* TLUnitSetF::selectedItem() const {
    const QList<QListWidgetItem*> selected = ui->ListView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem* TLUnitSetF::treeChildById(QTreeWidgetItem* node, int id) const {
    // Only direct children are searched; null or no match gives null.
    for (int i = 0; node && i < node->childCount(); ++i)
        if (const ClassNodeInfoPtr info = nodeInfo(node->child(i)); info && info->ID == id)
            return node->child(i);
    return nullptr;
}

QTreeWidgetItem* TLUnitSetF::treeNodeById(int id) const {
    QTreeWidgetItem* found = nullptr;
    // Searches the whole tree and keeps the first node with that ID.
    for (int i = 0; i < ui->TreeView1->topLevelItemCount() && !found; ++i)
        forEachNode(ui->TreeView1->topLevelItem(i), [&](QTreeWidgetItem* node) {
            if (const ClassNodeInfoPtr info = nodeInfo(node); !found && info && info->ID == id)
                found = node;
        });
    return found;
}

void TLUnitSetF::applyNewCodes(const QHash<int, QString>& codes) {
    // Codes are keyed by ID. The tree and the list each hold their own record copy, so both are
    // updated, as is rows_; IDs not present are skipped.
    auto apply = [&](const ClassNodeInfoPtr& info) {
        if (info && codes.contains(info->ID))
            info->UnitCode = codes.value(info->ID);
    };
    for (int i = 0; i < ui->TreeView1->topLevelItemCount(); ++i)
        forEachNode(ui->TreeView1->topLevelItem(i), [&](QTreeWidgetItem* node) { apply(nodeInfo(node)); });
    for (int i = 0; i < ui->ListView1->count(); ++i)
        apply(nodeInfo(ui->ListView1->item(i)));
    for (UnitRow& row : rows_)
        if (codes.contains(row.id))
            row.unitCode = codes.value(row.id);
}

void TLUnitSetF::startEditing(QListWidgetItem* item) {
    // The item is made current before editing, so the editor opens on it.
    ui->ListView1->setCurrentItem(item);
    ui->ListView1->editItem(item);
}

void TLUnitSetF::ListView1DblClick() {
    const ClassNodeInfoPtr info = nodeInfo(selectedItem());
    if (!info)
        return;
    // A school or category opens as its tree node, and does nothing if it has no node there; a
    // class opens its properties.
    if (info->CodeKind == unit_kind::School || info->CodeKind == unit_kind::Category) {
        if (QTreeWidgetItem* child = treeChildById(ui->TreeView1->currentItem(), info->ID)) {
            ui->TreeView1->setCurrentItem(child);
            child->setExpanded(true);
        }
    } else if (info->CodeKind == unit_kind::Class) {
        ToolButton9Click();
    }
}

void TLUnitSetF::FormKeyUp() {
    QListWidgetItem* item = selectedItem();
    // The placeholder cannot be renamed.
    if (nodeInfo(item))
        startEditing(item);
}

bool TLUnitSetF::ListView1Editing(QListWidgetItem* item) {
    if (!nodeInfo(item))
        return false;
    // Del belongs to the editor while it is open.
    D1->setShortcut(QKeySequence());
    return true;
}

void TLUnitSetF::ListView1Change() {
    D1->setShortcut(Qt::Key_Delete);
}

void TLUnitSetF::ListView1Edited(QListWidgetItem* item, const QString& text) {
    const ClassNodeInfoPtr info = nodeInfo(item);
    // An empty name changes nothing.
    if (!info || text.isEmpty())
        return; // the item keeps its caption
    if (ListViewHasCaption(text, ui->ListView1)) {
        // The message waits until the edit's event is over.
        showInfoAfterEvent(this, info->CodeKind == unit_kind::Category ? "此班级分类已经存在！" : "此班级已经存在！");
        return;
    }
    // The database is renamed first; the tree node, rows_ and the caption change only after that.
    runGuardedInEvent(this, [&] {
        renameUnit(data(), info->ID, text);
        if (QTreeWidgetItem* node = treeChildById(ui->TreeView1->currentItem(), info->ID))
            node->setText(0, text);
        for (UnitRow& row : rows_)
            if (row.id == info->ID)
                row.name = text;
        item->setText(text);
    });
}

// ---- Commands

void TLUnitSetF::ToolButton11Click() {
    if (D1->shortcut().isEmpty())
        return; // a name is being edited
    QTreeWidgetItem* node = ui->TreeView1->currentItem();
    if (node && node->parent())
        ui->TreeView1->setCurrentItem(node->parent());
}

void TLUnitSetF::ToolButton13Click() {
    QListWidgetItem* item = selectedItem();
    const ClassNodeInfoPtr info = nodeInfo(item);
    if (!info || info->CodeKind != unit_kind::Category)
        return;
    // Properties need number rules or at least one shown child.
    if (readNumberRules(data(), info->ID).isEmpty() && readShownChildren(data(), info->UnitCode).isEmpty()) {
        showInfo(this, "您所选择的结点没有设置属性且没有下属班级！请先新建下属班级再设置。");
        return;
    }
    TDGrdInfoF dialog(this);
    dialog.SetUnit(info->ID, info->UnitCode, item->text());
    dialog.exec();
}

void TLUnitSetF::ToolButton9Click() {
    QListWidgetItem* item = selectedItem();
    const ClassNodeInfoPtr info = nodeInfo(item);
    if (!info || info->CodeKind != unit_kind::Class)
        return;
    TLClsInfoF dialog(this);
    dialog.SetUnit(info->ID, info->UnitCode, item->text());
    dialog.exec();
}

void TLUnitSetF::ToolButton7Click() {
    RunHelpCommand(this);
}

void TLUnitSetF::ToolButton8Click() {
    close();
}

void TLUnitSetF::ToolButton1Click() {
    // The top unit is the first top-level node.
    QTreeWidgetItem* top = ui->TreeView1->topLevelItem(0);
    const ClassNodeInfoPtr info = nodeInfo(top);
    if (!info)
        return;
    TLTopNodeF dialog(this);
    dialog.SetTopUnit(info->UnitCode, top->text(0));
    dialog.exec();
    // Cancel writes nothing.
    if (!dialog.Confirmed)
        return;
    HourglassCursor hourglass;
    // The name and code returned replace the shown ones, and the codes below that changed with the
    // top code are pushed into every copy.
    const TopUnitWritten written =
        writeTopUnit(data(), info->ID, {info->UnitCode, top->text(0), dialog.code(), dialog.name()});
    top->setText(0, written.name);
    info->UnitCode = written.code;
    applyNewCodes(written.codesBelow);
}

void TLUnitSetF::ToolButton5Click() {
    QListWidget* list = ui->ListView1;
    QListWidgetItem* item = selectedItem();
    const ClassNodeInfoPtr info = nodeInfo(item);
    if (!info)
        return;
    auto ask = [this](const char* question) {
        return showMessageBox(this, "提示", QString::fromUtf8(question), MsgIcon::Information,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Graduated classes are not in the tree, but hold their category as well.
    const QTreeWidgetItem* node = treeNodeById(info->ID);
    // Either a child in the tree or any child in the database blocks deletion.
    if ((node && node->childCount() > 0) || unitHasChildren(data(), info->UnitCode)) {
        showInfo(this, "要删除此分类，请先删除此分类下的子分类或班级！");
        return;
    }
    if (info->CodeKind == unit_kind::Class) {
        // Admitted and enrolled students each ask for confirmation; graduates forbid deletion.
        const ClassHoldings holds = readClassHoldings(data(), info->ID);
        if (holds.admitted && !ask("此班级下已有学生存在，真的要删除吗?"))
            return;
        if (holds.enrolled && !ask("此班级下已有学生存在，真的要删除吗?,"))
            return;
        if (holds.graduates) {
            showInfo(this, "此班级下已有学生存在，不能删除！");
            return;
        }
    }
    if (!ask(info->CodeKind == unit_kind::Category ? "真的要删除所选的班级分类吗？" : "真的要删除所选的班级吗？"))
        return;
    QTreeWidgetItem* current = ui->TreeView1->currentItem();
    const ClassNodeInfoPtr parent = nodeInfo(current);
    // The parent loses its number rules with its last shown child.
    const int parentLosingRules = list->count() == 1 && parent ? parent->ID : 0;
    deleteUnit(data(), info->ID, info->CodeKind, parentLosingRules);

    // If there is no tree child, this deletes null and has no effect.
    delete treeChildById(current, info->ID);
    rows_.removeIf([&](const UnitRow& row) { return row.id == info->ID; });
    // The same row is selected again, or the last one; e.g. deleting index 2 of 3 selects index 1.
    const int index = list->row(item);
    delete item;
    if (list->count() > 0)
        list->setCurrentRow(qMin(index, list->count() - 1));
    else
        addPlaceholder();
}

QString TLUnitSetF::MakeNewUnitName(const QString& base, bool classStyle) const {
    for (int n = 1;; ++n) {
        // Numbers are tried from 1 up until a caption is free, e.g. "新班级分类1", then "新班级分类2"; a
        // class caption is the node caption, the number and "班".
        const QString name = classStyle ? base + QString::number(n) + "班" : "新班级分类" + QString::number(n);
        if (!ListViewHasCaption(name, ui->ListView1))
            return name;
    }
}

void TLUnitSetF::WidenUnitCodes(const QString& parentCode) {
    HourglassCursor hourglass;
    // The widened codes are applied to the tree, the list and rows_.
    applyNewCodes(widenCodesBelow(data(), parentCode));
}

void TLUnitSetF::ToolButton3Click(int kind) {
    // A new unit opens straight into renaming.
    if (QListWidgetItem* item = createUnit(kind))
        startEditing(item);
}

QListWidgetItem* TLUnitSetF::createUnit(int kind) {
    QListWidget* list = ui->ListView1;
    QTreeWidgetItem* node = ui->TreeView1->currentItem();
    const ClassNodeInfoPtr parent = nodeInfo(node);
    // No unit can be created under a node without info.
    if (!parent)
        return nullptr;
    // Only the first item tells what the node holds; the placeholder lets both kinds through.
    const ClassNodeInfoPtr first = nodeInfo(list->item(0));
    if (kind == unit_kind::Category && first && first->CodeKind == unit_kind::Class) {
        showInfo(this, "所选的分类下已有班级，不能新建分类！");
        return nullptr;
    }
    if (kind == unit_kind::Class && first && first->CodeKind == unit_kind::Category) {
        showInfo(this, "所选的分类下已有子分类，不能新建班级！");
        return nullptr;
    }
    // A class cannot hold children.
    if (parent->CodeKind == unit_kind::Class) {
        showInfo(this, "在班级代码下面不能再新建班级或是分类！");
        return nullptr;
    }
    QString name = MakeNewUnitName(nodeCaption_, kind == unit_kind::Class);
    const QString parentCode = parent->UnitCode;
    // Codes are counted over every child, graduated classes included, so a new code is never one in use.
    QString last = lastChildCode(data(), parentCode);
    // When the last child's suffix is full, the codes below are widened. last is rewritten to
    // match, e.g. parent "01" with last "0199" becomes "01099".
    if (suffixIsFull(parentCode, last)) {
        WidenUnitCodes(parentCode);
        last = parentCode + "0" + last.mid(parentCode.size());
    }
    int count = 0;
    if (kind == unit_kind::Category) {
        // A category asks for its name and for how many classes to create under it.
        TDSetNewUnitCountF dialog(this);
        dialog.SetProposedName(name);
        for (int i = 0; i < list->count(); ++i)
            dialog.ExistingNames << list->item(i)->text();
        dialog.exec();
        if (!dialog.Confirmed)
            return nullptr;
        name = dialog.name();
        count = dialog.count();
    }

    NewUnit unit;
    unit.parentId = parent->ID;
    unit.parentCode = parentCode;
    unit.unitCode = NextUnitCode(parentCode, last);
    unit.name = name;
    // A child of a top-level node (depth 0) gets level 2.
    unit.codeLevel = treeDepth(node) + 2;
    unit.codeKind = kind;
    unit.dates = defaultUnitDates(appclock::today());
    // A class takes its start date (the first 10 characters, read as an ISO date), length of
    // schooling and over date from its parent's row.
    if (kind == unit_kind::Class)
        if (const std::optional<UnitRow> row = readUnit(data(), parent->ID))
            unit.dates = {QDate::fromString(row->classStartDate.left(10), Qt::ISODate), row->lengthOfSchooling,
                          row->overDate};
    // Rules are stored for classes, and for categories created with at least one class.
    unit.withRules = kind == unit_kind::Class || count > 0;
    UnitRow row;
    row.id = appendUnit(data(), unit);
    row.unitCode = unit.unitCode;
    row.parentCode = parentCode;
    row.name = name;
    row.codeLevel = unit.codeLevel;
    row.codeKind = kind;
    row.overDate = unit.dates.overDate;

    // The placeholder is removed before the first real item is added.
    if (list->count() > 0 && !nodeInfo(list->item(0)))
        delete list->item(0); // the placeholder
    rows_.append(row);
    // The new tree node goes under the current node.
    auto* child = new QTreeWidgetItem(node, QStringList{name});
    setItemImage(child, treeImages_, treeImage(child, kind));
    setNodeInfo(child, recordOf(row));
    QListWidgetItem* item = addContentItem(row);
    if (count < 1)
        return item;
    // The category's classes, named after it, each made as the new-class command makes it.
    ui->TreeView1->setCurrentItem(child);
    for (int i = 0; i < count && item; ++i)
        item = createUnit(unit_kind::Class);
    return item;
}
