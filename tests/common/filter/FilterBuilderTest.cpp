#include "common/filter/LFilter.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"

#include "platform/DataSetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using test::TestInstall;

namespace {
const QList<FilterField> kStudentFields = {
    {"姓名", "Name", FilterFieldClass::Text},         {"性别", "Sex", FilterFieldClass::Text},
    {"出生日期", "BornDate", FilterFieldClass::Date}, {"学生类别", "StudentKind", FilterFieldClass::Number},
    {"身高", "Stature", FilterFieldClass::Number},
};

FilterRow row(const QString& caption, const QString& op, const QString& value, const QString& linker = "并且") {
    static int fid = 0;
    return FilterRow{++fid, caption, op, value, linker};
}

// IDs of the students a condition selects, with the window's own restriction around it.
QSet<int> selectedIds(const QSqlDatabase& data, const QString& own, const FilterCondition& condition) {
    DbQuery q(data.connectionName(),
              "Select ID From XStudents Where " + filter_builder::andCondition(own, condition.sql));
    filter_builder::bindValues(q, condition.values);
    q.open();
    QSet<int> ids;
    while (q.query().next())
        ids << q.query().value(0).toInt();
    return ids;
}

QComboBox* combo(TLFilterF& f, int row, int column) {
    return qobject_cast<QComboBox*>(f.findChild<QTableWidget*>("DBGrid1")->cellWidget(row, column));
}
QLineEdit* valueEdit(TLFilterF& f, int row) {
    return qobject_cast<QLineEdit*>(f.findChild<QTableWidget*>("DBGrid1")->cellWidget(row, 2));
}
// Types text as keystrokes (any characters, not only ASCII).
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
void click(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

TEST(FilterBuilder, OrRowsCannotReachPastTheWindowsOwnRestriction) {
    TestInstall t;
    const auto d = test::SampleDistrict::create(t.data());
    const QString own = QString("ClassID = %1 and StudentKind<>2 and StudentKind<>3").arg(d.classA1);
    const FilterCondition condition =
        filter_builder::buildCondition({row("性别", "等于", "男", "或者"), row("性别", "等于", "女")}, kStudentFields);
    EXPECT_EQ(condition.sql.count(" or "), 1);

    const QSet<int> ids = selectedIds(t.data(), own, condition);
    EXPECT_EQ(ids, QSet<int>(d.studentsA1.begin(), d.studentsA1.end()));
    // The same text joined without brackets would have listed the other classes' girls as well.
    DbQuery naive(t.data().connectionName(), "Select count(*) From XStudents Where " + own + " and " + condition.sql);
    filter_builder::bindValues(naive, condition.values);
    naive.open();
    ASSERT_TRUE(naive.query().next());
    EXPECT_GT(naive.query().value(0).toInt(), ids.size());
}

TEST(FilterBuilder, ValuesAreMatchedLiterally) {
    TestInstall t;
    const auto d = test::SampleDistrict::create(t.data());
    const int quoted =
        test::insertRow(t.data(), "XStudents", {{"Name", "O'Brien 100%"}, {"ClassID", d.classA1}, {"StudentKind", 0}});
    const int near =
        test::insertRow(t.data(), "XStudents", {{"Name", "O'Brien 1000"}, {"ClassID", d.classA1}, {"StudentKind", 0}});
    const int under =
        test::insertRow(t.data(), "XStudents", {{"Name", "a_b"}, {"ClassID", d.classA1}, {"StudentKind", 0}});
    const QString own = QString("ClassID = %1").arg(d.classA1);
    const QSet<int> others(d.studentsA1.begin(), d.studentsA1.end());

    struct Case {
        const char* op;
        QString value;
        QSet<int> expected;
    };
    const Case cases[] = {
        {"等于", "O'Brien 100%", {quoted}},
        {"包含", "n 100%", {quoted}},
        {"包含", "'", {quoted, near}},
        {"包含", "_", {under}},
        {"包含", "%", {quoted}},
        {"不包含", "%", others + QSet<int>{near, under}},
        {"等于", "x' or '1'='1", {}},
    };
    for (const Case& c : cases) {
        const FilterCondition condition = filter_builder::buildCondition({row("姓名", c.op, c.value)}, kStudentFields);
        EXPECT_EQ(selectedIds(t.data(), own, condition), c.expected) << c.op << ' ' << c.value.toStdString();
    }
}

// Text compares without regard to the case of Latin letters, as users of the old database expect.
TEST(FilterBuilder, TextEqualityIgnoresTheCaseOfLatinLetters) {
    TestInstall t;
    const auto d = test::SampleDistrict::create(t.data());
    const int alice =
        test::insertRow(t.data(), "XStudents", {{"Name", "Alice Wang"}, {"ClassID", d.classA1}, {"StudentKind", 0}});
    const QString own = QString("ClassID = %1").arg(d.classA1);
    const QSet<int> others(d.studentsA1.begin(), d.studentsA1.end());
    struct Case {
        const char* op;
        const char* value;
        QSet<int> expected;
    };
    const Case cases[] = {
        {"等于", "ALICE WANG", {alice}},
        {"等于", "alice wang", {alice}},
        {"不等于", "alice WANG", others},
        {"包含", "ice w", {alice}},
    };
    for (const Case& c : cases) {
        const FilterCondition condition = filter_builder::buildCondition({row("姓名", c.op, c.value)}, kStudentFields);
        EXPECT_EQ(selectedIds(t.data(), own, condition), c.expected) << c.op << ' ' << c.value;
    }
}

TEST(FilterBuilder, BuildsNullTestsTypedValuesAndLinks) {
    FilterCondition c = filter_builder::buildCondition({row("出生日期", "等于", "空值")}, kStudentFields);
    EXPECT_EQ(c.sql, "\"BornDate\" is null");
    c = filter_builder::buildCondition({row("出生日期", "不等于", "空值")}, kStudentFields);
    EXPECT_EQ(c.sql, "\"BornDate\" is not null");
    EXPECT_TRUE(c.values.isEmpty());

    c = filter_builder::buildCondition({row("学生类别", "大于等于", "12", "并且"),
                                        row("出生日期", "小于", "2012-5-1", "或者"),
                                        row("姓名", "不等于", "张", "或者")},
                                       kStudentFields);
    const QStringList names = c.values.keys();
    ASSERT_EQ(names.size(), 3);
    QString expected =
        "\"StudentKind\" >= :" + names[0] + " and \"BornDate\" < :" + names[1] + " or \"Name\" <> :" + names[2];
    EXPECT_EQ(c.sql, expected); // the last row's link is never used
    EXPECT_EQ(c.values[names[0]], QVariant(12));
    EXPECT_EQ(c.values[names[1]], QVariant("2012-05-01"));
    EXPECT_EQ(c.values[names[2]], QVariant("张"));

    // Each build has placeholders of its own, so conditions can be added one after another.
    const FilterCondition again = filter_builder::buildCondition({row("姓名", "等于", "张")}, kStudentFields);
    EXPECT_FALSE(c.values.contains(again.values.firstKey()));

    EXPECT_THROW(filter_builder::buildCondition({row("班主任", "等于", "x")}, kStudentFields), std::invalid_argument);
    EXPECT_THROW(filter_builder::buildCondition({row("姓名", "; drop", "x")}, kStudentFields), std::invalid_argument);
    EXPECT_EQ(filter_builder::andCondition("a or b", ""), "(a or b)");
    EXPECT_EQ(filter_builder::andCondition("", "c or d"), "(c or d)");
}

TEST(FilterBuilder, CheckRefusesRowsWithTheirMessageAndColumn) {
    struct Case {
        FilterRow row;
        const char* message; // empty: passes
        int column;
    };
    const Case cases[] = {
        {row("班主任", "等于", "x"), "数据列 [班主任] 不存在！", 0},
        {row("出生日期", "等于", "2012-13-01"), "你录入的日期型数据有误，请重新录入！", 2},
        {row("身高", "等于", "12.5"), "你录入的数值数据有误，请重新录入！", 2},
        {row("身高", "等于", "99999999999"), "你录入的数值数据有误，请重新录入！", 2},
        {row("身高", "包含", "1"), "查询条件设置错误：只有文字数据才能进行模糊查找！", 1},
        {row("出生日期", "不包含", "2012-01-01"), "查询条件设置错误：只有文字数据才能进行模糊查找！", 1},
        {row("姓名", "大于", "空值"), "查询条件设置错误：[空值]只有用‘等于’、‘不等于’来查找！", 1},
        {row("身高", "等于", "12"), "", 0},
        {row("出生日期", "大于", "2012-01-01"), "", 0},
        {row("身高", "不等于", "空值"), "", 0},
    };
    for (const Case& c : cases) {
        const auto failure = filter_builder::checkRows({row("姓名", "等于", "张"), c.row}, kStudentFields);
        if (*c.message == 0) {
            EXPECT_FALSE(failure.has_value()) << c.row.caption.toStdString() << ' ' << c.row.value.toStdString();
            continue;
        }
        ASSERT_TRUE(failure.has_value()) << c.message;
        EXPECT_EQ(failure->row, 1);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->column, c.column) << c.message;
    }
}

// A date or a number typed in full-width forms, as an input method in full-width mode types it, passes the check and
// is bound as the one it stands for; a date in any form a date column takes is bound in the one form of a date.
TEST(FilterBuilder, AValueTypedInFullWidthFormsIsTheOneItStandsFor) {
    struct Case {
        FilterRow row;
        QVariant bound;
    };
    const Case cases[] = {
        {row("出生日期", "等于", "２０１９／０８／２７"), "2019-08-27"},
        {row("出生日期", "大于", "２０１９－０５－２０"), "2019-05-20"},
        {row("出生日期", "小于", "２０１９．５．２０"), "2019-05-20"},
        {row("出生日期", "小于", "2026.9.2"), "2026-09-02"},
        {row("身高", "等于", "１２"), 12},
        {row("身高", "大于", "－３"), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.value.toStdString());
        EXPECT_FALSE(filter_builder::checkRows({c.row}, kStudentFields).has_value());
        const FilterCondition condition = filter_builder::buildCondition({c.row}, kStudentFields);
        ASSERT_EQ(condition.values.size(), 1);
        EXPECT_EQ(condition.values.first(), c.bound);
    }
}

TEST(FilterBuilder, DialogBuildsTheConditionTheUserEnters) {
    TestInstall t;
    auto dml = t.createDml();
    TLFilterF f;
    f.AddFieldList(kStudentFields);
    f.show();

    click(&f, "BitBtn1");
    EXPECT_EQ(dialog_script::lastText(), "你没有设置查询条件！");
    EXPECT_TRUE(f.isVisible());

    click(&f, "Label1");
    click(&f, "Label1");
    ASSERT_EQ(f.conditions().size(), 2);
    EXPECT_EQ(f.conditions()[0].caption, "姓名");
    EXPECT_EQ(f.conditions()[0].op, "等于");
    EXPECT_EQ(f.conditions()[0].linker, "并且");

    combo(f, 0, 1)->setCurrentText("包含");
    typeText(valueEdit(f, 0), "张");
    combo(f, 0, 3)->setCurrentText("或者");
    combo(f, 1, 0)->setCurrentText("出生日期");
    // Typing goes only into the value column: the lists keep their choice.
    typeText(combo(f, 1, 1), "不");
    EXPECT_EQ(combo(f, 1, 1)->currentText(), "等于");

    // An empty value becomes the null test and stays in the table.
    dialog_script::pushAnswer(QMessageBox::No);
    click(&f, "BitBtn1");
    EXPECT_EQ(dialog_script::lastText(), "您确定要执行此查询吗？");
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.Executed);
    EXPECT_EQ(valueEdit(f, 1)->text(), "空值");

