/*
 * The user manager. Every user is listed with a picture per kind, and four status panels show the
 * first selected user. Each item carries a TUserInfo under kInfoRole, built from its row, and an
 * image index under kImageRole. Tool buttons and the popup menu create users through TLAddUserF,
 * delete the selected users and enable or disable the first selected one; a double-click opens the
 * editor. Each change re-reads rows from the database, and a user found deleted elsewhere leads to
 * a message and a reload.
 */
#include "common/users/LUsers.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "common/users/LAddUser.h"
#include "common/users/UserAccounts.h"
#include "platform/Dialogs.h"
#include "ui_LUsers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>

TLUsersF* LUsersF = nullptr;

namespace {
// Widths of the four status panels; the fourth is a minimum, since that panel stretches.
constexpr int kPanelWidths[4] = {150, 150, 150, 50};

// The pictures of the list: a figure in blue (operator), green (administrator) or gold (built-in user).
QIcon userIcon(int image) {
    // Indexed by image as userImageIndex returns it: 0 operator, 1 administrator, 2 built-in user.
    static const QColor colors[3] = {QColor(40, 90, 190), QColor(30, 140, 60), QColor(200, 150, 20)};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors[image]);
    // Head and rounded body of the figure within the 32×32 pixmap.
    p.drawEllipse(QRectF(10, 2, 12, 12));
    p.drawRoundedRect(QRectF(5, 16, 22, 14), 6, 6);
    return QIcon(pixmap);
}

TUserInfo infoOf(const QListWidgetItem* item) {
    return item->data(TLUsersF::kInfoRole).value<TUserInfo>();
}

QString stateText(int canLogin) {
    return canLogin == 1 ? QStringLiteral("已启用") : QStringLiteral("禁用");
}
} // namespace

TUserInfo userInfoOf(const users::UserRecord& user) {
    // Turns the row's flags into the panel texts; a flag counts as set only when it equals 1.
    return {QString::number(user.id), user.online == 1 ? QStringLiteral("已登录") : QStringLiteral("未登录"),
            user.superUser == 1 ? QStringLiteral("系统管理员") : QStringLiteral("系统操作员"),
            user.sysUser == 1 ? QStringLiteral("系统用户") : QStringLiteral("自定义用户"), stateText(user.canLogin)};
}

int userImageIndex(const users::UserRecord& user) {
    // Built-in wins over administrator: a built-in administrator gets image 2.
    return user.sysUser == 1 ? 2 : user.superUser == 1 ? 1 : 0;
}

TLUsersF::TLUsersF(QWidget* parent) : FormBase(this, &LUsersF, parent) {
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(ui->StatusBar1);
        panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // The last panel takes the rest of the bar, as status bars do.
        const bool last = i == 3;
        if (last)
            panels_[i]->setMinimumWidth(kPanelWidths[i]);
        else
            panels_[i]->setFixedWidth(kPanelWidths[i]);
        ui->StatusBar1->addWidget(panels_[i], last ? 1 : 0);
    }

    QStyle* s = style();
    ui->ToolButton1->setIcon(userIcon(0));
    ui->ToolButton2->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    ui->ToolButton5->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    ui->ToolButton6->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    ui->ToolButton8->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    ui->ToolButton9->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connectGuarded(PopupMenu1->addAction(QStringLiteral("创建新用户...(&N)")), &QAction::triggered, this,
                   &TLUsersF::ToolButton1Click);
    connectGuarded(PopupMenu1->addAction(QStringLiteral("删除用户(&D)")), &QAction::triggered, this,
                   &TLUsersF::ToolButton2Click);
    PopupMenu1->addSeparator();
    // The enable and disable actions carry the new CanLogin value as their tag, which
    // ToolButton5Click reads from sender().
    for (const auto& [caption, tag] : {std::pair{"启用用户(&S)", 1}, std::pair{"禁用用户(&L)", 0}}) {
        QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
        action->setProperty("tag", tag);
        connectGuarded(action, &QAction::triggered, this, &TLUsersF::ToolButton5Click);
    }

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLUsersF::ToolButton1Click);
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, &TLUsersF::ToolButton2Click);
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TLUsersF::ToolButton5Click);
    // Both buttons go to ToolButton5Click, which tells them apart by their tag property.
    connectGuarded(ui->ToolButton6, &QToolButton::clicked, this, &TLUsersF::ToolButton5Click);
    connect(ui->ToolButton8, &QToolButton::clicked, this, [this] { RunHelpCommand(this); });
    connect(ui->ToolButton9, &QToolButton::clicked, this, &TLUsersF::reject);
    connect(ui->ListView1, &QListWidget::itemSelectionChanged, this, &TLUsersF::ListView1Change);
    connectGuarded(ui->ListView1, &QListWidget::itemDoubleClicked, this, &TLUsersF::ListView1DblClick);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos)); });
    // The filter turns the Delete key in the list into a deletion.
    ui->ListView1->installEventFilter(this);

    // FormCreate
    reloadList();
}

