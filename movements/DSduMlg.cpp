/*
 * Runs the daily-management window: the class tree feeds CurrentNodeID and CurrentUnitCode, which
 * ReloadStudents, selection() and the filter use to load and hand on the students of the chosen
 * unit. The students live in one StudentListModel that both the detail list and the icon view show
 * through one shared selection model. The kCommands table builds both the tool bar and the context
 * menu. Each command passes CommandAllowed first, then runs its handler or opens its movement
 * dialog, after which the list is loaded again. Reward and punishment instead show their record
 * table in Panel2, with its columns chosen from the data dictionary.
 */
#include "movements/DSduMlg.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/SharedRoutines.h"
#include "movements/DChangeShool.h"
#include "movements/DHortt.h"
#include "movements/DLeaving.h"
#include "movements/DReClass.h"
#include "movements/DStuPunish.h"
#include "movements/DTakeIn.h"
#include "movements/MovementRecords.h"
#include "platform/Clock.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentNumbers.h"

#include "ui_DSduMlg.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// The form's single instance pointer; its address is handed to FormBase in the constructor.
TDSduMlgF* DSduMlgF = nullptr;

// One command of the tool bar and, where it has one, of the context menu, with the guards it checks before it acts.
struct TDSduMlgF::Command {
    // findCommand skips entries with a null button, so a name lookup can never return a separator.
    const char* button = nullptr; // null: a separator of the tool bar
    const char* caption = nullptr;
    const char* hint = nullptr; // null: the caption
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    // When both handler and dialog are set, buildCommands and the context menu connect only the
    // handler.
    void (TDSduMlgF::*handler)() = nullptr; // null: the command opens its movement dialog, or it is hidden
    const char* menuCaption = nullptr;      // its context item
    const char* noSelection = nullptr;      // guard: a student chosen, else this message
    const char* notRoot = nullptr;          // guard: a node below the root chosen, else this message
    // A comma-separated list such as "JC,JR"; CommandAllowed requires every code in it to resolve
    // to a state ID other than -1.
    const char* stateCodes = nullptr;       // guard: the states of these action codes configured
    // A hidden command's button stays enabled; only its tool-bar action is made invisible.
    bool hidden = false;
    // Called with selection() and this form; openMovementDialog takes ownership of the result in a
    // unique_ptr.
    QDialog* (*dialog)(const MovementSelection&, QWidget*) = nullptr; // the movement dialog the command opens
};

