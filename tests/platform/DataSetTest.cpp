#include "platform/DataSet.h"
#include "FileHelpers.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/ErrorLog.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/ScopeGuards.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {

using Type = DataSet::Type;

// A small table on a database of the test's own.
class DataSetDb : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        conn_ = QString("dataset-%1").arg(quintptr(this));
        db_ = db::createDatabase(conn_, dir_.filePath("t.db"), &error);
        ASSERT_TRUE(db_.isOpen()) << error.toStdString();
        db::runScript(db_,
                      "CREATE TABLE People (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, "
                      "Code TEXT UNIQUE, Born DATE, Score REAL, Active BOOLEAN, Photo BLOB, Kind INTEGER DEFAULT 7);"
                      "INSERT INTO People (Name, Code, Born, Score, Active) VALUES "
                      "('张三', 'a1', '2010-05-01', 90.5, 1), ('李四', 'b2', '2011-06-02', 80, 0), "
                      "('王五', 'c3', NULL, 70, 1), ('alice', 'd4', '2009-01-31', NULL, 0);");
    }
    void TearDown() override {
        db_ = QSqlDatabase();
        db::closeDatabase(conn_);
    }

    void load(DataSet& ds) { ds.fillFromQuery(db_, "SELECT * FROM People ORDER BY ID"); }
    QVariant dbValue(const QString& sql) { return db::scalar(db_, sql); }
    QStringList column(const DataSet& ds, const QString& field) {
        QStringList values;
        for (int r = 0; r < ds.rowCount(); ++r)
            values << ds.value(r, field).toString();
        return values;
    }

    QTemporaryDir dir_;
    QString conn_;
    QSqlDatabase db_;
};

TEST_F(DataSetDb, FillTakesKindsFromDeclarationsAndComputedValues) {
    DataSet ds;
    ds.fillFromQuery(db_,
                     "SELECT ID, Name, Born, Score, Active, Photo, Score * 2 AS Twice, NULL AS Blank, "
                     "ID AS Id FROM People WHERE ID > :From ORDER BY ID",
                     {{"From", 1}});
    ASSERT_EQ(ds.rowCount(), 3);
    const QList<Type> kinds = {Type::Integer, Type::Text,  Type::Date, Type::Float,  Type::Bool,
                               Type::Blob,    Type::Float, Type::Text, Type::Integer};
    for (int c = 0; c < kinds.size(); ++c)
        EXPECT_EQ(ds.column(c).type, kinds[c]) << ds.column(c).name.toStdString();
    EXPECT_EQ(ds.column(8).name, "Id_1"); // a repeated name gets a suffix
    EXPECT_EQ(ds.value(0, "Name"), QVariant(QString("李四")));
    EXPECT_EQ(ds.value(0, "Active"), QVariant(false));
    EXPECT_EQ(ds.value(0, "Twice"), QVariant(160.0));
    EXPECT_FALSE(ds.value(1, "Born").isValid()); // null
    EXPECT_TRUE(ds.isNull(2, ds.columnIndex("score")));
    EXPECT_EQ(ds.text(2, ds.columnIndex("Born")), "2009-01-31");

    EXPECT_THROW(ds.fillFromQuery(db_, "SELECT * FROM Missing"), DbError);
    EXPECT_EQ(ds.rowCount(), 3); // a failing fill leaves the rows
    EXPECT_THROW(ds.fillFromQuery(db_, "SELECT * FROM People WHERE ID = :Id"), DbError); // no value given
}

// A declared text column holds whatever storage class a row gives it as text, and only a null as null.
TEST_F(DataSetDb, ATextColumnKeepsNullsApartAndReadsOtherValuesAsText) {
    db::runScript(db_, "CREATE TABLE Notes (ID INTEGER PRIMARY KEY, T TEXT);"
                       "INSERT INTO Notes (T) VALUES (NULL), (''), (42), (2.5), (x''), (x'6162'), ('备注');");
    DataSet ds;
    ds.fillFromQuery(db_, "SELECT T FROM Notes ORDER BY ID");
    ASSERT_EQ(ds.column(0).type, Type::Text);
    const QList<QVariant> expected = {QVariant(),  QString(""),   QString("42"),  QString("2.5"),
                                      QString(""), QString("ab"), QString("备注")};
    ASSERT_EQ(ds.rowCount(), expected.size());
    for (int r = 0; r < ds.rowCount(); ++r) {
        EXPECT_EQ(ds.isNull(r, 0), !expected[r].isValid()) << r;
        EXPECT_EQ(ds.value(r, 0), expected[r]) << r;
    }
}