TLUsersF::~TLUsersF() = default;

void TLUsersF::addUserItem(const users::UserRecord& user) {
    auto* item = new QListWidgetItem(user.userName, ui->ListView1);
    item->setData(kInfoRole, QVariant::fromValue(userInfoOf(user)));
    setItemImage(item, userImageIndex(user));
}

void TLUsersF::reloadList() {
    QStringList selected;
    // The selection is remembered by UserID, so it comes back after the clear for users still
    // present.
    for (const QListWidgetItem* item : ui->ListView1->selectedItems())
        selected << infoOf(item).UserID;
    ui->ListView1->clear();
    for (const users::UserRecord& user : users::allUsers(*sharedDml())) {
        addUserItem(user);
        if (selected.contains(QString::number(user.id)))
            ui->ListView1->item(ui->ListView1->count() - 1)->setSelected(true);
    }
    // The panels and menu follow the restored selection, or clear when none is left.
    ListView1Change();
}

void TLUsersF::userGone(const QString& name) {
    showInfo(this, users::deletedElsewhereText(name));
    reloadList();
}

// Reads the item's row again: its record, picture and, for the selected item, the status panels show the row
// as it now is.
void TLUsersF::refreshItem(QListWidgetItem* item) {
    // If the row is gone, the item keeps its old data, but the panels are still refreshed.
    if (const std::optional<users::UserRecord> user = users::userById(*sharedDml(), infoOf(item).UserID.toInt())) {
        item->setData(kInfoRole, QVariant::fromValue(userInfoOf(*user)));
        setItemImage(item, userImageIndex(*user));
    }
    ListView1Change();
}

void TLUsersF::setItemImage(QListWidgetItem* item, int image) {
    // The index is stored beside the icon, under kImageRole.
    item->setData(kImageRole, image);
    item->setIcon(userIcon(image));
}

// The selected item first in the list's order.
QListWidgetItem* TLUsersF::selectedItem() const {
    // With several items selected, the first in list order decides the panels and the user who is
    // edited, enabled or disabled.
    for (int i = 0; i < ui->ListView1->count(); ++i)
        if (ui->ListView1->item(i)->isSelected())
            return ui->ListView1->item(i);
    return nullptr;
}

void TLUsersF::ListView1Change() {
    const QListWidgetItem* item = selectedItem();
    const QList<QAction*> actions = PopupMenu1->actions();
    // Actions from index 1 on (delete, separator, enable, disable) need a selection; create, at
    // index 0, stays enabled.
    for (int i = 1; i < actions.size(); ++i)
        actions[i]->setEnabled(item != nullptr);
    if (!item) {
        for (int i = 0; i < 3; ++i)
            panels_[i]->clear();
        return;
    }
    const TUserInfo info = infoOf(item);
    panels_[0]->setText("用户状态：" + info.OnlineText);
    panels_[1]->setText("用户类别：" + info.RoleText);
    panels_[2]->setText("用户类型：" + info.KindText);
    panels_[3]->setText("启用状态：" + info.StateText);
}

