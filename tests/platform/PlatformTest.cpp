#include "FileHelpers.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Gb2312.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"
#include "tests/support/ScopeGuards.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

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

// The settings hold the login names: a new file is for its owner and group whatever the umask, and a file that others
// could read loses their rights when it is saved.
TEST(IniFile, SavedFilesAreForOwnerAndGroupOnly) {
    QTemporaryDir dir;
    const QString created = dir.filePath("System.Ini");
    const QString existing = dir.filePath("SysConfig.Ini");
    ASSERT_TRUE(writeFile(existing, "[UserNames]\nUser1=admin\n"));
    ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther | QFile::WriteOther));
    const test::ScopedUmask umask(0022);
    for (const QString& path : {created, existing})
        writeIniString(path, "UserNames", "User2", "王老师");
    EXPECT_EQ(modeOf(created), 0660u);
    EXPECT_EQ(modeOf(existing), 0640u);
    EXPECT_EQ(IniFile(existing).readString("UserNames", "User1"), "admin");
}

// In a file of 100,000 keys and 20,000 sections, lookups stay right after keys and sections in the middle are
// removed and others added.
TEST(IniFile, LargeFilesKeepLookupsRightAfterRemovals) {
    QTemporaryDir dir;
    const QString path = dir.filePath("DBInfo.Ini");
    QByteArray text = "[Big]\n";
    for (int i = 0; i < 100000; ++i)
        text += "Key " + QByteArray::number(i) + "=" + QByteArray::number(i * 2) + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "[Section " + QByteArray::number(i) + "]\nName=" + QByteArray::number(i) + "\n";
    ASSERT_TRUE(writeFile(path, text));

    IniFile ini(path);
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
        {"Int(-9223372036854775808.0)", std::numeric_limits<qlonglong>::min()},
        {"Int(1e300)", 1e300}, // beyond 64 bits: the floored double
        {"Int(-9.3e18)", -9.3e18},
        {"typeof(Int(9223372036854775807.0))", "real"}, // rounds to 2^63, just out of range
        {"Int(1e999) IS NULL", 1},                      // not finite
        {"Int(-1e999) IS NULL", 1},
        {"Year('2024-09-01')", 2024},
        {"Month('2024-09-01 08:00:00')", 9},
        {"UCase('ab')", "AB"},
        {"Sgn(-4)", -1},
        // DateDiff counts the boundaries crossed; months by the calendar alone.
        {"DateDiff('m', '2014-08-31', '2024-08-01')", 120},
        {"DateDiff('M', '2013-09-01', '2024-08-31 10:00:00')", 131},
        {"DateDiff('m', '2024-09-01', '2024-08-31')", -1},
        {"Int(DateDiff('m', '2024-09-01', '2024-08-31') / 12.0)", -1},
        {"DateDiff('yyyy', '2024-12-31', '2025-01-01')", 1},
        {"DateDiff('q', '2024-03-31', '2024-04-01')", 1},
        {"DateDiff('d', '2024-02-28', '2024-03-01')", 2},
        {"DateDiff('w', '2024-09-01', '2024-09-14')", 1},
        {"DateDiff('ww', '2024-09-07', '2024-09-08')", 1}, // Saturday to Sunday
        {"DateDiff('ww', '1969-12-27', '1969-12-28')", 1},
        {"DateDiff('h', '2024-09-01 23:59:59', '2024-09-02')", 1},
        {"DateDiff('n', '2024-09-01 08:00:59', '2024-09-01 08:01:00')", 1},
        {"DateDiff('s', '2024-09-01', '2024-09-02')", 86400},
        {"DateDiff('m', '2024-02-30', '2024-08-31') IS NULL", 1},
        {"DateDiff('m', NULL, '2024-08-31') IS NULL", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::scalar(d, QString("SELECT ") + c.expr), c.expected) << c.expr;
    EXPECT_THROW(db::scalar(d, "SELECT DateDiff('x', '2024-01-01', '2024-02-01')"), DbError);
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

    // Inside another transaction: an inner rollback undoes only its own rows, an inner commit leaves the decision
    // to the outer transaction.
    for (bool outerCommits : {false, true}) {
        db::run(d, "DELETE FROM T");
        {
            db::Transaction outer(d);
            db::run(d, "INSERT INTO T VALUES (1)");
            {
                db::Transaction rolledBack(d);
                db::run(d, "INSERT INTO T VALUES (2)");
            }
            {
                db::Transaction inner(d);
                db::run(d, "INSERT INTO T VALUES (3)");
                inner.commit();
            }
            EXPECT_EQ(db::scalar(d, "SELECT group_concat(A) FROM T").toString(), "1,3");
            if (outerCommits)
                outer.commit();
        }
        EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM T").toInt(), outerCommits ? 2 : 0);
    }
    db::closeDatabase("t-tx");
}