TEST_F(DataSetDb, ChangeLogRecordsUndoesAndCancels) {
    DataSet ds;
    load(ds);
    ds.setValue(0, "Name", "张三丰");
    ds.setValue(0, "Name", "张三丰"); // same value: no entry
    const int added = ds.appendRow({{"Name", "赵六"}, {"Score", "60.5"}, {"Born", QDate(2012, 3, 4)}});
    ds.deleteRow(1);
    ds.setValues(1, {{"Score", 1}, {"Active", false}}); // one entry for two fields
    EXPECT_EQ(ds.ChangeCount(), 4);
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(added, 4);

    const QList<DataSet::Change> log = ds.changes();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].kind, DataSet::ChangeKind::Edit);
    EXPECT_EQ(log[0].fields, QStringList{"Name"});
    EXPECT_EQ(log[0].oldValues, QVariantList{QString("张三")});
    EXPECT_EQ(log[0].newValues, QVariantList{QString("张三丰")});
    EXPECT_EQ(log[1].kind, DataSet::ChangeKind::Insert);
    EXPECT_EQ(log[1].newValues.at(ds.columnIndex("Born")), QVariant(QString("2012-03-04")));
    EXPECT_EQ(log[2].kind, DataSet::ChangeKind::Delete);
    EXPECT_EQ(log[2].oldValues.at(ds.columnIndex("Name")), QVariant(QString("李四")));
    EXPECT_EQ(log[3].fields, QStringList({"Active", "Score"}));

    // Undo, newest first: the edit of two fields, then the deleted row comes back in its place.
    ASSERT_TRUE(ds.UndoLastChange());
    EXPECT_EQ(ds.value(1, "Score"), QVariant(70.0));
    EXPECT_EQ(ds.value(1, "Active"), QVariant(true));
    ASSERT_TRUE(ds.UndoLastChange());
    EXPECT_EQ(column(ds, "Name"), QStringList({"张三丰", "李四", "王五", "alice", "赵六"}));
    EXPECT_EQ(ds.ChangeCount(), 2);

    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_FALSE(ds.UndoLastChange());
    EXPECT_EQ(column(ds, "Name"), QStringList({"张三", "李四", "王五", "alice"}));

    // Values that do not fit their field are refused and change nothing.
    const std::vector<std::pair<const char*, QVariant>> refused = {
        {"Kind", "abc"}, {"Kind", 12.5}, {"Born", "2024-13-01"}, {"Score", "x"}, {"Active", "maybe"}, {"Nope", 1}};
    for (const auto& [field, value] : refused)
        EXPECT_THROW(ds.setValues(0, {{"Name", "changed"}, {field, value}}), DataSetError) << field;
    EXPECT_EQ(ds.value(0, "Name"), QVariant(QString("张三")));
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(DataSetDb, ApplyUpdatesWritesOnlyTheChangesAndReadsNewKeysBack) {
    DataSet ds;
    load(ds);
    ds.setValue(0, "Score", 95);
    ds.setValue(1, "Name", "临时");
    ds.setValue(1, "Name", "李四"); // back to the loaded value: nothing to write for this row
    ds.deleteRow(2);
    const int row = ds.appendRow({{"Name", "赵六"}, {"Code", "e5"}});
    ds.appendRow({{"Name", "gone"}});
    ds.deleteRow(ds.rowCount() - 1); // appended and deleted: never written
    // Someone else changes another field of the edited row meanwhile: it is kept.
    db::run(db_, "UPDATE People SET Code='x1' WHERE ID=1");

    ds.ApplyUpdates(db_, "people", "id");
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(dbValue("SELECT Score || '/' || Code FROM People WHERE ID=1").toString(), "95.0/x1");
    EXPECT_EQ(dbValue("SELECT count(*) FROM People WHERE ID=3").toInt(), 0);
    EXPECT_EQ(dbValue("SELECT count(*) FROM People").toInt(), 4);
    const QVariant newId = ds.value(row, "ID");
    ASSERT_TRUE(newId.isValid());
    EXPECT_EQ(dbValue(QString("SELECT Name || Kind FROM People WHERE ID=%1").arg(newId.toInt())).toString(), "赵六7");

    // After the merge further edits are written against the new state.
    ds.setValue(row, "Name", "赵六六");
    ds.ApplyUpdates(db_, "People", "ID");
    EXPECT_EQ(dbValue(QString("SELECT Name FROM People WHERE ID=%1").arg(newId.toInt())).toString(), "赵六六");
}

// A select with a computed column saved through a column filter: the fields it refuses are never written, and an
// appended row whose key is refused takes the key the database gives.
TEST_F(DataSetDb, ApplyUpdatesWritesOnlyTheFieldsTheFilterAccepts) {
    DataSet ds;
    ds.fillFromQuery(db_, "SELECT *, Score * 2 AS Twice FROM People ORDER BY ID");
    const auto written = [](const QString& field) {
        return field.compare("Twice", Qt::CaseInsensitive) != 0 && field.compare("ID", Qt::CaseInsensitive) != 0 &&
               field.compare("Code", Qt::CaseInsensitive) != 0;
    };
    ds.setValues(0, {{"Name", "张三丰"}, {"Twice", 1.0}, {"Code", "refused"}});
    ds.setValue(1, "Twice", 2.0); // only a refused field changed: nothing to write for this row
    const int row = ds.appendRow({{"ID", 99}, {"Name", "赵六"}, {"Twice", 3.0}, {"Code", "e5"}});

    ds.ApplyUpdates(db_, "People", "ID", written);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(dbValue("SELECT Name || '/' || Code FROM People WHERE ID=1").toString(), "张三丰/a1");
    EXPECT_EQ(dbValue("SELECT Name || '/' || Code FROM People WHERE ID=2").toString(), "李四/b2");
    EXPECT_EQ(dbValue("SELECT count(*) FROM People WHERE ID=99").toInt(), 0);
    const QVariant newId = ds.value(row, "ID");
    EXPECT_EQ(
        dbValue(QString("SELECT Name || ifnull(Code, '-') FROM People WHERE ID=%1").arg(newId.toInt())).toString(),
        "赵六-");
}

TEST_F(DataSetDb, AFailingSaveKeepsTheLogTheDataAndTheTable) {
    struct Case {
        const char* name;
        std::function<void(DataSet&, QSqlDatabase&)> arrange;
        const char* table;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"not null",
         [](DataSet& ds, QSqlDatabase&) {
             ds.appendRow({{"Code", "z9"}});
         },
         "People", "ID"},
        {"unique", [](DataSet& ds, QSqlDatabase&) { ds.setValue(2, "Code", "a1"); }, "People", "ID"},
        {"vanished row",
         [](DataSet& ds, QSqlDatabase& d) {
             ds.setValue(3, "Name", "bob");
             db::run(d, "DELETE FROM People WHERE ID=4");
         },
         "People", "ID"},
        {"dropped table", [](DataSet&, QSqlDatabase& d) { db::run(d, "ALTER TABLE People RENAME TO Old"); }, "People",
         "ID"},
        {"column not in table", [](DataSet& ds, QSqlDatabase&) { ds.setValue(0, "Twice", 1.0); }, "People", "ID"},
        {"unknown key", [](DataSet&, QSqlDatabase&) {}, "People", "Nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::runScript(db_,
                      "DROP TABLE IF EXISTS Old; DROP TABLE IF EXISTS People;"
                      "CREATE TABLE People (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, "
                      "Code TEXT UNIQUE, Born DATE, Score REAL, Active BOOLEAN, Photo BLOB, Kind INTEGER);"
                      "INSERT INTO People (Name, Code) VALUES ('张三','a1'),('李四','b2'),('王五','c3'),('x','d4');");
        DataSet ds;
        ds.fillFromQuery(db_, "SELECT *, Score * 2 AS Twice FROM People ORDER BY ID");
        ds.setValue(0, "Name", "先写的"); // written before the failing statement, then rolled back
        c.arrange(ds, db_);
        const int changes = ds.ChangeCount();
        const QList<DataSet::Change> before = ds.changes();
        const QString table = db::tableExists(db_, "People") ? "People" : "Old";
        const QString dbBefore =
            dbValue("SELECT group_concat(ID || Name || ifnull(Code,''), ',') FROM " + table).toString();

        EXPECT_THROW(ds.ApplyUpdates(db_, c.table, c.key), DbError);
        EXPECT_EQ(ds.ChangeCount(), changes);
        EXPECT_EQ(ds.changes().size(), before.size());
        EXPECT_EQ(ds.value(0, "Name").toString(), "先写的");
        EXPECT_EQ(dbValue("SELECT group_concat(ID || Name || ifnull(Code,''), ',') FROM " + table).toString(),
                  dbBefore);
        // The log is whole: undoing it all gives the loaded rows.
        ds.CancelUpdates();
        EXPECT_EQ(ds.value(0, "Name").toString(), "张三");
    }
}

