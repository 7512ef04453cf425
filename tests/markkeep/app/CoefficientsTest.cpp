#include "markkeep/app/DSetlLayQty.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace markkeep;
using test::TestInstall;

namespace {

QStringList captionsOf(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + '|' + list->topLevelItem(i)->text(1);
    return rows;
}

// Double-clicks the school's row, puts text into the editor that opens (typed, or as put) and confirms it.
void enter(TDSetlLayQtyF& window, int row, const QString& text,
           const std::function<void(QLineEdit*, const QString&)>& put = {}) {
    auto* list = window.findChild<QTreeWidget*>("ListView1");
    QTreeWidgetItem* item = list->topLevelItem(row);
    // The list laid out: the row lies inside the list's viewport.
    ASSERT_TRUE(test::waitFor([&] { return list->viewport()->rect().contains(list->visualItemRect(item)); }));
    const QRect cell = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QLineEdit* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    if (put)
        put(editor, text);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(editor));
}

double stored(const QSqlDatabase& d, const char* column, int id) {
    return db::scalar(d, QString("SELECT %1 FROM XClassStru WHERE ID=:id").arg(column), {{"id", id}}).toDouble();
}

} // namespace

TEST(SchoolCoefficients, CaptionsAndEntries) {
    struct Caption {
        double value;
        const char* caption;
    };
    for (const Caption& c : {Caption{0, "未设置"}, Caption{0.004, "未设置"}, Caption{1.2, "1.20"},
                             Caption{0.955, "0.95"}, Caption{9.999, "10.00"}})
        EXPECT_EQ(CoefficientCaption(c.value), QString::fromUtf8(c.caption)) << c.value;

    struct Entry {
        const SchoolCoefficient* kind;
        const char* text;
        const char* result; // the caption, or the message
    };
    const Entry entries[] = {
        {&kLevelCoefficient, "1.5", "1.50"},
        {&kLevelCoefficient, " 9.999 ", "10.00"}, // below the bound as typed
        {&kLevelCoefficient, "10", "必须大于零且小于10！"},
        {&kLevelCoefficient, "0", "必须大于零且小于10！"},
        {&kLevelCoefficient, "-1", "必须大于零且小于10！"},
        {&kLevelCoefficient, "abc", "只能为数字！"},
        {&kLevelCoefficient, "", "只能为数字！"},
        {&kPromotionRatio, "0.95", "0.95"},
        {&kPromotionRatio, "1.999", "2.00"},
        {&kPromotionRatio, "2", "必须大于零且小于2！"},
    };
    for (const Entry& e : entries) {
        const CoefficientEntry result = CheckCoefficientEntry(*e.kind, QString::fromUtf8(e.text));
        EXPECT_EQ(result.accepted ? result.caption : result.message, QString::fromUtf8(e.result)) << e.text;
    }
}

TEST(SchoolCoefficients, WithoutSchoolsOnlyThePlaceholderShows) {
    TestInstall t;
    db::run(t.data(), "DELETE FROM XClassStru WHERE CodeKind=-1");
    auto dml = t.createDataModule<TLDmlF>();
    TDSetSchoolRiseRateF window;
    window.show();
    auto* list = window.findChild<QTreeWidget*>("ListView1");
    EXPECT_EQ(captionsOf(list), QStringList({"没有学校。|请导入下属学校及其班级后再进行设置"}));
    EXPECT_EQ(list->headerItem()->text(0), "升应/毕实系数");
    EXPECT_FALSE(window.findChild<QPushButton*>("Button1")->isEnabled());
    ASSERT_TRUE(test::waitFor(
        [list] { return list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(0))); }));
    const QPoint placeholder = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, placeholder);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, placeholder);
    EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST(SchoolCoefficients, EditedValuesAreWrittenOnTheSchoolAndEverythingBelowIt) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=0");
    db::run(d, "UPDATE XClassStru SET LayQuotiety=1.5 WHERE ID=:id", {{"id", district.schoolB}});
    auto dml = t.createDataModule<TLDmlF>();

    TDSetlLayQtyF window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "学校层次系数设置");
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(),
              "配置下属各学校的层次系数。在列表中双击你要设置的学校，可以在层次系数栏里进行设置。");
    auto* list = window.findChild<QTreeWidget*>("ListView1");
    EXPECT_EQ(captionsOf(list), QStringList({"未设置|第一中学", "1.50|实验小学"}));
    EXPECT_TRUE(window.findChild<QPushButton*>("Button1")->isEnabled());

    // Refused entries leave the caption as it was.
    enter(window, 0, "10");
    enter(window, 0, "abc");
    EXPECT_EQ(dialog_script::shownBoxes().size(), 2);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "必须大于零且小于10！");
    EXPECT_EQ(dialog_script::shownBoxes()[1].text, "只能为数字！");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "未设置");
    enter(window, 0, "2.345");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "2.35");

    // Another school's unit changes meanwhile; OK writes every school with a value, changed or not.
    db::run(d, "UPDATE XClassStru SET LayQuotiety=3 WHERE ID=:id", {{"id", district.classB1}});
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    for (int id : {district.schoolA, district.gradeA1, district.classA1, district.classA2})
        EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", id), 2.35) << id;
    for (int id : {district.schoolB, district.gradeB1, district.classB1})
        EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", id), 1.5) << id;
    EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", district.topId), 0);
    EXPECT_DOUBLE_EQ(stored(d, "ExamQuotiety", district.classA1), 1);
}