namespace {
using S = QStyle;

// One instantiation per dialog type lets the command table hold plain function pointers; the
// caller owns the returned dialog.
template <class Dialog> QDialog* openDialog(const MovementSelection& selection, QWidget* parent) {
    return new Dialog(selection, parent);
}

// Tool-bar order follows this table, and each {} is a separator. Aggregate initialisation leaves
// the unnamed trailing fields null. ToolButton1, for example, guards only on a chosen student,
// while ToolButton7 needs no student but does need state JR configured. Every named entry here has
// a handler, a dialog or the hidden flag, so every button starts enabled.
const TDSduMlgF::Command kCommands[] = {
    {"ToolButton1", "奖励", "学生奖励管理", S::SP_DialogYesButton, &TDSduMlgF::ToolButton1Click, "奖励(&H)",
     "你没有选择要奖励的学生!"},
    {"ToolButton2", "处罚", "学生处罚管理", S::SP_DialogNoButton, &TDSduMlgF::ToolButton2Click, "处罚(&P)",
     "您没有选择要处罚的学生!"},
    {},
    {"ToolButton29", "转班", nullptr, S::SP_ArrowRight, nullptr, "转班(&V)", "您没有选择要转班的学生!", nullptr,
     nullptr, false, &openDialog<TDChangeClassF>},
    {"ToolButton4", "降级", "学生降级管理", S::SP_ArrowDown, nullptr, "降级(&J)", "您没有选择要降级的学生!", nullptr,
     nullptr, false, &openDialog<TDOptGradeF>},
    {"ToolButton5", "跳级", "学生跳级管理", S::SP_ArrowUp, nullptr, "跳级(&T)", "您没有选择要跳级的学生!", nullptr,
     nullptr, false, &openDialog<TDSkipGradeF>},
    {},
    {"ToolButton32", "借读", "内部借读管理", S::SP_DirLinkIcon, nullptr, nullptr, "您没有选择要借读的学生!",
     "必须选定学校或学校以下单位才能进行学生的借读处理!", "JC,JR", false, &openDialog<TDBorrowOutClassF>},
    {"ToolButton33", "转学", "内部学生转学管理", S::SP_DirIcon, nullptr, nullptr, "您没有选择要转出的学生!",
     "必须选定学校或学校以下单位才能进行学生的转学处理!", "ZR", false, &openDialog<TDChangeShoolF>},
    {},
    {"ToolButton7", "借入", "学生借入管理", S::SP_ArrowBack, nullptr, nullptr, nullptr, nullptr, "JR", false,
     &openDialog<TDBorrowF>},
    {"ToolButton8", "借出", "学生借出管理", S::SP_ArrowForward, nullptr, "借出(&L)", "您没有选择要借出的学生!", nullptr,
     "JC", false, &openDialog<TDOutClassF>},
    {"ToolButton30", "返校", nullptr, S::SP_BrowserReload, nullptr, nullptr, nullptr, nullptr, "JF", false,
     &openDialog<TDReSchoolF>},
    {},
    {"ToolButton10", "转入", "学生转入管理", S::SP_MediaSeekBackward, nullptr, nullptr, nullptr, nullptr, "ZR", false,
     &openDialog<TDJoinSchF>},
    {"ToolButton11", "转出", "学生转出管理", S::SP_MediaSeekForward, nullptr, "转出(&C)", "您没有选择要转出的学生!",
     nullptr, nullptr, false, &openDialog<TDOutSchF>},
    {},
    {"ToolButton13", "休学", "学生休学管理", S::SP_MediaPause, nullptr, "休学(&X)", "您没有选择要休学的学生!", nullptr,
     "XX", false, &openDialog<TDStopClassF>},
    {"ToolButton14", "复学", "学生复学管理", S::SP_MediaPlay, nullptr, nullptr, nullptr, nullptr, "FX", false,
     &openDialog<TDReClassF>},
    {},
    {"ToolButton16", "流失", "流失学生管理", S::SP_MessageBoxWarning, nullptr, "流失(&M)", "您没有选择要流失的学生!",
     nullptr, "LS", false, &openDialog<TDMissofF>},
    {"ToolButton17", "回收", "流失学生回收", S::SP_DialogResetButton, nullptr, nullptr, nullptr, nullptr, "HS", false,
     &openDialog<TDcallbackF>},
    {},
    {"ToolButton19", "死亡", "死亡学生管理", S::SP_MessageBoxCritical, nullptr, "死亡(&S)", "您没有选择已死亡的学生!",
     nullptr, nullptr, false, &openDialog<TDDiedF>},
    {"ToolButton20", "退学", "学生退学管理", S::SP_DialogCloseButton, nullptr, "退学(&O)", "您没有选择要退学的学生!",
     nullptr, nullptr, false, &openDialog<TDLeaveSchF>},
    {"ToolButton21", "注销", "学籍注销管理", S::SP_TrashIcon, &TDSduMlgF::ToolButton21Click, "注销学籍(&Z)",
     "您没有选择要注销学籍的学生!"},
    {},
    // no handler: this command is hidden
    {"ToolButton23", "状态", "学生状态管理", S::SP_FileDialogInfoView, nullptr, nullptr, nullptr, nullptr, nullptr,
     true},
    {"ToolButton31", "排序", nullptr, S::SP_FileDialogListView, &TDSduMlgF::ToolButton31Click},
    {},
    {"ToolButton25", "过滤", "过滤", S::SP_FileDialogContentsView, &TDSduMlgF::ToolButton25Click},
    {},
    {"ToolButton27", "帮助", "帮助", S::SP_DialogHelpButton, &TDSduMlgF::ToolButton27Click},
    {"ToolButton28", "退出", "退出", S::SP_DialogCancelButton, &TDSduMlgF::ToolButton28Click},
};

// The movement items of the context menu, in their order; null: a separator.
const char* const kContextItems[] = {"ToolButton1",  "ToolButton2",  nullptr,       "ToolButton8",  "ToolButton11",
                                     "ToolButton29", "ToolButton4",  "ToolButton5", "ToolButton13", "ToolButton20",
                                     "ToolButton19", "ToolButton16", nullptr,       "ToolButton21"};

// Parallel arrays of seven entries each: index i gives sort tag i+1. It names the drop-down action
// and the context-submenu action, e.g. i=6 gives "顺序号", tag 7, Soft13 and Soft14.
const char* const kSortCaptions[] = {"姓名", "学号", "性别", "籍贯", "政治面貌", "学生状态", "顺序号"};
const char* const kDropdownSortNames[] = {"Soft1", "Soft2", "Soft3", "Soft4", "Soft5", "Soft6", "Soft13"};
const char* const kMenuSortNames[] = {"Soft7", "Soft8", "Soft9", "Soft10", "Soft11", "Soft12", "Soft14"};

// Widths of the first six detail-list columns, applied in order in the constructor; any further
// column keeps its default width.
const int kListWidths[] = {96, 76, 36, 156, 96, 60};
// Background of the StudentNo and Name columns in the record grid.
const QColor kRecordKeyTint(228, 230, 204);

// Linear search by exact name. The returned pointer refers to the static table, so lambdas may
// keep it. Callers in buildCommands and PopupMenu1Popup dereference it unchecked, so every name in
// kContextItems must exist here.
const TDSduMlgF::Command* findCommand(const char* button) {
    for (const TDSduMlgF::Command& c : kCommands)
        if (c.button && qstrcmp(c.button, button) == 0)
            return &c;
    return nullptr;
}

// A pupil: a head and shoulders in the given colour; a girl's with a skirt.
void pupil(QPainter& p, const QColor& colour, bool girl) {
    // Makes every coordinate below a 16×16 grid whatever the pixmap size; a 32-pixel pixmap scales
    // by 2.
    p.scale(p.device()->width() / 16.0, p.device()->height() / 16.0);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(QColor(0xf6, 0xd2, 0xb0));
    // The head: a 6-unit circle spanning x 5 to 11, so centred on x=8.
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.setBrush(colour);
    QPainterPath body;
    // A girl gets a triangle from (8,8) down to a 2.5–13.5 base at y=15; a boy gets rounded
    // shoulders from x=3 to x=13.
    if (girl) {
        body.moveTo(8, 8);
        body.lineTo(13.5, 15);
        body.lineTo(2.5, 15);
    } else {
        body.moveTo(3, 15);
        body.cubicTo(3, 8.5, 13, 8.5, 13, 15);
    }
    // Closes the shape along its bottom edge before it is filled with the colour.
    body.closeSubpath();
    p.drawPath(body);
}

// Adds a 16-pixel and a 32-pixel pixmap, matching the icon sizes the constructor gives the detail
// list and the icon view.
QIcon twoSizes(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(DrawnIcon(size, draw).pixmap(size));
    return icon;
}

// The images of the student list: 0 boy, 1 warning sign, 2 girl; each 16 and 32 pixels.
QList<QIcon> studentImages(const QStyle* style) {
    // The position in this list is the image index, so the order boy, warning, girl must not
    // change.
    return {twoSizes([](QPainter& p) { pupil(p, QColor(0x3a, 0x6e, 0xc8), false); }),
            style->standardIcon(QStyle::SP_MessageBoxWarning),
            twoSizes([](QPainter& p) { pupil(p, QColor(0xd8, 0x4a, 0x8a), true); })};
}

// The record grid: the key columns tinted and drawn in the title font.
class RecordModel : public DataSetModel {
public:
    // keyFont_ is the grid header's font at the moment the model is built.
    RecordModel(DataSet* set, QObject* parent, QFont keyFont) : DataSetModel(set, parent), keyFont_(keyFont) {}
    // Only BackgroundRole and FontRole of StudentNo and Name are overridden, matched by exact,
    // case-sensitive name; every other role and column comes from DataSetModel.
    QVariant data(const QModelIndex& index, int role) const override {
        const QString field = fieldName(index.column());
        const bool key = field == "StudentNo" || field == "Name";
        if (key && role == Qt::BackgroundRole)
            return kRecordKeyTint;
        if (key && role == Qt::FontRole)
            return keyFont_;
        return DataSetModel::data(index, role);
    }

private:
    QFont keyFont_;
};
} // namespace

