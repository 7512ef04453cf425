#include "platform/Clock.h"
#include "roll/LClsOver.h"
#include "tests/roll/RollTest.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>

using namespace rolltest;

namespace {

// Today is 2027-07-01: 初一(1)班 graduates today, 初一(2)班 tomorrow, 一年级(1)班 graduated last year.
struct Graduation : RollFixture {
    Graduation() {
        appclock::setFixed(QDateTime(QDate(2027, 7, 1), QTime(9, 0)));
        dialog_script::clear();
        setClass(d.classA1, "2027-07-01", 1);
        setClass(d.classA2, "2027-07-02", 1);
        setClass(d.classB1, "2026-07-01", 2);
    }
    ~Graduation() override { appclock::setFixed(QDateTime()); }

    void setClass(int id, const QString& overDate, int kind) {
        db::run(data(), "UPDATE XClassStru SET OverDate=:D, CodeKind=:K WHERE ID=:ID",
                {{"D", overDate}, {"K", kind}, {"ID", id}});
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return db::scalar(data(), sql, params).toInt(); }
    int kindOf(int classId) { return count("SELECT CodeKind FROM XClassStru WHERE ID=:ID", {{"ID", classId}}); }
    static QStringList captions(const QListWidget* list) {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }
    static QString page(TLClsOverF& w) {
        return w.findChild<QStackedWidget*>("PageControl1")->currentWidget()->objectName();
    }
    static QString log(TLClsOverF& w) { return w.findChild<QPlainTextEdit*>("Memo1")->toPlainText(); }
    // Moves every offered class to the right and confirms.
    static void graduateAll(TLClsOverF& w) {
        click(&w, "SpeedButton2");
        dialog_script::pushAnswer(QMessageBox::Yes);
        click(&w, "Button2");
    }
};

} // namespace

TEST_F(Graduation, OffersTheClassesWhoseDateHasCome) {
    // A date held with its time is still that day; one that is no date is never offered.
    const int withTime = test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
    setClass(withTime, "2027-07-01 00:00:00", 1);
    const int noDate = test::insertUnit(data(), "01003", "0100", "初一(4)班", 4, 1);
    setClass(noDate, "", 1);
    TLClsOverF w;
    EXPECT_EQ(w.windowTitle(), "班级毕业管理");
    EXPECT_EQ(page(w), "Step1");
    EXPECT_EQ(captions(w.ListView1), QStringList({"第一中学:初一(1)班", "第一中学:初一(3)班"}));
    EXPECT_FALSE(enabled(&w, "Button2"));

    // Moving one way and back; the button follows the right-hand list.
    w.ListView1->item(1)->setSelected(true);
    click(&w, "SpeedButton1");
    EXPECT_EQ(captions(w.ListView1), QStringList({"第一中学:初一(1)班"}));
    EXPECT_EQ(captions(w.ListView2), QStringList({"第一中学:初一(3)班"}));
    EXPECT_TRUE(enabled(&w, "Button2"));
    click(&w, "SpeedButton4");
    EXPECT_EQ(captions(w.ListView1), QStringList({"第一中学:初一(1)班", "第一中学:初一(3)班"}));
    EXPECT_TRUE(w.ListView2->count() == 0);
    EXPECT_FALSE(enabled(&w, "Button2"));
}

// Classes of the same name in several schools are told apart by their school; a class under no school shows its
// name alone.
TEST_F(Graduation, EachClassIsShownWithItsSchool) {
    setClass(d.classB1, "2027-06-30", 1);
    db::run(data(), "UPDATE XClassStru SET UnitCode_c='初一(1)班' WHERE ID=:ID", {{"ID", d.classB1}});
    const int astray = test::insertUnit(data(), "09000", "0900", "初一(1)班", 4, 1);
    setClass(astray, "2027-07-01", 1);
    TLClsOverF w;
    EXPECT_EQ(captions(w.ListView1), QStringList({"第一中学:初一(1)班", "实验小学:初一(1)班", "初一(1)班"}));
    w.ListView1->item(1)->setSelected(true);
    click(&w, "SpeedButton1");
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "Button2");
    EXPECT_EQ(dialog_script::shownBoxes().first().text, "真的要将班级\r\n\n[实验小学:初一(1)班]\r\n\n毕业吗？");
    EXPECT_EQ(log(w), "正在对班级 [实验小学:初一(1)班] 进行毕业处理……………完成！\n----");
    EXPECT_EQ(kindOf(d.classB1), 2);
    EXPECT_EQ(kindOf(d.classA1), 1);
}

TEST_F(Graduation, WithoutAClassThePlaceholderStays) {
    setClass(d.classA1, "2027-07-02", 1);
    TLClsOverF w;
    EXPECT_EQ(captions(w.ListView1), QStringList({"当前没有可毕业的班级！"}));
    click(&w, "SpeedButton2");
    EXPECT_EQ(w.ListView1->count(), 1);
    EXPECT_EQ(w.ListView2->count(), 0);
    EXPECT_FALSE(enabled(&w, "Button2"));
}

