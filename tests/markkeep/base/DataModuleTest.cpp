/*
 * Tests the grade data module built over a scratch install. Building it registers it as
 * markkeep::LDmlF and as the shared module, sets its folders from the install directory and
 * upgrades older data databases. Destroying it clears that registration and the user's online
 * flag. The upgrade tests reshape the data database before createDml, so that the constructor's
 * upgrade step meets an old, complete or broken schema.
 */
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

std::unique_ptr<markkeep::TLDmlF> createDml(TestInstall& t) {
    return t.createDataModule<markkeep::TLDmlF>();
}

} // namespace

TEST(GradeDataModule, FoldersQueriesAndTheOnlineFlag) {
    TestInstall t;
    // The help file is created before the module, and helpFile() returns its path.
    QFile chm(t.path("Markkeep.chm"));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    auto dml = createDml(t);
    EXPECT_EQ(markkeep::LDmlF, dml.get());
    EXPECT_EQ(sharedDml(), dml.get());
    EXPECT_EQ(dml->TotalsDir, t.dir() + "GradeTotals/");
    EXPECT_EQ(dml->BackupDir, t.dir() + "DataBakup/");
    EXPECT_EQ(dml->DBOutDir, t.dir() + "DBOut/");
    EXPECT_EQ(dml->SysConfigFile, t.dir() + "System/SysConfig.Ini");
    EXPECT_EQ(dml->helpFile(), t.path("Markkeep.chm"));

    QSqlDatabase d = t.data();
    test::insertRow(d, "CSubjects", {{"ExamID", 4}, {"SubjectIndex", 1}, {"SubjectName_c", "数学"}});
    test::insertRow(d, "CSubjects", {{"ExamID", 4}, {"SubjectIndex", 0}, {"SubjectName_c", "语文"}});
    test::insertRow(d, "CSubjects", {{"ExamID", -1}, {"SubjectIndex", 0}, {"SubjectName_c", "模板"}});
    // Only the rows with ExamID 4 come back, ordered by SubjectIndex, so 语文 (0) comes before 数学
    // (1); the template row with ExamID -1 is left out.
    dml->LQySubjects.setParam("AExamID", 4);
    dml->LQySubjects.open();
    QStringList names;
    while (dml->LQySubjects.query().next())
        names << dml->LQySubjects.query().value("SubjectName_c").toString();
    dml->LQySubjects.close();
    EXPECT_EQ(names, QStringList({"语文", "数学"}));

    // The user is online from the login to the end of the data module, whatever the letter case.
    auto online = [&] { return db::scalar(t.system(), "SELECT OnLine FROM LUsers WHERE UserName='admin'").toInt(); };
    dml->SetCurrentUserOnline("Admin");
    EXPECT_EQ(online(), 1);
    // Destroying the module sets the flag back to 0 and clears the global pointer.
    dml.reset();
    EXPECT_EQ(online(), 0);
    EXPECT_EQ(markkeep::LDmlF, nullptr);
}

TEST(GradeDataModule, UpgradeOfAnOldDatabaseAddsTheTablesAndTheRatio) {
    TestInstall t;
    QSqlDatabase d = t.data();
    test::SampleDistrict::create(d);
    // The sign-up view is dropped before its table, and XClassStru is rebuilt without
    // ExamQuotiety, to copy a database made before those existed.
    db::run(d, "DROP VIEW VSign_Up");
    db::run(d, "DROP TABLE XSign_Up");
    db::run(d, "DROP TABLE ZSignTable");
    db::run(d, "DROP TABLE ZSign");
    // The class structure as it was before the ratio.
    db::runScript(d, "CREATE TABLE XOld (ID INTEGER PRIMARY KEY AUTOINCREMENT, UnitCode TEXT, ParentCode TEXT, "
                     "UnitCode_c TEXT, CodeLevel INTEGER, CodeKind INTEGER, ClassStartDate TEXT, "
                     "LengthOfSchooling INTEGER, OverDate TEXT, LayQuotiety REAL DEFAULT 0);\n"
                     "INSERT INTO XOld SELECT ID, UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind, "
                     "ClassStartDate, LengthOfSchooling, OverDate, LayQuotiety FROM XClassStru;\n"
                     "DROP TABLE XClassStru;\n"
                     "ALTER TABLE XOld RENAME TO XClassStru;\n");
    auto dml = createDml(t);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    for (const char* name : {"ZSign", "ZSignTable", "XSign_Up", "VSign_Up"})
        EXPECT_TRUE(db::tableExists(d, name)) << name;
    // The upgrade gives all eight existing units an ExamQuotiety of 1, and a unit inserted
    // afterwards also gets 1, so the added column has that default.
    EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM XClassStru WHERE ExamQuotiety=1").toInt(), 8);
    const int unit = test::insertUnit(d, "012", "01", "新学校", 2, -1);
    EXPECT_EQ(db::scalar(d, "SELECT ExamQuotiety FROM XClassStru WHERE ID=:id", {{"id", unit}}).toDouble(), 1.0);
}

TEST(GradeDataModule, UpgradeOfACompleteDatabaseChangesNothing) {
    TestInstall t;
    QSqlDatabase d = t.data();
    test::SampleDistrict district = test::SampleDistrict::create(d);
    { auto first = createDml(t); }
    // The first module, already destroyed, fully upgraded the database. The schema is then
    // snapshotted, and the second module must change neither the schema nor a ratio set by hand.
    db::run(d, "UPDATE XClassStru SET ExamQuotiety=0.95 WHERE ID=:id", {{"id", district.schoolA}});
    const QStringList before = test::schemaOf(d);
    auto dml = createDml(t);
    EXPECT_EQ(test::schemaOf(d), before);
    EXPECT_EQ(db::scalar(d, "SELECT ExamQuotiety FROM XClassStru WHERE ID=:id", {{"id", district.schoolA}}).toDouble(),
              0.95);
}

TEST(GradeDataModule, AFailingUpgradeChangesNothingAndTheProgramGoesOn) {
    TestInstall t;
    QSqlDatabase d = t.data();
    db::run(d, "DROP TABLE ZSignTable");
    db::run(d, "DROP TABLE ZSign");
    // A class structure the ratio cannot be added to.
    db::run(d, "DROP TABLE XClassStru");
    // With XClassStru replaced by a view, adding the ratio fails after the sign-up tables were
    // made. The module is still created, shows one error box titled with the application name and
    // keeps its connection open.
    db::run(d, "CREATE VIEW XClassStru AS SELECT 1 AS ID");
    auto dml = createDml(t);
    EXPECT_TRUE(dml->created());
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].title, QApplication::applicationName());
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
    // The sign-up tables made before the failing step are undone with it.
    EXPECT_FALSE(db::tableExists(d, "ZSign"));
    EXPECT_FALSE(db::tableExists(d, "ZSignTable"));
    EXPECT_TRUE(dml->ADOConnTeacher().isOpen());
}
