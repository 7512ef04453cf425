#include "grades/GradeTransfer.h"
#include "grades/LDataIn.h"
#include "grades/LDataInMsg.h"
#include "grades/LDataOut.h"
#include "markkeep/base/LDml.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::pushFile;
using dialog_script::shownBoxes;

namespace {

// Every row of a database's tables, for "nothing changed" checks.
QStringList dump(const QSqlDatabase& data) {
    QStringList all;
    for (const QString& table : db::tableNames(data, false)) {
        all << "#" + table;
        all << rowsOf(data, "SELECT * FROM " + db::quoteName(table) + " ORDER BY rowid");
    }
    return all;
}

QString gradeTable(int examId) {
    return "CGradeScore" + QString::number(examId);
}

// The exporting install: an examination over the district with scores and teachers.
class GradeTransfer : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        setTemplate(data, {{"语文"}, {"数学"}, {"英语"}});
        examId = createExam();
        int score = 60;
        for (const QString& no : rowsOf(data, "SELECT StudentNo FROM " + gradeTable(examId) + " ORDER BY ID"))
            db::run(data, "UPDATE " + gradeTable(examId) + " SET 语文=:S, 数学=:S+1, 英语=:S+2 WHERE StudentNo=:N",
                    {{"S", score++}, {"N", no}});
        setTeacher(data, examId, district.classA1, "语文", "李老师", "T01");
        setTeacher(data, examId, district.classA1, QString(), "王班主", "T02");
        setTeacher(data, examId, district.classA1, "英语", "赵老师", "T03");
        setTeacher(data, examId, district.classB1, "数学", "孙老师", "T04");
        outDir = install.path("DBOut/");
        QDir().mkpath(outDir);
    }
    // Sets the teacher of a class and subject (empty subject: the head teacher).
    static void setTeacher(const QSqlDatabase& db, int exam, int classId, const QString& subject, const QString& name,
                           const QString& code) {
        const QVariant subjectId = subject.isEmpty()
                                       ? QVariant(-1)
                                       : db::scalar(db, "SELECT ID FROM CSubjects WHERE ExamID=:E AND SubjectName_c=:S",
                                                    {{"E", exam}, {"S", subject}});
        db::run(db,
                "UPDATE CTeachers SET TeacherName=:N, TeacherCode=:C WHERE ExamID=:E AND ClassID=:K AND SubjectID=:S",
                {{"N", name}, {"C", code}, {"E", exam}, {"K", classId}, {"S", subjectId}});
    }
    QString exportFile(const QStringList& units, const QString& name = "成绩.MDB") {
        const QString file = outDir + name;
        ExportGradeFile(install.dataPath(), file, examId, gradeTable(examId), units);
        return file;
    }

    int examId = 0;
    QString outDir;
};

// A second installation of the same district, whose rows have other IDs, with an examination of its own.
struct Receiver {
    test::TestInstall install;
    QSqlDatabase data;
    test::SampleDistrict district;
    int examId = 0;

    explicit Receiver(const QList<TemplateSubject>& subjects) {
        data = install.data();
        for (int i = 0; i < 5; ++i) // the district's units get IDs other than the sender's
            test::insertUnit(data, QString("99%1").arg(i), "0", "旧单位", 1, -2);
        district = test::SampleDistrict::create(data);
        setTemplate(data, subjects);
        grades::NewExamSetup setup;
        setup.name = "本校期中";
        setup.academicYear = "2025-2026";
        setup.term = "第一学期";
        setup.examKind = "期中";
        setup.states = {district.stateInSchool};
        setup.unitCodes = {"01"};
        examId = grades::CreateExam(data, setup);
    }
};

} // namespace