TEST(SchoolCoefficients, ASchoolLeftUnsetIsNotWrittenAndCancelWritesNothing) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET ExamQuotiety=0 WHERE UnitCode LIKE '010%'");
    db::run(d, "UPDATE XClassStru SET ExamQuotiety=0.5 WHERE ID=:id", {{"id", district.classA1}});
    auto dml = t.createDataModule<TLDmlF>();
    {
        TDSetSchoolRiseRateF window;
        window.show();
        enter(window, 1, "0.9");
        QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(stored(d, "ExamQuotiety", district.schoolB), 1);
    TDSetSchoolRiseRateF window;
    window.show();
    EXPECT_EQ(window.findChild<QTreeWidget*>("ListView1")->topLevelItem(0)->text(0), "未设置");
    enter(window, 1, "0.9");
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(stored(d, "ExamQuotiety", district.classA1), 0.5);
    EXPECT_DOUBLE_EQ(stored(d, "ExamQuotiety", district.classB1), 0.9);
}

// Two windows open at once, as in two programs: A sets one school's coefficient and saves, then B, read before, sets
// the other school's and saves. Both schools keep what was set for them: B does not write back A's school as it read
// it, and passes the value stored now on to a class of that school that lost it meanwhile.
TEST(SchoolCoefficients, TwoWindowsSavingInTurnKeepBothChanges) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=1");
    auto dml = t.createDataModule<TLDmlF>();
    TDSetlLayQtyF a;
    a.show();
    TDSetlLayQtyF b;
    b.show();
    ASSERT_EQ(captionsOf(a.findChild<QTreeWidget*>("ListView1")), QStringList({"1.00|第一中学", "1.00|实验小学"}));
    enter(a, 0, "2");
    QTest::mouseClick(a.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=0 WHERE ID=:id", {{"id", district.classA2}});
    enter(b, 1, "3");
    QTest::mouseClick(b.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    for (int id : {district.schoolA, district.classA1, district.classA2})
        EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", id), 2) << id;
    for (int id : {district.schoolB, district.classB1})
        EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", id), 3) << id;
}

// A coefficient typed or pasted in full-width forms, as a Chinese input method types it in its full-width mode, is the
// number it stands for, in both windows: shown and stored as that number, without a word.
TEST(SchoolCoefficients, FullWidthEntriesAreTheNumbersTheyStandFor) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=0, ExamQuotiety=0");
    auto dml = t.createDataModule<TLDmlF>();
    struct Case {
        bool ratio;
        bool paste;
        QString entered;
        const char* caption;
        double stored;
    };
    const Case cases[] = {
        {false, false, "１．２", "1.20", 1.2},
        {false, true, "　３．５　", "3.50", 3.5},
        {true, false, "０．９５", "0.95", 0.95},
        {true, true, "１．１", "1.10", 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        std::unique_ptr<TDSetlLayQtyF> window(c.ratio ? new TDSetSchoolRiseRateF : new TDSetlLayQtyF);
        ASSERT_TRUE(test::showActive(window.get()));
        enter(*window, 0, c.entered,
              [&c](QLineEdit* editor, const QString& text) { test::typeOrPaste(editor, text, c.paste); });
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        EXPECT_EQ(window->findChild<QTreeWidget*>("ListView1")->topLevelItem(0)->text(0), c.caption);
        QTest::mouseClick(window->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_DOUBLE_EQ(stored(d, c.ratio ? "ExamQuotiety" : "LayQuotiety", district.schoolA), c.stored);
    }
}

// A value typed over 未设置 and left in its editor, without Enter, after a double click on the school's name (as the
// window's words invite), is the clerk's: 确定 by its Alt+O or by a click stores it. A value the check refuses keeps
// the window open with its message, nothing stored, also when the click on 确定 takes the focus from the editor before
// it reaches the button.
TEST(SchoolCoefficients, AValueLeftInTheEditorIsTakenByTheOkCommand) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=0");
    auto dml = t.createDataModule<TLDmlF>();
    TDSetlLayQtyF window;
    ASSERT_TRUE(test::showActive(&window));
    auto* list = window.findChild<QTreeWidget*>("ListView1");
    auto* ok = window.findChild<QPushButton*>("Button1");
    QTreeWidgetItem* school = list->topLevelItem(0);
    ASSERT_TRUE(test::waitFor([&] { return list->viewport()->rect().contains(list->visualItemRect(school)); }));
    const QPoint name(list->header()->sectionViewportPosition(1) + 10, list->visualItemRect(school).center().y());
    struct Try {
        const char* typed;
        bool click; // on 确定, else its Alt+O
    };
    for (const Try& attempt : {Try{"abc", false}, Try{"abc", true}, Try{"1,1", true}, Try{"1.3", true}}) {
        SCOPED_TRACE(std::string(attempt.typed) + (attempt.click ? " clicked" : " by key"));
        dialog_script::clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, name);
        QLineEdit* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, attempt.typed);
        if (attempt.click)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            QTest::keyClick(editor, Qt::Key_O, Qt::AltModifier);
        ASSERT_TRUE(test::waitForPosted());
        if (QString(attempt.typed) != "1.3") {
            EXPECT_EQ(dialog_script::lastText(), "只能为数字！");
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(school->text(0), "未设置");
            EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", district.schoolA), 0);
        }
    }
    ASSERT_TRUE(test::waitFor([&] { return !window.isVisible(); }));
    EXPECT_DOUBLE_EQ(stored(d, "LayQuotiety", district.schoolA), 1.3);
}