    // A refused row keeps the dialog open on that row and column.
    combo(f, 1, 1)->setCurrentText("大于");
    click(&f, "BitBtn1");
    EXPECT_EQ(dialog_script::lastText(), "查询条件设置错误：[空值]只有用‘等于’、‘不等于’来查找！");
    auto* grid = f.findChild<QTableWidget*>("DBGrid1");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);

    combo(f, 1, 1)->setCurrentText("等于");
    click(&f, "BitBtn1");
    EXPECT_TRUE(f.Executed);
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(f.FilterValues.size(), 1);
    const QString name = f.FilterValues.firstKey();
    EXPECT_EQ(f.FilterSQL, "\"Name\" like :" + name + " escape '\\' or \"BornDate\" is null");
    EXPECT_EQ(f.FilterValues[name], QVariant("%张%"));

    // Deleting asks first; No keeps the row.
    dialog_script::pushAnswer(QMessageBox::No);
    click(&f, "Label3");
    EXPECT_EQ(dialog_script::lastText(), "真的要删除这个条件吗？");
    EXPECT_EQ(f.conditions().size(), 2);
    click(&f, "Label4");
    EXPECT_EQ(dialog_script::lastText(), "真的要删除全部条件吗？");
    EXPECT_TRUE(f.conditions().isEmpty());

    click(&f, "BitBtn2");
    EXPECT_FALSE(f.Executed);
    EXPECT_TRUE(f.FilterSQL.isEmpty());
}