// The order matters. The views and models come first. buildCommands creates the menus that
// FormCreate's fillStateMenus fills. FormCreate runs last because its setCurrentItem must reach
// TreeView1Change through the connection made just before it.
TDSduMlgF::TDSduMlgF(QWidget* parent) : FormBase(this, &DSduMlgF, parent) {
    setObjectName("DSduMlgF");

    students_ = new StudentListModel(this);
    students_->setImages(studentImages(style()));
    QTreeView* list = ui->ListView1;
    list->setModel(students_);
    list->setIconSize(QSize(16, 16));
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    for (int c = 0; c < int(std::size(kListWidths)); ++c)
        list->setColumnWidth(c, kListWidths[c]);
    QItemSelectionModel* own = ui->ListView1Icons->selectionModel();
    ui->ListView1Icons->setModel(students_);
    // Both views now share the detail list's selection, so selectedStudents, which reads
    // ListView1, also sees picks made in the icon view.
    ui->ListView1Icons->setSelectionModel(list->selectionModel());
    delete own;
    ui->ListView1Icons->setIconSize(QSize(32, 32));
    ui->ListView1Icons->setGridSize(QSize(96, 64));

    // The key columns take the header font, so in the record grid they look like titles.
    recordModel_ = new RecordModel(&recordRows_, this, ui->DBGrid1->horizontalHeader()->font());
    recordRows_.setLogChanges(false);
    ui->DBGrid1->setModel(recordModel_);
    // The record panel shows only after a reward or punishment dialog reports an opened record
    // table.
    ui->Panel2->hide();
    ui->Splitter1->setSizes({220, 780});
    // Extra width goes to the student pane, not the tree.
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter2->setSizes({420, 240});

    // Two fixed 500-pixel labels: panel 0 holds the node path and count, panel 1 the status tips
    // routed by event().
    for (QLabel*& panel : statusPanels_) {
        panel = new QLabel(ui->StatusBar1);
        panel->setFixedWidth(500);
        ui->StatusBar1->addWidget(panel);
    }
    statusPanels_[0]->setObjectName("StatusPanel0");
    statusPanels_[1]->setObjectName("StatusPanel1");

    // The count follows the list, whatever took students out of it or brought them in.
    connect(students_, &QAbstractItemModel::modelReset, this, &TDSduMlgF::showStudentCount);
    connect(students_, &QAbstractItemModel::rowsRemoved, this, &TDSduMlgF::showStudentCount);
    connect(students_, &QAbstractItemModel::rowsInserted, this, &TDSduMlgF::showStudentCount);
    // Must precede FormCreate: the state menus N5 and PopupMenu3 are created here and filled
    // there.
    buildCommands();
    connectGuarded(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TDSduMlgF::TreeView1Change);
    connectGuarded(ui->Panel4, &QToolButton::clicked, this, &TDSduMlgF::Panel4Click);
    // All three views open the same context menu; capturing the view lets showContextMenu map the
    // position from that view's viewport.
    for (QWidget* view : {static_cast<QWidget*>(ui->ListView1), static_cast<QWidget*>(ui->ListView1Icons),
                          static_cast<QWidget*>(ui->DBGrid1)})
        connectGuarded(view, &QWidget::customContextMenuRequested, this,
                       [this, view](const QPoint& pos) { showContextMenu(view, pos); });
    FormCreate();
}

