// A school of 3,000 students with their card rows written to a transfer file and merged into an install folder
// that has only the top node, against copying the same rows with bare sqlite3 statements (an unprotected file
// written by INSERT ... SELECT, and the rows inserted the same way).
#include "bench/BenchRun.h"
#include "bench/DistrictGenerator.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "transfers/TransferExport.h"
#include "transfers/TransferFile.h"
#include "transfers/TransferMerge.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

const QString kPassword = QString::fromLatin1(transfers::kDefaultTransferPassword);
QString g_source, g_emptyTarget, g_target, g_file, g_plainFile, g_school;

void exec(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        sqlite3_free(error);
        std::abort();
    }
}

const char* const kTables[] = {"XClassStru", "XStudentNoRole", "XUnconvty", "XStudents",
                               "XResume",    "XFamilial",      "XRemark",   "XKaoQing"};

// Bare export: the tables created as the source has them and filled by INSERT ... SELECT, unprotected.
void bareExport() {
    QFile::remove(g_plainFile);
    sqlite3* db = nullptr;
    sqlite3_open(g_plainFile.toUtf8().constData(), &db);
    exec(db, "ATTACH DATABASE '" + g_source + "' AS src");
    exec(db, "BEGIN");
    for (const char* t : kTables) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM src.sqlite_master WHERE type='table' AND name=?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, t, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            exec(db, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    exec(db, "INSERT INTO XClassStru SELECT * FROM src.XClassStru WHERE CodeKind=-2 OR (CodeKind<>2 AND UnitCode "
             "LIKE '" +
                 g_school + "%')");
    exec(db, "INSERT INTO XStudentNoRole SELECT * FROM src.XStudentNoRole WHERE UnitID IN (SELECT ID FROM XClassStru)");
    exec(db, "INSERT INTO XUnconvty SELECT * FROM src.XUnconvty WHERE ClassID IN (SELECT ID FROM XClassStru)");
    exec(db, "INSERT INTO XStudents SELECT * FROM src.XStudents WHERE ClassID IN (SELECT ID FROM XClassStru)");
    for (const char* t : {"XResume", "XFamilial", "XRemark", "XKaoQing"})
        exec(db, QString("INSERT INTO %1 SELECT * FROM src.%1 WHERE StudentID IN (SELECT ID FROM XStudents)").arg(t));
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void freshTarget() {
    QFile::remove(g_target + "-wal");
    QFile::remove(g_target + "-shm");
    QFile::remove(g_target);
    QFile::copy(g_emptyTarget, g_target);
}

// Bare import: units, students and card rows inserted by INSERT ... SELECT, new IDs mapped by code and number.
void bareImport() {
    freshTarget();
    sqlite3* db = nullptr;
    sqlite3_open(g_target.toUtf8().constData(), &db);
    exec(db, "ATTACH DATABASE '" + g_plainFile + "' AS f");
    exec(db, "BEGIN");
    exec(db, "INSERT INTO XClassStru (UnitCode,ParentCode,UnitCode_c,CodeLevel,CodeKind,ClassStartDate,"
             "LengthOfSchooling,OverDate,LayQuotiety,ExamQuotiety) SELECT UnitCode,ParentCode,UnitCode_c,CodeLevel,"
             "CodeKind,ClassStartDate,LengthOfSchooling,OverDate,LayQuotiety,ExamQuotiety FROM f.XClassStru "
             "WHERE UnitCode NOT IN (SELECT UnitCode FROM main.XClassStru)");
    exec(db, "INSERT INTO XStudents (StudentNo,Name,Sex,BornDate,Folk,NativePlace,PoliticsInfo,CityOrCountry,"
             "IDCardNo,InSchoolDate,InSchoolKind,InteamDate,IsMemberDate,HouseholderName,HomeAddress,Postalcode,Tel,"
             "Health,Speciality,NoteText,Photo,ClassID,StudentKind,State) SELECT s.StudentNo,s.Name,s.Sex,"
             "s.BornDate,s.Folk,s.NativePlace,s.PoliticsInfo,s.CityOrCountry,s.IDCardNo,s.InSchoolDate,"
             "s.InSchoolKind,s.InteamDate,s.IsMemberDate,s.HouseholderName,s.HomeAddress,s.Postalcode,s.Tel,"
             "s.Health,s.Speciality,s.NoteText,s.Photo,l.ID,s.StudentKind,s.State FROM f.XStudents s JOIN "
             "f.XClassStru u ON u.ID=s.ClassID JOIN main.XClassStru l ON l.UnitCode=u.UnitCode");
    exec(db, "CREATE TEMP TABLE Ids AS SELECT fs.ID AS F, ls.ID AS L FROM f.XStudents fs JOIN main.XStudents ls "
             "ON ls.StudentNo=fs.StudentNo");
    exec(db, "INSERT INTO XResume (StudentID,DateFromTo,InSchool) SELECT i.L,r.DateFromTo,r.InSchool FROM "
             "f.XResume r JOIN temp.Ids i ON i.F=r.StudentID");
    exec(db, "INSERT INTO XFamilial (StudentID,Relation,Name,Age,PoliticsInfo,JobInfot,Tel) SELECT i.L,r.Relation,"
             "r.Name,r.Age,r.PoliticsInfo,r.JobInfot,r.Tel FROM f.XFamilial r JOIN temp.Ids i ON i.F=r.StudentID");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void transferExport() {
    transfers::exportSchool(g_source, g_school, g_file, kPassword, false);
}

void transferImport() {
    freshTarget();
    QString error;
    const QSqlDatabase local = db::openDatabase("bench-target", g_target, &error);
    {
        ProtectedDatabase file;
        file.open("bench-file", g_file, kPassword);
        transfers::TransferMerge(local, file.database(), {false, true, true}).mergeDirect({});
    }
    db::closeDatabase("bench-target");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_source = makeBenchInstall(dir.path() + "/a", {1, 3000});
    g_emptyTarget = dir.path() + "/empty.db";
    g_target = dir.path() + "/target.db";
    g_file = dir.path() + "/school.mdb";
    g_plainFile = dir.path() + "/plain.db";
    {
        QString error;
        const QSqlDatabase data = db::openDatabase("bench-source", g_source, &error);
        // Two card rows per student.
        db::run(data, "INSERT INTO XResume (StudentID,DateFromTo,InSchool) SELECT ID,'2018-2024','实验小学' FROM "
                      "XStudents");
        db::run(data, "INSERT INTO XFamilial (StudentID,Relation,Name,Age) SELECT ID,'父亲',Name||'父',40 FROM "
                      "XStudents");
        g_school = db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind=-1 LIMIT 1").toString();
        db::run(data, "PRAGMA wal_checkpoint(TRUNCATE)");
        db::closeDatabase("bench-source");
    }
    QFile::copy(g_source, g_emptyTarget);
    {
        QString error;
        const QSqlDatabase data = db::openDatabase("bench-empty", g_emptyTarget, &error);
        for (const char* t :
             {"XStudentNoRole", "XUnconvty", "XStudents", "XResume", "XFamilial", "XRemark", "XKaoQing"})
            db::run(data, QString("DELETE FROM %1").arg(t));
        db::run(data, "DELETE FROM XClassStru WHERE CodeLevel<>1");
        db::run(data, "PRAGMA wal_checkpoint(TRUNCATE)");
        db::closeDatabase("bench-empty");
    }
    const int students = [] {
        transferExport();
        ProtectedDatabase file;
        file.open("bench-count", g_file, kPassword);
        return db::scalar(file.database(), "SELECT count(*) FROM XStudents").toInt();
    }();
    bareExport();

    bench::addTimed("bare_export", bareExport, 5);
    bench::addTimed("transfer_export", transferExport, 5);
    bench::addTimed("bare_import", bareImport, 5);
    bench::addTimed("transfer_import", transferImport, 5);
    bench::run(&argc, argv);

    std::printf("%d students with two card rows each\n", students);
    bench::printTimed("transfer_export_school", "transfer_export", "bare_export");
    bench::printTimed("transfer_import_school", "transfer_import", "bare_import");
    return 0;
}