// Ctrl+V in a row's value, as in every grid: the lines of a block copied from a spreadsheet go down the value column
// from that row (the first at the cursor, each below in place of its row's value, none beyond the last row) instead
// of into one value joined by spaces. A value too wide for the column keeps what fits, as typing stops there, the
// lists keep their choice, and the focus stays in the value typed in.
TEST(FilterBuilder, APastedBlockGoesDownTheValueColumn) {
    TestInstall t;
    auto dml = t.createDml();
    TLFilterF f;
    f.AddFieldList(kStudentFields);
    f.show();
    QApplication::setActiveWindow(&f);
    for (int i = 0; i < 4; ++i)
        click(&f, "Label1");
    const QString wide(30, QChar(0x5F20)); // 60 bytes, over the column's 50
    for (int r = 1; r < 4; ++r)
        valueEdit(f, r)->setText("旧");
    valueEdit(f, 0)->setFocus();
    typeText(valueEdit(f, 0), "王");
    QApplication::clipboard()->setText("张\r\n李\t或者\r\n" + wide + "\r\n赵\r\n钱\r\n");
    QTest::keyClick(valueEdit(f, 0), Qt::Key_V, Qt::ControlModifier);

    QStringList values;
    for (const FilterRow& row : f.conditions())
        values << row.value;
    EXPECT_EQ(values, QStringList({"王张", "李", wide.left(25), "赵"}));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(valueEdit(f, r)->text(), values[r]);
    EXPECT_EQ(combo(f, 1, 3)->currentText(), "并且");
    EXPECT_EQ(f.conditions()[1].linker, "并且");
    EXPECT_EQ(QApplication::focusWidget(), valueEdit(f, 0));
    EXPECT_EQ(f.findChild<QTableWidget*>("DBGrid1")->currentRow(), 0);
}

