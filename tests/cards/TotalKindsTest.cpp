/*
 * Tests for the builders of the totals tables: counts of student states, rewards and punishments
 * per unit, intake ratios, grouped basic student data, and movements within a date range. Each
 * test writes rows into the sample district through the fixture and calls one builder with a list
 * of units and the shared progress. It then compares the column names and the rows as shown, with
 * texts cut to the column widths.
 */
#include "TotalsFixture.h"

#include <QMap>
#include <algorithm>

namespace {
QStringList zeros(int n) {
    // The row of a unit with nobody in it: one "0" per counted column.
    return QStringList(n, "0");
}
} // namespace

TEST_F(TotalsFixture, StatesAreCountedPerUnitWithTheirTotal) {
    const int reading = stateId("在读");
    // One student of 第一中学 becomes suspended and one borrowed; three of its five stay 在读.
    setStudent(district.studentsA1[2], {{"State", stateId("休学")}});
    setStudent(district.studentsA2[0], {{"State", stateId("借入")}});
    // A state value listed twice is one column, holding the students of both rows.
    const int twin = test::insertRow(data(), "XCodeData", {{"CodeTypeName", "学生状态"}, {"CodeValue", "在读"}});
    // The student with the duplicate 在读 code is counted in the single 在读 column, raising it to 3.
    setStudent(district.studentsA2[1], {{"State", twin}});

    const TotalTable table = buildCategoryTotal(data(), kStateTotal, {schoolA, emptyUnit}, progress);
    QStringList states;
    // The expected state columns are the code values in ID order, without the '#Keep Kind#' row
    // and the duplicate.
    QSqlQuery q = db::run(data(),
                          "SELECT CodeValue FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                          "CodeValue<>'#Keep Kind#' AND ID<>:Twin ORDER BY ID",
                          {{"Twin", twin}});
    while (q.next())
        states << q.value(0).toString();
    EXPECT_EQ(columnNames(table), QStringList{"统计单位名称"} + states + QStringList{"合计人数"});
    // The unit-name column is 30 wide and the total column 15.
    EXPECT_EQ(table.columns().first().size, 30);
    EXPECT_EQ(table.columns().last().size, 15);
    ASSERT_EQ(table.rowCount(), 2);
    QStringList expected = QStringList{"第一中学"} + zeros(int(states.size()) + 1);
    expected[states.indexOf("在读") + 1] = "3";
    expected[states.indexOf("休学") + 1] = "1";
    expected[states.indexOf("借入") + 1] = "1";
    expected.last() = "5";
    EXPECT_EQ(shownRows(table)[0], expected);
    EXPECT_EQ(shownRows(table)[1], QStringList{"初一(3)班"} + zeros(int(states.size()) + 1));
    // Progress runs two steps per column and ends full.
    EXPECT_EQ(progress.maximum(), 2 * table.columnCount());
    EXPECT_EQ(progress.value(), progress.maximum());
    EXPECT_NE(reading, 0);
}

TEST_F(TotalsFixture, RewardKindsComeFromTheWholeTableAndOddNamesAreMadeDistinct) {
    const auto reward = [&](int classId, const QVariant& kind) {
        test::insertRow(data(), "XHortation", {{"ClassID", classId}, {"Kind", kind}});
    };
    reward(district.classA1, "三好学生");
    reward(district.classA1, "三好学生");
    reward(district.classA1, "");
    // A null kind falls in the same "(空白)" column as the empty string, giving 2 for 第一中学.
    reward(district.classA2, QVariant(QMetaType(QMetaType::QString))); // null: the same empty category
    reward(district.classA2, "合计获奖次数");
    reward(district.classB1, "进步奖");

    const TotalTable rewards = buildCategoryTotal(data(), kHortationTotal, {schoolA, schoolB}, progress);
    EXPECT_EQ(columnNames(rewards),
              QStringList({"统计单位名称", "三好学生", "(空白)", "合计获奖次数2", "进步奖", "合计获奖次数"}));
    EXPECT_EQ(shownRows(rewards),
              (QList<QStringList>{{"第一中学", "2", "2", "1", "0", "5"}, {"实验小学", "0", "0", "0", "1", "1"}}));

    // A punishment found only in school B still gives school A a 警告 column, with 0.
    test::insertRow(data(), "XPunish", {{"ClassID", district.classB1}, {"Kind", "警告"}});
    const TotalTable punishments = buildCategoryTotal(data(), kPunishTotal, {schoolA}, progress);
    EXPECT_EQ(columnNames(punishments), QStringList({"统计单位名称", "警告", "合计处罚次数"}));
    EXPECT_EQ(shownRows(punishments), (QList<QStringList>{{"第一中学", "0", "0"}}));
}