// Written row by row, a row the table refuses is put back as it was loaded and named; the rows around it are
// written, whatever kind of change each is.
TEST_F(DataSetDb, ARowByRowWritePutsBackOnlyTheRefusedRows) {
    DataSet ds;
    load(ds);
    ds.setValue(0, "Name", "张三丰");
    ds.setValue(1, "Code", "a1"); // refused: a1 is 张三's
    ds.setValue(2, "Score", 75);
    ds.deleteRow(3);
    ds.appendRow({{"Code", "e5"}}); // refused: no name
    ds.appendRow({{"Name", "赵六"}});
    const QList<DataSet::RefusedRow> refused = ds.ApplyUpdatesRowByRow(db_, "People", "ID");
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[0].row, 1);
    EXPECT_TRUE(refused[0].error.contains("UNIQUE")) << refused[0].error.toStdString();
    EXPECT_EQ(refused[1].row, -1); // the appended row is gone
    EXPECT_TRUE(refused[1].error.contains("NOT NULL")) << refused[1].error.toStdString();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(column(ds, "Name"), QStringList({"张三丰", "李四", "王五", "赵六"}));
    EXPECT_EQ(column(ds, "Code"), QStringList({"a1", "b2", "c3", ""}));
    EXPECT_EQ(dbValue("SELECT group_concat(Name || ':' || ifnull(Code, '') || ':' || ifnull(Score, ''), ',') FROM "
                      "(SELECT * FROM People ORDER BY ID)")
                  .toString(),
              "张三丰:a1:90.5,李四:b2:80.0,王五:c3:75.0,赵六::");
    EXPECT_TRUE(ds.value(3, "ID").isValid());

    // A deleted row the table refuses to lose comes back in its place.
    db::run(db_, "CREATE TRIGGER Keep BEFORE DELETE ON People WHEN OLD.Name = '李四' BEGIN SELECT RAISE(ABORT, "
                 "'kept'); END");
    ds.deleteRow(1);
    ds.setValue(1, "Score", 71);
    const QList<DataSet::RefusedRow> kept = ds.ApplyUpdatesRowByRow(db_, "People", "ID");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].row, 1);
    EXPECT_EQ(kept[0].error, "kept");
    EXPECT_EQ(column(ds, "Name"), QStringList({"张三丰", "李四", "王五", "赵六"}));
    EXPECT_EQ(dbValue("SELECT Score FROM People WHERE Name = '王五'").toDouble(), 71.0);
}

// A date column keeps one form of a date, whatever separator it was typed with: yyyy-MM-dd, and a time only where one
// was given; a text that is no date is refused and the cell keeps its value.
TEST(DataSet, ADateColumnKeepsOneFormOfADate) {
    struct Case {
        QVariant given;
        QString kept; // null: refused
    };
    const Case cases[] = {
        {"2019-05-20", "2019-05-20"},
        {"2019/05/20", "2019-05-20"},
        {" 2019/5/2 ", "2019-05-02"},
        {"2012.6.1", "2012-06-01"},
        {"2019-5-20", "2019-05-20"},
        {"2012-03-02 08:00:00", "2012-03-02 08:00:00"},
        {"2012/3/2 8:05", "2012-03-02 08:05:00"},
        {"2012-03-02T08:00:00", "2012-03-02 08:00:00"},
        // Full-width digits and separators, as an input method in full-width mode types them.
        {"２０１９／０８／２７", "2019-08-27"},
        {"２０１９－０５－２０", "2019-05-20"},
        {"２０１９．５．２０", "2019-05-20"},
        {"２０１９。５。２０", "2019-05-20"},
        {"2026.9.2", "2026-09-02"},
        {"２０１２／３／２ ８:05", "2012-03-02 08:05:00"},
        {QDate(2012, 3, 4), "2012-03-04"},
        {QDateTime(QDate(2012, 3, 4), QTime(9, 30)), "2012-03-04 09:30:00"},
        {"2019/05-20", QString()},
        {"2019-02-30", QString()},
        {"2019-05-20 25:00", QString()},
        {"20190520", QString()},
        {"２０１９／０５－２０", QString()},
        {"２０１９、５、２０", QString()},
        {"五月", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toString().toStdString());
        DataSet ds;
        ds.addColumn("Born", Type::Date);
        ds.appendRow({{"Born", "2000-01-01"}});
        if (c.kept.isNull()) {
            EXPECT_THROW(ds.setValue(0, "Born", c.given), DataSetError);
            EXPECT_EQ(ds.text(0, 0), "2000-01-01");
        } else {
            ds.setValue(0, "Born", c.given);
            EXPECT_EQ(ds.text(0, 0), c.kept);
        }
        if (c.given.typeId() == QMetaType::QString) {
            EXPECT_EQ(storedDateText(c.given.toString()), c.kept);
        }
    }
}

