// The user manager "用户管理器": list, create, open, enable, disable and delete users; for administrators.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QMetaType>
#include <QString>

class QLabel;
class QListWidgetItem;
class QMenu;
namespace Ui {
class TLUsersF;
}
namespace users {
struct UserRecord;
}

// The record of each item of the user manager's list.
struct TUserInfo {
    QString UserID;
    QString OnlineText; // "已登录" / "未登录"
    QString RoleText;   // "系统管理员" / "系统操作员"
    QString KindText;   // "系统用户" / "自定义用户"
    QString StateText;  // "已启用" / "禁用"
};
Q_DECLARE_METATYPE(TUserInfo)

TUserInfo userInfoOf(const users::UserRecord& user);
// The item's picture: 0 operator, 1 administrator, 2 built-in user (the built-in picture wins).
int userImageIndex(const users::UserRecord& user);

// The user manager: lists the users, creates, opens, enables, disables and deletes them. Built-in users are
// protected; a logged-in user cannot be deleted. Offered to administrators only.
class TLUsersF : public FormBase<TLUsersF, QDialog, Ui::TLUsersF> {
    Q_OBJECT
public:
    explicit TLUsersF(QWidget* parent = nullptr);
    ~TLUsersF() override;

    static constexpr int kInfoRole = Qt::UserRole;      // TUserInfo
    static constexpr int kImageRole = Qt::UserRole + 1; // picture index

    QMenu* PopupMenu1 = nullptr;

public slots:
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton5Click();
    void ListView1DblClick();
    void ListView1Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addUserItem(const users::UserRecord& user);
    // Lists the users as stored now; the users selected stay selected while they are there.
    void reloadList();
    // Tells the clerk that another program deleted this user meanwhile, and lists the users as stored now.
    void userGone(const QString& name);
    void refreshItem(QListWidgetItem* item);
    void setItemImage(QListWidgetItem* item, int image);
    QListWidgetItem* selectedItem() const;

    QLabel* panels_[4] = {};
};

extern TLUsersF* LUsersF;
