#include "common/users/LLogin.h"
#include "platform/IniFile.h"
#include "tests/common/users/UserTestSupport.h"
#include "tests/support/BusySaveLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace usertest;

namespace {
const QString kNoUser = "用户名不存在，请重新输入！";
const QString kDisabled = "此用户被禁用(或是一个未启用的新用户)，请重新输入用户名称和密码进行登录！";
const QString kWrongPassword = "登录密码不正确，确认您是否按了Caps Lock键，再重新输入密码进行登录！";

bool hasFocus(QWidget* dialog, const char* name) {
    QWidget* field = dialog->findChild<QWidget*>(name);
    QWidget* focus = dialog->focusWidget();
    return field && focus && (focus == field || field->isAncestorOf(focus));
}
} // namespace

class Login : public UsersFixture {
protected:
    QString iniPath() { return dml->SystemDir + "System.Ini"; }
    bool logInThroughDialog(const QString& name, const QString& password) {
        return submitLogin(name, password)->LoginOK;
    }
};

// A password hashed with fewer rounds than new hashes get is hashed anew, with the rounds of a real installation,
// at the next successful login; a refused login leaves it as it is.
TEST_F(Login, AnOlderPasswordHashIsMadeAnewAtTheNextSuccessfulLogin) {
    addUser({"Zhang", "Pw-1"}); // hashed with the tests' low count
    const QString older = column("Zhang", "PassWord").toString();
    const int testRounds = secrets::setIterations(secrets::kDefaultIterations);
    EXPECT_FALSE(logInThroughDialog("zhang", "Pw-2"));
    EXPECT_EQ(column("Zhang", "PassWord").toString(), older);

    ASSERT_TRUE(logInThroughDialog("zhang", "Pw-1"));
    const QString upgraded = column("Zhang", "PassWord").toString();
    EXPECT_EQ(upgraded.split('$').value(1), "600000");
    EXPECT_TRUE(passwordWorks("Zhang", "Pw-1"));
    ASSERT_TRUE(logInThroughDialog("ZHANG", "Pw-1"));
    EXPECT_EQ(column("Zhang", "PassWord").toString(), upgraded); // made once only
    secrets::setIterations(testRounds);
}

TEST_F(Login, NamesIgnoreCasePasswordsAreExactAndEachRefusalKeepsTheDialogOpen) {
    addUser({"Zhang", "Pw-1"});
    addUser({"Li", "secret", /*canLogin*/ 0});

    struct Case {
        const char* name;
        const char* password;
        QString message;
        const char* focus;
    };
    const Case refusals[] = {
        {"nobody", "Pw-1", kNoUser, "Edit1"},
        {"li", "secret", kDisabled, "Edit1"}, // a user not yet enabled, even with the right password
        {"zhang", "pw-1", kWrongPassword, "Edit2"},
        {"zhang", " Pw-1", kWrongPassword, "Edit2"},
    };
    for (const Case& c : refusals) {
        const auto login = submitLogin(c.name, c.password);
        TLLoginF& dialog = *login;
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1) << c.name;
        const auto& box = dialog_script::shownBoxes().front();
        EXPECT_EQ(box.text, c.message) << c.name;
        EXPECT_EQ(box.title, "提示");
        EXPECT_EQ(box.icon, MsgIcon::Information);
        EXPECT_FALSE(dialog.LoginOK);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(hasFocus(&dialog, c.focus)) << c.name;
        auto* field = dialog.findChild<QWidget*>(c.focus);
        auto* edit = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field)
                                                     : qobject_cast<QComboBox*>(field)->lineEdit();
        EXPECT_TRUE(edit->hasSelectedText()) << c.name;
    }
    EXPECT_EQ(db::scalar(install.system(), "SELECT SUM(OnLine) FROM LUsers").toInt(), 0);
    EXPECT_TRUE(dml->CurrentUserName.isEmpty());

    // The typed form of the name is kept; the flags follow the user's row.
    struct Success {
        const char* name;
        QString password;
        const char* storedName;
        bool superUser;
    };
    const Success successes[] = {{"ADMIN", test::kAdminPassword, "admin", true}, {"ZHANG", "Pw-1", "Zhang", false}};
    for (const Success& s : successes) {
        const auto login = submitLogin(s.name, s.password);
        EXPECT_TRUE(login->LoginOK) << s.name;
        EXPECT_EQ(login->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        EXPECT_EQ(dml->CurrentUserName, s.name);
        EXPECT_EQ(dml->IsSuperUser, s.superUser) << s.name;
        EXPECT_EQ(column(s.storedName, "OnLine").toInt(), 1) << s.name;
        EXPECT_EQ(IniFile(iniPath()).readString("CurUserName", "UserName"), s.name);
        EXPECT_EQ(IniFile(iniPath()).readString("UserNames", "User1"), s.name);
    }
}