TEST_F(Graduation, NoLeavesEverythingAsItWas) {
    TLClsOverF w;
    click(&w, "SpeedButton2");
    dialog_script::pushAnswer(QMessageBox::No);
    click(&w, "Button2");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "真的要将班级\r\n\n[第一中学:初一(1)班]\r\n\n毕业吗？");
    EXPECT_EQ(page(w), "Step1");
    EXPECT_EQ(kindOf(d.classA1), 1);
    EXPECT_EQ(count("SELECT count(*) FROM XOverStudents"), 0);
}

TEST_F(Graduation, MovesTheStudentsAndKeepsTheSuspendedOnes) {
    // 张伟 suspended, 王芳 lent out, 李娜 the class's own; one without a kind counts as the class's own.
    const QList<int> a1 = d.studentsA1;
    db::run(data(), "UPDATE XStudents SET StudentKind=2 WHERE ID=:ID", {{"ID", a1[0]}});
    db::run(data(), "UPDATE XStudents SET StudentKind=3 WHERE ID=:ID", {{"ID", a1[1]}});
    const int noKind = addStudent("010240009", "赵敏", "女", d.classA1, 0);
    db::run(data(), "UPDATE XStudents SET StudentKind=NULL, Tel='5551234' WHERE ID=:ID", {{"ID", noKind}});
    const int before = count("SELECT count(*) FROM XStudents");

    TLClsOverF w;
    graduateAll(w);
    EXPECT_EQ(page(w), "Step2");
    EXPECT_EQ(dialog_script::lastText(), "班级毕业处理完成！");
    EXPECT_TRUE(enabled(&w, "Button6"));
    EXPECT_EQ(log(w), "正在对班级 [第一中学:初一(1)班] 进行毕业处理……………完成！\n----");

    EXPECT_EQ(kindOf(d.classA1), 2);
    EXPECT_EQ(kindOf(d.classA2), 1);
    // Every student of the class is among the graduates, with his own ID, columns and the day.
    EXPECT_EQ(
        count("SELECT count(*) FROM XOverStudents WHERE ClassID=:C AND OverDate='2027-07-01'", {{"C", d.classA1}}), 4);
    EXPECT_EQ(db::scalar(data(), "SELECT Name||Tel FROM XOverStudents WHERE ID=:ID", {{"ID", noKind}}).toString(),
              "赵敏5551234");
    EXPECT_EQ(count("SELECT StudentKind FROM XOverStudents WHERE ID=:ID", {{"ID", a1[1]}}), 3);
    // Only the suspended student stays on the roll, in his class.
    EXPECT_EQ(count("SELECT count(*) FROM XStudents WHERE ClassID=:C", {{"C", d.classA1}}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM XStudents WHERE ID=:ID", {{"ID", a1[0]}}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM XStudents"), before - 3);

    // The class is gone from the classes on offer.
    TLClsOverF again;
    EXPECT_EQ(captions(again.ListView1), QStringList({"当前没有可毕业的班级！"}));
}

TEST_F(Graduation, AClassWithoutStudentsGraduatesToo) {
    db::run(data(), "DELETE FROM XStudents WHERE ClassID=:C", {{"C", d.classA1}});
    TLClsOverF w;
    graduateAll(w);
    EXPECT_EQ(log(w), "正在对班级 [第一中学:初一(1)班] 进行毕业处理……………完成！\n----");
    EXPECT_EQ(kindOf(d.classA1), 2);
}

// A failure in the middle of a class (its students copied, one of them cannot leave the roll) leaves that class as
// it was; the classes before it stay graduated, and a second run copies nobody twice.
TEST_F(Graduation, AFailedClassIsLeftUntouched) {
    setClass(d.classA2, "2027-06-30", 1);
    db::run(data(), "CREATE TRIGGER KeepOne BEFORE DELETE ON XStudents WHEN OLD.ID=" +
                        QString::number(d.studentsA2.last()) + " BEGIN SELECT RAISE(ABORT, 'held'); END");
    {
        TLClsOverF w;
        graduateAll(w);
        EXPECT_NE(dialog_script::lastText(), "班级毕业处理完成！");
        // The database's own words go to the log; the user reads the program's.
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText));
        EXPECT_TRUE(enabled(&w, "Button6"));
        EXPECT_EQ(log(w).split('\n').first(), "正在对班级 [第一中学:初一(1)班] 进行毕业处理……………完成！");
        EXPECT_FALSE(log(w).contains("初一(2)班] 进行毕业处理……………完成！"));
    }
    EXPECT_EQ(kindOf(d.classA1), 2);
    EXPECT_EQ(kindOf(d.classA2), 1);
    EXPECT_EQ(count("SELECT count(*) FROM XOverStudents WHERE ClassID=:C", {{"C", d.classA2}}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM XStudents WHERE ClassID=:C", {{"C", d.classA2}}), 2);

    db::run(data(), "DROP TRIGGER KeepOne");
    TLClsOverF w;
    EXPECT_EQ(captions(w.ListView1), QStringList({"第一中学:初一(2)班"}));
    graduateAll(w);
    EXPECT_EQ(dialog_script::lastText(), "班级毕业处理完成！");
    EXPECT_EQ(count("SELECT count(*) FROM XOverStudents"), 5);
    EXPECT_EQ(count("SELECT count(DISTINCT ID) FROM XOverStudents"), 5);
}
