#include "platform/ChineseOrder.h"
#include "platform/DataSet.h"
#include "platform/Database.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

// SQL sorts Chinese names in the dataset's order on every connection: "collate Chinese" gives the rows in the
// order the dataset's own sort gives them, nulls first.
TEST(ChineseOrder, SqlSortsNamesAsTheDataSetDoes) {
    QTemporaryDir dir;
    QString error;
    QSqlDatabase data = db::createDatabase("chinese-order", dir.filePath("t.db"), &error);
    ASSERT_TRUE(data.isOpen()) << error.toStdString();
    db::run(data, "CREATE TABLE Units (ID INTEGER PRIMARY KEY, UnitCode_c TEXT)");
    for (const QVariant& name :
         {QVariant("张伟中学"), QVariant("阿城小学"), QVariant("Bob School"), QVariant("李家庄小学"), QVariant(),
          QVariant("bob school"), QVariant("王府井中学"), QVariant("长安中学"), QVariant("重庆路小学"),
          QVariant("初一(10)班"), QVariant("初一(2)班")})
        db::run(data, "INSERT INTO Units (UnitCode_c) VALUES (:Name)", {{"Name", name}});

    QStringList bySql;
    QSqlQuery q = db::run(
        data,
        QString("SELECT UnitCode_c FROM Units ORDER BY UnitCode_c COLLATE %1, ID").arg(chinese_order::kCollation));
    while (q.next())
        bySql << q.value(0).toString();

    DataSet rows;
    rows.fillFromQuery(data, "SELECT ID, UnitCode_c FROM Units ORDER BY ID");
    rows.setIndexFieldNames("UnitCode_c");
    QStringList byDataSet;
    for (int r = 0; r < rows.rowCount(); ++r)
        byDataSet << rows.value(r, "UnitCode_c").toString();

    EXPECT_EQ(bySql, byDataSet);
    EXPECT_EQ(bySql.first(), "");
    EXPECT_EQ(bySql.value(1), "阿城小学");
    // Byte order would have put 张 (U+5F20) before 李 (U+674E); pinyin order puts li before zhang.
    EXPECT_LT(bySql.indexOf("李家庄小学"), bySql.indexOf("张伟中学"));

    data = QSqlDatabase();
    db::closeDatabase("chinese-order");
}

// Texts of digits and capital letters may be sorted by their bytes: for every such text of up to two characters the
// collator's order is the byte order. The dataset's sort and SQL's "collate Chinese" give the collator's order whether
// a column holds only such texts (compared as bytes) or also others (collated).
TEST(ChineseOrder, DigitsAndCapitalsSortAsTheirBytes) {
    QStringList safe = {QString()};
    const QString alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (QChar a : alphabet) {
        safe << QString(a);
        for (QChar b : alphabet)
            safe << QString(a) + b;
    }
    for (const QString& text : safe) {
        const QByteArray bytes = text.toUtf8();
        ASSERT_TRUE(chinese_order::sortsAsBytes(bytes.constData(), size_t(bytes.size()))) << text.toStdString();
    }
    for (const char* text : {"a", "1a", "A-1", "A 1", "A_1", "学", "１"})
        EXPECT_FALSE(chinese_order::sortsAsBytes(text, std::strlen(text))) << text;

    const QCollator collator = chinese_order::collator();
    QStringList byBytes = safe;
    std::sort(byBytes.begin(), byBytes.end(),
              [](const QString& x, const QString& y) { return x.toUtf8() < y.toUtf8(); });
    QStringList collated = safe;
    std::stable_sort(collated.begin(), collated.end(), collator);
    ASSERT_EQ(byBytes, collated);

    // Through the dataset and SQL, from a shuffled order; the mixed column has small letters, symbols and Chinese
    // texts, which collate.
    const QStringList mixed = safe + QStringList{"a", "b", "a1", "A-1", "-", "学", "李"};
    QTemporaryDir dir;
    QString error;
    QSqlDatabase data = db::createDatabase("bytes-order", dir.filePath("t.db"), &error);
    ASSERT_TRUE(data.isOpen()) << error.toStdString();
    db::run(data, "CREATE TABLE Codes (ID INTEGER PRIMARY KEY, Code TEXT)");
    for (const QStringList& values : {safe, mixed}) {
        DataSet rows;
        rows.addColumn("Code", DataSet::Type::Text);
        rows.setLogChanges(false);
        for (qsizetype i = 0; i < values.size(); ++i)
            rows.appendRow({{"Code", values[(i * 7919) % values.size()]}});
        rows.setIndexFieldNames("Code");
        QStringList expected = values;
        std::stable_sort(expected.begin(), expected.end(), collator);
        QStringList sorted;
        for (int r = 0; r < rows.rowCount(); ++r)
            sorted << rows.value(r, "Code").toString();
        EXPECT_EQ(sorted, expected);

        db::run(data, "DELETE FROM Codes");
        for (qsizetype i = 0; i < values.size(); ++i)
            db::run(data, "INSERT INTO Codes (Code) VALUES (:Code)", {{"Code", values[(i * 7919) % values.size()]}});
        QStringList bySql;
        QSqlQuery q = db::run(data, "SELECT Code FROM Codes ORDER BY Code COLLATE Chinese, ID");
        while (q.next())
            bySql << q.value(0).toString();
        EXPECT_EQ(bySql, expected);
    }
    data = QSqlDatabase();
    db::closeDatabase("bytes-order");
}