TEST(DataSet, ANumberColumnTakesANumberTypedInFullWidthForms) {
    struct Case {
        QString typed;
        QVariant whole;  // invalid: refused by an Integer column
        QVariant number; // invalid: refused by a Float column
    };
    const Case cases[] = {
        {"８５", 85LL, 85.0},
        {" －３ ", -3LL, -3.0},
        {"＋１２", 12LL, 12.0},
        {"８５．５", QVariant(), 85.5},
        {"85.5", QVariant(), 85.5},
        {"1,000", QVariant(), QVariant()},
        {"８ ５", QVariant(), QVariant()},
        {"八十五", QVariant(), QVariant()},
        {"nan", QVariant(), QVariant()},
        {"inf", QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        for (const auto& [type, expected] : {std::pair{Type::Integer, c.whole}, std::pair{Type::Float, c.number}}) {
            DataSet ds;
            ds.addColumn("N", type);
            ds.appendRow({{"N", 1}});
            if (!expected.isValid()) {
                EXPECT_THROW(ds.setValue(0, "N", c.typed), DataSetError);
                continue;
            }
            ds.setValue(0, "N", c.typed);
            EXPECT_EQ(ds.value(0, "N"), expected);
        }
        EXPECT_EQ(typedWholeNumber(c.typed).has_value(), c.whole.isValid());
        EXPECT_EQ(typedNumber(c.typed).has_value(), c.number.isValid());
    }
    // A whole number that 32 bits do not hold is one of 64 bits only.
    EXPECT_EQ(typedWholeNumber("３０００００００００"), 3000000000LL);
    EXPECT_FALSE(typedInt("３０００００００００"));
    EXPECT_EQ(typedInt("－２１４７４８３６４８"), std::numeric_limits<int>::min());
}

TEST(DataSet, SortAndFilterKeepEveryRow) {
    DataSet ds;
    ds.addColumn("Name", Type::Text);
    ds.addColumn("Grade", Type::Integer);
    ds.addColumn("Born", Type::Date);
    ds.setLogChanges(false);
    const QList<QVariantList> rows = {{"张伟", 2, "2010-01-02"}, {"阿明", 1, QVariant()},
                                      {"Bob", 2, "2009-12-31"},  {"李娜", 1, "2010-01-01"},
                                      {"bob", 2, "2011-05-05"},  {"王芳", QVariant(), "2008-01-01"}};
    for (const QVariantList& r : rows)
        ds.appendRow({{"Name", r[0]}, {"Grade", r[1]}, {"Born", r[2]}});
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Chinese texts in pinyin order, nulls first, descending keys, stable ties.
    ds.setIndexFieldNames("Name");
    QStringList byName;
    for (int r = 0; r < ds.rowCount(); ++r)
        byName << ds.value(r, "Name").toString();
    EXPECT_EQ(byName, QStringList({"阿明", "李娜", "王芳", "张伟", "bob", "Bob"}));
    ds.sortBy({{"Grade", true}, {"Born", false}});
    QStringList names;
    for (ds.first(); !ds.eof(); ds.next())
        names << ds.fieldValue("Name").toString();
    EXPECT_EQ(names, QStringList({"Bob", "张伟", "bob", "阿明", "李娜", "王芳"}));
    EXPECT_EQ(ds.indexFieldNames(), "Grade;Born");

    ds.setFilterValues("Grade", {1, "2"});
    EXPECT_EQ(ds.rowCount(), 5);
    ds.setFilter([](const DataSet::Row& r) { return r.value("Born").toString() >= "2010"; });
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_TRUE(ds.isFiltered());
    // Sorting while filtered keeps the filter; clearing it brings every row back in the sort order.
    ds.setIndexFieldNames("Born");
    EXPECT_EQ(ds.value(0, "Name").toString(), "李娜");
    ds.clearFilter();
    EXPECT_EQ(ds.rowCount(), 6);
    EXPECT_EQ(ds.value(0, "Name").toString(), "阿明");
    ds.sortBy({});
    EXPECT_EQ(ds.value(0, "Name").toString(), "张伟"); // stored order again
}

// A sort keeps rows of equal keys in the order they had before it (an earlier sort's), in a set small or large enough
// to be sorted in parts, the rows a filter hides as well; no keys bring the stored order back.
TEST(DataSet, ASortKeepsTiesInTheOrderTheyHadBefore) {
    for (const int rows : {7, 50001}) {
        SCOPED_TRACE(rows);
        DataSet ds;
        ds.addColumn("Seq", Type::Integer);
        ds.addColumn("Grade", Type::Integer);
        ds.setLogChanges(false);
        for (int i = 0; i < rows; ++i)
            ds.appendRow({{"Seq", i}, {"Grade", i % 3}});
        ds.sortBy({{"Seq", true}});
        ds.setFilter([](const DataSet::Row& r) { return r.value("Seq").toInt() % 5 != 0; });
        ds.sortBy({{"Grade", false}});
        ds.clearFilter();
        ASSERT_EQ(ds.rowCount(), rows);
        for (int r = 1; r < rows; ++r) {
            const int grade = ds.value(r, "Grade").toInt(), gradeBefore = ds.value(r - 1, "Grade").toInt();
            ASSERT_TRUE(gradeBefore < grade ||
                        (gradeBefore == grade && ds.value(r - 1, "Seq").toInt() > ds.value(r, "Seq").toInt()))
                << r;
        }
        ds.sortBy({});
        EXPECT_EQ(ds.value(0, "Seq").toInt(), 0);
        EXPECT_EQ(ds.value(rows - 1, "Seq").toInt(), rows - 1);
    }
}

// A set large enough to be sorted in parts gives its keys the order a small set gives them, ties in stored order.
TEST(DataSet, ALargeSortKeepsTheOrderAndTheTiesOfASmallOne) {
    const QVariantList grades = {QVariant(), 0, 1, 2, 3, 4};
    const QVariantList names = {QVariant(), "张伟", "阿明", "Bob", "bob", "李娜", ""};
    const auto filled = [](int rows, const std::function<QVariant(int)>& grade,
                           const std::function<QVariant(int)>& name) {
        auto ds = std::make_unique<DataSet>();
        ds->addColumn("Seq", Type::Integer);
        ds->addColumn("Grade", Type::Integer);
        ds->addColumn("Name", Type::Text);
        ds->setLogChanges(false);
        for (int i = 0; i < rows; ++i)
            ds->appendRow({{"Seq", i}, {"Grade", grade(i)}, {"Name", name(i)}});
        return ds;
    };
    // The values of the sorted fields of a row, nulls apart.
    const auto key = [](const DataSet& ds, int row, const QList<DataSet::SortKey>& keys) {
        QStringList values;
        for (const DataSet::SortKey& k : keys)
            values << (ds.isNull(row, ds.columnIndex(k.field)) ? "null" : "'" + ds.value(row, k.field).toString());
        return values.join('|');
    };
    constexpr int kRows = 50001;
    for (const QList<DataSet::SortKey>& keys :
         {QList<DataSet::SortKey>{{"Grade", true}, {"Name", false}}, QList<DataSet::SortKey>{{"Name", true}},
          QList<DataSet::SortKey>{{"Grade", false}}}) {
        // Every pair of values once: the small sort ranks them.
        const auto small = filled(
            int(grades.size() * names.size()), [&](int i) { return grades[i % grades.size()]; },
            [&](int i) { return names[i / grades.size()]; });
        small->sortBy(keys);
        QHash<QString, int> rank;
        for (int r = 0; r < small->rowCount(); ++r)
            rank.insert(key(*small, r, keys),
                        rank.contains(key(*small, r, keys)) ? rank.value(key(*small, r, keys)) : int(rank.size()));
        const auto large = filled(
            kRows, [&](int i) { return grades[(i * 31) % grades.size()]; },
            [&](int i) { return names[(i * 13 + i / 7) % names.size()]; });
        large->sortBy(keys);
        ASSERT_EQ(large->rowCount(), kRows);
        QSet<int> seen;
        for (int r = 0; r < large->rowCount(); ++r) {
            seen.insert(large->value(r, "Seq").toInt());
            if (r == 0)
                continue;
            const int before = rank.value(key(*large, r - 1, keys), -1), now = rank.value(key(*large, r, keys), -1);
            ASSERT_TRUE(before < now ||
                        (before == now && large->value(r - 1, "Seq").toInt() < large->value(r, "Seq").toInt()))
                << r << ' ' << key(*large, r - 1, keys).toStdString() << ' ' << key(*large, r, keys).toStdString();
        }
        EXPECT_EQ(seen.size(), kRows);
    }
}

TEST_F(DataSetDb, TakesTheRowsOfAnotherSetInItsOwnOrderAndKinds) {
    DataSet shown;
    shown.fillFromQuery(db_, "SELECT ID, Name, Code FROM People WHERE ID = 1");
    shown.setColumnType(shown.columnIndex("Code"), Type::Date); // kept as this set reads it
    shown.setIndexFieldNames("Name");
    shown.setFilter([](const DataSet::Row& r) { return r.value("ID").toInt() != 3; });
    shown.setValue(0, "Name", "赵六");
    int resets = 0;
    QObject::connect(&shown, &DataSet::reset, [&resets] { ++resets; });

    // Filled elsewhere and sorted the same way: the order comes along as it is.
    DataSet filled;
    filled.fillFromQuery(db_, "SELECT ID, Name, Code FROM People");
    filled.setIndexFieldNames("Name");
    shown.takeRows(filled);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(column(shown, "Name"), QStringList({"李四", "张三", "alice"})); // 王五 filtered out
    EXPECT_EQ(shown.ChangeCount(), 0);
    EXPECT_EQ(shown.column(shown.columnIndex("Code")).type, Type::Date);
    EXPECT_EQ(shown.currentRow(), 0);
    EXPECT_EQ(filled.columnCount(), 0);
    EXPECT_EQ(filled.rowCount(), 0);

    // Filled in another order: sorted again as this set is.
    DataSet unsorted;
    unsorted.fillFromQuery(db_, "SELECT ID, Name, Code FROM People ORDER BY ID DESC");
    shown.takeRows(unsorted);
    EXPECT_EQ(column(shown, "Name"), QStringList({"李四", "张三", "alice"}));
}

// Two parts of one select, filled apart, make one set: every kind of value (nulls, texts, dates, blobs) comes along,
// sorted and filtered as the set is; sets that do not match, or that hold changes, are refused and left as they were.
TEST_F(DataSetDb, AppendsTheRowsOfASecondPart) {
    db::run(db_, "UPDATE People SET Photo = x'0102' WHERE ID = 2");
    DataSet first, second;
    first.fillFromQuery(db_, "SELECT * FROM People WHERE ID <= 2");
    first.setIndexFieldNames("Name");
    first.setFilter([](const DataSet::Row& r) { return r.value("ID").toInt() != 3; });
    second.fillFromQuery(db_, "SELECT * FROM People WHERE ID > 2");
    int resets = 0;
    QObject::connect(&first, &DataSet::reset, [&resets] { ++resets; });
    first.appendRows(second);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(column(first, "Name"), QStringList({"李四", "张三", "alice"}));
    EXPECT_EQ(column(first, "Born"), QStringList({"2011-06-02", "2010-05-01", "2009-01-31"}));
    EXPECT_EQ(first.value(0, "Photo").toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(first.isNull(2, first.columnIndex("Score")));
    EXPECT_EQ(second.rowCount(), 0);
    EXPECT_EQ(second.columnCount(), first.columnCount());
    first.clearFilter();
    EXPECT_EQ(first.rowCount(), 4);
    EXPECT_EQ(first.appendRow({{"Name", "孙七"}}), 4); // appended rows follow as before
    first.MergeChangeLog();

    // A computed column without a value in one part takes the other part's kind.
    const QString computed = "SELECT ID, CASE WHEN ID > 2 THEN Score END AS Late FROM People WHERE ID ";
    for (const bool nullsFirst : {true, false}) {
        DataSet a, b;
        a.fillFromQuery(db_, computed + (nullsFirst ? "<= 2" : "> 2"));
        b.fillFromQuery(db_, computed + (nullsFirst ? "> 2" : "<= 2"));
        a.appendRows(b);
        EXPECT_EQ(a.column(1).type, Type::Float) << nullsFirst;
        EXPECT_EQ(a.rowCount(), 4);
        EXPECT_EQ(a.value(nullsFirst ? 2 : 0, "Late").toDouble(), 70) << nullsFirst;
    }

    DataSet other, changed;
    other.fillFromQuery(db_, "SELECT ID, Name FROM People");
    changed.fillFromQuery(db_, "SELECT * FROM People");
    changed.setValue(0, "Name", "x");
    for (DataSet* refused : {&other, &changed}) {
        const int before = refused->rowCount();
        EXPECT_THROW(first.appendRows(*refused), DataSetError);
        EXPECT_EQ(refused->rowCount(), before);
    }
    EXPECT_EQ(first.rowCount(), 5);
}

TEST(DataSet, FindsRowsExactlyOrIgnoringCase) {
    DataSet ds;
    ds.addColumn("ID", Type::Integer, 0, true);
    ds.addColumn("Name", Type::Text);
    ds.addColumn("Class", Type::Integer);
    for (const auto& [name, cls] : {std::pair<const char*, int>{"Admin", 1}, {"admin", 2}, {"王芳", 2}, {"Zed", 1}})
        ds.appendRow({{"Name", name}, {"Class", cls}});
    EXPECT_EQ(ds.value(3, "ID"), QVariant(qlonglong(4))); // numbered on append

    struct Case {
        QStringList fields;
        QVariantList values;
        bool ignoreCase;
        int from;
        int row;
    };
    const std::vector<Case> cases = {
        {{"Name"}, {"admin"}, false, 0, 1},
        {{"Name"}, {"ADMIN"}, true, 0, 0},
        {{"Name"}, {"ADMIN"}, false, 0, -1},
        {{"Name"}, {"admin"}, true, 1, 1},
        {{"Name", "Class"}, {"ADMIN", 2}, true, 0, 1},
        {{"Class", "Name"}, {"2", "王芳"}, false, 0, 2},
        {{"Class"}, {"not a number"}, false, 0, -1},
        {{"ID"}, {4}, false, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ds.findRow(c.fields, c.values, c.ignoreCase, c.from), c.row) << c.values[0].toString().toStdString();
    EXPECT_TRUE(ds.locate("Name", "zed", true));
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_FALSE(ds.locate("Name", "nobody"));
    EXPECT_EQ(ds.currentRow(), 3);
}

TEST(DataSet, FileRoundTripAndForeignFilesRefused) {
    QTemporaryDir dir;
    DataSet ds;
    ds.addColumn("FID", Type::Integer, 0, true);
    ds.addColumn("统计单位名称", Type::Text, 30);
    ds.addColumn("Rate", Type::Float);
    ds.addColumn("Day", Type::Date);
    ds.addColumn("Ok", Type::Bool);
    ds.addColumn("Pic", Type::Blob);
    ds.appendRow({{"统计单位名称", "第一中学"},
                  {"Rate", 0.25},
                  {"Day", "2024-09-01"},
                  {"Ok", true},
                  {"Pic", QByteArray("\x00\x01\xff", 3)}});
    ds.appendRow({{"统计单位名称", ""}});
    ds.appendRow({{"统计单位名称", "删掉的"}});
    ds.deleteRow(2);
    ds.sortBy({{"FID", true}});
    const QString path = dir.filePath("t.QKT");
    ds.SaveToFile(path);

    DataSet back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.columnCount(), 6);
    EXPECT_EQ(back.column(1).name, "统计单位名称");
    EXPECT_EQ(back.column(1).size, 30);
    EXPECT_TRUE(back.column(0).autoIncrement);
    EXPECT_EQ(back.indexFieldNames(), "FID");
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(back.ChangeCount(), 0);
    for (int c = 0; c < ds.columnCount(); ++c)
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(back.value(r, c), ds.value(r, c)) << c << "/" << r;
    EXPECT_FALSE(back.isNull(0, 1)); // an empty text stays an empty text
    EXPECT_TRUE(back.isNull(0, 2));
    EXPECT_EQ(back.value(back.appendRow(), "FID"), QVariant(qlonglong(3)));

    // Another kind of file, a damaged one and a newer version are refused and change nothing.
    const QByteArray bytes = readFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    QByteArray damaged = bytes;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    QByteArray newer = bytes;
    newer[8] = 2;
    for (const QByteArray& content : {QByteArray("SQLite format 3\0 and more bytes here", 36), damaged, newer,
                                      bytes.left(bytes.size() - 1), QByteArray()}) {
        const QString bad = dir.filePath("bad.QKT");
        ASSERT_TRUE(writeFile(bad, content));
        EXPECT_THROW(back.LoadFromFile(bad), DataSetError);
        EXPECT_EQ(back.rowCount(), 3);
    }
    EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.QKT")), DataSetError);
}

// A dataset file sealed the way SaveToFile seals it (header, payload, SHA-256), around a payload the test writes.
QByteArray sealedFile(const std::function<void(QDataStream&)>& write) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        write(out);
    }
    QByteArray file("QMDSET\r\n", 8);
    {
        QDataStream header(&file, QIODevice::Append);
        header.setByteOrder(QDataStream::LittleEndian);
        header << quint16(1) << quint64(payload.size());
    }
    return file + payload + QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

// The columns of a payload, without sort keys.
void writeColumns(QDataStream& out, const QList<DataSet::Column>& columns) {
    out << quint32(columns.size());
    for (const DataSet::Column& c : columns)
        out << c.name << quint8(c.type) << qint32(c.size) << quint8(c.autoIncrement ? 1 : 0);
    out << quint32(0);
}

TEST(DataSet, AnAppendedRowPutsEachValueInItsOwnColumn) {
    DataSet ds;
    ds.addColumn("ID", Type::Integer, 0, true);
    ds.addColumn("Name", Type::Text);
    ds.addColumn("Score", Type::Float);
    ds.addColumn("Born", Type::Date);
    ds.appendRow({{"born", QDate(2012, 3, 4)}, {"NAME", "甲"}, {"Score", "60.5"}}); // names in any letter case
    ds.appendRow({{"Score", 70}, {"ID", 9}});
    ds.appendRow({{"Name", "丙"}});
    const QList<QVariantList> expected{
        {qlonglong(1), QString("甲"), 60.5, QString("2012-03-04")},
        {qlonglong(9), QVariant(), 70.0, QVariant()},
        {qlonglong(10), QString("丙"), QVariant(), QVariant()},
    };
    ASSERT_EQ(ds.rowCount(), expected.size());
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int c = 0; c < ds.columnCount(); ++c)
            EXPECT_EQ(ds.value(r, c), expected[r][c]) << "row " << r << ", column " << c;
    // A value that does not fit, or a field that is not there, appends nothing.
    EXPECT_THROW(ds.appendRow({{"Name", "丁"}, {"Score", "x"}}), DataSetError);
    EXPECT_THROW(ds.appendRow({{"Name", "丁"}, {"Nope", 1}}), DataSetError);
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.appendRow(), 3);
    EXPECT_EQ(ds.value(3, "ID"), QVariant(qlonglong(11)));
}