TEST_F(Login, EnterKeysAndTheAdvancedPanel) {
    TLLoginF dialog;
    dialog.show();
    auto* ok = child<QPushButton>(&dialog, "Button1");
    auto* password = child<QLineEdit>(&dialog, "Edit2");
    EXPECT_FALSE(ok->isEnabled());
    typeInto(&dialog, "Edit1", "a");
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(child<QComboBox>(&dialog, "Edit1")->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());

    // Enter in the password with no name goes back to the name; Enter in the name goes on to the password.
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(hasFocus(&dialog, "Edit1"));
    typeInto(&dialog, "Edit1", "admin");
    QTest::keyClick(child<QComboBox>(&dialog, "Edit1")->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(hasFocus(&dialog, "Edit2"));
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());

    auto* advanced = child<QPushButton>(&dialog, "Button3");
    auto* lower = child<QWidget>(&dialog, "Panel2");
    EXPECT_EQ(advanced->text(), "高级&>>>");
    EXPECT_EQ(dialog.height(), 210);
    EXPECT_FALSE(lower->isVisible());
    click(&dialog, "Button3");
    EXPECT_EQ(advanced->text(), "高级&<<<");
    EXPECT_EQ(dialog.height(), 340);
    EXPECT_TRUE(lower->isVisible());
    click(&dialog, "Button3");
    EXPECT_EQ(advanced->text(), "高级&>>>");
    EXPECT_EQ(dialog.height(), 210);

    // With a name, Enter in the password logs in.
    typeInto(&dialog, "Edit2", test::kAdminPassword);
    QTest::keyClick(password, Qt::Key_Enter);
    EXPECT_TRUE(dialog.LoginOK);
}

TEST_F(Login, RemembersTheNamesOfEarlierLoginsInSystemIni) {
    addUser({"Zhang", "z"});
    addUser({"Wang", "w"});
    {
        IniFile ini(iniPath());
        ini.writeString("UserNames", "User1", "Zhang");
        ini.writeString("UserNames", "User2", "Gone"); // a user deleted since
        ini.writeString("UserNames", "User3", "");
        ini.writeString("CurUserName", "UserName", "ZHANG");
        ASSERT_TRUE(ini.save());
    }
    {
        TLLoginF dialog;
        auto* box = child<UserNameBox>(&dialog, "Edit1");
        ASSERT_EQ(box->count(), 1);
        EXPECT_EQ(box->itemText(0), "Zhang");
        EXPECT_EQ(box->currentText(), "ZHANG");
        EXPECT_FALSE(box->isDropDown()); // one name: a plain edit box
        dialog.show();
        EXPECT_GT(box->lineEdit()->geometry().right(), box->width() - 8); // no room kept for an arrow
        EXPECT_TRUE(child<QPushButton>(&dialog, "Button1")->isEnabled());
        EXPECT_EQ(IniFile(iniPath()).readSection("UserNames"), QStringList({"User1", "User3"}));
    }

    // A new name goes under "User" + (names in the list + 1).
    ASSERT_TRUE(logInThroughDialog("Wang", "w"));
    IniFile after(iniPath());
    EXPECT_EQ(after.readSection("UserNames"), QStringList({"User1", "User3", "User2"}));
    EXPECT_EQ(after.readString("UserNames", "User2"), "Wang");
    EXPECT_EQ(after.readString("CurUserName", "UserName"), "Wang");
    {
        TLLoginF dialog;
        auto* box = child<UserNameBox>(&dialog, "Edit1");
        EXPECT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(1), "Wang");
        EXPECT_EQ(box->currentText(), "Wang");
        EXPECT_TRUE(box->isDropDown()); // two names: a drop-down
        dialog.show();
        EXPECT_LT(box->lineEdit()->geometry().right(), box->width() - 12);
    }

    // A remembered name typed in another case adds no key; the last name is as typed.
    ASSERT_TRUE(logInThroughDialog("zhang", "z"));
    IniFile again(iniPath());
    EXPECT_EQ(again.readSection("UserNames").size(), 3);
    EXPECT_EQ(again.readString("CurUserName", "UserName"), "zhang");

    // With two names in the list the next new one goes under User3, an existing key that is overwritten.
    ASSERT_TRUE(logInThroughDialog("Admin", test::kAdminPassword));
    EXPECT_EQ(IniFile(iniPath()).readString("UserNames", "User3"), "Admin");
}