// A text escaped for LIKE matches itself and nothing its wildcards or escape character would otherwise let through.
TEST(Database, EscapedLikePatternsTakeTheTextLiterally) {
    QTemporaryDir dir;
    QSqlDatabase d = db::createDatabase("t-like", dir.filePath("like.db"));
    db::run(d, "CREATE TABLE T (V TEXT)");
    const QStringList values = {"50%", "500", "a_b", "axb", "a\\b", "a\\\\b", "ab", "50%off", "%"};
    for (const QString& v : values)
        db::run(d, "INSERT INTO T VALUES (:V)", {{"V", v}});
    const struct {
        QString prefix;
        QStringList matched;
    } cases[] = {
        {"50%", {"50%", "50%off"}}, {"a_", {"a_b"}}, {"a\\", {"a\\b", "a\\\\b"}},
        {"a\\\\", {"a\\\\b"}},      {"%", {"%"}},    {"", values},
    };
    for (const auto& c : cases) {
        QStringList matched;
        QSqlQuery q = db::run(d, QString("SELECT V FROM T WHERE V LIKE :P") + db::kLikeEscape + " ORDER BY rowid",
                              {{"P", db::likeEscaped(c.prefix) + '%'}});
        while (q.next())
            matched << q.value(0).toString();
        EXPECT_EQ(matched, c.matched) << c.prefix.toStdString();
    }
    db::closeDatabase("t-like");
}