TEST(DataSet, AnAutoNumberAtTheLargestIntegerRefusesTheNextNumberedRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("top.QKT");
    ASSERT_TRUE(writeFile(path, sealedFile([](QDataStream& out) {
                              writeColumns(out, {{"FID", Type::Integer, 0, true}, {"Name", Type::Text}});
                              out << quint32(1); // one row
                              out << quint8(0) << std::numeric_limits<qint64>::max();
                              out << quint32(1);
                              out.writeRawData("a", 1);
                          })));
    DataSet ds;
    ds.LoadFromFile(path);
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_THROW(ds.appendRow({{"Name", "b"}}), DataSetError);
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.ChangeCount(), 0);
    // A row that brings its own number is still taken, and lies where it should.
    ds.appendRow({{"FID", 7}, {"Name", "c"}});
    ASSERT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.value(1, "FID"), QVariant(qlonglong(7)));
    EXPECT_EQ(ds.value(1, "Name"), QVariant(QString("c")));
}

TEST(DataSet, ARowCountTheFileCannotHoldIsRefusedBeforeRoomIsReservedForIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.QKT");
    // Null cells are the smallest: a blob 5 bytes, an integer 9, a text 4.
    const auto nullRows = [](quint32 rows, quint32 claimed) {
        return sealedFile([=](QDataStream& out) {
            writeColumns(out, {{"Pic", Type::Blob}, {"N", Type::Integer}, {"T", Type::Text}});
            out << claimed;
            for (quint32 r = 0; r < rows; ++r)
                out << quint8(1) << quint32(0);
            for (quint32 r = 0; r < rows; ++r)
                out << quint8(1) << qint64(0);
            for (quint32 r = 0; r < rows; ++r)
                out << quint32(0xFFFFFFFFu);
        });
    };
    ASSERT_TRUE(writeFile(path, nullRows(1000, 1000)));
    DataSet loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.rowCount(), 1000);
    EXPECT_TRUE(loaded.isNull(999, 2));

    DataSet kept;
    kept.addColumn("Keep", Type::Text);
    kept.appendRow({{"Keep", "原有"}});
    const auto expectDamaged = [&](const QByteArray& content) {
        ASSERT_TRUE(writeFile(path, content));
        AllocationProbe probe;
        try {
            kept.LoadFromFile(path);
            ADD_FAILURE() << "the file was taken";
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().endsWith("the file is damaged")) << e.what();
        }
        // Nothing was reserved beyond what the file's own bytes need.
        EXPECT_LT(probe.largest(), size_t(2 * content.size()));
        ASSERT_EQ(kept.rowCount(), 1);
        EXPECT_EQ(kept.value(0, "Keep"), QVariant(QString("原有")));
    };
    expectDamaged(nullRows(1000, 1001));
    // A blob column claiming a row for every byte that follows.
    constexpr quint32 kBytes = 1u << 20;
    expectDamaged(sealedFile([](QDataStream& out) {
        writeColumns(out, {{"Pic", Type::Blob}});
        out << kBytes;
        out.writeRawData(QByteArray(kBytes, '\0').constData(), int(kBytes));
    }));
}