TEST(KeptUnits, ChosenUnitsTheirSubtreesAndAncestors) {
    test::TestInstall install;
    QSqlDatabase data = install.data();
    test::SampleDistrict::create(data);
    const struct {
        QStringList chosen;
        QStringList kept;
    } cases[] = {
        {{"01000"}, {"01000", "0100", "010", "01"}},                                  // a class: no sibling class
        {{"01000", "01100"}, {"01000", "0100", "010", "01", "01100", "0110", "011"}}, // two schools: both paths
        {{"010"}, {"010", "0100", "01000", "01001", "01"}},                           // a school: its whole subtree
        {{"0100", "01001"}, {"0100", "01000", "01001", "010", "01"}}, // a unit inside a chosen one: once
        {{"01"}, {"01", "010", "011", "0100", "0110", "01000", "01001", "01100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.join(',').toStdString());
        QStringList kept = KeptUnitCodes(data, c.chosen);
        QStringList expected = c.kept;
        kept.sort();
        expected.sort();
        EXPECT_EQ(kept, expected);
    }
}

TEST_F(GradeTransfer, ExportHoldsOnlyTheExamAndTheKeptUnits) {
    const int otherExam = createExam("期末考试");
    ASSERT_GT(otherExam, 0);
    const QString target = outDir + "成绩.MDB";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file of that name");
    }
    exportFile({"01000"});
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList{"成绩.MDB"});

    const QString connection = "exported";
    {
        QSqlDatabase file = db::openDatabase(connection, target);
        ASSERT_TRUE(file.isOpen());
        QStringList tables = db::tableNames(file);
        tables.removeAll("sqlite_sequence");
        tables.sort();
        QStringList expected{"CExam", "CSubjects", "CTeacherCode", "CTeachers", "XClassStru", gradeTable(examId)};
        expected.sort();
        EXPECT_EQ(tables, expected);
        EXPECT_EQ(rowsOf(file, "SELECT UnitCode FROM XClassStru ORDER BY UnitCode"),
                  QStringList({"01", "010", "0100", "01000"}));
        EXPECT_EQ(rowsOf(file, "SELECT ID FROM CExam"), QStringList{QString::number(examId)});
        EXPECT_EQ(rowsOf(file, "SELECT SubjectName_c FROM CSubjects ORDER BY SubjectIndex"),
                  QStringList({"语文", "数学", "英语"}));
        EXPECT_EQ(rowsOf(file, "SELECT DISTINCT ClassID FROM CTeachers"),
                  QStringList{QString::number(district.classA1)});
        EXPECT_EQ(rowsOf(file, "SELECT StudentNo FROM " + gradeTable(examId) + " ORDER BY StudentNo"),
                  QStringList({"010240001", "010240002", "010240003"}));
        EXPECT_EQ(db::scalar(file, "SELECT count(*) FROM CTeacherCode").toInt(),
                  db::scalar(data, "SELECT count(*) FROM CTeacherCode").toInt());
    }
    db::closeDatabase(connection);
}

// DBOut, deleted under the running program, is made again for the owner and group only.
TEST_F(GradeTransfer, ExportMakesItsFolderAgain) {
    const test::ScopedInstallFolder registered(install.path("."));
    const test::ScopedUmask umask(0022);
    ASSERT_TRUE(QDir(outDir).removeRecursively());
    EXPECT_TRUE(QFileInfo(exportFile({"01000"})).isFile());
    EXPECT_EQ(modeOf(outDir), 0770u);
}

TEST_F(GradeTransfer, FailedExportLeavesNoFileAndTheOldOneAsItWas) {
    const QString target = outDir + "成绩.MDB";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    db::run(data, "DROP TABLE " + gradeTable(examId));
    EXPECT_THROW(exportFile({"01"}), GradeTransferError);
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList{"成绩.MDB"});
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "kept");
    // Nor can the data database itself be the target.
    EXPECT_THROW(ExportGradeFile(install.dataPath(), install.dataPath(), examId, gradeTable(examId), {"01"}),
                 GradeTransferError);
}

// The dialog exports the chosen units into the chosen file; 转出 is on again once an export has ended, and the next
// export writes its own file.
TEST_F(GradeTransfer, ExportDialogWritesTheChosenUnitsAndExportsAgain) {
    auto dml = install.createDataModule<markkeep::TLDmlF>();
    TLDataOutF dialog;
    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    auto* button = dialog.findChild<QPushButton*>("Button1");
    auto* file = dialog.findChild<QLineEdit*>("Edit1");
    EXPECT_TRUE(file->text().startsWith(dml->DBOutDir + "成绩"));
    EXPECT_TRUE(file->text().endsWith(".MDB"));
    EXPECT_FALSE(button->isEnabled());
    tree->setCurrentItem(test::treeNode(tree, "01000"));
    dialog.findChild<QToolButton*>("SpeedButton1")->click();
    EXPECT_FALSE(button->isEnabled()); // no examination chosen yet
    choose(dialog.findChild<QComboBox*>("ComboBox1"), 0);
    ASSERT_TRUE(button->isEnabled());
    const QString target = outDir + "手选.MDB";
    pushFile(target);
    dialog.findChild<QToolButton*>("Button3")->click();
    EXPECT_EQ(file->text(), target);

    pushAnswer(QMessageBox::Yes);
    button->click();
    EXPECT_EQ(shownBoxes().last().text, "已成功转出数据！");
    EXPECT_TRUE(QFile::exists(target));

    ASSERT_TRUE(button->isEnabled());
    const QString second = outDir + "再转.MDB";
    file->setText(second);
    shownBoxes().clear();
    pushAnswer(QMessageBox::Yes);
    button->click();
    EXPECT_EQ(shownBoxes().last().text, "已成功转出数据！");
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(button->isEnabled());
}