TEST_F(TotalsFixture, KindsDifferingOnlyInLetterCaseAreOneCategory) {
    const auto punish = [&](int classId, const QString& kind) {
        test::insertRow(data(), "XPunish", {{"ClassID", classId}, {"Kind", kind}});
    };
    // The kinds are listed in one spelling and counted under whichever spelling the count meets first.
    punish(district.classA2, "WARNING");
    punish(district.classA1, "warning");
    punish(district.classA2, "Warning");
    // Full-width letters are no ASCII letters: the database keeps their cases apart (the second column's name is
    // made distinct, as every column name of a result is regardless of letter case).
    punish(district.classA1, "Ｗ");
    punish(district.classA2, "ｗ");

    const TotalTable table = buildCategoryTotal(data(), kPunishTotal, {schoolA}, progress);
    const QStringList columns = columnNames(table);
    ASSERT_EQ(columns.size(), 5) << columns.join(',').toStdString();
    QMap<QString, QString> counts; // category (in the letter case the database chose) -> count
    for (int c = 1; c < columns.size(); ++c)
        counts.insert(columns[c].toLower() == "warning" ? "warning" : columns[c], shownRows(table)[0][c]);
    // The three warnings count as one category (3). The two full-width letters stay apart, and the
    // second gets the "2" suffix.
    EXPECT_EQ(counts, (QMap<QString, QString>{{"warning", "3"}, {"Ｗ", "1"}, {"ｗ2", "1"}, {"合计处罚次数", "5"}}));
}

TEST_F(TotalsFixture, RatiosAreExactPercentagesAndAZeroDivisorGivesZero) {
    const int school = test::insertUnit(data(), "012", "01", "新区中学", 2, -1);
    test::insertUnit(data(), "0120", "012", "七年级", 3, 0);
    const int c1 = test::insertUnit(data(), "01200", "0120", "七年级(1)班", 4, 1);
    const int c2 = test::insertUnit(data(), "01201", "0120", "七年级(2)班", 4, 1);
    {
        // The sixty inserts go through one transaction and are committed together.
        db::Transaction tx(data());
        // Class 1: 18 of its own intake, 2 of them gone, 20 came later, one not attending and one lent out.
        for (int i = 0; i < 18; ++i)
            addStudent(c1, 0);
        for (int i = 0; i < 20; ++i)
            addStudent(c1, 1);
        addStudent(c1, 2);
        addStudent(c1, 3);
        // Class 2: 19 of its own intake, 1 gone.
        for (int i = 0; i < 19; ++i)
            addStudent(c2, 0);
        for (int i = 0; i < 2; ++i)
            test::insertRow(data(), "XUnconvty", {{"ClassID", c1}, {"ChangeKind", 1}});
        test::insertRow(data(), "XUnconvty", {{"ClassID", c2}, {"ChangeKind", 1}});
        // This row is not a ChangeKind of 1, so class 2's intake stays at 20.
        test::insertRow(data(), "XUnconvty", {{"ClassID", c2}, {"ChangeKind", 2}}); // not of the intake
        tx.commit();
    }
    EXPECT_NE(school, 0);
    const TotalTable table = buildRatioTotal(
        data(), {{"01200", "七年级(1)班"}, {"01201", "七年级(2)班"}, {"012", "新区中学"}, emptyUnit}, progress);
    EXPECT_EQ(columnNames(table), QStringList({"统计单位名称", "招生人数", "直升人数", "直升率", "进编总人数",
                                               "毕业学生人数", "巩固率", "流失率"}));
    // The rates are the quotients with two decimals: 18 / 20 = 90.00%, 38 / 40 = 95.00%, and for
    // the school 37 / 40 = 92.50%. The empty unit divides by zero and shows "0.00" without a
    // percent sign.
    EXPECT_EQ(shownRows(table), (QList<QStringList>{
                                    {"七年级(1)班", "20", "18", "90.00%", "40", "38", "95.00%", "5.00%"},
                                    {"七年级(2)班", "20", "19", "95.00%", "20", "19", "95.00%", "5.00%"},
                                    {"新区中学", "40", "37", "92.50%", "60", "57", "95.00%", "5.00%"},
                                    {"初一(3)班", "0", "0", "0.00", "0", "0", "0.00", "0.00"},
                                }));
}

