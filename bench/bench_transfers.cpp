// The first school of the generated district (its size from QUILLMARK_BENCH_*), two card rows per student, written
// to a transfer file and merged into an install folder that has only the top node, each against a baseline doing
// the same work with bare calls: the export against an unprotected file written by INSERT ... SELECT and then sealed
// as a transfer file is (the key derived by PBKDF2 with the same rounds, the bytes encrypted by AES-256-GCM); the
// import against opening such a file the same way and inserting its rows by INSERT ... SELECT; and the merge alone,
// with the file already open, against those inserts alone.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/UnitCodeRange.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "transfers/TransferExport.h"
#include "transfers/TransferFile.h"
#include "transfers/TransferMerge.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

namespace {

const QString kPassword = QString::fromLatin1(transfers::kDefaultTransferPassword);
QString g_source, g_emptyTarget, g_target, g_file, g_plainFile, g_sealedFile, g_openedFile, g_school;
std::map<std::string, double> g_best; // the fastest iteration of each benchmark, in milliseconds

// The sealing of a transfer file as bare OpenSSL calls: the same key derivation (PBKDF2-HMAC-SHA256 with the rounds
// the program uses) and the same cipher (AES-256-GCM over the whole file, a header authenticated with it).
constexpr int kRounds = 200000;
QByteArray bareKey(const QByteArray& salt) {
    const QByteArray password = kPassword.toUtf8();
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                      int(salt.size()), kRounds, EVP_sha256(), int(key.size()),
                      reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

// AES-256-GCM over data with header authenticated beside it: encrypts (tag written into *tag) or decrypts (checked
// against *tag; false when it does not match).
bool bareGcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& header,
             const QByteArray& data, QByteArray* out, QByteArray* tag) {
    const auto bytes = [](const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); };
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    *out = QByteArray(data.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out->data());
    int n = 0, m = 0;
    EVP_CipherInit_ex(c, EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce), encrypt ? 1 : 0);
    EVP_CipherUpdate(c, nullptr, &n, bytes(header), int(header.size()));
    EVP_CipherUpdate(c, o, &n, bytes(data), int(data.size()));
    if (!encrypt)
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, 16, tag->data());
    const bool ok = EVP_CipherFinal_ex(c, o + n, &m) == 1;
    if (encrypt) {
        *tag = QByteArray(16, '\0');
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, tag->data());
    }
    EVP_CIPHER_CTX_free(c);
    out->truncate(n + m);
    return ok;
}

void bareSeal(const QString& plainPath, const QString& sealedPath) {
    QFile in(plainPath), out(sealedPath);
    in.open(QIODevice::ReadOnly);
    QByteArray salt(16, '\0'), nonce(12, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size()));
    RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), int(nonce.size()));
    const QByteArray header = "BENCHSEA" + salt + nonce;
    QByteArray sealed, tag;
    bareGcm(true, bareKey(salt), nonce, header, in.readAll(), &sealed, &tag);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(header);
    out.write(sealed);
    out.write(tag);
}