TEST(FilterBuilder, FilterFileKeepsTheRowsAndRefusesATamperedFile) {
    TestInstall t;
    auto dml = t.createDml();
    const QString file = "Studtnes.Flt";
    const QString path = dml->TempDir + file;

    // A cancelled dialog still saves its rows; the next opening shows them again.
    auto modal = test::whenModal("TLFilterF", [](QWidget* window) {
        auto* f = static_cast<TLFilterF*>(window);
        EXPECT_EQ(f, LFilterF);
        f->findChild<QToolButton*>("Label1")->click();
        combo(*f, 0, 1)->setCurrentText("不包含");
        valueEdit(*f, 0)->setText("O'Brien 100%");
        f->findChild<QToolButton*>("Label1")->click();
        combo(*f, 1, 0)->setCurrentText("身高");
        valueEdit(*f, 1)->setText("150");
        f->findChild<QPushButton*>("BitBtn2")->click();
    });
    EXPECT_FALSE(RunFilterDialog(nullptr, kStudentFields, file).has_value());
    ASSERT_TRUE(QFile::exists(path));

    TLFilterF loaded;
    loaded.AddFieldList(kStudentFields);
    loaded.LoadConditions(path);
    ASSERT_EQ(loaded.conditions().size(), 2);
    EXPECT_EQ(loaded.conditions()[0].op, "不包含");
    EXPECT_EQ(loaded.conditions()[0].value, "O'Brien 100%");
    EXPECT_EQ(loaded.conditions()[1].caption, "身高");
    EXPECT_EQ(combo(loaded, 1, 0)->currentText(), "身高");
    EXPECT_EQ(valueEdit(loaded, 1)->text(), "150");

    // Executed through the same calling order, the loaded rows come back as a condition.
    modal = test::whenModal("TLFilterF", [](QWidget* window) { window->findChild<QPushButton*>("BitBtn1")->click(); });
    const auto condition = RunFilterDialog(nullptr, kStudentFields, file);
    ASSERT_TRUE(condition.has_value());
    EXPECT_TRUE(condition->sql.startsWith("\"Name\" not like :"));

    // A file of another window: its caption is refused when executed, not run.
    TLFilterF other;
    other.AddFieldList({{"姓名", "Name", FilterFieldClass::Text}});
    other.LoadConditions(path);
    other.show();
    click(&other, "BitBtn1");
    EXPECT_EQ(dialog_script::lastText(), "数据列 [身高] 不存在！");
    EXPECT_FALSE(other.Executed);

    // Tampered files are refused as a whole, with a message, and leave the table empty.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    const QByteArray tampered[] = {
        QByteArray(good).replace("\"不包含\"", "\"; delete from XStudents\""),
        QByteArray(good).replace("\"并且\"", "\") or (1=1\""),
        QByteArray(good).replace("\"version\": 1", "\"version\": 7"),
        good.left(good.size() / 2),
        "FID,FieldCaption\n1,姓名\n",
    };
    for (const QByteArray& content : tampered) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        dialog_script::clear();
        TLFilterF refused;
        refused.AddFieldList(kStudentFields);
        refused.LoadConditions(path);
        EXPECT_TRUE(refused.conditions().isEmpty()) << content.toStdString();
        EXPECT_EQ(dialog_script::lastText(), "过滤条件文件 [Studtnes.Flt] 已损坏或格式不对，不能使用其中的条件！");
    }

    // A missing file is no error.
    QFile::remove(path);
    dialog_script::clear();
    TLFilterF fresh;
    fresh.LoadConditions(path);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

