/*
 * Provides per-test install folders, each copied from one template that install_setup lays out on
 * first use. Each copy gets its own uniquely named database connections and its own error log. The
 * constructor copies the template, clears the dialog script and points the error log at the
 * folder. The destructor resets the log only if it still points there and closes both connections.
 * Free helpers dump a schema, insert rows from maps and fill a sample district.
 */
#include "tests/support/TestInstall.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

namespace test {

namespace {
// Atomic fetch-and-add gives every fixture in the process distinct connection names.
QAtomicInt g_counter;

// The template install folder, laid out once per test program.
const QString& templateDir() {
    // The directory lives until the program exits; if setup throws, ready stays false and the next
    // call retries in the same directory.
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        QString error;
        if (!install_setup::setup(dir.path(), kAdminPassword, &error))
            throw std::runtime_error("test install folder: " + error.toStdString());
        ready = true;
    }
    static const QString path = dir.path();
    return path;
}

void copyTree(const QString& from, const QString& to) {
    // The iterator copies files only, so the empty install folders are created explicitly on the
    // next lines.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    for (const QString& name : install_setup::folderNames())
        QDir().mkpath(to + '/' + name);
    while (it.hasNext()) {
        const QString source = it.next();
        // The source's prefix is swapped for the target root: from "/t/a" and source
        // "/t/a/System/x.mdb" give to + "/System/x.mdb".
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// The connection of this name, opened on the file when it is not open yet.
QSqlDatabase openConnection(const QString& name, const QString& path) {
    // database(name, false) does not open the connection, so a connection that exists but has been
    // closed is opened again here.
    if (!QSqlDatabase::contains(name) || !QSqlDatabase::database(name, false).isOpen())
        db::openDatabase(name, path);
    return QSqlDatabase::database(name, false);
}
} // namespace

TestInstall::TestInstall() {
    copyTree(templateDir(), dir_.path());
    // The first fixture gets n = 0, giving "test-data#0" and "test-sys#0".
    const int n = g_counter.fetchAndAddRelaxed(1);
    dataConn_ = QString("test-data#%1").arg(n);
    sysConn_ = QString("test-sys#%1").arg(n);
    dialog_script::clear();
    error_log::setFile(logPath());
}

TestInstall::~TestInstall() {
    // The log is reset only if it is still this folder's, so a setting made by a later fixture is
    // left alone.
    if (error_log::file() == logPath())
        error_log::setFile(QString());
    db::closeDatabase(dataConn_);
    db::closeDatabase(sysConn_);
}

QString TestInstall::logPath() const {
    return path("Temp/") + error_log::kFileName;
}

QString TestInstall::logText() const {
    QFile file(logPath());
    // Returns an empty string when the log file does not exist yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QSqlDatabase TestInstall::data() {
    return openConnection(dataConn_, dataPath());
}

QSqlDatabase TestInstall::system() {
    return openConnection(sysConn_, systemPath());
}

void TestInstall::expectCreated(TLDmlBase& dml) {
    // On failure the message carries the last dialog text, where the data module's error ends up.
    if (!dml.DataModuleCreate())
        ADD_FAILURE() << "data module did not open: " << dialog_script::lastText().toStdString();
}

QStringList schemaOf(const QSqlDatabase& database) {
    QStringList rows;
    // Ordering by type and then name makes two dumps comparable row by row.
    QSqlQuery q = db::run(database, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    while (q.next())
        rows << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
    return rows;
}

int insertRow(const QSqlDatabase& database, const QString& table, const QVariantMap& values) {
    QStringList names, marks;
    // Columns and named placeholders both come from the map's keys in the same iteration, so they
    // line up and bind by name.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << db::quoteName(it.key());
        marks << ':' + it.key();
    }
    QSqlQuery q = db::run(
        database,
        QString("INSERT INTO %1 (%2) VALUES (%3)").arg(db::quoteName(table), names.join(','), marks.join(',')), values);
    return q.lastInsertId().toInt();
}

int insertUnit(const QSqlDatabase& data, const QString& code, const QString& parent, const QString& name, int level,
               int kind) {
    // Start date, schooling length and end date are fixed for every unit.
    return insertRow(data, "XClassStru",
                     {{"UnitCode", code},
                      {"ParentCode", parent},
                      {"UnitCode_c", name},
                      {"CodeLevel", level},
                      {"CodeKind", kind},
                      {"ClassStartDate", "2024-09-01"},
                      {"LengthOfSchooling", 3},
                      {"OverDate", "2027-07-01"}});
}

SampleDistrict SampleDistrict::create(const QSqlDatabase& data) {
    SampleDistrict d;
    // Only the units table is emptied first; rows added to other tables pile up if create runs
    // twice.
    db::run(data, "DELETE FROM XClassStru");
    auto unit = [&](const QString& code, const QString& parent, const QString& name, int level, int kind) {
        return insertUnit(data, code, parent, name, level, kind);
    };
    // Each child's code is its parent's code plus one digit, while the level rises by one and the
    // kind from -2 to 1 at each step down.
    d.topId = unit("01", "", "示范区教育局", 1, -2);
    d.schoolA = unit("010", "01", "第一中学", 2, -1);
    d.schoolB = unit("011", "01", "实验小学", 2, -1);
    d.gradeA1 = unit("0100", "010", "初一年级", 3, 0);
    d.gradeB1 = unit("0110", "011", "一年级", 3, 0);
    d.classA1 = unit("01000", "0100", "初一(1)班", 4, 1);
    d.classA2 = unit("01001", "0100", "初一(2)班", 4, 1);
    d.classB1 = unit("01100", "0110", "一年级(1)班", 4, 1);

    // Number rules: school code, start year, sequence number.
    for (int classId : {d.classA1, d.classA2, d.classB1}) {
        int index = 1;
        for (auto [name, len] : {std::pair<const char*, int>{"学校代码", 3}, {"开班时间", 2}, {"顺序号", 4}})
            insertRow(data, "XStudentNoRole",
                      {{"UnitID", classId},
                       {"ValueIndex", index++},
                       {"RoleName", QString::fromUtf8(name)},
                       {"RoleLen", len},
                       {"RoleValue", "自动"},
                       {"RoleKind", 0}});
    }

    // Takes the lowest-ID student-state code, skipping the marker row.
    d.stateInSchool = db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                       "CodeValue<>'#Keep Kind#' ORDER BY ID LIMIT 1")
                          .toInt();
    struct Student {
        const char* no;
        const char* name;
        const char* sex;
        int classId;
        // Points at the SampleDistrict list that receives this student's new ID.
        QList<int>* list;
    };
    const Student students[] = {
        {"010240001", "张伟", "男", d.classA1, &d.studentsA1}, {"010240002", "王芳", "女", d.classA1, &d.studentsA1},
        {"010240003", "李娜", "女", d.classA1, &d.studentsA1}, {"010240004", "刘洋", "男", d.classA2, &d.studentsA2},
        {"010240005", "陈静", "女", d.classA2, &d.studentsA2}, {"011240001", "杨勇", "男", d.classB1, &d.studentsB1},
    };
    // IDs are appended in array order, so each list follows the order of the students array.
    for (const Student& s : students)
        s.list->append(insertRow(data, "XStudents",
                                 {{"StudentNo", s.no},
                                  {"Name", QString::fromUtf8(s.name)},
                                  {"Sex", QString::fromUtf8(s.sex)},
                                  {"BornDate", "2012-05-01"},
                                  {"ClassID", s.classId},
                                  {"StudentKind", 0},
                                  {"State", d.stateInSchool}}));
    return d;
}

} // namespace test