void TLUsersF::ToolButton1Click() {
    TLAddUserF editor(this);
    // The created user is read back by id and appended; if no row is found, nothing is added.
    connectGuarded(&editor, &TLAddUserF::userCreated, this, [this](int id) {
        if (const std::optional<users::UserRecord> user = users::userById(*sharedDml(), id))
            addUserItem(*user);
        ui->ListView1->viewport()->update();
    });
    editor.exec();
}

void TLUsersF::ToolButton2Click() {
    if (!selectedItem() || !askYesNo(this, QStringLiteral("真的要删除选择的用户吗？")))
        return;
    bool gone = false;
    // Runs backwards, so deleting an item does not shift the indexes still to visit. For example,
    // with items 1 and 3 selected, item 3 goes first and item 1 is still at index 1.
    for (int i = ui->ListView1->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = ui->ListView1->item(i);
        if (!item->isSelected())
            continue;
        // Logged-in and built-in users stay, with a message. A user already deleted elsewhere
        // triggers a full reload after the loop.
        switch (users::deleteUser(*sharedDml(), infoOf(item).UserID.toInt())) {
        case users::Protection::LoggedIn:
            showInfo(this, "用户[ " + item->text() + "] 已登录系统，不能删除！");
            break;
        case users::Protection::BuiltIn:
            showInfo(this, "用户[ " + item->text() + "] 是系统内建用户，不能删除！");
            break;
        case users::Protection::Gone:
            showInfo(this, users::deletedElsewhereText(item->text()));
            gone = true;
            break;
        case users::Protection::None:
            // Deleting the QListWidgetItem removes it from the list.
            delete item;
            break;
        }
    }
    if (gone)
        reloadList();
    else
        ListView1Change();
}

// Enables or disables the selected user: the clicked control's tag is the new CanLogin value.
void TLUsersF::ToolButton5Click() {
    QListWidgetItem* item = selectedItem();
    // sender() is null when this is called directly rather than through a signal, and then there
    // is no tag to read.
    if (!item || !sender())
        return;
    // For example, the 禁用用户 action has tag 0, so the user is disabled.
    const int value = sender()->property("tag").toInt();
    switch (users::setCanLogin(*sharedDml(), infoOf(item).UserID.toInt(), value)) {
    case users::Protection::BuiltIn:
        showInfo(this, QStringLiteral("此用户是系统内建用户，不能启用或禁用！"));
        return;
    case users::Protection::Gone:
        userGone(item->text());
        return;
    default:
        // Any other outcome re-reads the row, so the item shows the stored state.
        refreshItem(item);
    }
}

void TLUsersF::ListView1DblClick() {
    QListWidgetItem* item = selectedItem();
    if (!item)
        return;
    const int id = infoOf(item).UserID.toInt();
    // The row is read afresh rather than taken from the item, so the editor starts from what is
    // stored now.
    const std::optional<users::UserRecord> user = users::userById(*sharedDml(), id);
    if (!user) {
        userGone(item->text());
        return;
    }
    if (user->sysUser == 1) {
        showInfo(this, QStringLiteral("此用户是系统内建用户，不能查看属性！"));
        return;
    }
    TLAddUserF editor(this);
    editor.editUser(*user);
    // The kind passed by the signal is not used; refreshItem reads the row again.
    connect(&editor, &TLAddUserF::userSaved, this, [this, item](int) {
        refreshItem(item);
        ui->ListView1->viewport()->update();
    });
    editor.exec();
    // The editor has said so when its save found the user deleted meanwhile.
    if (!users::userById(*sharedDml(), id))
        reloadList();
}

bool TLUsersF::eventFilter(QObject* watched, QEvent* event) {
    // Delete in the list runs the same deletion as the tool button, confirmation included, and the
    // key is consumed.
    if (watched == ui->ListView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Wrapped in runGuarded, as this call does not come through a guarded connection.
        runGuarded(this, [this] { ToolButton2Click(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