TEST(Database, AReadThenWriteCommandWaitsForAnotherConnectionsWriteAndSucceeds) {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.db");
    QSqlDatabase d = db::createDatabase("t-waiter", path);
    db::run(d, "CREATE TABLE T (A INTEGER)");

    // The other connection, in a thread of its own, writes a row and commits once this one waits for the lock.
    struct Handshake {
        std::promise<void> holding, committed;
    } shake;
    std::future<void> holding = shake.holding.get_future();
    std::thread holder([&] {
        try {
            {
                QSqlDatabase h = db::openDatabase("t-holder", path);
                db::Transaction tx(h);
                db::run(h, "INSERT INTO T VALUES (1)");
                shake.holding.set_value();
                // This connection waits once it stands in line for the lock (bounded: when it never waits, the
                // test fails below).
                const QDeadlineTimer bound(10000);
                while (!bound.hasExpired() && !QFileInfo::exists(path + "-turn"))
                    QThread::yieldCurrentThread();
                tx.commit();
            }
            shake.committed.set_value();
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
        db::closeDatabase("t-holder");
    });
    if (holding.wait_for(10s) != std::future_status::ready) {
        holder.join();
        FAIL() << "the other connection could not begin its write";
    }

    qlonglong seen = -1;
    try {
        db::Transaction tx(d);
        seen = db::scalar(d, "SELECT count(*) FROM T").toLongLong();
        db::run(d, "INSERT INTO T VALUES (:A)", {{"A", seen + 1}});
        tx.commit();
    } catch (const DbError& e) {
        ADD_FAILURE() << e.what();
    }
    holder.join();
    EXPECT_EQ(seen, 1); // read after the other connection's row was committed
    EXPECT_EQ(db::scalar(d, "SELECT group_concat(A) FROM (SELECT A FROM T ORDER BY A)").toString(), "1,2");
    d = QSqlDatabase();
    db::closeDatabase("t-waiter");
}

TEST(Database, DatesAreBoundAsTheSameTextWhicheverPathBindsThem) {
    QTemporaryDir dir;
    QSqlDatabase d = db::createDatabase("t-dates", dir.filePath("dates.db"));
    db::run(d, "CREATE TABLE T (ID INTEGER PRIMARY KEY, Path TEXT, D DATE, DT DATETIME)");
    const QDate day(2024, 9, 1);
    const QDateTime moment(day, QTime(8, 5, 3));

    db::run(d, "INSERT INTO T (Path, D, DT) VALUES ('named', :D, :DT)", {{"D", day}, {"DT", moment}});
    db::runList(d, "INSERT INTO T (Path, D, DT) VALUES ('positional', ?, ?)", {day, moment});
    DbQuery query("t-dates", "INSERT INTO T (Path, D, DT) VALUES ('query', :D, :DT)");
    query.setParam("D", day);
    query.setParam("DT", moment);
    query.execSql();
    DataSet rows;
    rows.fillFromQuery(d, "SELECT * FROM T WHERE 0");
    rows.appendRow({{"Path", "dataset"}, {"D", day}, {"DT", moment}});
    rows.ApplyUpdates(d, "T", "ID");

    QSqlQuery stored = db::run(d, "SELECT Path, typeof(D), D, typeof(DT), DT FROM T ORDER BY ID");
    QStringList paths;
    while (stored.next()) {
        paths << stored.value(0).toString();
        EXPECT_EQ((stored.value(1).toString() + ' ' + stored.value(2).toString()).toStdString(), "text 2024-09-01")
            << paths.last().toStdString();
        EXPECT_EQ((stored.value(3).toString() + ' ' + stored.value(4).toString()).toStdString(),
                  "text 2024-09-01 08:05:03")
            << paths.last().toStdString();
    }
    EXPECT_EQ(paths, QStringList({"named", "positional", "query", "dataset"}));

    // The dataset layer's raw SQLite statements bind the same text.
    rows.fillFromQuery(d, "SELECT :D AS D, :DT AS DT", {{"D", day}, {"DT", moment}});
    EXPECT_EQ(rows.value(0, "D"), QVariant(QString("2024-09-01")));
    EXPECT_EQ(rows.value(0, "DT"), QVariant(QString("2024-09-01 08:05:03")));
    stored = QSqlQuery();
    query = DbQuery();
    d = QSqlDatabase();
    db::closeDatabase("t-dates");
}

TEST(ErrorLog, EntriesAreOneLineEachFromAnyThreadAndTheFileStaysSmall) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Temp/Quillmark.log");
    error_log::setFile(path);
    // A box's line breaks (a run of them, as between its paragraphs) read as " / "; none is left at an end.
    error_log::write(nullptr, "在清空数据过程中发生错误，\r\r请恢复以前的数据备份！",
                     "DbError: no such table:\r\nCG1\n");
    std::thread worker([] { error_log::write(nullptr, "备份失败！请重试。", "cannot write /mnt/x.mdb"); });
    worker.join();
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        " 在清空数据过程中发生错误， / 请恢复以前的数据备份！ -- cause: DbError: no such table: / CG1"))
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

// A user is shown no English text of the database: its errors are shown in the program's words, except those the
// program raised in Chinese for the user; other errors keep their own text.
TEST(Application, DatabaseErrorsAreShownInTheProgramsOwnWords) {
    const QString generic = QString::fromUtf8(kDatabaseErrorText);
    const struct {
        std::function<void()> raise;
        QString shown;
    } cases[] = {
        {[] { throw DbError("disk I/O error"); }, generic},
        {[] { throw DbError("no such table: LUsers"); }, generic},
        {[] { throw DbError(QString::fromUtf8("成绩表中没有“数学”列。")); },
         QString::fromUtf8("成绩表中没有“数学”列。")},
        {[] { throw std::runtime_error("HHCtrl.OCX not installed!"); }, "HHCtrl.OCX not installed!"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(shownErrorText(e), c.shown);
        }
    }
}

