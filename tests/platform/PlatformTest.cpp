#include "FileHelpers.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(IniFile, NamesIgnoreCaseOrderIsKeptAndValuesSurviveASave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[UserNames]\nUser2=王老师\nUser1 = admin\n\n[Database Info]\nServer Name=x\n"));

    IniFile ini(path);
    EXPECT_EQ(ini.readString("usernames", "USER1"), "admin");
    EXPECT_EQ(ini.readString("DATABASE INFO", "server name"), "x");
    EXPECT_EQ(ini.readSection("UserNames"), QStringList({"User2", "User1"}));
    ini.writeString("USERNAMES", "user3", "李四");
    ini.writeString("New Section", "Key", "v");
    ini.deleteKey("UserNames", "USER2");
    ASSERT_TRUE(ini.save());

    IniFile back(path);
    EXPECT_EQ(back.readSection("UserNames"), QStringList({"User1", "user3"}));
    EXPECT_EQ(back.readString("UserNames", "User3"), "李四");
    EXPECT_EQ(back.readInteger("New Section", "Key", 7), 7); // not a number
    EXPECT_EQ(back.readString("Missing", "Key", "dflt"), "dflt");
}

// A file of 100,000 keys and 20,000 sections reads in well under a second per pass, and lookups stay right after
// keys and sections in the middle are removed and others added.
TEST(IniFile, LargeFilesReadQuicklyAndLookupsSurviveRemovals) {
    QTemporaryDir dir;
    const QString path = dir.filePath("DBInfo.Ini");
    QByteArray text = "[Big]\n";
    for (int i = 0; i < 100000; ++i)
        text += "Key " + QByteArray::number(i) + "=" + QByteArray::number(i * 2) + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "[Section " + QByteArray::number(i) + "]\nName=" + QByteArray::number(i) + "\n";
    ASSERT_TRUE(writeFile(path, text));

    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    EXPECT_LT(timer.elapsed(), 5000); // a linear search per key took most of a minute
    EXPECT_EQ(ini.readInteger("BIG", "key 99999"), 199998);
    EXPECT_EQ(ini.readString("section 19999", "NAME"), "19999");

    ini.deleteKey("Big", "KEY 500");
    ini.eraseSection("SECTION 100");
    ini.writeString("big", "Key 500", "again");
    ini.writeString("Section 100", "Name", "new");
    EXPECT_EQ(ini.readString("Big", "Key 499"), "998");
    EXPECT_EQ(ini.readString("Big", "Key 501"), "1002");
    EXPECT_EQ(ini.readString("Big", "Key 500"), "again");
    EXPECT_EQ(ini.readSection("Big").last(), "Key 500"); // added back at the end
    EXPECT_EQ(ini.readString("Section 101", "Name"), "101");
    EXPECT_EQ(ini.readString("Section 100", "Name"), "new");
    ini.writeString("Section 99", "Name", "changed");
    ASSERT_TRUE(ini.save());

    IniFile back(path);
    EXPECT_EQ(back.readSection("Big").size(), 100000);
    EXPECT_EQ(back.readString("Section 99", "Name"), "changed");
    EXPECT_EQ(back.readString("Section 100", "Name"), "new");
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(Secrets, HashesAreSaltedAndVerifyExactly) {
    const QString a = secrets::hash("Pa55word");
    const QString b = secrets::hash("Pa55word");
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("Pa55word"));
    EXPECT_TRUE(secrets::verify("Pa55word", a));
    EXPECT_FALSE(secrets::verify("pa55word", a));
    EXPECT_FALSE(secrets::verify("", a));
    // A plain stored value is never accepted as a hash of itself.
    EXPECT_FALSE(secrets::verify("Pa55word", "Pa55word"));
}

// New hashes take the rounds in force; a hash of fewer rounds asks to be made anew, and still verifies until then.
TEST(Secrets, HashesOfFewerRoundsThanTheDefaultAskToBeMadeAnew) {
    const QString older = secrets::hash("Pa55word"); // the tests' low count
    const int testRounds = secrets::setIterations(secrets::kDefaultIterations);
    const QString current = secrets::hash("Pa55word");
    EXPECT_EQ(current.split('$').value(1), "600000");
    EXPECT_TRUE(secrets::needsRehash(older));
    EXPECT_TRUE(secrets::verify("Pa55word", older));
    EXPECT_FALSE(secrets::needsRehash(current));
    EXPECT_TRUE(secrets::verify("Pa55word", current));
    EXPECT_FALSE(secrets::needsRehash("Pa55word"));
    secrets::setIterations(testRounds);
}

TEST(Database, OpeningNeverCreatesOrAcceptsAForeignFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.mdb");
    QString error;
    EXPECT_FALSE(db::openDatabase("t-missing", missing, &error).isOpen());
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString text = dir.filePath("text.mdb");
    ASSERT_TRUE(writeFile(text, "this is not a database, only some text that is long enough\n"));
    EXPECT_FALSE(db::openDatabase("t-text", text, &error).isOpen());
    db::closeDatabase("t-missing");
    db::closeDatabase("t-text");
}

TEST(Database, ConnectionsUseWalAndTheProgramsFunctions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.db");
    db::createDatabase("t-create", path);
    db::closeDatabase("t-create");
    QSqlDatabase d = db::openDatabase("t-fn", path);
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(db::scalar(d, "PRAGMA journal_mode").toString(), "wal");
    struct Case {
        const char* expr;
        QVariant expected;
    };
    const Case cases[] = {
        {"IIf(1>0,'a','b')", "a"},
        {"IIf(0,'a','b')", "b"},
        {"Len('学籍abc')", 5},
        {"\"Left\"('学籍管理',2)", "学籍"},
        {"\"Right\"('abcd',3)", "bcd"},
        {"Mid('abcdef',2,3)", "bcd"},
        {"Mid('abcdef',3)", "cdef"},
        {"Val(' 12.5kg')", 12.5},
        {"Val('x')", 0.0},
        {"Int(-2.5)", -3},
        {"Year('2024-09-01')", 2024},
        {"Month('2024-09-01 08:00:00')", 9},
        {"UCase('ab')", "AB"},
        {"Sgn(-4)", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::scalar(d, QString("SELECT ") + c.expr), c.expected) << c.expr;
    db::closeDatabase("t-fn");
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
    QTemporaryDir dir;
    QSqlDatabase d = db::createDatabase("t-tx", dir.filePath("tx.db"));
    db::run(d, "CREATE TABLE T (A INTEGER)");
    {
        db::Transaction tx(d);
        db::run(d, "INSERT INTO T VALUES (1)");
    }
    EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM T").toInt(), 0);
    {
        db::Transaction tx(d);
        db::run(d, "INSERT INTO T VALUES (1)");
        tx.commit();
    }
    EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM T").toInt(), 1);
    EXPECT_THROW(db::run(d, "INSERT INTO Missing VALUES (1)"), DbError);
    db::closeDatabase("t-tx");
}

TEST(Application, AnErrorNoCommandCaughtReachesTheErrorBoxAndTheProgramGoesOn) {
    dialog_script::clear();
    QPushButton button("保存");
    QObject::connect(&button, &QPushButton::clicked, [] { throw DbError("UNIQUE constraint failed: XCodeData.ID"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "UNIQUE constraint failed: XCodeData.ID");
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    QTest::mouseClick(&button, Qt::LeftButton); // the window still works
    EXPECT_EQ(dialog_script::shownBoxes().size(), 2);
}