// Opens a file sealed by bareSeal into a plain copy; false when its tag does not match.
bool bareUnseal(const QString& sealedPath, const QString& plainPath) {
    QFile in(sealedPath), out(plainPath);
    in.open(QIODevice::ReadOnly);
    const QByteArray all = in.readAll();
    const QByteArray header = all.left(36), salt = all.mid(8, 16), nonce = all.mid(24, 12);
    QByteArray tag = all.right(16), plain;
    const bool ok = bareGcm(false, bareKey(salt), nonce, header, all.mid(36, all.size() - 36 - 16), &plain, &tag);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(plain);
    return ok;
}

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
void bareExportPlain() {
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
    exec(db, "INSERT INTO XClassStru SELECT * FROM src.XClassStru WHERE CodeKind=-2 OR (CodeKind<>2 AND UnitCode >= '" +
                 unitCodeLow(g_school).toString() + "' AND UnitCode < '" + unitCodeHigh(g_school).toString() + "')");
    exec(db, "INSERT INTO XStudentNoRole SELECT * FROM src.XStudentNoRole WHERE UnitID IN (SELECT ID FROM XClassStru)");
    exec(db, "INSERT INTO XUnconvty SELECT * FROM src.XUnconvty WHERE ClassID IN (SELECT ID FROM XClassStru)");
    exec(db, "INSERT INTO XStudents SELECT * FROM src.XStudents WHERE ClassID IN (SELECT ID FROM XClassStru)");
    for (const char* t : {"XResume", "XFamilial", "XRemark", "XKaoQing"})
        exec(db, QString("INSERT INTO %1 SELECT * FROM src.%1 WHERE StudentID IN (SELECT ID FROM XStudents)").arg(t));
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The bare export sealed as a transfer file is.
void bareExport() {
    bareExportPlain();
    bareSeal(g_plainFile, g_sealedFile);
}

void freshTarget() {
    QFile::remove(g_target + "-wal");
    QFile::remove(g_target + "-shm");
    QFile::remove(g_target);
    QFile::copy(g_emptyTarget, g_target);
}

// Bare import: units, students and card rows of a plain file inserted by INSERT ... SELECT, new IDs mapped by code
// and number.
void bareInserts(const QString& plainFile) {
    sqlite3* db = nullptr;
    sqlite3_open(g_target.toUtf8().constData(), &db);
    exec(db, "ATTACH DATABASE '" + plainFile + "' AS f");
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

// The sealed bare export opened and its rows inserted.
void bareImport() {
    freshTarget();
    bareUnseal(g_sealedFile, g_openedFile);
    bareInserts(g_openedFile);
}

void transferExport() {
    transfers::exportSchool(g_source, g_school, g_file, kPassword, false);
}

void transferImport() {
    freshTarget();
    {
        QString error;
        const QSqlDatabase local = db::openDatabase("bench-target", g_target, &error);
        ProtectedDatabase file;
        file.open("bench-file", g_file, kPassword);
        transfers::TransferMerge(local, file.database(), {false, true, true}).mergeDirect({});
    }
    db::closeDatabase("bench-target");
}

int targetStudents() {
    int n = 0;
    {
        QString error;
        const QSqlDatabase local = db::openDatabase("bench-count-target", g_target, &error);
        n = db::scalar(local, "SELECT count(*) FROM XStudents").toInt();
    }
    db::closeDatabase("bench-count-target");
    return n;
}

// What the target holds: its units, its students with their class's code, and their card rows, each value quoted
// with its type, one row a line in a fixed order. The photos are left out: the merge copies none, as the file holds
// none, while the bare inserts copy the column as it is.
QString targetContents() {
    const auto quoted = [](const QString& prefix, const QStringList& columns) {
        QStringList out;
        for (const QString& c : columns)
            out << "typeof(" + prefix + c + ")||quote(" + prefix + c + ")";
        return out.join("||'|'||");
    };
    const QString students =
        quoted("s.", {"StudentNo",    "Name",         "Sex",           "BornDate",        "Folk",
                      "NativePlace",  "PoliticsInfo", "CityOrCountry", "IDCardNo",        "InSchoolDate",
                      "InSchoolKind", "InteamDate",   "IsMemberDate",  "HouseholderName", "HomeAddress",
                      "Postalcode",   "Tel",          "Health",        "Speciality",      "NoteText",
                      "StudentKind",  "State"});
    const QString sqls[] = {
        "SELECT " +
            quoted("", {"UnitCode", "ParentCode", "UnitCode_c", "CodeLevel", "CodeKind", "ClassStartDate",
                        "LengthOfSchooling", "OverDate", "LayQuotiety", "ExamQuotiety"}) +
            " FROM XClassStru ORDER BY 1",
        "SELECT " + students + "||'|'||u.UnitCode FROM XStudents s JOIN XClassStru u ON u.ID=s.ClassID ORDER BY 1",
        "SELECT s.StudentNo||'|'||" + quoted("r.", {"DateFromTo", "InSchool"}) +
            " FROM XResume r JOIN XStudents s ON s.ID=r.StudentID ORDER BY 1",
        "SELECT s.StudentNo||'|'||" + quoted("r.", {"Relation", "Name", "Age", "PoliticsInfo", "JobInfot", "Tel"}) +
            " FROM XFamilial r JOIN XStudents s ON s.ID=r.StudentID ORDER BY 1",
    };
    QString out;
    {
        QString error;
        const QSqlDatabase local = db::openDatabase("bench-contents", g_target, &error);
        for (const QString& sql : sqls) {
            QSqlQuery q = db::run(local, sql);
            while (q.next())
                out += q.value(0).toString() + '\n';
            out += '\n';
        }
    }
    db::closeDatabase("bench-contents");
    return out;
}

// A benchmark of five iterations, its fastest kept in g_best; prepare (a fresh target, the file opened), when given,
// runs untimed before each.
void addPrepared(const char* name, std::function<void()> work, std::function<void()> prepare = {}) {
    benchmark::RegisterBenchmark(
        name, [name, work, prepare](benchmark::State& state) { g_best[name] = fastestMs(state, work, prepare); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    g_source = makeBenchInstall(dir.path() + "/a");
    g_emptyTarget = dir.path() + "/empty.db";
    g_target = dir.path() + "/target.db";
    g_file = dir.path() + "/school.mdb";
    g_plainFile = dir.path() + "/plain.db";
    g_sealedFile = dir.path() + "/sealed.db";
    g_openedFile = dir.path() + "/opened.db";
    {
        QString error;
        const QSqlDatabase data = db::openDatabase("bench-source", g_source, &error);
        // Two card rows per student.
        db::run(data, "INSERT INTO XResume (StudentID,DateFromTo,InSchool) SELECT ID,'2018-2024','实验小学' FROM "
                      "XStudents");
        db::run(data, "INSERT INTO XFamilial (StudentID,Relation,Name,Age) SELECT ID,'父亲',Name||'父',40 FROM "
                      "XStudents");
        g_school = benchSchools(data).value(0).code;
        db::run(data, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    db::closeDatabase("bench-source");
    QFile::copy(g_source, g_emptyTarget);
    {
        QString error;
        const QSqlDatabase data = db::openDatabase("bench-empty", g_emptyTarget, &error);
        for (const char* t :
             {"XStudentNoRole", "XUnconvty", "XStudents", "XResume", "XFamilial", "XRemark", "XKaoQing"})
            db::run(data, QString("DELETE FROM %1").arg(t));
        db::run(data, "DELETE FROM XClassStru WHERE CodeLevel<>1");
        // Made small again, so that a large district's pages are not copied for every fresh target.
        db::run(data, "VACUUM");
        db::run(data, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    db::closeDatabase("bench-empty");
    const int students = [] {
        transferExport();
        ProtectedDatabase file;
        file.open("bench-count", g_file, kPassword);
        return db::scalar(file.database(), "SELECT count(*) FROM XStudents").toInt();
    }();
    bareExport();
    // Both imports bring in every student of the file, and some.
    transferImport();
    const int merged = targetStudents();
    const QString mergedContents = targetContents();
    bareImport();
    const int inserted = targetStudents();
    bench::check(students > 0 && merged == students && inserted == students, "transfer_import_school",
                 QString("the file holds %1 students, the merge brought in %2, the bare import %3")
                     .arg(students)
                     .arg(merged)
                     .arg(inserted));
    // Both wrote the same units, students and card rows.
    bench::check(mergedContents == targetContents(), "transfer_merge_school",
                 "the merge and the bare inserts wrote different units, students or card rows");

    addPrepared("bare_export", bareExport);
    addPrepared("transfer_export", transferExport);
    addPrepared("bare_import", bareImport);
    addPrepared("transfer_import", transferImport);
    // The merge alone: the target fresh and the file open before the clock starts.
    std::unique_ptr<ProtectedDatabase> opened;
    QSqlDatabase local;
    addPrepared(
        "merge",
        [&] {
            transfers::TransferMerge(local, opened->database(), {false, true, true}).mergeDirect({});
        },
        [&] {
            opened.reset();
            local = QSqlDatabase();
            db::closeDatabase("bench-target");
            freshTarget();
            QString error;
            local = db::openDatabase("bench-target", g_target, &error);
            opened = std::make_unique<ProtectedDatabase>();
            opened->open("bench-file", g_file, kPassword);
        });
    addPrepared(
        "bare_inserts", [] { bareInserts(g_openedFile); },
        [&] {
            opened.reset();
            local = QSqlDatabase();
            db::closeDatabase("bench-target");
            freshTarget();
            bareUnseal(g_sealedFile, g_openedFile);
        });
    bench::run(&argc, argv);
    opened.reset();
    local = QSqlDatabase();
    db::closeDatabase("bench-target");

    std::printf("%d students with two card rows each\n", students);
    bench::printLine("transfer_export_school_vs_sealed_bare_export", g_best["transfer_export"], "ms",
                     g_best["bare_export"]);
    bench::printLine("transfer_import_school_vs_unsealed_bare_inserts", g_best["transfer_import"], "ms",
                     g_best["bare_import"]);
    bench::printLine("transfer_merge_school_vs_bare_inserts", g_best["merge"], "ms", g_best["bare_inserts"]);
    return bench::status();
}
