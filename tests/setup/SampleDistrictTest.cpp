#include "platform/Database.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SetupRun {
    int exitCode = -1;
    QString messages;
};

// Runs the setup program on a folder, giving the administrator's password on standard input.
SetupRun runSetup(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QUILLMARK_SETUP_PROGRAM), args);
    p.write("secret-pass\n");
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

int count(const QSqlDatabase& data, const QString& sql) {
    return db::scalar(data, sql).toInt();
}

} // namespace

TEST(SampleDistrict, FirstSetupWithSampleLaysOutSchoolsClassesAndStudentsAndLeavesDataAloneLater) {
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain");
    const QString folder = dir.filePath("Quillmark");
    SetupRun run = runSetup({plain});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    run = runSetup({"--sample", folder});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    EXPECT_TRUE(run.messages.contains("Sample district laid out")) << run.messages.toStdString();
    {
        QSqlDatabase data = db::openDatabase("sample-plain", plain + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        // Without the option the install holds the top node only.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru"), 1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents"), 0);
    }
    db::closeDatabase("sample-plain");

    {
        QSqlDatabase data = db::openDatabase("sample-check", folder + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=-2 AND CodeLevel=1 AND UnitCode='01'"),
                  1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=-1 AND ParentCode='01'"), 3);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=0"), 18);
        const int classes = count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=1");
        EXPECT_GE(classes, 36);
        // Every class hangs under a grade of its school and has its number rules.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru c JOIN XClassStru g ON g.UnitCode=c.ParentCode "
                              "WHERE c.CodeKind=1 AND g.CodeKind=0 AND c.UnitCode LIKE g.UnitCode || '%'"),
                  classes);
        EXPECT_EQ(count(data, "SELECT count(DISTINCT UnitID) FROM XStudentNoRole"), classes);

        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents"), 360);
        EXPECT_EQ(count(data, "SELECT count(DISTINCT StudentNo) FROM XStudents"), 360);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents s JOIN XClassStru c ON c.ID=s.ClassID "
                              "WHERE c.CodeKind=1"),
                  360);
        // The usual states: most on the roll, the others come in, suspended, lost or lent out, each state a value
        // of the code table with the student kind that goes with it.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents s JOIN XCodeData d ON d.ID=s.State "
                              "WHERE d.CodeTypeName='学生状态'"),
                  360);
        EXPECT_GT(count(data, "SELECT count(*) FROM XStudents s JOIN XCodeData d ON d.ID=s.State "
                              "WHERE d.CodeValue='在读' AND s.StudentKind=0"),
                  250);
        EXPECT_GE(count(data, "SELECT count(DISTINCT State) FROM XStudents"), 5);
        EXPECT_EQ(count(data, "SELECT count(DISTINCT StudentKind) FROM XStudents"), 4);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents s JOIN XCodeData d ON d.ID=s.State "
                              "WHERE d.CodeValue IN ('休学', '流失') AND s.StudentKind<>2"),
                  0);
        db::run(data, "UPDATE XStudents SET Name='改过的名字' WHERE ID=1");
    }
    db::closeDatabase("sample-check");

    // Later runs leave the data alone.
    run = runSetup({"--sample", folder});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    EXPECT_TRUE(run.messages.contains("no sample district")) << run.messages.toStdString();
    {
        QSqlDatabase data = db::openDatabase("sample-again", folder + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents"), 360);
        EXPECT_EQ(db::scalar(data, "SELECT Name FROM XStudents WHERE ID=1").toString(), "改过的名字");
    }
    db::closeDatabase("sample-again");
}