// The export aimed at one of the install's databases, into the data folder or at a settings file in the system folder
// writes nothing and says why, as the file choices do; the files keep every byte. Into the install's own transfer
// folder, removed meanwhile, it writes; where a plain file takes the folder's place, the clerk is told that the folder
// cannot be made rather than to try again.
TEST_F(GradeTransfer, ExportDialogRefusesTheInstallsDatabasesAndMakesTheTransferFolderAgain) {
    auto dml = install.createDataModule<markkeep::TLDmlF>();
    const QString settings = install.path("System/System.Ini");
    if (!QFileInfo::exists(settings)) {
        ASSERT_TRUE(writeFile(settings, "[Settings]\r\n"));
    }
    const QByteArray settingsBytes = readFile(settings);
    const QByteArray systemBytes = readFile(install.systemPath());
    const QByteArray dataBytes = readFile(install.dataPath());
    TLDataOutF dialog;
    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    auto* button = dialog.findChild<QPushButton*>("Button1");
    auto* file = dialog.findChild<QLineEdit*>("Edit1");
    tree->setCurrentItem(test::treeNode(tree, "01000"));
    dialog.findChild<QToolButton*>("SpeedButton1")->click();
    choose(dialog.findChild<QComboBox*>("ComboBox1"), 0);
    for (const QString& target : {install.systemPath(), install.dataPath(), install.path("Datas/成绩.MDB"), settings}) {
        shownBoxes().clear();
        file->setText(target);
        pushAnswer(QMessageBox::Yes);
        button->click();
        const QString refusal = data_files::writeRefusal(target);
        EXPECT_FALSE(refusal.isEmpty());
        ASSERT_EQ(shownBoxes().size(), 2) << target.toStdString(); // the question, then the refusal
        EXPECT_EQ(shownBoxes().last().text, refusal);
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_FALSE(QFileInfo::exists(install.path("Datas/成绩.MDB")));
    EXPECT_EQ(readFile(settings), settingsBytes);
    EXPECT_EQ(readFile(install.systemPath()), systemBytes);
    EXPECT_EQ(readFile(install.dataPath()), dataBytes);

    ASSERT_TRUE(QDir(dml->DBOutDir).removeRecursively());
    file->setText(dml->DBOutDir + "成绩.MDB");
    pushAnswer(QMessageBox::Yes);
    button->click();
    EXPECT_EQ(shownBoxes().last().text, "已成功转出数据！");
    EXPECT_TRUE(QFileInfo(dml->DBOutDir + "成绩.MDB").isFile());

    const QString folder = QDir(dml->DBOutDir).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(writeFile(folder, "not a folder"));
    shownBoxes().clear();
    pushAnswer(QMessageBox::Yes);
    button->click();
    ASSERT_EQ(shownBoxes().size(), 2); // the question, then the folder
    EXPECT_EQ(shownBoxes().last().text, "文件夹 DBOut 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(readFile(folder), "not a folder");
}

// The file choice starts in the install's transfer folder, made again when it was removed; where a plain file takes its
// place, the clerk is told that the folder cannot be made and no choice opens, so the file shown stays as it was.
TEST_F(GradeTransfer, TheFileChoiceStartsInTheTransferFolderOrSaysItCannotBeMade) {
    auto dml = install.createDataModule<markkeep::TLDmlF>();
    const QString folder = QDir(dml->DBOutDir).absolutePath();
    TLDataOutF dialog;
    auto* file = dialog.findChild<QLineEdit*>("Edit1");
    auto* choice = dialog.findChild<QToolButton*>("Button3");
    const QString shown = file->text();

    ASSERT_TRUE(QDir(folder).removeRecursively());
    pushFile("");
    choice->click();
    ASSERT_EQ(dialog_script::fileRequests().size(), 1);
    EXPECT_EQ(dialog_script::fileRequests()[0].dir, shown);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(writeFile(folder, "not a folder"));
    shownBoxes().clear();
    pushFile(folder + ".MDB"); // what Enter would take in the install folder with the folder's name typed
    choice->click();
    EXPECT_EQ(dialog_script::fileRequests().size(), 1);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes()[0].text, "文件夹 DBOut 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。");
    EXPECT_EQ(file->text(), shown);
    EXPECT_EQ(readFile(folder), "not a folder");
}

TEST_F(GradeTransfer, ImportWritesScoresAndTeachersByStudentAndUnit) {
    exportFile({"010"});
    Receiver local({{"语文"}, {"数学2"}, {"英语口语"}});
    const QString table = gradeTable(local.examId);
    db::run(local.data, "UPDATE " + table + " SET State = 77, 语文 = 1, 数学2 = 2");
    db::run(local.data, "DELETE FROM " + table + " WHERE StudentNo = '010240005'");
    const QStringList untouched = rowsOf(local.data, "SELECT * FROM " + table + " WHERE StudentNo LIKE '011%'");

    auto dml = local.install.createDataModule<markkeep::TLDmlF>();
    TLDataInF dialog;
    auto* combo = dialog.findChild<QComboBox*>("ComboBox1");
    auto* button = dialog.findChild<QPushButton*>("Button1");
    auto* map = dialog.findChild<QTreeWidget*>("ListView1");

    // Choosing the target before the file is refused.
    choose(combo, 0);
    EXPECT_EQ(shownBoxes().last().text, "请先选择源数据！");
    EXPECT_EQ(combo->currentIndex(), -1);

    pushFile(outDir + "成绩.MDB");
    dialog.findChild<QToolButton*>("Button3")->click();
    choose(combo, 0);
    ASSERT_TRUE(button->isEnabled());
    // Only subjects are offered: the same names map themselves, the rest waits for a hand.
    QStringList shown;
    for (int i = 0; i < map->topLevelItemCount(); ++i)
        shown << map->topLevelItem(i)->text(0) + ">" + map->topLevelItem(i)->text(2);
    EXPECT_EQ(shown, QStringList({"语文>语文", "数学>不转入", "英语>不转入"}));
    QStringList offered;
    for (QAction* a : dialog.MapActions())
        offered << a->data().toString();
    EXPECT_EQ(offered, QStringList({"", "", "语文", "数学2", "英语口语"}));
    map->topLevelItem(1)->setSelected(true);
    dialog.NO1Click(dialog.MapActions().at(3));
    EXPECT_EQ(map->topLevelItem(1)->text(2), "数学2");

    pushAnswer(QMessageBox::Yes);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    TLDataInMsgF* log = dialog.LogWindow();
    ASSERT_TRUE(log);
    const QStringList expected = {
        "开始转入学生成绩数据……",
        "  ",
        "学生 [张伟] 的成绩转入成功！",
        "学生 [王芳] 的成绩转入成功！",
        "学生 [李娜] 的成绩转入成功！",
        "学生 [刘洋] 的成绩转入成功！",
        "学生 [陈静] 没有参加[本校期中]，转入失败！",
        "  ",
        "学生成绩数据转入完成！",
        "  ",
        "开始转入任课教师信息……",
        "  ",
        "源考试中[初一(1)班] 科目[班主任]任课教师转入成功！",
        "源考试中[初一(1)班] 科目[语文]任课教师转入成功！",
        "源考试中[初一(1)班] 科目[数学]没有设置任课教师！",
        "源考试中[初一(1)班] 科目[英语]任课教师转入成功！",
        "源考试中[初一(2)班] 科目[班主任]没有设置任课教师！",
        "源考试中[初一(2)班] 科目[语文]没有设置任课教师！",
        "源考试中[初一(2)班] 科目[数学]没有设置任课教师！",
        "源考试中[初一(2)班] 科目[英语]没有设置任课教师！",
        "  ",
        "任课教师数据转入完成！",
    };
    EXPECT_EQ(log->lineTexts(), expected);
    EXPECT_EQ(log->lineImages().mid(0, 7), QList<int>({0, -1, 1, 1, 1, 1, 2}));

    // Mapped subjects took the file's scores; the rest, the states and the students not in the file kept theirs.
    EXPECT_EQ(
        rowsOf(local.data, "SELECT StudentNo, 语文, 数学2, 英语口语, State FROM " + table + " ORDER BY StudentNo"),
        QStringList({"010240001|60|61|~|77", "010240002|61|62|~|77", "010240003|62|63|~|77", "010240004|63|64|~|77",
                     "011240001|1|2|~|77"}));
    EXPECT_EQ(rowsOf(local.data, "SELECT * FROM " + table + " WHERE StudentNo LIKE '011%'"), untouched);
    // Teachers went to the local class of the same code; 英语 found its subject by the beginning of the name.
    EXPECT_EQ(rowsOf(local.data,
                     "SELECT s.SubjectName_c, t.TeacherName, t.TeacherCode FROM CTeachers t LEFT JOIN CSubjects s "
                     "ON s.ID = t.SubjectID WHERE t.ExamID = :E AND t.TeacherName IS NOT NULL ORDER BY t.ID",
                     {{"E", local.examId}}),
              QStringList({"~|王班主|T02", "语文|李老师|T01", "英语口语|赵老师|T03"}));
    EXPECT_EQ(db::scalar(local.data, "SELECT count(*) FROM CTeachers WHERE ClassID <> :C AND TeacherName IS NOT NULL",
                         {{"C", local.district.classA1}})
                  .toInt(),
              0);

    // The saved log holds the lines of the list.
    const QString saved = local.install.path("Temp/log.txt");
    pushFile(saved);
    log->findChild<QPushButton*>("Button1")->click();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected.join("\r\n") + "\r\n");
}