// Two programs have the same filter open: A stores its conditions while B's dialog is open; B closes it unchanged
// and leaves A's conditions in the file. A dialog whose conditions were changed still writes them.
TEST(FilterBuilder, AnUnchangedDialogLeavesTheConditionsAnotherProgramStored) {
    TestInstall t;
    auto dml = t.createDml();
    const QString file = "Studtnes.Flt";
    const QString path = dml->TempDir + file;
    auto storeValue = [&](const QString& value) {
        TLFilterF other;
        other.AddFieldList(kStudentFields);
        other.BitBtn4Click();
        valueEdit(other, 0)->setText(value);
        ASSERT_TRUE(other.SaveConditions(path));
    };
    auto storedValues = [&] {
        TLFilterF loaded;
        loaded.AddFieldList(kStudentFields);
        loaded.LoadConditions(path);
        QStringList values;
        for (const FilterRow& r : loaded.conditions())
            values << r.value;
        return values;
    };
    storeValue("张");
    for (const bool changed : {false, true}) {
        auto modal = test::whenModal("TLFilterF", [&](QWidget* window) {
            storeValue("王");
            if (changed)
                valueEdit(*static_cast<TLFilterF*>(window), 0)->setText("李");
            window->findChild<QPushButton*>("BitBtn2")->click();
        });
        EXPECT_FALSE(RunFilterDialog(nullptr, kStudentFields, file).has_value());
        EXPECT_EQ(storedValues(), QStringList({changed ? "李" : "王"})) << changed;
    }
}

// What a filter file holds reads back, also where the file has a second name (a clerk's hard link, or a snapshot of
// the install made with "cp -al").
TEST(FilterBuilder, FilterFileReadsBackWhatItWrote) {
    TestInstall t;
    // A caption longer than the condition table's declared width, as a caller may offer one.
    const QList<FilterRow> rows = {row("家庭成员的工作单位、职务和家庭住址", "包含", "北京", "或者"),
                                   row("出生日期", "等于", "空值")};
    const QString path = t.path("Temp/Long.Flt");
    ASSERT_TRUE(filter_builder::saveFile(path, rows, nullptr));
    const QString secondName = t.path("Temp/Studtnes.Flt");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(secondName).constData()), 0);
    for (const QString& name : {path, secondName}) {
        SCOPED_TRACE(name.toStdString());
        QList<FilterRow> loaded;
        QString error;
        ASSERT_TRUE(filter_builder::loadFile(name, &loaded, &error)) << error.toStdString();
        ASSERT_EQ(loaded.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(loaded[i].caption, rows[i].caption);
            EXPECT_EQ(loaded[i].op, rows[i].op);
            EXPECT_EQ(loaded[i].value, rows[i].value);
            EXPECT_EQ(loaded[i].linker, rows[i].linker);
        }
    }
}

