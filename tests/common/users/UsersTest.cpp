/*
 * Drives the user windows through their real widgets: self-registration, the user manager, the
 * user editor it opens, and the password change. Each test starts from a fresh install holding
 * only the admin row, adds rows with addUser, and checks both what the windows show and what the
 * LUsers table then holds. Message boxes are recorded by dialog_script, which also takes queued
 * answers for questions. Modal editors and real boxes are handled by a ModalScript step that runs
 * while the modal loop waits. The helpers below fill forms and read the manager's list and status
 * panels.
 */
#include "common/users/LAddUser.h"
#include "common/users/LEditPwd.h"
#include "common/users/LNewUser.h"
#include "common/users/LUsers.h"
#include "tests/common/users/UserTestSupport.h"
#include "tests/support/ScopeGuards.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <functional>

using namespace usertest;

namespace {
// The registration window asks the first question and the manager's editor asks the second; they
// differ only in the verb.
const QString kIncompleteRegistration = "你没有填写密码保护属性或是填写不完全！\r\r真的要注册此用户吗？";
const QString kIncompleteCreation = "你没有填写密码保护属性或是填写不完全！\r\r真的要创建此用户吗？";
const QString kExists = "此用户已存在，请更改用户名称！";

// Fills the ten user fields; kind -1 leaves the user kind unchosen.
struct Entry {
    QString name;
    QString password;
    QString confirmation;
    int kind;
    // At most six entries, in the order of the names fill uses; a shorter list fills only the
    // leading fields and leaves the rest as they are.
    QStringList protection = {}; // document kind, number, question 1, answer 1, question 2, answer 2
};
void fill(QWidget* form, const Entry& e) {
    typeInto(form, "Edit1", e.name);
    typeInto(form, "Edit2", e.password);
    typeInto(form, "Edit3", e.confirmation);
    // chooseItem only presses Down, so the combo box must stand at or before the wanted index; a
    // freshly emptied form stands at -1.
    if (e.kind >= 0)
        chooseItem(form, "ComboBox2", e.kind);
    const char* names[] = {"ComboBox1", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};
    for (int i = 0; i < e.protection.size(); ++i)
        typeInto(form, names[i], e.protection[i]);
}
// The answers here are the ones later checked through secrets::verify and checkRecoveryAnswers.
const QStringList kProtection = {"身份证", "110101", "小学的名字？", "北京一小", "第一只猫的名字？", "Mimi"};

// Looked up on every call, so a missing list fails the expectation in child each time it is used.
QListWidget* listOf(TLUsersF& manager) {
    return child<QListWidget>(&manager, "ListView1");
}
QStringList captions(TLUsersF& manager) {
    QStringList list;
    for (int i = 0; i < listOf(manager)->count(); ++i)
        list << listOf(manager)->item(i)->text();
    return list;
}
// An exact, case-sensitive caption match that must be unique; when nothing matches, value(0) gives
// a null pointer.
QListWidgetItem* itemOf(TLUsersF& manager, const QString& caption) {
    const auto found = listOf(manager)->findItems(caption, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << caption.toStdString();
    return found.value(0);
}
// Clearing first makes the selection exactly the given names, whatever an earlier step left
// selected.
void select(TLUsersF& manager, const QStringList& names) {
    listOf(manager)->clearSelection();
    for (const QString& name : names)
        itemOf(manager, name)->setSelected(true);
}
void doubleClick(TLUsersF& manager, const QString& caption) {
    QListWidget* list = listOf(manager);
    // Lays out the items at once, so visualItemRect gives the item's real place even before
    // pending layout events have run.
    list->doItemsLayout();
    const QPoint at = list->visualItemRect(itemOf(manager, caption)).center();
    // As a mouse does it: the second press comes with the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}
// The list items carry the row's TUserInfo under kInfoRole; this reads it back as the manager
// stored it.
TUserInfo infoOf(TLUsersF& manager, const QString& caption) {
    return itemOf(manager, caption)->data(TLUsersF::kInfoRole).value<TUserInfo>();
}
// The tests read panel 0 as logged-in state, 1 as user class, 2 as built-in or custom type, and 3
// as enabled state.
QString panel(TLUsersF& manager, int i) {
    return child<QLabel>(&manager, QString("StatusPanel%1").arg(i).toUtf8().constData())->text();
}
// Logs in through the login dialog; the reason of a refusal is read back from the rows.
users::LoginCheck logInThroughDialog(TLDmlBase& dml, const QString& name, const QString& password) {
    // The dialog lives only for this expression; when it refuses, checkLogin repeats the check
    // with the same input to name the reason without changing any row.
    return submitLogin(name, password)->LoginOK ? users::LoginCheck::Ok : users::checkLogin(dml, name, password);
}
} // namespace

using Registration = UsersFixture;

TEST_F(Registration, ANewUserLogsInOnlyAfterAnAdministratorEnabledIt) {
    {
        TLNewUserf window;
        window.show();
        auto* registerButton = child<QPushButton>(&window, "Button1");
        // Disabled on an empty form; typing a name alone is not enough either.
        EXPECT_FALSE(registerButton->isEnabled());
        typeInto(&window, "Edit1", "wang");
        EXPECT_FALSE(registerButton->isEnabled()); // no user kind yet
        // The password keeps its leading space; the comparison with the confirmation trims both.
        fill(&window, {"wang", " pw", "pw", 0, kProtection});
        EXPECT_TRUE(registerButton->isEnabled());
        click(&window, "Button1");
        // Exactly one box: the success note, with no question, because all six protection fields
        // were filled.
        EXPECT_EQ(shownTexts(), QStringList("新用户 [wang] 注册成功！"));
        // After a success the form is emptied, the kind is unchosen again and focus returns to the
        // name.
        EXPECT_TRUE(child<QLineEdit>(&window, "Edit1")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(&window, "Edit6")->text().isEmpty());
        EXPECT_EQ(child<QComboBox>(&window, "ComboBox2")->currentIndex(), -1);
        EXPECT_FALSE(registerButton->isEnabled());
        EXPECT_EQ(window.focusWidget(), window.findChild<QWidget*>("Edit1"));

        // A name that differs only in letter case is refused.
        dialog_script::clear();
        fill(&window, {"WANG", "x", "x", 1});
        click(&window, "Button1");
        // With no protection the question comes first; the duplicate check follows and reports the
        // case-insensitive clash.
        EXPECT_EQ(shownTexts(), QStringList({kIncompleteRegistration, kExists}));
    }
    // The install's admin plus "wang"; "WANG" was not stored.
    EXPECT_EQ(userCount(), 2);
    // Self-registered users start disabled and, with kind 0, as operators.
    EXPECT_EQ(column("wang", "CanLogin").toInt(), 0);
    EXPECT_EQ(column("wang", "SuperUser").toInt(), 0);
    EXPECT_EQ(column("wang", "AutoFindPassWord").toInt(), 1);
    EXPECT_EQ(column("wang", "CertificateNo").toString(), "110101");
    // The stored hash is of the password as typed, leading space included.
    EXPECT_TRUE(secrets::verify(" pw", column("wang", "PassWord").toString()));
    EXPECT_TRUE(secrets::verify("Mimi", column("wang", "Answer2").toString()));
    EXPECT_EQ(users::checkRecoveryAnswers(*dml, "wang", "110101", "北京一小", "Mimi"), users::RecoveryAnswers::Ok);

    // The login name matches in any letter case, and the refusal reason is the disabled flag, not
    // the password.
    EXPECT_EQ(logInThroughDialog(*dml, "Wang", " pw"), users::LoginCheck::Disabled);

    // An administrator enables the new user in the user manager.
    ASSERT_EQ(logInThroughDialog(*dml, "admin", test::kAdminPassword), users::LoginCheck::Ok);
    EXPECT_TRUE(dml->IsSuperUser);
    {
        TLUsersF manager;
        manager.show();
        select(manager, {"wang"});
        // The status panel reports the stored state before and after the enable button.
        EXPECT_EQ(panel(manager, 3), "启用状态：禁用");
        click(&manager, "ToolButton5");
        EXPECT_EQ(panel(manager, 3), "启用状态：已启用");
    }
    EXPECT_EQ(column("wang", "CanLogin").toInt(), 1);

    // Login does not trim: without the leading space the password is wrong.
    EXPECT_EQ(logInThroughDialog(*dml, "Wang", "pw"), users::LoginCheck::WrongPassword);
    ASSERT_EQ(logInThroughDialog(*dml, "Wang", " pw"), users::LoginCheck::Ok);
    EXPECT_FALSE(dml->IsSuperUser); // an operator
    // The current user name keeps the case typed at login, not the stored "wang".
    EXPECT_EQ(dml->CurrentUserName, "Wang");
    // Unlike checkLogin, a login through the dialog marks the user online.
    EXPECT_EQ(column("wang", "OnLine").toInt(), 1);
}

TEST_F(Registration, MismatchAndIncompleteProtection) {
    TLNewUserf window;
    window.show();
    fill(&window, {"li", "a", "b", 1});
    click(&window, "Button1");
    EXPECT_EQ(shownTexts(), QStringList("登录密码和确认密码不一致，请重新输入！"));
    // After a mismatch focus goes back to the password field.
    EXPECT_EQ(window.focusWidget(), window.findChild<QWidget*>("Edit2"));

    // Without protection the user is asked; No registers nothing, Yes registers a disabled administrator.
    typeInto(&window, "Edit3", "a");
    dialog_script::clear();
    // The queued No answers the incomplete-protection question; the count shows only admin
    // remains.
    dialog_script::pushAnswer(QMessageBox::No);
    click(&window, "Button1");
    EXPECT_EQ(shownTexts(), QStringList(kIncompleteRegistration));
    EXPECT_EQ(userCount(), 1);
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&window, "Button1");
    // Kind 1 stores an administrator; the user is still disabled and has no recovery data.
    EXPECT_EQ(column("li", "SuperUser").toInt(), 1);
    EXPECT_EQ(column("li", "AutoFindPassWord").toInt(), 0);
    EXPECT_EQ(column("li", "CanLogin").toInt(), 0);
    EXPECT_EQ(users::checkRecoveryUser(*dml, "li"), users::RecoveryStart::NotProtected);
}

TEST_F(Registration, EnterMovesThroughTheFieldsByTag) {
    TLNewUserf window;
    window.show();
    const char* order[] = {"Edit1", "Edit2", "Edit3", "ComboBox2", "ComboBox1",
                           "Edit4", "Edit5", "Edit6", "Edit7",     "Edit8"};
    // Nine presses of Enter, each from one field to the next in the listed order.
    for (int i = 0; i + 1 < 10; ++i) {
        QWidget* field = child<QWidget>(&window, order[i]);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QWidget* focus = window.focusWidget();
        QWidget* next = child<QWidget>(&window, order[i + 1]);
        // A combo box may pass focus to its own line edit, so a child of the expected field also
        // counts.
        EXPECT_TRUE(focus == next || next->isAncestorOf(focus)) << order[i];
    }
    // From the last field: to "注册(&C)" when it is enabled, otherwise back to the user name.
    auto* last = child<QLineEdit>(&window, "Edit8");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), window.findChild<QWidget*>("Edit1"));
    // Empty password and confirmation still match, so a name and a kind are enough to enable the
    // button.
    fill(&window, {"zhou", "", "", 0});
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), window.findChild<QWidget*>("Button1"));
    // Enter on the enabled button's predecessor only moves focus; nothing is submitted.
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

