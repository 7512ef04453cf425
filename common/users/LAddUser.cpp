#include "common/users/LAddUser.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "common/users/UserForms.h"
#include "platform/Dialogs.h"
#include "ui_LAddUser.h"

TLAddUserF::TLAddUserF(QWidget* parent) : FormBase(this, nullptr, parent) {
    user_forms::setUpUserFields(this);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLAddUserF::Button1Click);
    // The help button of the user editor has no action.
}

TLAddUserF::~TLAddUserF() = default;

void TLAddUserF::editUser(const users::UserRecord& user) {
    IsNew = false;
    UserID = QString::number(user.id);
    read_ = std::make_unique<users::UserRecord>(user);
    ui->Button1->setText(QStringLiteral("保存(&S)"));
    // The kind is set after the name, without the rule being evaluated: "保存(&S)" waits for the user to choose
    // a kind.
    ui->Edit1->setText(user.userName);
    ui->ComboBox2->setCurrentIndex(user.superUser == 1 ? 1 : 0);
    ui->ComboBox1->setEditText(user.certificateName);
    ui->Edit4->setText(user.certificateNo);
    ui->Edit5->setText(user.question1);
    ui->Edit7->setText(user.question2);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3}) {
        edit->setReadOnly(true);
        edit->setStyleSheet(edit->styleSheet() + QStringLiteral("QLineEdit { background-color: silver; }"));
    }
}

void TLAddUserF::Button1Click() {
    TLDmlBase* dml = sharedDml();
    const users::UserFields fields = user_forms::readUserFields(this);
    const std::optional<users::UserRecord> existing = IsNew ? std::nullopt : users::userById(*dml, UserID.toInt());
    if (!IsNew && !existing) {
        userGone();
        return;
    }
    // The check sees the fields left as they were read as what is stored now; the save carries only the clerk's
    // changes onto the row as it stands then.
    const users::UserFields checked = existing ? users::mergedUserFields(fields, *read_, *existing) : fields;
    const QString question = IsNew
                                 ? QStringLiteral("你没有填写密码保护属性或是填写不完全！\r\r真的要创建此用户吗？")
                                 : QStringLiteral("你没有填写密码保护属性或是填写不完全！\r\r真的要保存此用户数据吗？");
    if (!user_forms::confirmUserFields(this, checked, existing ? &*existing : nullptr,
                                       QStringLiteral("密码和确认密码不一致，请重新输入！"), question))
        return;
    if (!IsNew) {
        if (!users::saveUser(*dml, UserID.toInt(), fields, *read_)) {
            userGone();
            return;
        }
        emit userSaved(checked.kind);
        accept();
        return;
    }
    const int id = users::addUser(*dml, fields, true);
    if (id < 0) {
        showInfo(this, QStringLiteral("此用户已存在，请更改用户名称！"));
        ui->Edit1->setFocus();
        return;
    }
    emit userCreated(id);
    showInfo(this, "新用户 [" + fields.userName + "] 创建成功！");
    user_forms::clearUserFields(this);
}

void TLAddUserF::userGone() {
    showInfo(this, users::deletedElsewhereText(read_->userName, QStringLiteral("不能保存")));
    reject();
}