TEST_F(GradeTransfer, ImportedScoresAreStoredToTheLocalSubjectsDecimals) {
    db::run(data, "UPDATE " + gradeTable(examId) + " SET 语文 = 80.6, 数学 = 80.56, 英语 = 80.55 WHERE StudentNo = :N",
            {{"N", "010240001"}});
    exportFile({"010"});
    Receiver local({{"语文", 0, 0}, {"数学", 0, 1}, {"英语", 1}});
    const QString table = gradeTable(local.examId);
    TransferSource source;
    source.openGradeFile(outDir + "成绩.MDB");
    ImportGradeFile(local.data, source, {local.examId, "本校期中", table},
                    AutomaticSubjectMap(source.subjectColumns(), LocalSubjectColumns(local.data, table)), {});
    // The assessed subject takes the text of the score as it came.
    EXPECT_EQ(rowsOf(local.data, "SELECT 语文, 数学, 英语 FROM " + table + " ORDER BY StudentNo LIMIT 2"),
              QStringList({"81|80.6|80.55", "61|62|63"}));
}

// The students written have their computed subjects computed from the scores that came; a computed subject the file
// brings keeps the file's score, and students not in the file keep theirs.
TEST_F(GradeTransfer, ImportedStudentsHaveTheirComputedSubjectsComputed) {
    exportFile({"010"});
    Receiver local({{"语文"}, {"数学"}, {"英语", 0, 1, 1, "语文"}, {"总分", 0, 1, 1, "语文+数学"}});
    const QString table = gradeTable(local.examId);
    db::run(local.data, "UPDATE " + table + " SET 总分 = 1");
    TransferSource source;
    source.openGradeFile(outDir + "成绩.MDB");
    ImportGradeFile(local.data, source, {local.examId, "本校期中", table},
                    AutomaticSubjectMap(source.subjectColumns(), LocalSubjectColumns(local.data, table)), {});
    EXPECT_EQ(rowsOf(local.data, "SELECT StudentNo, 语文, 数学, 英语, 总分 FROM " + table + " ORDER BY StudentNo"),
              QStringList({"010240001|60|61|62|121", "010240002|61|62|63|123", "010240003|62|63|64|125",
                           "010240004|63|64|65|127", "010240005|64|65|66|129", "011240001|~|~|~|1"}));
}

