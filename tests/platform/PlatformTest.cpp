#include "FileHelpers.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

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

TEST(ErrorLog, EntriesAreOneLineEachFromAnyThreadAndTheFileStaysSmall) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Temp/Quillmark.log");
    error_log::setFile(path);
    error_log::write(nullptr, "在清空数据过程中发生错误，\r请恢复以前的数据备份！", "DbError: no such table:\nCG1");
    std::thread worker([] { error_log::write(nullptr, "备份失败！请重试。", "cannot write /mnt/x.mdb"); });
    worker.join();
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        " 在清空数据过程中发生错误，\\n请恢复以前的数据备份！ -- cause: DbError: no such table:\\nCG1"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" 备份失败！请重试。 -- cause: cannot write /mnt/x.mdb"));

    // Well past the limit: the full file is moved aside once at a time, and the newest entries are kept.
    const QString filler(1000, 'x');
    for (int i = 0; i < 600; ++i)
        error_log::write(nullptr, QString("%1 %2").arg(i).arg(filler));
    EXPECT_LE(QFileInfo(path).size(), error_log::kMaxFileSize);
    EXPECT_GT(QFileInfo(path + ".1").size(), error_log::kMaxFileSize - 2000);
    EXPECT_LE(QFileInfo(path + ".1").size(), error_log::kMaxFileSize);
    EXPECT_TRUE(readFile(path).contains("599 xxx"));
    EXPECT_FALSE(readFile(path + ".1").contains("备份失败"));
    EXPECT_EQ(QDir(dir.filePath("Temp")).entryList(QDir::Files).size(), 2);
    error_log::setFile(QString());
}

TEST(Application, AnErrorThatEscapesItsHandlerIsStoppedAsALastResort) {
    // Handlers catch their errors themselves; one that does not is stopped by the application object, logged as
    // such and shown, and the program goes on.
    QTemporaryDir dir;
    error_log::setFile(dir.filePath("Temp/Quillmark.log"));
    dialog_script::clear();
    QPushButton button("保存");
    QObject::connect(&button, &QPushButton::clicked, [] { throw DbError("UNIQUE constraint failed: XCodeData.ID"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "UNIQUE constraint failed: XCodeData.ID");
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_TRUE(readFile(dir.filePath("Temp/Quillmark.log"))
                    .contains("UNIQUE constraint failed: XCodeData.ID -- cause: not caught by its handler: DbError: "));
    QTest::mouseClick(&button, Qt::LeftButton); // the window still works
    EXPECT_EQ(dialog_script::shownBoxes().size(), 2);
    error_log::setFile(QString());
}
