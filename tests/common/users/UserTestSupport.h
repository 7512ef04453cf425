#pragma once

#include "common/users/LLogin.h"
#include "common/users/UserAccounts.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Secrets.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace usertest {

// A user row as the tests arrange it.
struct NewUser {
    QString name;
    QString password;
    int canLogin = 1;
    int superUser = 0;
    int sysUser = 0;
    int online = 0;
    // Password protection: document number and the two answers (empty: no protection).
    QString certificateNo = {};
    QString answer1 = {};
    QString answer2 = {};
};

// A fresh install with Rollkeep's data module as the shared data module.
class UsersFixture : public ::testing::Test {
protected:
    test::TestInstall install;
    std::unique_ptr<rollkeep::TLDmlF> dml = install.createDml();

    void SetUp() override { setSharedDml(dml.get()); }

    int addUser(const NewUser& u) {
        const bool protectedUser = !u.certificateNo.isEmpty();
        QVariantMap row{{"UserName", u.name},
                        {"PassWord", secrets::hash(u.password)},
                        {"CanLogin", u.canLogin},
                        {"SuperUser", u.superUser},
                        {"SysUser", u.sysUser},
                        {"OnLine", u.online},
                        {"AutoFindPassWord", protectedUser ? 1 : 0}};
        if (protectedUser)
            row.insert({{"CertificateName", "身份证"},
                        {"CertificateNo", u.certificateNo},
                        {"Question1", "小学的名字？"},
                        {"Answer1", secrets::hash(u.answer1)},
                        {"Question2", "第一只猫的名字？"},
                        {"Answer2", secrets::hash(u.answer2)}});
        return test::insertRow(install.system(), "LUsers", row);
    }

    QVariant column(const QString& user, const QString& name) {
        return db::scalar(install.system(), QString("SELECT %1 FROM LUsers WHERE UserName=:n").arg(name),
                          {{"n", user}});
    }
    int userCount() { return db::scalar(install.system(), "SELECT COUNT(*) FROM LUsers").toInt(); }
    // Whether this password logs the user in (checked without marking anybody online).
    bool passwordWorks(const QString& user, const QString& password) {
        return users::checkLogin(*dml, user, password) == users::LoginCheck::Ok;
    }
};

inline QStringList shownTexts() {
    QStringList texts;
    for (const auto& box : dialog_script::shownBoxes())
        texts << box.text;
    return texts;
}

template <class W> W* child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types into a line edit, or into the edit of an editable combo box, after emptying it.
inline void typeInto(QWidget* parent, const char* name, const QString& text) {
    QWidget* w = parent->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << name;
    edit->clear();
    // keyClicks knows only ASCII keys: other characters come as key events that carry just their text.
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(edit, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

inline void click(QWidget* parent, const char* name) {
    QAbstractButton* b = child<QAbstractButton>(parent, name);
    if (b)
        QTest::mouseClick(b, Qt::LeftButton);
}

// Chooses an item of a pick-only combo box with the keyboard, as a user does.
inline void chooseItem(QWidget* parent, const char* name, int index) {
    auto* combo = child<QComboBox>(parent, name);
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
}

// A login dialog, shown, with the name and password typed and "确定(&O)" clicked. The boxes recorded are those of
// the click.
inline std::unique_ptr<TLLoginF> submitLogin(const QString& name, const QString& password) {
    auto dialog = std::make_unique<TLLoginF>();
    dialog->show();
    typeInto(dialog.get(), "Edit1", name);
    typeInto(dialog.get(), "Edit2", password);
    dialog_script::clear();
    click(dialog.get(), "Button1");
    return dialog;
}

using test::ModalScript;

} // namespace usertest