// Disconnecting first keeps tree signals from reaching this form while FreeTreeNodeData releases
// the node data.
TDSduMlgF::~TDSduMlgF() {
    ui->TreeView1->disconnect(this);
    FreeTreeNodeData(ui->TreeView1);
}

void TDSduMlgF::buildCommands() {
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar2");
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    bar->setMovable(false);
    // The tool bar goes above everything in mainLayout, and Splitter1 takes the extra height.
    ui->mainLayout->insertWidget(0, bar);
    ui->mainLayout->setStretchFactor(ui->Splitter1, 1);
    ui->StatusBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Before each showing, PopupMenu1Popup enables the movement items according to the current
    // selection.
    connectGuarded(PopupMenu1, &QMenu::aboutToShow, this, &TDSduMlgF::PopupMenu1Popup);

    for (const Command& c : kCommands) {
        if (!c.button) {
            bar->addSeparator();
            continue;
        }
        auto* button = new QToolButton(bar);
        button->setObjectName(c.button);
        button->setText(QString::fromUtf8(c.caption));
        button->setIcon(style()->standardIcon(c.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        const QString hint = QString::fromUtf8(c.hint ? c.hint : c.caption);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        // Always true for the shown table, since each entry has a handler, a dialog or the hidden
        // flag.
        button->setEnabled(c.handler || c.dialog || c.hidden);
        if (c.handler)
            connectGuarded(button, &QToolButton::clicked, this, c.handler);
        else if (c.dialog)
            connectGuarded(button, &QToolButton::clicked, this, [this, &c] { openMovementDialog(c); });
        // A widget on a QToolBar is hidden through the action addWidget returns, not through the
        // widget itself.
        bar->addWidget(button)->setVisible(!c.hidden);
    }

    // The sort orders: the drop-down of "排序" and the context submenu, checked alike.
    auto* sortButton = bar->findChild<QToolButton*>("ToolButton31");
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    N26 = new QMenu(QStringLiteral("排序方式"), this);
    N26->setObjectName("N26");
    for (int i = 0; i < 7; ++i) {
        const int tag = i + 1;
        for (auto [menu, name] : {std::pair{PopupMenu2, kDropdownSortNames[i]}, std::pair{N26, kMenuSortNames[i]}}) {
            QAction* item = menu->addAction(QString::fromUtf8(kSortCaptions[i]));
            connectGuarded(item, &QAction::triggered, this, [this, tag] { Soft1Click(tag); });
            item->setObjectName(name);
            // Each action carries its sort tag as data, the value CheckMenuItemsByTag is given.
            item->setData(tag);
        }
    }
    sortButton->setMenu(PopupMenu2);
    // Clicking the button itself runs ToolButton31Click (the next order); its arrow opens the list
    // of orders.
    sortButton->setPopupMode(QToolButton::MenuButtonPopup);
    MakeDropdownRadioGroup(sortButton);
    MakeMenuRadioGroup(N26);
    // The first check matches SortColumn's starting value, kSortNumber.
    CheckMenuItemsByTag(sortButton, N26, kSortNumber);

    // The hidden state commands.
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    auto* stateButton = bar->findChild<QToolButton*>("ToolButton23");
    stateButton->setMenu(PopupMenu3);
    // A click on the hidden state button opens the state list at once.
    stateButton->setPopupMode(QToolButton::InstantPopup);
    N5 = new QMenu(QStringLiteral("学生状态"), this);
    N5->setObjectName("N5");

    // The context menu.
    auto* viewMenu = PopupMenu1->addMenu(QStringLiteral("查看方式"));
    viewMenu->menuAction()->setObjectName("N1");
    auto* views = new QActionGroup(viewMenu);
    for (auto [tag, name, caption] : {std::tuple{0, "N2", "详细列表(&D)"}, std::tuple{1, "N3", "大图标(&G)"}}) {
        QAction* item = viewMenu->addAction(QString::fromUtf8(caption));
        connectGuarded(item, &QAction::triggered, this, [this, tag] { N2Click(tag); });
        item->setObjectName(name);
        item->setCheckable(true);
        item->setChecked(tag == 0);
        views->addAction(item);
    }
    PopupMenu1->addSeparator();
    // N5 sits in the menu, but its action stays invisible.
    PopupMenu1->addMenu(N5)->setVisible(false);
    PopupMenu1->addMenu(N26);
    PopupMenu1->addSeparator();
    // Each item is named after its button plus "Item", which is how PopupMenu1Popup finds it
    // again.
    for (const char* name : kContextItems) {
        if (!name) {
            PopupMenu1->addSeparator();
            continue;
        }
        const Command* c = findCommand(name);
        QAction* item = PopupMenu1->addAction(QString::fromUtf8(c->menuCaption));
        item->setObjectName(QString::fromUtf8(name) + "Item");
        if (c->handler)
            connectGuarded(item, &QAction::triggered, this, c->handler);
        else if (c->dialog)
            connectGuarded(item, &QAction::triggered, this, [this, c] { openMovementDialog(*c); });
    }
}

void TDSduMlgF::FormCreate() {
    SortColumn = kSortNumber;
    FillAvailableScreen(this);
    // While false, TreeView1Change ignores the item changes that loading the tree may cause.
    TreeReady = false;
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    QTreeWidget* tree = ui->TreeView1;
    if (dml)
        runGuarded(this, [&] { LoadClassTree(dml->ADOConnTeacher(), tree, 1); });
    QTreeWidgetItem* node = tree->topLevelItem(0);
    // Expanding only the top node; its first chain of children is then walked until a node without
    // children.
    if (node)
        node->setExpanded(true);
    // The first class of the first school, in tree order.
    while (node && node->childCount() > 0)
        node = node->child(0);
    // Set before setCurrentItem so that choosing the first class loads its students.
    TreeReady = true;
    if (node)
        tree->setCurrentItem(node);
    fillStateMenus();
    // TreeView1Change ignores a missing node and the root, so the list is loaded here instead.
    // With CurrentNodeID still 0, ReloadStudents loads nothing and only sets StudentSQL.
    if (!node || !node->parent())
        runGuarded(this, [this] { ReloadStudents(); }); // no class to show: the empty list
}

// One action per code row of type "学生状态" goes into both N5 and PopupMenu3. ID and text are
// captured by value for ChangeState, and '&' is doubled so Qt shows it instead of reading it as a
// mnemonic.
void TDSduMlgF::fillStateMenus() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return;
    runGuarded(this, [&] {
        DbQuery& codes = dml->ADOQyCodes;
        codes.setParam("ACodeTypeName", "学生状态");
        codes.open();
        while (codes.query().next()) {
            const int id = codes.query().value("ID").toInt();
            const QString value = codes.query().value("CodeValue").toString();
            for (QMenu* menu : {N5, PopupMenu3})
                connectGuarded(menu->addAction(QString(value).replace('&', "&&")), &QAction::triggered, this,
                               [this, id, value] { ChangeState(id, value); });
        }
        codes.close();
    });
}

// Status tips from the tool buttons and menus land in panel 1; returning true ends the event's
// handling here.
bool TDSduMlgF::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        statusPanels_[1]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Any index other than 0 or 1 gives an empty string.
QString TDSduMlgF::statusText(int panel) const {
    return panel >= 0 && panel < 2 ? statusPanels_[panel]->text() : QString();
}

// ---- Tree and list

void TDSduMlgF::TreeView1Change(QTreeWidgetItem* node) {
    // The root and any change before TreeReady are ignored, so CurrentNodeID only ever names a
    // node below the root.
    if (!TreeReady || !node || !node->parent())
        return;
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info)
        return;
    CurrentUnitCode = info->UnitCode;
    CurrentNodeID = info->ID;
    QStringList path;
    // Walks up, prepending, so the root comes first: root "A", school "B", class "C" give "A\B\C".
    for (QTreeWidgetItem* n = node; n; n = n->parent())
        path.prepend(n->text(0));
    nodePath_ = path.join('\\');
    ReloadStudents();
    // Called directly too: when no database is open, ReloadStudents loads nothing and no model
    // signal would refresh the new path.
    showStudentCount();
}