// Rows let go leave their memory to the next fill that asks for it: a fill of as many rows reserves no buffer of
// their size again, and a fill of other kinds in the same places and of fewer rows reads exactly its own values.
TEST_F(DataSetDb, AFillWritesIntoTheMemoryOfRowsLetGo) {
    const QString many = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                         "SELECT p.ID, p.Name, p.Born, p.Score FROM n, People p ORDER BY n.i, p.ID";
    const std::shared_ptr<DataSet::SpareRows> spare = DataSet::newSpareRows();
    DataSet shown;
    shown.keepReplacedRowsIn(spare);
    shown.fillFromQuery(db_, many);
    const int rows = shown.rowCount();
    ASSERT_EQ(rows, 20000);
    shown.clear();

    DataSet next;
    next.fillIntoSpareRows(spare);
    {
        AllocationProbe probe;
        next.fillFromQuery(db_, many);
        EXPECT_LT(probe.largest(), size_t(8 * rows)); // an integer column of that many rows takes 8 bytes a row
    }
    ASSERT_EQ(next.rowCount(), rows);
    EXPECT_EQ(next.value(rows - 1, "Name"), QVariant(QString("alice")));
    EXPECT_EQ(next.value(rows - 2, "Born"), QVariant());
    EXPECT_EQ(next.value(rows - 4, "Score"), QVariant(90.5));

    next.keepReplacedRowsIn(spare);
    next.clear();
    const QString swapped = "SELECT Name AS A, ID AS B, Score AS C, Born AS D FROM People ORDER BY ID";
    DataSet fresh, reused;
    fresh.fillFromQuery(db_, swapped);
    reused.fillIntoSpareRows(spare);
    reused.fillFromQuery(db_, swapped);
    ASSERT_EQ(reused.rowCount(), 4);
    for (const QString field : {"A", "B", "C", "D"}) {
        EXPECT_EQ(reused.column(reused.columnIndex(field)).type, fresh.column(fresh.columnIndex(field)).type);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(reused.value(r, field), fresh.value(r, field)) << field.toStdString() << r;
    }
}