TEST_F(TotalsFixture, BasicDataGroupsTheChosenColumnsAndCutsLongValues) {
    // The sexes of these five students come from the sample district, as the trailing note lists
    // them.
    const QList<int> a = district.studentsA1 + district.studentsA2; // 男 女 女 | 男 女
    const QVariant null(QMetaType(QMetaType::QString));
    const QVariantList folks{"汉族", "汉族", "回族", "汉族", null};
    for (int i = 0; i < a.size(); ++i)
        setStudent(a[i], {{"Folk", folks[i]}});
    const QList<StudBaseField> sexAndFolk{{"Sex", "性别"}, {"Folk", "民族"}};
    const TotalTable table = buildStudBaseTotal(data(), {schoolA, emptyUnit}, sexAndFolk, progress);
    EXPECT_EQ(columnNames(table), QStringList({"统计单位名称", "性别", "民族", "人数"}));
    // Grouped value columns are 20 wide.
    EXPECT_EQ(table.columns()[1].size, 20);
    QList<QStringList> rows = shownRows(table);
    ASSERT_EQ(rows.size(), 5);
    // A unit without students gives one row of "没有数据" in every column after its name.
    EXPECT_EQ(rows.last(), QStringList({"初一(3)班", "没有数据", "没有数据", "没有数据"}));
    rows.removeLast();
    // Rows are sorted because the order of the groups is not part of the checked result. The null
    // folk forms its own group, shown as "".
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<QStringList>{{"第一中学", "女", "", "1"},
                                        {"第一中学", "女", "回族", "1"},
                                        {"第一中学", "女", "汉族", "1"},
                                        {"第一中学", "男", "汉族", "2"}}));

    // A value longer than its 20 bytes is cut at a character; dates show as dates.
    setStudent(district.studentsB1[0],
               {{"NativePlace", "内蒙古自治区呼和浩特市新城区"}, {"BornDate", "2013-02-03 00:00:00"}});
    const TotalTable places =
        buildStudBaseTotal(data(), {schoolB}, {{"NativePlace", "籍贯"}, {"BornDate", "出生日期", true}}, progress);
    // The place keeps ten of its characters, so each counts as two bytes of the 20. The date flag
    // drops the time part of the birth date.
    EXPECT_EQ(shownRows(places), (QList<QStringList>{{"实验小学", "内蒙古自治区呼和浩特", "2013-02-03", "1"}}));

    // Only columns of the student table; nothing else reaches the statement.
    for (const char* field : {"NoSuchColumn", "Sex) FROM XStudents --"})
        EXPECT_THROW(buildStudBaseTotal(data(), {schoolA}, {{field, "性别"}}, progress), DbError) << field;
}

TEST_F(TotalsFixture, MovementsCountBothEndsOfTheRangeAndOnlyOpenSuspensionsAndLosses) {
    const auto movement = [&](const char* table, const char* dateColumn, const QString& date, int classId,
                              const QVariantMap& more = {}) {
        // The extra columns in more are added to the class and the date, or replace them.
        QVariantMap values{{"ClassID", classId}, {dateColumn, date}};
        values.insert(more);
        test::insertRow(data(), table, values);
    };
    const int a1 = district.classA1;
    movement("XInClassZ", "InDate", "2024-03-01", a1);          // the first day
    movement("XInClassZ", "InDate", "2024-06-30 15:20:00", a1); // the last day, with a time
    // 02-29 and 07-01 fall just outside the range and are not counted.
    movement("XInClassZ", "InDate", "2024-02-29", a1);
    movement("XInClassZ", "InDate", "2024-07-01", a1);
    movement("XOutClassZ", "OutDate", "2024-04-01", district.classA2);
    movement("XStopClass", "StopDate", "2024-04-01", a1, {{"IsResume", 0}});
    movement("XStopClass", "StopDate", "2024-04-02", a1, {{"IsResume", 1}});
    movement("XLost", "LostDate", "2024-05-01", a1, {{"IsUnLost", 0}});
    movement("XLost", "LostDate", "2024-05-02", a1, {{"IsUnLost", 1}});
    movement("XChgClass", "ChgDate", "2024-04-01", a1); // class changes are not counted
    movement("XDied", "DieDate", "2024-04-01", district.classB1);
    test::insertRow(data(), "XUnconvty", {{"ClassID", a1}, {"ChangeKind", 1}});
    const QStringList entered{"2023-09-01", "2024-06-30", "2024-07-01", "2023-09-01", ""};
    const QList<int> a = district.studentsA1 + district.studentsA2;
    for (int i = 0; i < a.size(); ++i)
        setStudent(a[i], {{"InSchoolDate",
                           entered[i].isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(entered[i])}});

    const TotalTable table =
        buildExceptDtlTotal(data(), {schoolA, emptyUnit}, QDate(2024, 3, 1), QDate(2024, 6, 30), progress);
    QStringList expectedColumns{"统计单位名称", "开班人数", "到2024-06-30人数", "异动总人数"};
    for (const MovementEntry& m : kMovements)
        expectedColumns << m.caption;
    EXPECT_EQ(columnNames(table), expectedColumns);
    // Four fixed columns plus one per entry of kMovements.
    ASSERT_EQ(table.columnCount(), 16);
    // The movement columns add up to the total of five: the two entries on the range's ends, one
    // departure, one open suspension and one open loss. The death belongs to 实验小学 and does not
    // count here.
    EXPECT_EQ(shownRows(table),
              (QList<QStringList>{
                  {"第一中学", "6", "3", "5", "2", "1", "0", "0", "0", "0", "1", "0", "1", "0", "0", "0"},
                  QStringList{"初一(3)班"} + zeros(15),
              }));
}

// Units are bound, never written into the statement: a code with wildcards or a quote matches itself only.
TEST_F(TotalsFixture, UnitCodesMatchTheirSubtreeExactly) {
    const TotalTable table =
        buildCategoryTotal(data(), kStateTotal, {{"01%", "百分号"}, {"0'1", "引号"}, {"01_00", "下划线"}}, progress);
    // Codes with %, a quote or _ match no unit, so every total is 0. The real code "01" counts all
    // six students of the district.
    for (const QStringList& row : shownRows(table))
        EXPECT_EQ(row.last(), "0") << row.first().toStdString();
    EXPECT_EQ(shownRows(buildCategoryTotal(data(), kStateTotal, {{"01", "全区"}}, progress))[0].last(), "6");
}
