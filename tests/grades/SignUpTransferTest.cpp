/*
 * Tests the sign-up data transfer between installations. The export dialog writes a file holding
 * one register's rows for the kept units, plus the unit structure above them. The import dialog
 * matches file rows by student number against a chosen local register and moves each matched row
 * into the local class. TransferSource refuses files that are not sign-up files. The fixture
 * builds two registers, five sign-up rows over three classes (one of them in the other register)
 * and an output folder with the file path. Each test first writes the file, through the dialog or
 * ExportSignUpFile, and then reads it back or imports it.
 */
#include "common/setup/StartupSchema.h"
#include "grades/GradeTransfer.h"
#include "grades/LDataInMsg.h"
#include "grades/LSignDataIn.h"
#include "grades/LSignDataOut.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::pushFile;
using dialog_script::shownBoxes;

namespace {

// Stores the name as both SignName and ExamName and returns the new row's id from test::insertRow.
int addRegister(const QSqlDatabase& data, const QString& name) {
    return test::insertRow(data, "ZSign", {{"SignName", name}, {"ExamName", name}});
}

// ExamNumber is derived as "K" plus the student number, so "010240001" gives "K010240001". The
// import test checks this value after the move.
int addSignRow(const QSqlDatabase& data, int signId, int classId, const QString& no, const QString& name,
               const QString& place = QString()) {
    return test::insertRow(data, "ZSignTable",
                           {{"SignID", signId},
                            {"ClassID", classId},
                            {"StudentNo", no},
                            {"Name", name},
                            {"MsgPlace", place},
                            {"ExamNumber", "K" + no}});
}

class SignUpTransfer : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        DbQuery command(data.connectionName());
        EnsureExtraTables(&command, data);
        // The second register is expected to get the next id, because the export dialog's register
        // list is compared with signId and signId + 1.
        signId = addRegister(data, "2026招生");
        const int other = addRegister(data, "其他登记");
        addSignRow(data, signId, district.classA1, "010240001", "张伟", "东街1号");
        addSignRow(data, signId, district.classA1, "010240003", "李娜", "南街3号");
        addSignRow(data, signId, district.classA2, "010240004", "刘洋", "西街4号");
        addSignRow(data, signId, district.classB1, "011240001", "杨勇", "北街5号");
        // This row sits in a class that is kept but belongs to the other register, so it must not
        // reach the export.
        addSignRow(data, other, district.classA1, "010240002", "王芳", "别册");
        outDir = install.path("DBOut/");
        // The dialogs write into this folder, so it has to exist before any export.
        QDir().mkpath(outDir);
        file = outDir + "招生.MDB";
    }

    int signId = 0;
    QString outDir;
    QString file;
};

} // namespace

TEST_F(SignUpTransfer, ExportHoldsOneRegisterOfTheKeptUnits) {
    {
        auto dml = install.createDataModule<markkeep::TLDmlF>();
        TLSignDataOutF dialog;
        auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
        EXPECT_EQ(dialog.SignIDs(), QStringList({QString::number(signId), QString::number(signId + 1)}));
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("Edit1")->text().startsWith(dml->DBOutDir + "招生报名考试"));
        // Keeping unit "010" limits the export to classes under it, so 杨勇, whose number starts
        // with "011", is left out.
        tree->setCurrentItem(test::treeNode(tree, "010"));
        dialog.findChild<QToolButton*>("SpeedButton1")->click();
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(0);
        // Queues the path that the file dialog opened by Button3 will return.
        pushFile(file);
        dialog.findChild<QToolButton*>("Button3")->click();
        auto* button = dialog.findChild<QPushButton*>("Button1");
        pushAnswer(QMessageBox::Yes);
        button->click();
        EXPECT_EQ(shownBoxes().last().text, "已成功转出数据！");
        // 转出 is on again once the export has ended, and the next export writes its own file.
        ASSERT_TRUE(button->isEnabled());
        // A second export to a new path shows that the button and the dialog's state stay usable
        // after the first run.
        dialog.findChild<QLineEdit*>("Edit1")->setText(outDir + "再转.MDB");
        shownBoxes().clear();
        pushAnswer(QMessageBox::Yes);
        button->click();
        EXPECT_EQ(shownBoxes().last().text, "已成功转出数据！");
        EXPECT_TRUE(QFile::exists(outDir + "再转.MDB"));
    }
    // The inner block drops the database handle before closeDatabase removes the connection named
    // c.
    const QString c = "signup-file";
    {
        QSqlDatabase out = db::openDatabase(c, file);
        QStringList tables = db::tableNames(out);
        // SQLite creates sqlite_sequence for AUTOINCREMENT tables, so it is ignored when the table
        // set is compared.
        tables.removeAll("sqlite_sequence");
        tables.sort();
        EXPECT_EQ(tables, QStringList({"XClassStru", "ZSign", "ZSignTable"}));
        EXPECT_EQ(rowsOf(out, "SELECT SignName FROM ZSign"), QStringList{"2026招生"});
        EXPECT_EQ(rowsOf(out, "SELECT StudentNo FROM ZSignTable ORDER BY StudentNo"),
                  QStringList({"010240001", "010240003", "010240004"}));
        // The export carries the unit chain from "01" down to the kept classes' units.
        EXPECT_EQ(rowsOf(out, "SELECT UnitCode FROM XClassStru ORDER BY UnitCode"),
                  QStringList({"01", "010", "0100", "01000", "01001"}));
    }
    db::closeDatabase(c);
}

