#include "platform/ChineseOrder.h"
#include "platform/DataSet.h"
#include "platform/Database.h"

#include <QTemporaryDir>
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