// The remembered name comes selected each time the dialog shows, so that another user types his name over it.
TEST_F(Login, TypingANameReplacesTheRememberedOne) {
    addUser({"op1", "p1"});
    ASSERT_TRUE(logInThroughDialog("admin", test::kAdminPassword));
    TLLoginF dialog;
    auto* name = child<UserNameBox>(&dialog, "Edit1")->lineEdit();
    for (const char* shown : {"at start", "shown again"}) {
        name->setText("admin");
        name->end(false);
        dialog.show();
        QTest::keyClicks(name, "op1");
        EXPECT_EQ(name->text(), "op1") << shown;
        dialog.hide(); // as for the recovery wizard or the registration window
    }
    dialog.show();
    typeInto(&dialog, "Edit2", "p1");
    dialog_script::clear();
    click(&dialog, "Button1");
    EXPECT_TRUE(dialog.LoginOK);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

TEST_F(Login, HistoryIsCreatedWhenSystemIniIsMissing) {
    QFile::remove(iniPath());
    ASSERT_TRUE(logInThroughDialog("admin", test::kAdminPassword));
    IniFile ini(iniPath());
    EXPECT_EQ(ini.readString("UserNames", "User1"), "admin");
    EXPECT_EQ(ini.readString("CurUserName", "UserName"), "admin");
}

// System.Ini that cannot be saved (a folder stands in its place): the clerk is told in the program's words which
// file, the cause goes to the error log, and the login goes on.
TEST_F(Login, AnUnsavableSystemIniIsNamedInChineseAndTheLoginGoesOn) {
    QFile::remove(iniPath());
    ASSERT_TRUE(QDir().mkdir(iniPath()));
    const auto login = submitLogin("admin", test::kAdminPassword);
    EXPECT_TRUE(login->LoginOK);
    EXPECT_EQ(login->result(), QDialog::Accepted);
    EXPECT_EQ(dml->CurrentUserName, "admin");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    const auto& box = dialog_script::shownBoxes().front();
    EXPECT_EQ(box.text, "系统配置文件 System.Ini 不能保存！");
    EXPECT_EQ(box.icon, MsgIcon::Error);
    const QString log = install.logText();
    EXPECT_TRUE(log.contains("系统配置文件 System.Ini 不能保存！ -- cause: ")) << log.toStdString();
    EXPECT_TRUE(log.contains(iniPath())) << log.toStdString();
}

// Another program's save holds the lock of System.Ini's folder past the wait (or a clerk's "flock System"): the login
// shows the hourglass while it waits, then says that another program is saving the file, apart from a file it cannot
// write; the log names the lock and how long the login waited; the login goes on.
TEST_F(Login, ASystemIniKeptByAnotherProgramsSaveIsNamedAsSuchAndTheLoginGoesOn) {
    const test::ScopedSaveWait wait(50);
    test::FolderLockedElsewhere elsewhere(dml->SystemDir);
    ASSERT_TRUE(elsewhere.isHeld());
    const test::SeenWhileSavesWait seen;
    const auto login = submitLogin("admin", test::kAdminPassword);
    EXPECT_TRUE(login->LoginOK);
    EXPECT_EQ(seen.seen(), QStringList{"hourglass"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text,
              "系统配置文件 System.Ini 不能保存！\r\r其他程序正在保存该文件，请稍后重试。");
    const QString log = install.logText();
    EXPECT_TRUE(log.contains("-- cause: another program held the lock of the saves of the folder " +
                             QDir::cleanPath(dml->SystemDir) +
                             " (an exclusive flock of the folder) while this save "
                             "of System.Ini waited "))
        << log.toStdString();
}