// A clerk who gives up a value he left in the editor is not told it is wrong: 取消 (by a click or by Alt+C) or the
// window's × closes the window at the first press, with no message and nothing stored, in both windows.
TEST(SchoolCoefficients, CancelDropsAValueLeftInTheEditorWithoutAWord) {
    TestInstall t;
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET LayQuotiety=0, ExamQuotiety=0");
    auto dml = t.createDataModule<TLDmlF>();
    struct Cancel {
        const char* how;
        std::function<void(TDSetlLayQtyF&, QLineEdit*)> fire;
    };
    const Cancel cancels[] = {
        {"取消 clicked",
         [](TDSetlLayQtyF& w, QLineEdit*) { QTest::mouseClick(w.findChild<QPushButton*>("Button2"), Qt::LeftButton); }},
        {"取消 by Alt+C",
         [](TDSetlLayQtyF&, QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_C, Qt::AltModifier); }},
        {"×", [](TDSetlLayQtyF& w, QLineEdit*) { w.close(); }},
    };
    for (const Cancel& cancel : cancels)
        for (const bool ratio : {false, true}) {
            SCOPED_TRACE(std::string(cancel.how) + (ratio ? " in the ratios" : " in the coefficients"));
            dialog_script::clear();
            std::unique_ptr<TDSetlLayQtyF> window(ratio ? new TDSetSchoolRiseRateF : new TDSetlLayQtyF);
            ASSERT_TRUE(test::showActive(window.get()));
            auto* list = window->findChild<QTreeWidget*>("ListView1");
            QTreeWidgetItem* school = list->topLevelItem(0);
            ASSERT_TRUE(test::waitFor([&] { return list->viewport()->rect().contains(list->visualItemRect(school)); }));
            const QPoint cell = list->visualItemRect(school).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
            QLineEdit* editor = list->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, "abc");
            cancel.fire(*window, editor);
            EXPECT_TRUE(test::waitFor([&] { return !window->isVisible(); }));
            ASSERT_TRUE(test::waitForPosted());
            EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
            EXPECT_DOUBLE_EQ(stored(d, ratio ? "ExamQuotiety" : "LayQuotiety", district.schoolA), 0);
        }
}