// Memory taken from the spare rows is not lost when the rows are never shown: a fill that fails part-way gives it
// back, and a set that goes leaves its rows there, as a worker's set does when its load is dropped.
TEST_F(DataSetDb, RowsThatAreNeverShownLeaveTheirMemoryToTheNextFill) {
    db::run(db_, "CREATE TABLE Many (ID INTEGER, Name TEXT)");
    db::run(db_, "INSERT INTO Many WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "SELECT i, 'name' || i FROM n");
    const QString many = "SELECT ID, Name FROM Many";
    // Fails three quarters of the way through (an integer overflow).
    const QString failing =
        "SELECT ID, Name FROM Many WHERE CASE WHEN ID = 15000 THEN abs(-9223372036854775807 - 1) ELSE 1 END";
    const int rows = 20000;
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "a fill that fails" : "a set that goes");
        const std::shared_ptr<DataSet::SpareRows> spare = DataSet::newSpareRows();
        {
            DataSet shown;
            shown.keepReplacedRowsIn(spare);
            shown.fillFromQuery(db_, many);
            shown.clear();
        }
        {
            DataSet dropped;
            dropped.fillIntoSpareRows(spare);
            dropped.keepReplacedRowsIn(spare);
            if (fails)
                EXPECT_THROW(dropped.fillFromQuery(db_, failing), DbError);
            else
                dropped.fillFromQuery(db_, many);
        }
        DataSet next;
        next.fillIntoSpareRows(spare);
        {
            AllocationProbe probe;
            next.fillFromQuery(db_, many);
            EXPECT_LT(probe.largest(), size_t(8 * rows));
        }
        ASSERT_EQ(next.rowCount(), rows);
        EXPECT_EQ(next.value(rows - 1, "Name"), QVariant(QString("name20000")));
    }
}