void TDSduMlgF::showStudentCount() {
    // Nothing is written until a node has been listed, since nodePath_ is empty before then.
    if (!nodePath_.isEmpty())
        statusPanels_[0]->setText("[" + nodePath_ + "] 有 [" + QString::number(students_->studentCount()) +
                                  "] 个学生。");
}

void TDSduMlgF::ReloadStudents() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    // Without a database or a listed node the model is left as it is, but StudentSQL is always
    // recomputed.
    if (dml && CurrentNodeID != 0)
        students_->load(dml->ADOConnTeacher(), CurrentUnitCode);
    StudentSQL = studentListSql();
}

QList<movement::MovementStudent> TDSduMlgF::selectedStudents() const {
    QModelIndexList rows = ui->ListView1->selectionModel()->selectedRows(0);
    // selectedRows returns rows in picking order; sorting gives list order, e.g. picks of rows 5
    // then 2 yield 2, 5.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<movement::MovementStudent> chosen;
    for (const QModelIndex& index : rows)
        if (movement::MovementStudent s = students_->student(index.row()); s.id != 0)
            chosen.append(s);
    return chosen;
}

MovementSelection TDSduMlgF::selection() {
    MovementSelection s;
    s.students = selectedStudents();
    s.sourceNode = nodeInfo(ui->TreeView1->currentItem());
    // Without a listed node or a database, schoolCode stays empty.
    if (rollkeep::LDmlF && CurrentNodeID != 0)
        s.schoolCode = GetSchoolCodeOfClass(rollkeep::LDmlF->ADOConnTeacher(), CurrentNodeID);
    return s;
}