TEST_F(GradeTransfer, ForeignFilesAreRefusedChangingNothing) {
    const QString good = exportFile({"01"});
    auto variant = [&](const QString& name, const QString& sql) {
        const QString path = outDir + name;
        QFile::copy(good, path);
        const QString c = "variant-" + name;
        {
            QSqlDatabase db = db::openDatabase(c, path);
            db::runScript(db, sql);
            db::run(db, "PRAGMA journal_mode=DELETE");
        }
        db::closeDatabase(c);
        return path;
    };
    const QString text = outDir + "text.MDB";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database at all");
    }
    createExam("期末考试");
    const QString files[] = {
        text,
        install.dataPath(), // a data database, not a file made for the transfer
        variant("noteachers.MDB", "DROP TABLE CTeachers"),
        variant("otherTable.MDB", "UPDATE CExam SET GradeTableName = 'XClassStru'"),
        variant("noScores.MDB", "DROP TABLE " + gradeTable(examId)),
        variant("trigger.MDB", "CREATE TRIGGER t AFTER UPDATE ON CExam BEGIN DELETE FROM CSubjects; END"),
        variant("noStudentNo.MDB", "ALTER TABLE " + gradeTable(examId) + " RENAME COLUMN StudentNo TO Number"),
    };
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        TransferSource source;
        try {
            source.openGradeFile(path);
            ADD_FAILURE() << "opened";
        } catch (const GradeTransferError& e) {
            EXPECT_EQ(e.message(), notTransferFileMessage());
        }
        EXPECT_FALSE(source.isOpen());
    }

    // In the dialog: the message, no target, nothing imported.
    Receiver local({{"语文"}});
    const QStringList before = dump(local.data);
    auto dml = local.install.createDataModule<markkeep::TLDmlF>();
    TLDataInF dialog;
    pushFile(files[2]);
    dialog.findChild<QToolButton*>("Button3")->click();
    choose(dialog.findChild<QComboBox*>("ComboBox1"), 0);
    EXPECT_EQ(shownBoxes().last().text, notTransferFileMessage());
    EXPECT_EQ(dialog.findChild<QComboBox*>("ComboBox1")->currentIndex(), -1);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("Button1")->isEnabled());
    EXPECT_EQ(dump(local.data), before);
}