TEST_F(SignUpTransfer, ImportMatchesByStudentAndMovesRowsToTheLocalClass) {
    ExportSignUpFile(install.dataPath(), file, signId, {"01"});
    // A row of another register and a row of an unknown class, as a file not made by this export may hold.
    const QString c = "signup-edit";
    {
        QSqlDatabase out = db::openDatabase(c, file);
        // The first added row belongs to register 99, and the second to class 4242, which has no
        // counterpart locally.
        addSignRow(out, 99, district.classA2, "010240005", "陈静", "另册");
        addSignRow(out, signId, 4242, "010240002", "王芳", "无班");
        // Leaves the added rows in the file itself before another connection opens it.
        db::run(out, "PRAGMA journal_mode=DELETE");
    }
    db::closeDatabase(c);

    test::TestInstall other;
    QSqlDatabase local = other.data();
    // Four extra units shift the local ids, so a ClassID copied unchanged from the file would not
    // land in the matching local class.
    for (int i = 0; i < 4; ++i)
        test::insertUnit(local, QString("98%1").arg(i), "0", "旧单位", 1, -2);
    const test::SampleDistrict d = test::SampleDistrict::create(local);
    auto dml = other.createDataModule<markkeep::TLDmlF>();
    const int target = addRegister(local, "本地招生");
    addRegister(local, "另一册");
    // 张伟 already exists locally in classA2. The import must move him to classA1 and overwrite
    // MsgPlace with the file's value. 陈静 is matched too, although her row in the file came from
    // register 99.
    addSignRow(local, target, d.classA2, "010240001", "张伟", "旧址"); // re-classed locally
    addSignRow(local, target, d.classA2, "010240004", "刘洋", "旧址");
    addSignRow(local, target, d.classA2, "010240005", "陈静", "旧址");
    const int keptRow = addSignRow(local, target, d.classB1, "011240009", "本地生", "不动");
    // This row is absent from the file, and this snapshot must equal the row after the import.
    const QStringList kept = rowsOf(local, "SELECT * FROM ZSignTable WHERE ID=:I", {{"I", keptRow}});

    TLSignDataInF dialog;
    auto* combo = dialog.findChild<QComboBox*>("ComboBox1");
    auto* button = dialog.findChild<QPushButton*>("Button1");
    EXPECT_EQ(dialog.SignIDs().size(), 2);
    pushFile(file);
    dialog.findChild<QToolButton*>("Button3")->click();
    // Import needs both a file and a target register before the button turns on.
    EXPECT_FALSE(button->isEnabled()); // a file but no register yet
    choose(combo, 0);
    ASSERT_TRUE(button->isEnabled());
    pushAnswer(QMessageBox::Yes);
    button->click();

    // 李娜 and 杨勇 have no row in the target register, so they fail. 王芳's class is unknown locally,
    // so she is refused before the student check.
    EXPECT_EQ(dialog.LogWindow()->lineTexts(),
              QStringList({"开始转入学生招考数据……", "  ", "学生 [张伟] 的招考数据转入成功！",
                           "学生 [李娜] 没有参加[本地招生]，转入失败！", "学生 [刘洋] 的招考数据转入成功！",
                           "学生 [陈静] 的招考数据转入成功！", "学生 [杨勇] 没有参加[本地招生]，转入失败！",
                           "源招考学生[王芳]所在班级[]在目标数据库不存在，不能转入其招考信息！", "  ",
                           "招考学生数据转入完成！"}));
    EXPECT_EQ(rowsOf(local,
                     "SELECT StudentNo, ClassID, SignID, MsgPlace, ExamNumber FROM ZSignTable "
                     "WHERE ID <> :I ORDER BY StudentNo",
                     {{"I", keptRow}}),
              QStringList({QString("010240001|%1|%2|东街1号|K010240001").arg(d.classA1).arg(target),
                           QString("010240004|%1|%2|西街4号|K010240004").arg(d.classA2).arg(target),
                           QString("010240005|%1|%2|另册|K010240005").arg(d.classA2).arg(target)}));
    EXPECT_EQ(rowsOf(local, "SELECT * FROM ZSignTable WHERE ID=:I", {{"I", keptRow}}), kept);
}

TEST_F(SignUpTransfer, OnlySignUpFilesAreOpenedAsSuch) {
    ExportSignUpFile(install.dataPath(), file, signId, {"01"});
    TransferSource source;
    EXPECT_NO_THROW(source.openSignUpFile(file));
    // A grade file, or a file whose rows lack the student number, is no sign-up file.
    test::insertRow(data, "CExam", {{"ExamName", "考试"}});
    const QString grades = outDir + "成绩.MDB";
    const QString broken = outDir + "坏.MDB";
    QFile::copy(file, broken);
    {
        QSqlDatabase db = db::openDatabase("broken", broken);
        // Renaming StudentNo leaves the tables in place but removes the column a sign-up file is
        // checked for.
        db::run(db, "ALTER TABLE ZSignTable RENAME COLUMN StudentNo TO Number");
        db::run(db, "PRAGMA journal_mode=DELETE");
    }
    db::closeDatabase("broken");
    BuildTransferFile(install.dataPath(), grades, {"01"}, {{"CExam", QString()}}, {});
    // Each rejected path must throw and also leave the source closed, even though an earlier open
    // on the same source succeeded.
    for (const QString& path : {grades, broken}) {
        EXPECT_THROW(source.openSignUpFile(path), GradeTransferError);
        EXPECT_FALSE(source.isOpen());
    }
}