// The log's folder (Temp, made again when a clerk has deleted it, with a folder it lies in) and the file are for the
// owner and group only whatever the umask; a folder that was there, and a file that is added to, keep their rights.
TEST(ErrorLog, TheFileAndTheFoldersMadeForItAreForOwnerAndGroupOnlyWhateverTheUmask) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Install/Temp/Quillmark.log");
    const test::ScopedInstallFolder install(dir.filePath("Install"));
    const test::ScopedUmask umask(0022);
    error_log::setFile(path);
    const std::shared_ptr<void> noLog(nullptr, [](void*) { error_log::setFile(QString()); });
    error_log::write(nullptr, "备份失败！请重试。");
    EXPECT_EQ(modeOf(dir.path()), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("Install")), 0770u);
    EXPECT_EQ(modeOf(dir.filePath("Install/Temp")), 0770u);
    EXPECT_EQ(modeOf(path), 0660u);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    error_log::write(nullptr, "恢复失败！");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_TRUE(readFile(path).contains("恢复失败！"));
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
    // The user reads the program's own words; the database's text is the cause in the log.
    EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText));
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_TRUE(readFile(dir.filePath("Temp/Quillmark.log"))
                    .contains("-- cause: not caught by its handler: DbError: UNIQUE constraint failed: XCodeData.ID"))
        << readFile(dir.filePath("Temp/Quillmark.log")).toStdString();
    QTest::mouseClick(&button, Qt::LeftButton); // the window still works
    EXPECT_EQ(dialog_script::shownBoxes().size(), 2);

    // Something thrown that is not a std::exception is stopped too.
    QPushButton other("打印");
    QObject::connect(&other, &QPushButton::clicked, [] { throw 42; });
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 3);
    EXPECT_EQ(dialog_script::lastText(), "程序发生未知错误！");
    EXPECT_TRUE(readFile(dir.filePath("Temp/Quillmark.log"))
                    .contains("程序发生未知错误！ -- cause: not caught by its handler: an exception that is not a "
                              "std::exception"));
    error_log::setFile(QString());
}

TEST(Gb2312, CountsAndCutsBytesAtCharacterBoundaries) {
    const QString pair = QString::fromUcs4(U"\U00020000"); // one character outside the BMP
    struct Case {
        QString text;
        int max;
        int length;
        QString left;
    };
    const Case cases[] = {
        {"abc", 2, 3, "ab"},
        {QString::fromUtf8("学生A"), 3, 5, QString::fromUtf8("学")}, // the second character would be halved
        {QString::fromUtf8("学生A"), 4, 5, QString::fromUtf8("学生")},
        {QString::fromUtf8("学生A"), 9, 5, QString::fromUtf8("学生A")},
        {"a" + pair, 2, 3, "a"}, // a surrogate pair is never split
        {"", 4, 0, ""},
        {"abc", 0, 3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gb2312::byteLength(c.text), c.length) << c.text.toStdString();
        EXPECT_EQ(gb2312::leftBytes(c.text, c.max), c.left) << c.text.toStdString() << " " << c.max;
    }
}

// Texts sort as in the GB2312 code page: ASCII first with letters regardless of case, Chinese characters in the
// code's (pinyin) order, characters the code page lacks last.
TEST(Gb2312, OrdersTextsByTheirCodes) {
    const QString outside = QString::fromUcs4(U"\U00020000");
    const QStringList ordered = {"",
                                 "1",
                                 "abc",
                                 "ABD",
                                 "Z",
                                 QString::fromUtf8("阿"),
                                 QString::fromUtf8("白"),
                                 QString::fromUtf8("王"),
                                 QString::fromUtf8("王芳"),
                                 QString::fromUtf8("张"),
                                 QString::fromUtf8("赵"),
                                 QString::fromUtf8("丌"),
                                 outside};
    for (int i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(gb2312::compare(ordered[i], ordered[i + 1]), 0) << i;
        EXPECT_GT(gb2312::compare(ordered[i + 1], ordered[i]), 0) << i;
    }
    EXPECT_EQ(gb2312::compare(u"Abc", u"aBC"), 0);
    EXPECT_EQ(gb2312::compare(QString::fromUtf8("张A"), QString::fromUtf8("张a")), 0);
}
