#include "gradestats/SchoolFigures.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace gradestats;
using test::TestInstall;

namespace {

QList<qlonglong> idsUnder(const ClassList& classes, const QString& code, const QSet<qlonglong>* within = nullptr) {
    return IdsOf(ClassesUnder(classes, code, within));
}

} // namespace

// The classes under a unit are those whose code begins with its code, letter case aside, in ID order; a code
// that only sorts near the unit's is not one of them.
TEST(SchoolFigures, ClassesUnderAUnit) {
    TestInstall install;
    const QSqlDatabase data = install.data();
    db::run(data, "DELETE FROM XClassStru");
    QHash<QString, qlonglong> id;
    for (const char* code : {"01B02", "01a01", "01A", "01", "0110", "01b01", "02A01", "01A02"})
        id[code] = test::insertUnit(data, code, "", "班", 4, 1);
    test::insertUnit(data, "01A03", "", "年级", 3, 0); // not a class
    const ClassList classes = ReadClasses(data);
    const QSet<qlonglong> within{id["01a01"], id["01B02"]};
    const struct {
        const char* unit;
        const QSet<qlonglong>* within;
        QList<qlonglong> expected;
    } cases[] = {
        {"01a", nullptr, {id["01a01"], id["01A"], id["01A02"]}},
        {"01B", nullptr, {id["01B02"], id["01b01"]}},
        {"01", nullptr, {id["01B02"], id["01a01"], id["01A"], id["01"], id["0110"], id["01b01"], id["01A02"]}},
        {"01", &within, {id["01B02"], id["01a01"]}},
        {"",
         nullptr,
         {id["01B02"], id["01a01"], id["01A"], id["01"], id["0110"], id["01b01"], id["02A01"], id["01A02"]}},
        {"01A01X", nullptr, {}},
        {"03", nullptr, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsUnder(classes, c.unit, c.within), c.expected) << c.unit;
}

// The counted rows of every class with each subject's score; none for a null or blank score, a text read as its
// number.
TEST(SchoolFigures, ScoreRowsByClass) {
    TestInstall install;
    const QSqlDatabase data = install.data();
    db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, State INTEGER, 语文 REAL, "
                  "评语 TEXT)");
    db::run(data, "Create Index CGradeScore1State On CGradeScore1 (State)");
    const QVariantList rows[] = {
        {7, 3, 90, "80"}, {8, 4, 70, " "}, {7, 9, 100, "1"}, {7, 4, QVariant(), QVariant()}, {8, 3, 60.5, "好"},
    };
    for (const QVariantList& r : rows)
        db::runList(data, "Insert Into CGradeScore1 (ClassID, State, 语文, 评语) Values (?, ?, ?, ?)", r);
    const ScoreRows read = ReadScoreRows(data, "CGradeScore1", {"语文", "评语"}, "3,4");
    EXPECT_EQ(read.rowCount(7), 2);
    EXPECT_EQ(read.rowCount(8), 2);
    EXPECT_EQ(read.totalRows(), 4);
    auto texts = [](const QVector<double>& values) {
        QStringList t;
        for (double v : values)
            t << (std::isnan(v) ? QStringLiteral("-") : QString::number(v));
        return t;
    };
    // Each class's rows in table order.
    EXPECT_EQ(texts(read.byClass.value(7)), (QStringList{"90", "80", "-", "-"}));
    EXPECT_EQ(texts(read.byClass.value(8)), (QStringList{"70", "-", "60.5", "0"}));
    EXPECT_EQ(ReadScoreRows(data, "CGradeScore1", {}, "3").rowCount(8), 1);
}