void TDSduMlgF::showContextMenu(QWidget* view, const QPoint& pos) {
    // A list that shows only its placeholder has no context menu.
    if (view != ui->DBGrid1 && students_->isPlaceholder())
        return;
    auto* area = qobject_cast<QAbstractScrollArea*>(view);
    // customContextMenuRequested reports scroll-area positions in viewport coordinates, hence the
    // mapping from the viewport.
    PopupMenu1->popup((area ? area->viewport() : view)->mapToGlobal(pos));
}

void TDSduMlgF::PopupMenu1Popup() {
    const bool chosen = !selectedStudents().isEmpty();
    for (const char* name : kContextItems)
        if (name)
            if (auto* item = PopupMenu1->findChild<QAction*>(QString::fromUtf8(name) + "Item"))
                item->setEnabled(chosen && (findCommand(name)->handler || findCommand(name)->dialog));
}

void TDSduMlgF::Soft1Click(int tag) {
    // Keeps the drop-down and the submenu checked alike whichever one was used.
    CheckMenuItemsByTag(findChild<QToolButton*>("ToolButton31"), N26, tag);
    SortColumn = tag;
    students_->setSortKey(tag);
}

void TDSduMlgF::ToolButton31Click() {
    SelectNextDropdownItem(findChild<QToolButton*>("ToolButton31"));
}

