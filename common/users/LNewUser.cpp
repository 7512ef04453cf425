/*
 * Self-registration form. The shared user fields are read and confirmed, then passed to
 * users::addUser. A negative id means the name is taken, and the clerk is told so. After a success
 * the fields are cleared for the next registration. Enter in a field with a positive "tag"
 * property moves focus to the field tagged one higher.
 */
#include "common/users/LNewUser.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "common/users/UserForms.h"
#include "platform/Dialogs.h"
#include "ui_LNewUser.h"

namespace {
// The highest tag; Enter there leaves the chain of fields.
constexpr int kLastTag = 10;

int tagOf(const QObject* object) {
    // Widgets without a tag property, and a null object, give 0, which is outside the chain.
    return object ? object->property("tag").toInt() : 0;
}
} // namespace

TLNewUserf::TLNewUserf(QWidget* parent) : FormBase(this, nullptr, parent) {
    user_forms::setUpUserFields(this);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLNewUserf::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLNewUserf::Button3Click);

    for (QWidget* field : findChildren<QWidget*>())
        if (tagOf(field) > 0)
            field->installEventFilter(this);
    // The key reaches the combo box's inner line edit rather than the box, so the edit is watched
    // too and mapped to the box's tag in eventFilter.
    ui->ComboBox1->lineEdit()->installEventFilter(this);
}

TLNewUserf::~TLNewUserf() = default;

void TLNewUserf::Button1Click() {
    const users::UserFields fields = user_forms::readUserFields(this);
    if (!user_forms::confirmUserFields(
            this, fields, nullptr, QStringLiteral("登录密码和确认密码不一致，请重新输入！"),
            QStringLiteral("你没有填写密码保护属性或是填写不完全！\r\r真的要注册此用户吗？")))
        return;
    if (users::addUser(*sharedDml(), fields, false) < 0) {
        showInfo(this, QStringLiteral("此用户已存在，请更改用户名称！"));
        ui->Edit1->setFocus();
        return;
    }
    showInfo(this, "新用户 [" + fields.userName + "] 注册成功！");
    user_forms::clearUserFields(this);
}

void TLNewUserf::Button3Click() {
    user_forms::runUserHelp(this);
}

bool TLNewUserf::eventFilter(QObject* watched, QEvent* event) {
    if (user_forms::isEnterKey(event)) {
        const int tag = watched == ui->ComboBox1->lineEdit() ? tagOf(ui->ComboBox1) : tagOf(watched);
        if (tag > 0) {
            enterInField(tag);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLNewUserf::enterInField(int tag) {
    if (tag == kLastTag) {
        (ui->Button1->isEnabled() ? static_cast<QWidget*>(ui->Button1) : ui->Edit1)->setFocus();
        return;
    }
    // If no field has tag + 1, focus stays where it is.
    for (QWidget* field : findChildren<QWidget*>())
        if (tagOf(field) == tag + 1) {
            field->setFocus();
            return;
        }
}