TEST(DataSet, AnnouncesChangesToAttachedViewsUnlessDisabled) {
    DataSet ds;
    ds.addColumn("A", Type::Integer);
    QStringList heard;
    QObject::connect(&ds, &DataSet::rowInserted, [&](int r) { heard << QString("insert %1").arg(r); });
    QObject::connect(&ds, &DataSet::rowRemoved, [&](int r) { heard << QString("remove %1").arg(r); });
    QObject::connect(&ds, &DataSet::rowChanged, [&](int r) { heard << QString("change %1").arg(r); });
    QObject::connect(&ds, &DataSet::reset, [&] { heard << "reset"; });
    ds.appendRow({{"A", 1}});
    ds.appendRow({{"A", 2}});
    ds.setValue(1, "A", 5);
    ds.deleteRow(0);
    ds.UndoLastChange();
    ds.UndoLastChange();
    ds.UndoLastChange();
    EXPECT_EQ(heard, QStringList({"insert 0", "insert 1", "change 1", "remove 0", "insert 0", "change 1", "remove 1"}));
    heard.clear();
    ds.disableControls();
    ds.disableControls();
    ds.setValue(0, "A", 9);
    ds.appendRow();
    ds.enableControls();
    EXPECT_TRUE(heard.isEmpty());
    ds.enableControls();
    EXPECT_EQ(heard, QStringList({"reset"}));
}

} // namespace

TEST_F(DataSetDb, AGridCellTheDataSetRefusesKeepsItsValueAndTheReasonIsLogged) {
    error_log::setFile(dir_.filePath("Temp/Quillmark.log"));
    DataSet ds;
    load(ds);
    DataSetModel model(&ds);
    const QModelIndex score = model.index(0, model.modelColumn("Score"));
    EXPECT_FALSE(model.setData(score, "九十", Qt::EditRole));
    EXPECT_EQ(ds.value(0, "Score").toDouble(), 90.5);
    EXPECT_TRUE(readFile(dir_.filePath("Temp/Quillmark.log"))
                    .contains("[DataSetModel] a value for Score was refused -- cause: DataSetError: value \"九十\""));
    error_log::setFile(QString());
}

TEST_F(DataSetDb, AColumnWidthReachesTheViewsAndLeavesTheOtherColumnsAsTheyAre) {
    DataSet ds;
    load(ds);
    DataSetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    model.setColumnWidth("Name", 150);
    model.applyToView(&view);
    const int name = model.modelColumn("Name"), code = model.modelColumn("Code");
    EXPECT_EQ(view.columnWidth(name), 150);
    view.setColumnWidth(name, 300); // the user widens a column
    int headerChanges = 0;
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [&] { ++headerChanges; });
    model.setColumnWidth("code", 90);
    EXPECT_EQ(view.columnWidth(code), 90);
    EXPECT_EQ(view.columnWidth(name), 300);
    model.setColumnWidth("Code", -1); // back to the view's default
    EXPECT_EQ(view.columnWidth(code), view.horizontalHeader()->defaultSectionSize());
    model.setColumnWidth("Nope", 80); // no such column: nothing to show it
    EXPECT_EQ(headerChanges, 0);      // titles stay as they are, so the header is not measured again
    EXPECT_EQ(model.columnWidth(name), 150);
    EXPECT_EQ(model.columnWidth(code), -1);
}

TEST_F(DataSetDb, TheGridModelKeepsQtsProtocolWhenRowsAndColumnsChange) {
    DataSet ds;
    load(ds);
    DataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setModel(&model);
    model.applyToView(&view);
    ds.fillFromQuery(db_, "SELECT ID, Name FROM People WHERE ID > 2"); // other columns, fewer rows
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    load(ds); // back to every column and row
    EXPECT_EQ(model.rowCount(), 4);
    ds.appendRow({{"Name", "新生"}});
    EXPECT_EQ(model.rowCount(), 5);
}

// A saved table is for the install's owner and group only, as every other file it holds, whatever the umask and
// whatever rights the file it replaces had.
TEST(DataSetFile, ASavedTableIsForOwnerAndGroupOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.QKT");
    const test::ScopedInstallFolder install(dir.path());
    DataSet ds;
    ds.addColumn("Name", Type::Text, 10);
    ds.appendRow({{"Name", "第一中学"}});
    const test::ScopedUmask umask(0022);
    for (const char* what : {"a new file", "over a file others may read"}) {
        SCOPED_TRACE(what);
        ds.SaveToFile(path);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0660u);
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }
}
