// The user editor "创建新用户" of the user manager: create a user, or edit a user's kind and password protection.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TLAddUserF;
}
namespace users {
struct UserRecord;
}

// The user editor of the user manager: creates users, or edits an existing user's kind and password protection.
class TLAddUserF : public FormBase<TLAddUserF, QDialog, Ui::TLAddUserF> {
    Q_OBJECT
public:
    explicit TLAddUserF(QWidget* parent = nullptr);
    ~TLAddUserF() override;

    bool IsNew = true; // create mode
    QString UserID;    // the user edited in edit mode

    // Switches to edit mode for this user: "保存(&S)", the stored fields shown (never the password or the
    // answers, which are kept as hashes), user name and password read-only.
    void editUser(const users::UserRecord& user);

signals:
    // A user was created (its UserID).
    void userCreated(int id);
    // The edited user was saved with this kind (0 operator, 1 administrator).
    void userSaved(int kind);

public slots:
    void Button1Click();

private:
    // Tells the clerk that the edited user was deleted meanwhile, and closes the editor unsaved.
    void userGone();

    std::unique_ptr<users::UserRecord> read_; // the edited user as editUser read it
};