// With admin these give the list order admin, online, sys2, boss, plain, each covering one flag.
class UserManager : public UsersFixture {
protected:
    void SetUp() override {
        UsersFixture::SetUp();
        // Positional fields: canLogin, superUser, sysUser, online.
        addUser({"online", "o", 1, 0, 0, /*online*/ 1});
        addUser({"sys2", "s", 1, 0, /*built in*/ 1});
        addUser({"boss", "b", 1, /*administrator*/ 1});
        addUser({"plain", "p"});
    }
};

TEST_F(UserManager, ListsUsersWithTheirPicturesAndStatus) {
    TLUsersF manager;
    manager.show();
    EXPECT_EQ(manager.windowTitle(), "用户管理器");
    EXPECT_EQ(captions(manager), QStringList({"admin", "online", "sys2", "boss", "plain"}));
    QList<int> images;
    for (int i = 0; i < listOf(manager)->count(); ++i)
        images << listOf(manager)->item(i)->data(TLUsersF::kImageRole).toInt();
    // Picture 1 marks an administrator, 0 an ordinary user, 2 a built-in user.
    EXPECT_EQ(images, QList<int>({2, 0, 2, 1, 0})); // the built-in picture wins over the administrator's

    const QList<QAction*> popup = manager.PopupMenu1->actions();
    // The second popup action follows the selection: disabled with nothing selected.
    EXPECT_FALSE(popup[1]->isEnabled());
    select(manager, {"boss"});
    EXPECT_TRUE(popup[1]->isEnabled());
    EXPECT_EQ(QStringList({panel(manager, 0), panel(manager, 1), panel(manager, 2), panel(manager, 3)}),
              QStringList({"用户状态：未登录", "用户类别：系统管理员", "用户类型：自定义用户", "启用状态：已启用"}));
    select(manager, {"online"});
    EXPECT_EQ(panel(manager, 0), "用户状态：已登录");
    EXPECT_EQ(panel(manager, 1), "用户类别：系统操作员");
    listOf(manager)->clearSelection();
    // Clearing the selection blanks the first three panels, but panel 3 keeps its last text.
    EXPECT_EQ(panel(manager, 0) + panel(manager, 1) + panel(manager, 2), "");
    EXPECT_EQ(panel(manager, 3), "启用状态：已启用");
    EXPECT_FALSE(popup[1]->isEnabled());

    // Disabling an ordinary user.
    select(manager, {"plain"});
    // Disabling an ordinary user asks nothing and updates the row and panel at once.
    click(&manager, "ToolButton6");
    EXPECT_EQ(column("plain", "CanLogin").toInt(), 0);
    EXPECT_EQ(panel(manager, 3), "启用状态：禁用");
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

TEST_F(UserManager, BuiltInAndLoggedInUsersAreProtected) {
    TLUsersF manager;
    manager.show();

    // Three users, one logged in and one built in: only the third goes, from the last item to the first.
    select(manager, {"online", "sys2", "plain"});
    click(&manager, "ToolButton2");
    // The first box is the delete confirmation; the refusals follow in item order from last to
    // first.
    EXPECT_EQ(shownTexts(), QStringList({"真的要删除选择的用户吗？", "用户[ sys2] 是系统内建用户，不能删除！",
                                         "用户[ online] 已登录系统，不能删除！"}));
    EXPECT_EQ(captions(manager), QStringList({"admin", "online", "sys2", "boss"}));
    // No row comes back for plain, so the deletion reached the table as well as the list.
    EXPECT_FALSE(column("plain", "UserID").isValid());
    EXPECT_EQ(userCount(), 4);

    // No deletes nothing; the Delete key asks the same.
    dialog_script::clear();
    select(manager, {"boss"});
    dialog_script::pushAnswer(QMessageBox::No);
    QTest::keyClick(listOf(manager), Qt::Key_Delete);
    EXPECT_EQ(shownTexts(), QStringList("真的要删除选择的用户吗？"));
    EXPECT_EQ(userCount(), 4);

    // The logged-in administrator is refused too (logged in comes first).
    dml->SetCurrentUserOnline("admin");
    dialog_script::clear();
    select(manager, {"admin"});
    click(&manager, "ToolButton2");
    // Entry 1 follows the confirmation; the logged-in check is reported rather than the built-in
    // one.
    EXPECT_EQ(shownTexts().value(1), "用户[ admin] 已登录系统，不能删除！");

    // A built-in user can be neither enabled, disabled nor opened.
    for (const char* button : {"ToolButton5", "ToolButton6"}) {
        dialog_script::clear();
        select(manager, {"sys2"});
        click(&manager, button);
        EXPECT_EQ(shownTexts(), QStringList("此用户是系统内建用户，不能启用或禁用！"));
    }
    // With sys2 disabled, enabling is refused just the same and the row stays disabled.
    db::run(install.system(), "UPDATE LUsers SET CanLogin=0 WHERE UserName='sys2'");
    select(manager, {"sys2"});
    click(&manager, "ToolButton5");
    EXPECT_EQ(column("sys2", "CanLogin").toInt(), 0);
    dialog_script::clear();
    doubleClick(manager, "sys2");
    EXPECT_EQ(shownTexts(), QStringList("此用户是系统内建用户，不能查看属性！"));
}

TEST_F(UserManager, ADatabaseErrorIsShownAndLoggedAndTheManagerGoesOn) {
    TLUsersF manager;
    manager.show();
    // Another program has taken the user table away under the open window.
    db::run(install.system(), "ALTER TABLE LUsers RENAME TO LUsersGone");
    select(manager, {"plain"});
    click(&manager, "ToolButton6");
    QTest::keyClick(listOf(manager), Qt::Key_Delete);

    const auto& boxes = dialog_script::shownBoxes();
    // The disable error, the delete confirmation, then the delete error.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1].text, "真的要删除选择的用户吗？");
    for (int i : {0, 2}) {
        EXPECT_EQ(boxes[i].text, QString::fromUtf8(kDatabaseErrorText));
        EXPECT_EQ(boxes[i].icon, MsgIcon::Error);
    }
    // Both errors were caught by the window's own handlers, not by the application's last resort, and the log has
    // the database's own text.
    EXPECT_EQ(install.logText().count("！ -- cause: DbError: no such table: LUsers"), 2)
        << install.logText().toStdString();
    EXPECT_EQ(install.logText().count("[TLUsersF] 数据库操作失败"), 2);
    EXPECT_FALSE(install.logText().contains("not caught by its handler"));
    EXPECT_TRUE(manager.isVisible());
    // The failed commands changed neither the list nor the status panel.
    EXPECT_EQ(captions(manager), QStringList({"admin", "online", "sys2", "boss", "plain"}));
    EXPECT_EQ(panel(manager, 3), "启用状态：已启用");
}

// Every command on the selected user, the user deleted by another program after the manager listed it: each says
// so, and the list then holds the users as stored (without the deleted one, with one added meanwhile). The editor's
// case deletes the user while the editor is open.
TEST_F(UserManager, ACommandOnAUserDeletedElsewhereSaysSoAndRefreshesTheList) {
    const QString gone = "用户 [ed] 已被其他程序删除！";
    // Captured by reference, so deleteElsewhere always removes the row added in the current pass.
    int id = 0;
    const auto deleteElsewhere = [&] {
        db::run(install.system(), "DELETE FROM LUsers WHERE UserID=:id", {{"id", id}});
        // Adding a row that was not listed proves the list is reloaded from the table afterwards.
        addUser({"newcomer", "n"});
    };
    const struct {
        const char* command;
        std::function<void(TLUsersF&)> act;
        QStringList texts;
        // When set, the deletion happens inside the editor, since the double click must still find
        // the user to open it.
        bool deletesWhileEditing = false;
    } cases[] = {
        {"禁用", [](TLUsersF& m) { click(&m, "ToolButton6"); }, {gone}},
        {"启用", [](TLUsersF& m) { click(&m, "ToolButton5"); }, {gone}},
        {"禁用用户(&L)", [](TLUsersF& m) { m.PopupMenu1->actions()[4]->trigger(); }, {gone}},
        {"double click", [](TLUsersF& m) { doubleClick(m, "ed"); }, {gone}},
        {"删除",
         [](TLUsersF& m) {
             dialog_script::pushAnswer(QMessageBox::Yes);
             click(&m, "ToolButton2");
         },
         {"真的要删除选择的用户吗？", gone}},
        {"Delete key",
         [](TLUsersF& m) {
             dialog_script::pushAnswer(QMessageBox::Yes);
             QTest::keyClick(listOf(m), Qt::Key_Delete);
         },
         {"真的要删除选择的用户吗？", gone}},
        {"保存(&S) in the editor",
         [&](TLUsersF& m) {
             ModalScript script;
             script.then("TLAddUserF", [&](QWidget* editor) {
                 chooseItem(editor, "ComboBox2", 1);
                 // The row disappears after the editor has loaded it and before it saves.
                 deleteElsewhere();
                 click(editor, "Button1");
             });
             doubleClick(m, "ed");
             EXPECT_TRUE(script.done());
         },
         {"用户 [ed] 已被其他程序删除，不能保存！"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each pass re-adds "ed" with a new id; the manager is built afterwards so it lists the
        // row.
        id = addUser({"ed", "pw"});
        TLUsersF manager;
        manager.show();
        select(manager, {"ed"});
        dialog_script::clear();
        if (!c.deletesWhileEditing)
            deleteElsewhere();
        c.act(manager);
        EXPECT_EQ(shownTexts(), c.texts);
        EXPECT_EQ(captions(manager), QStringList({"admin", "online", "sys2", "boss", "plain", "newcomer"}));
        EXPECT_FALSE(column("ed", "UserID").isValid());
        // Removes the added row so the next pass expects exactly one "newcomer".
        db::run(install.system(), "DELETE FROM LUsers WHERE UserName='newcomer'");
    }
}

using UserEditor = UserManager;

TEST_F(UserEditor, CreatesEnabledUsersAndRefusesANameInAnotherCase) {
    TLUsersF manager;
    manager.show();
    ModalScript script;
    script.then("TLAddUserF", [](QWidget* editor) {
        EXPECT_EQ(editor->windowTitle(), "创建新用户");
        auto* create = child<QPushButton>(editor, "Button1");
        EXPECT_EQ(create->text(), "创建(&C)");
        EXPECT_FALSE(create->isEnabled());
        // Mismatched passwords first; the retyped confirmation then lets the same entry be
        // created.
        fill(editor, {"Chen", "p1", "p2", 1, kProtection});
        click(editor, "Button1");
        typeInto(editor, "Edit3", "p1");
        click(editor, "Button1");
        EXPECT_TRUE(child<QLineEdit>(editor, "Edit1")->text().isEmpty());
        // A case variant of an existing name: the protection question comes first, then the
        // refusal.
        fill(editor, {"BOSS", "x", "x", 0});
        click(editor, "Button1");
        click(editor, "Button2");
    });
    click(&manager, "ToolButton1");

    EXPECT_EQ(shownTexts(), QStringList({"密码和确认密码不一致，请重新输入！", "新用户 [Chen] 创建成功！",
                                         kIncompleteCreation, kExists}));
    // The new user is appended to the end of the list.
    EXPECT_EQ(captions(manager).last(), "Chen");
    EXPECT_EQ(itemOf(manager, "Chen")->data(TLUsersF::kImageRole).toInt(), 1);
    // Unlike self-registration, users created by the editor are enabled at once.
    EXPECT_EQ(column("Chen", "CanLogin").toInt(), 1);
    EXPECT_EQ(column("Chen", "SuperUser").toInt(), 1);
    EXPECT_EQ(column("Chen", "AutoFindPassWord").toInt(), 1);
    // Password check with a lower-case name finds "Chen".
    EXPECT_TRUE(passwordWorks("chen", "p1"));
    EXPECT_EQ(userCount(), 6);
}

TEST_F(UserEditor, EditingChangesKindAndProtectionKeepsNameAndPasswordAndEnablesTheUser) {
    // Disabled operator with complete protection, so the editor starts with a stored answer on
    // each question.
    addUser({"ed", "pw", /*disabled*/ 0, 0, 0, 0, "110101", "北京一小", "Mimi"});
    TLUsersF manager;
    manager.show();
    ModalScript script;
    script.then("TLAddUserF", [](QWidget* editor) {
        auto* save = child<QPushButton>(editor, "Button1");
        EXPECT_EQ(save->text(), "保存(&S)");
        EXPECT_FALSE(save->isEnabled()); // until a kind is chosen
        // Index 0 is the operator kind loaded from the row.
        EXPECT_EQ(child<QComboBox>(editor, "ComboBox2")->currentIndex(), 0);
        EXPECT_EQ(child<QLineEdit>(editor, "Edit1")->text(), "ed");
        EXPECT_EQ(child<QLineEdit>(editor, "Edit5")->text(), "小学的名字？");
        for (const char* name : {"Edit1", "Edit2", "Edit3"})
            EXPECT_TRUE(child<QLineEdit>(editor, name)->isReadOnly()) << name;
        // Neither the password nor the answers are shown.
        for (const char* name : {"Edit2", "Edit3", "Edit6", "Edit8"})
            EXPECT_TRUE(child<QLineEdit>(editor, name)->text().isEmpty()) << name;
        chooseItem(editor, "ComboBox2", 1);
        EXPECT_TRUE(save->isEnabled());
        // Only question 1 and answer 1 change; answer 2 stays empty in the form.
        typeInto(editor, "Edit5", "中学的名字？");
        typeInto(editor, "Edit6", "十一中");
        click(editor, "Button1");
        EXPECT_FALSE(editor->isVisible());
    });
    doubleClick(manager, "ed");

    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()); // the protection stays complete with the stored answer
    // Saving from the editor also enables the user.
    EXPECT_EQ(column("ed", "CanLogin").toInt(), 1);
    EXPECT_EQ(column("ed", "SuperUser").toInt(), 1);
    EXPECT_EQ(column("ed", "Question1").toString(), "中学的名字？");
    // Answer 1 is the new one and answer 2 the one stored before.
    EXPECT_EQ(users::checkRecoveryAnswers(*dml, "ed", "110101", "十一中", "Mimi"), users::RecoveryAnswers::Ok);
    // The empty password field left the stored password as it was.
    EXPECT_TRUE(passwordWorks("ed", "pw"));
    EXPECT_EQ(itemOf(manager, "ed")->data(TLUsersF::kImageRole).toInt(), 1);
    // The status panels show the row as it now is: an administrator, enabled again.
    EXPECT_EQ(panel(manager, 1), "用户类别：系统管理员");
    EXPECT_EQ(panel(manager, 3), "启用状态：已启用");
    EXPECT_EQ(infoOf(manager, "ed").StateText, "已启用");
}

// The editor saves only what its clerk changed, onto the row as it stands at the save, also when another
// administrator changed the row again while the editor's question waited; a user deleted meanwhile is not saved.
TEST_F(UserEditor, KeepsWhatAnotherAdministratorChangedMeanwhile) {
    const int id = addUser({"ed", "pw"});
    const auto setCertificate = [&](const QString& number) {
        db::run(install.system(), "UPDATE LUsers SET CertificateNo=:n WHERE UserID=:id", {{"n", number}, {"id", id}});
    };
    {
        TLAddUserF editor;
        // The editor holds the row as loaded here; both certificate changes come after.
        editor.editUser(*users::userById(*dml, id));
        chooseItem(&editor, "ComboBox2", 1);
        setCertificate("111");
        // The protection stays incomplete: the question waits, in a real box, while the other change comes.
        const test::RealDialogs real;
        ModalScript script;
        script.then("QMessageBox", [&](QWidget* box) {
            setCertificate("222");
            static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
        editor.Button1Click();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    // The latest outside change survives: the editor wrote only the kind it changed.
    EXPECT_EQ(column("ed", "CertificateNo").toString(), "222");
    EXPECT_EQ(column("ed", "SuperUser").toInt(), 1);

    TLAddUserF editor;
    editor.editUser(*users::userById(*dml, id));
    bool saved = false;
    QObject::connect(&editor, &TLAddUserF::userSaved, [&] { saved = true; });
    // Counted before the outside deletion so the save can be shown not to add a row.
    const int users = userCount();
    db::run(install.system(), "DELETE FROM LUsers WHERE UserID=:id", {{"id", id}});
    chooseItem(&editor, "ComboBox2", 1);
    editor.Button1Click();
    EXPECT_EQ(shownTexts(), QStringList({"用户 [ed] 已被其他程序删除，不能保存！"}));
    EXPECT_FALSE(saved);
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    // One fewer row: the refused save did not insert the user again.
    EXPECT_EQ(userCount(), users - 1);
}

class PasswordChange : public UsersFixture {};

TEST_F(PasswordChange, ChecksTheOldPasswordAndTheConfirmation) {
    addUser({"Zhang", "old"});
    // The online name differs in case from the stored "Zhang".
    dml->SetCurrentUserOnline("ZHANG");
    TLEditPwdF window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "修改密码");
    EXPECT_TRUE(showsStars(child<QLineEdit>(&window, "Edit1")));

    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        const char* message;
        const char* focus;
    };
    // The old password is compared case-sensitively, and a trailing space in the confirmation
    // counts as a difference here.
    const Case refusals[] = {
        {"OLD", "n", "n", "旧密码不正确，请重新输入！", "Edit1"},
        {"old", "n", "n ", "新密码和确认新密码不一致，请重新输入！", "Edit2"},
    };
    for (const Case& c : refusals) {
        typeInto(&window, "Edit1", c.oldPassword);
        typeInto(&window, "Edit2", c.newPassword);
        typeInto(&window, "Edit3", c.confirmation);
        dialog_script::clear();
        click(&window, "Button1");
        EXPECT_EQ(shownTexts(), QStringList(c.message));
        EXPECT_EQ(window.focusWidget(), window.findChild<QWidget*>(c.focus));
        EXPECT_TRUE(window.isVisible());
    }
    // Edit1 and Edit2 keep "old" and "n" from the last case; only the confirmation is corrected.
    typeInto(&window, "Edit3", "n");
    dialog_script::clear();
    click(&window, "Button1");
    EXPECT_EQ(shownTexts(), QStringList("密码修改成功！"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(passwordWorks("Zhang", "n"));
    // The new password replaces the old one rather than adding to it.
    EXPECT_FALSE(passwordWorks("Zhang", "old"));
}