TEST(FilterBuilder, FilterFileRowsAreRenumberedAndBounded) {
    TestInstall t;
    const QString path = t.path("Temp/Studtnes.Flt");
    // Keys at the top of their range: rows are keyed afresh on loading, and a row added after them follows them.
    ASSERT_TRUE(filter_builder::saveFile(
        path, {FilterRow{2147483647, "姓名", "等于", "张三", "并且"}, FilterRow{5, "性别", "等于", "男", "或者"}},
        nullptr));
    {
        TLFilterF f;
        f.AddFieldList(kStudentFields);
        f.LoadConditions(path);
        f.findChild<QToolButton*>("Label1")->click();
        const QList<FilterRow> rows = f.conditions();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].caption, "性别");
        EXPECT_EQ(rows[1].caption, "姓名");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rows[i].fid, i + 1);
    }

    // More rows than anyone types: refused as a damaged file; as many as may be typed still load.
    for (int count : {201, 200}) {
        QList<FilterRow> many;
        for (int i = 1; i <= count; ++i)
            many << FilterRow{i, "姓名", "等于", QString::number(i), "或者"};
        ASSERT_TRUE(filter_builder::saveFile(path, many, nullptr));
        dialog_script::clear();
        TLFilterF f;
        f.AddFieldList(kStudentFields);
        f.LoadConditions(path);
        EXPECT_EQ(f.conditions().size(), count == 200 ? 200 : 0);
        EXPECT_EQ(dialog_script::shownBoxes().isEmpty(), count == 200);
        if (count > 200) {
            EXPECT_EQ(dialog_script::lastText(), "过滤条件文件 [Studtnes.Flt] 已损坏或格式不对，不能使用其中的条件！");
        }
    }
}

TEST(FilterBuilder, UnwritableFilterFileMeansNoFilter) {
    TestInstall t;
    auto dml = t.createDml();
    // A plain file takes the place of the folder, which therefore cannot be made again.
    QFile taken(t.path("Taken"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    dml->TempDir = t.path("Taken/");
    auto modal = test::whenModal("TLFilterF", [](QWidget* window) {
        auto* f = static_cast<TLFilterF*>(window);
        f->findChild<QToolButton*>("Label1")->click();
        valueEdit(*f, 0)->setText("张");
        f->findChild<QPushButton*>("BitBtn1")->click();
    });
    EXPECT_FALSE(RunFilterDialog(nullptr, kStudentFields, "Studtnes.Flt").has_value());
    ASSERT_FALSE(dialog_script::shownBoxes().isEmpty());
    EXPECT_EQ(dialog_script::lastText(), "文件夹 Taken 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。");
}

TEST(FilterBuilder, OffersTheShownColumnsOfAGridInTheirOrder) {
    DataSet set;
    DataSetModel model(&set);
    const struct {
        const char* name;
        DataSet::Type type;
        const char* caption;
    } columns[] = {{"StudentNo", DataSet::Type::Text, "学号"},
                   {"BornDate", DataSet::Type::Date, "出生日期"},
                   {"Score", DataSet::Type::Float, "入学总分"},
                   {"ClassID", DataSet::Type::Integer, "班级"},
                   {"Photo", DataSet::Type::Blob, "照片"}};
    for (const auto& c : columns) {
        set.addColumn(c.name, c.type);
        model.setCaption(c.name, c.caption);
    }
    model.setColumnVisible("ClassID", false);
    model.setColumnOrder({"Score"});
    QTableView grid;
    grid.setModel(&model);
    model.applyToView(&grid);

    TLFilterF f;
    f.AddGridFields(&grid);
    const QList<FilterField> fields = f.fields();
    ASSERT_EQ(fields.size(), 4);
    const QStringList expected = {"入学总分", "学号", "出生日期", "照片"};
    const FilterFieldClass kinds[] = {FilterFieldClass::Number, FilterFieldClass::Text, FilterFieldClass::Date,
                                      FilterFieldClass::Other};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fields[i].caption, expected[i]);
        EXPECT_EQ(fields[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(fields[0].name, "Score");
}