void TDSduMlgF::N2Click(int tag) {
    // Tag 1 shows the icon page; any other tag shows the detail list. The checks are set here so a
    // direct call keeps the menu in step.
    ui->ListStack->setCurrentIndex(tag == 1 ? 1 : 0);
    for (const char* name : {"N2", "N3"})
        if (auto* item = findChild<QAction*>(name))
            item->setChecked(item->objectName() == (tag == 1 ? "N3" : "N2"));
}

// ---- Commands

bool TDSduMlgF::CommandAllowed(const char* button) {
    // An unknown button name fails without a message. The guards run in order, chosen student,
    // node below the root, then state codes, and the first failure shows its message.
    const Command* c = findCommand(button);
    if (!c)
        return false;
    if (c->noSelection && selectedStudents().isEmpty()) {
        showInfo(this, QString::fromUtf8(c->noSelection));
        return false;
    }
    if (c->notRoot) {
        const QTreeWidgetItem* node = ui->TreeView1->currentItem();
        if (!node || !node->parent()) {
            showInfo(this, QString::fromUtf8(c->notRoot));
            return false;
        }
    }
    // The state check is skipped when no database form exists.
    if (c->stateCodes && rollkeep::LDmlF) {
        bool configured = true;
        // Once a code is missing, the && stops the remaining lookups; "JC,JR" passes only if both
        // resolve.
        for (const QString& code : QString::fromUtf8(c->stateCodes).split(','))
            configured = configured && GetStateIdByName(rollkeep::LDmlF->ADOConnTeacher(), code) != -1;
        if (!configured) {
            showInfo(this, QString::fromUtf8(movement::kStateNotConfigured));
            return false;
        }
    }
    return true;
}

template <class Dialog> void TDSduMlgF::runConductDialog(const QString& table, const QString& title) {
    // Clears any earlier record table. The student list is not reloaded afterwards, since rewards
    // and punishments do not move students.
    HideRecordPanel();
    Dialog dialog(selection(), this);
    dialog.exec();
    if (dialog.RecordTableOpened)
        showRecordPanel(table, title);
}

void TDSduMlgF::openMovementDialog(const Command& command) {
    if (!CommandAllowed(command.button))
        return;
    HideRecordPanel();
    // The dialog is destroyed by reset before the list reloads, so ReloadStudents runs after it is
    // fully gone.
    std::unique_ptr<QDialog> dialog(command.dialog(selection(), this));
    dialog->exec();
    dialog.reset();
    ReloadStudents();
}

void TDSduMlgF::ToolButton1Click() {
    if (CommandAllowed("ToolButton1"))
        runConductDialog<TDHorttF>("XHortation", "学生奖励管理");
}

void TDSduMlgF::ToolButton2Click() {
    if (CommandAllowed("ToolButton2"))
        runConductDialog<TDStuPunishF>("XPunish", "学生处罚管理");
}

void TDSduMlgF::ToolButton21Click() {
    if (!CommandAllowed("ToolButton21"))
        return;
    HideRecordPanel();
    // The record panel is hidden even when the user then declines.
    if (!askYesNo(this, "真的要对所选学生进行学籍注销吗？"))
        return;
    movement::RunInput input;
    input.students = selectedStudents();
    input.today = appclock::today();
    const movement::RunResult result = runMovementBatch(this, movement::rollCancelRecord(), input);
    QSet<int> gone;
    for (const movement::StudentResult& s : result.students)
        if (s.outcome == movement::Outcome::Done || s.outcome == movement::Outcome::Missing)
            gone.insert(s.id);
    students_->removeStudents(gone);
    if (result.failed()) {
        QString name;
        // Names the student whose ID matches the last result entry; with no results the name stays
        // empty.
        for (const movement::MovementStudent& s : input.students)
            if (!result.students.isEmpty() && s.id == result.students.last().id)
                name = s.name;
        showApplicationError(this, QString::fromUtf8(movement::kStudentFailedLine).arg(name, result.error));
    }
}