TEST_F(GradeTransfer, AnErrorHalfwayStopsWithoutSuccess) {
    exportFile({"0100"});
    Receiver local({{"语文"}});
    const QString table = gradeTable(local.examId);
    db::run(local.data, "CREATE TRIGGER stop BEFORE UPDATE ON " + table +
                            " WHEN old.StudentNo = '010240002' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    auto dml = local.install.createDataModule<markkeep::TLDmlF>();
    TLDataInF dialog;
    pushFile(outDir + "成绩.MDB");
    dialog.findChild<QToolButton*>("Button3")->click();
    choose(dialog.findChild<QComboBox*>("ComboBox1"), 0);
    pushAnswer(QMessageBox::Yes);
    dialog.findChild<QPushButton*>("Button1")->click();

    const QStringList lines = dialog.LogWindow()->lineTexts();
    EXPECT_EQ(lines.mid(2), QStringList({"学生 [张伟] 的成绩转入成功！", "数据转入出错，转入已中止！"}));
    EXPECT_EQ(dialog.LogWindow()->lineImages().last(), 2);
    EXPECT_EQ(shownBoxes().last().text, "数据转入出错，未能完成数据转入！");
    EXPECT_EQ(rowsOf(local.data, "SELECT StudentNo, 语文 FROM " + table + " WHERE StudentNo LIKE '0102%' ORDER BY ID"),
              QStringList({"010240001|60", "010240002|~", "010240003|~", "010240004|~", "010240005|~"}));
}

TEST_F(GradeTransfer, TheMapOffersSubjectsOnly) {
    // A score table with the home address has eight fixed columns; none of them is offered or written.
    grades::NewExamSetup setup;
    setup.name = "带地址考试";
    setup.states = {district.stateInSchool};
    setup.unitCodes = {"01"};
    setup.withAddress = true;
    examId = grades::CreateExam(data, setup);
    exportFile({"01"});
    TransferSource source;
    source.openGradeFile(outDir + "成绩.MDB");
    EXPECT_EQ(source.subjectColumns(), QStringList({"语文", "数学", "英语"}));
    EXPECT_EQ(LocalSubjectColumns(data, gradeTable(examId)), QStringList({"语文", "数学", "英语"}));
    const QList<SubjectMapping> map = AutomaticSubjectMap({"语文", "Math", "物理"}, {"math", "语文"});
    QStringList shown;
    for (const SubjectMapping& m : map)
        shown << m.source + ">" + m.target;
    EXPECT_EQ(shown, QStringList({"语文>语文", "Math>math", "物理>"}));

    // A map that names a fixed column writes nothing there.
    const QStringList states = rowsOf(data, "SELECT State FROM " + gradeTable(examId) + " ORDER BY ID");
    ImportGradeFile(data, source, {examId, "带地址考试", gradeTable(examId)},
                    {{"语文", "State"}, {"数学", "HomeAddress"}}, {});
    EXPECT_EQ(rowsOf(data, "SELECT State FROM " + gradeTable(examId) + " ORDER BY ID"), states);
    EXPECT_EQ(db::scalar(data, "SELECT count(*) FROM " + gradeTable(examId) + " WHERE HomeAddress IS NOT NULL").toInt(),
              0);
}