void TDSduMlgF::ToolButton25Click() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    // Filtering needs a listed node; cancelling the dialog leaves the list unchanged.
    if (!dml || CurrentNodeID == 0)
        return;
    const std::optional<FilterCondition> condition =
        RunFilterDialog(this, studentFilterFields(dml->ADOConnTeacher()), "StudtnesRCGL.Flt");
    if (condition)
        students_->load(dml->ADOConnTeacher(), CurrentUnitCode, *condition);
}

void TDSduMlgF::ToolButton27Click() {
    RunHelpCommand(this);
}

void TDSduMlgF::ToolButton28Click() {
    close();
}

void TDSduMlgF::ChangeState(int stateId, const QString& stateText) {
    // The state commands do nothing on a placeholder list.
    if (students_->isPlaceholder() || !rollkeep::LDmlF)
        return;
    const QList<movement::MovementStudent> chosen = selectedStudents();
    if (chosen.isEmpty()) {
        showInfo(this, "你没有选择要改变学生状态的学生！");
        return;
    }
    if (!askYesNo(this, "你真的要把当前所选择的学生状态改为【" + stateText + "】吗？"))
        return;
    QSet<int> ids;
    QVariantList values{stateId};
    for (const movement::MovementStudent& s : chosen) {
        ids.insert(s.id);
        values << s.id;
    }
    const QSqlDatabase connection = rollkeep::LDmlF->ADOConnTeacher();
    db::Transaction tx(connection);
    // One "?" per ID after the State parameter, with stateId first in values: IDs 7 and 9 give
    // "State=? WHERE ID IN (?,?)" with values [stateId, 7, 9].
    db::runList(connection, "UPDATE XStudents SET State=? WHERE ID IN (" + QStringList(ids.size(), "?").join(',') + ")",
                values);
    tx.commit();
    // The list's state text is updated in place after the commit, without reloading.
    students_->setStateText(ids, stateText);
}

// ---- Record panel

bool TDSduMlgF::recordPanelShown() const {
    return !ui->Panel2->isHidden();
}

void TDSduMlgF::HideRecordPanel() {
    // Clearing the rows as well keeps an old table from appearing when the panel next shows.
    recordRows_.clear();
    ui->Panel2->hide();
}

void TDSduMlgF::Panel4Click() {
    HideRecordPanel();
}

void TDSduMlgF::showRecordPanel(const QString& table, const QString& title) {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return;
    // Every column of the table is fetched; the dictionary then decides which of them show.
    recordRows_.fillFromQuery(dml->ADOConnTeacher(), "Select * From " + db::quoteName(table));
    // The columns of the dictionary's visible, non-system rows, in their order.
    DbQuery& dict = dml->LQyDataDict_TblInfo;
    dict.setParam("ATableName", table);
    dict.open();
    QStringList shown;
    while (dict.query().next()) {
        const QSqlQuery& q = dict.query();
        // Only dictionary rows with SystemField 0 and FieldVisibled 1 count, and only when the
        // query returned that column.
        if (q.value("SystemField").toInt() != 0 || q.value("FieldVisibled").toInt() != 1)
            continue;
        const QString field = q.value("FieldName").toString();
        if (recordRows_.columnIndex(field) < 0)
            continue;
        shown << field;
        recordModel_->setCaption(field, q.value("FieldName_c").toString());
        recordModel_->setColumnWidth(field, q.value("FieldColWidth").toInt());
        // The key columns stay read-only, matching the fields RecordModel tints.
        recordModel_->setColumnReadOnly(field, field == "StudentNo" || field == "Name");
    }
    dict.close();
    recordModel_->setColumnOrder(shown);
    for (const QString& field : recordRows_.columnNames())
        recordModel_->setColumnVisible(field, shown.contains(field, Qt::CaseInsensitive));
    recordModel_->applyToView(ui->DBGrid1);
    ui->Panel3Caption->setText(title);
    ui->Panel2->show();
}
