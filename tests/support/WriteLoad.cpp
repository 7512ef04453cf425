// Several programs writing one install folder at once, for a while: each kind of work runs in a process of its own
// on a sample district, over and over, and every save must land.
//
//   write_load [--seconds N] [--dir DIR]    lays out an install folder with the sample district (in DIR, or in a
//                                           temporary folder), runs one process of each kind of work below for N
//                                           seconds (default 180), prints what each did and checks the database
//   write_load --work KIND --dir DIR --seconds N    one worker (started by the above)
//
// The kinds: two class-change batches moving a class's students to the other class of their grade and back, each
// on a grade of its own; enrolment (an entrant admitted, placed in a class and enrolled); roster saves (edits of a
// class's rows written through the dataset); score saves (Markkeep's working copy saved over the score table); and
// backups. Each worker prints one line: its kind, the saves it attempted, those that failed, the longest save and
// the longest wait for the write lock, in milliseconds. The exit status is 0 only when every
// worker ran, no save failed or went missing and the database passes its integrity check.

#include "common/setup/DataBackup.h"
#include "common/setup/InstallSetup.h"
#include "grades/ExamStore.h"
#include "markkeep/base/GradeTables.h"
#include "movements/MovementModel.h"
#include "movements/MovementRecords.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/Admission.h"
#include "roll/LStuMang.h"
#include "setup/DistrictGenerator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <tuple>

namespace {

const QStringList kKinds = {"classes-0", "classes-1", "enrol", "roster", "scores", "backup"};

// The longest wait of any connection of this process for the write lock: from the first try of a BEGIN to the one
// that began the transaction (a BEGIN may be tried again and again, or wait inside SQLite).
std::atomic<qint64> g_longestWaitNs{0};
QMutex g_waitsMutex;
struct Wait {
    qint64 firstTry = 0; // 0: no wait open
    qint64 lastTry = 0;  // when the last try began or ended
};
QHash<sqlite3*, Wait> g_waits;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int watchBegin(unsigned event, void*, void* statement, void*) {
    auto* st = static_cast<sqlite3_stmt*>(statement);
    const char* sql = sqlite3_sql(st);
    if (!sql || sqlite3_strnicmp(sql, "BEGIN", 5) != 0)
        return 0;
    sqlite3* h = sqlite3_db_handle(st);
    const qint64 now = nowNs();
    QMutexLocker lock(&g_waitsMutex);
    Wait& w = g_waits[h];
    if (event == SQLITE_TRACE_STMT) {
        // A try long after the last one belongs to another transaction (the last wait ended in a failure).
        if (w.firstTry == 0 || now - w.lastTry > 50'000'000)
            w.firstTry = now;
        w.lastTry = now;
        return 0;
    }
    w.lastTry = now;
    if (!sqlite3_get_autocommit(h)) {
        qint64 longest = g_longestWaitNs.load();
        while (now - w.firstTry > longest && !g_longestWaitNs.compare_exchange_weak(longest, now - w.firstTry)) {
        }
        w.firstTry = 0;
    }
    return 0;
}

int watchBegins(sqlite3* handle, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, watchBegin, nullptr);
    return SQLITE_OK;
}

// What one worker did.
struct Tally {
    int attempted = 0;
    int failed = 0;
    qint64 longestMs = 0;
    QStringList why; // the first failures

    void fail(const QString& reason) {
        ++failed;
        if (why.size() < 5)
            why << reason;
    }
};

QSqlDatabase openData(const QString& dir, const QString& name) {
    QString error;
    QSqlDatabase data = db::openDatabase(name, install_setup::dataDatabasePath(dir), &error);
    if (!data.isOpen())
        throw DbError(error);
    return data;
}

// Two classes of one grade with students on the roll: the k-th such pair of the district, no two pairs sharing a
// class.
std::pair<movement::TargetClass, movement::TargetClass> classPair(const QSqlDatabase& data, int k) {
    QSqlQuery q = db::run(data, "SELECT ID, UnitCode_c, OverDate, ParentCode FROM XClassStru WHERE ID IN "
                                "(SELECT ClassID FROM XStudents) ORDER BY UnitCode");
    QList<movement::TargetClass> classes;
    QStringList grades;
    while (q.next()) {
        classes << movement::TargetClass{q.value(0).toInt(), q.value(1).toString(),
                                         QDate::fromString(q.value(2).toString().left(10), "yyyy-MM-dd")};
        grades << q.value(3).toString();
    }
    for (int i = 0; i + 1 < classes.size(); ++i) {
        if (grades[i] != grades[i + 1] || classes[i].overDate != classes[i + 1].overDate)
            continue;
        if (k-- == 0)
            return {classes[i], classes[i + 1]};
        ++i;
    }
    throw DbError("no pair of classes");
}

QList<movement::MovementStudent> studentsOf(const QSqlDatabase& data, int classId) {
    QList<movement::MovementStudent> students;
    QSqlQuery q = db::run(data, "SELECT ID, Name, StudentNo FROM XStudents WHERE ClassID=:C AND StudentKind IN (0,1)",
                          {{"C", classId}});
    while (q.next())
        students << movement::MovementStudent{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), {}};
    return students;
}

// One save, timed; a DbError counts as a failure.
template <typename Save> void timed(Tally& tally, Save save) {
    ++tally.attempted;
    QElapsedTimer clock;
    clock.start();
    try {
        if (const QString failure = save(); !failure.isEmpty())
            tally.fail(failure);
    } catch (const DbError& e) {
        tally.fail(e.message());
    }
    tally.longestMs = std::max(tally.longestMs, clock.elapsed());
}

// Runs one kind of work until the time is up.
Tally work(const QString& kind, const QString& dir, int seconds) {
    QSqlDatabase data = openData(dir, "load");
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    const auto running = [&] { return clock.elapsed() < qint64(seconds) * 1000; };
    if (kind.startsWith("classes-")) {
        movement::TargetClass from, to;
        std::tie(from, to) = classPair(data, kind.mid(8).toInt());
        QList<movement::MovementStudent> moving = studentsOf(data, from.id);
        while (running()) {
            timed(tally, [&] {
                movement::RunInput input;
                input.students = moving;
                input.attributes = {{"ChgDate", appclock::today().toString("yyyy-MM-dd")}, {"DstClass", to.name}};
                input.today = appclock::today();
                input.target = to;
                const movement::RunResult result = movement::runMovement(data, movement::classChangeRecord(), input);
                if (result.failed())
                    return result.error;
                if (result.count(movement::Outcome::Done) != moving.size())
                    return QString("%1 of %2 students moved")
                        .arg(result.count(movement::Outcome::Done))
                        .arg(moving.size());
                return QString();
            });
            std::swap(from, to);
            moving = studentsOf(data, from.id);
        }
    } else if (kind == "enrol") {
        const int classId = classPair(data, 2).first.id;
        const int state = db::scalar(data, "SELECT State FROM XStudents WHERE State IS NOT NULL GROUP BY State "
                                           "ORDER BY count(*) DESC LIMIT 1")
                              .toInt();
        for (int n = 0; running(); ++n)
            timed(tally, [&] {
                qlonglong id = 0;
                {
                    db::Transaction admit(data);
                    id = db::run(data, "INSERT INTO XToSchool (Name, Sex) VALUES (:Name, '男')",
                                 {{"Name", QString("新生%1").arg(n)}})
                             .lastInsertId()
                             .toLongLong();
                    admit.commit();
                }
                if (admission::placeInClass(data, {id}, classId).placed.size() != 1)
                    return QString("entrant %1 not placed").arg(id);
                admission::Enroller enroller(data, state, appclock::today());
                if (!enroller.enrol(id))
                    return QString("entrant %1 not enrolled").arg(id);
                return QString();
            });
    } else if (kind == "roster") {
        // The roster of the first class-change batch's grade, whose students come and go while it is edited.
        const std::pair<movement::TargetClass, movement::TargetClass> classes = classPair(data, 0);
        DataSet rows;
        for (int n = 0; running(); ++n) {
            rows.fillFromQuery(data, "SELECT * FROM XStudents WHERE ClassID IN (:A, :B) ORDER BY ID",
                               {{"A", classes.first.id}, {"B", classes.second.id}});
            const QString text = QString("roster %1").arg(n);
            for (int r = 0; r < rows.rowCount(); ++r)
                rows.setValue(r, "NoteText", text);
            timed(tally, [&] {
                if (!SaveStudentRows(rows, data))
                    return QString("数据未能成功保存！");
                const int landed =
                    db::scalar(data, "SELECT count(*) FROM XStudents WHERE NoteText=:T", {{"T", text}}).toInt();
                return landed == rows.rowCount() ? QString()
                                                 : QString("%1 of %2 rows saved").arg(landed).arg(rows.rowCount());
            });
        }
    } else if (kind == "scores") {
        const int exam = db::scalar(data, "SELECT min(ID) FROM CExam").toInt();
        const QString table = markkeep::GradeTableNameOf(exam);
        const QString working = grades::WorkingTableName(table);
        const QString subject = db::quoteName(grades::ExamSubjects(data, exam).value(0).SubjectName_c);
        grades::CreateWorkingTable(data, table, working);
        const int student = db::scalar(data, "SELECT min(StudentID) FROM " + db::quoteName(working)).toInt();
        for (int n = 0; running(); ++n)
            timed(tally, [&] {
                const double score = n % 100;
                db::run(data, "UPDATE " + db::quoteName(working) + " SET " + subject + "=:V WHERE StudentID=:S",
                        {{"V", score}, {"S", student}});
                grades::RunOnOwnConnection(install_setup::dataDatabasePath(dir), [&](const QSqlDatabase& own) {
                    grades::SaveWorkingTable(own, table, working);
                });
                const double saved =
                    db::scalar(data, "SELECT " + subject + " FROM " + db::quoteName(table) + " WHERE StudentID=:S",
                               {{"S", student}})
                        .toDouble();
                return saved == score ? QString() : QString("score %1 read back as %2").arg(score).arg(saved);
            });
        grades::DropWorkingTable(data, working);
    } else if (kind == "backup") {
        const QString target = dir + "/DataBakup/load.mdb";
        while (running())
            timed(tally, [&] {
                QString error;
                return data_backup::backupDatabase(data, target, &error) ? QString() : error;
            });
    } else {
        throw DbError("unknown work " + kind);
    }
    return tally;
}

int runWorker(const QString& kind, const QString& dir, int seconds) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchBegins));
    Tally tally;
    try {
        tally = work(kind, dir, seconds);
    } catch (const DbError& e) {
        tally.fail("could not start: " + e.message());
    }
    db::closeDatabase("load");
    for (const QString& why : tally.why)
        std::fprintf(stderr, "%s: %s\n", qPrintable(kind), qPrintable(why));
    std::printf("%s %d %d %lld %lld\n", qPrintable(kind), tally.attempted, tally.failed,
                static_cast<long long>(tally.longestMs), static_cast<long long>(g_longestWaitNs.load() / 1000000));
    return 0;
}

int runAll(QString dir, int seconds) {
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();
    QString error;
    if (!QFileInfo::exists(install_setup::dataDatabasePath(dir)) &&
        (!install_setup::setup(dir, "load-pass", &error) || !layOutSampleDistrict(dir, &error))) {
        std::fprintf(stderr, "cannot lay out %s: %s\n", qPrintable(dir), qPrintable(error));
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString& kind : kKinds) {
        auto& p = workers.emplace_back(std::make_unique<QProcess>());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--work", kind, "--dir", dir, "--seconds", QString::number(seconds)});
    }
    bool ok = true;
    int attempted = 0, failed = 0;
    qint64 longest = 0, longestBegin = 0;
    std::printf("%-10s %9s %7s %12s %13s\n", "work", "saves", "failed", "longest ms", "lock wait ms");
    for (size_t i = 0; i < workers.size(); ++i) {
        QProcess& p = *workers[i];
        // A bound for a worker that hangs: every worker stops on its own once its time is up.
        const bool finished = p.waitForFinished((seconds + 120) * 1000);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (!finished || p.exitCode() != 0 || f.size() != 5 || f[1].toInt() == 0) {
            std::printf("%-10s did not run through\n", qPrintable(kKinds[int(i)]));
            p.kill();
            ok = false;
            continue;
        }
        std::printf("%-10s %9d %7d %12lld %13lld\n", qPrintable(f[0]), f[1].toInt(), f[2].toInt(), f[3].toLongLong(),
                    f[4].toLongLong());
        attempted += f[1].toInt();
        failed += f[2].toInt();
        longest = std::max(longest, f[3].toLongLong());
        longestBegin = std::max(longestBegin, f[4].toLongLong());
    }
    QString integrity;
    {
        QSqlDatabase data = openData(dir, "check");
        integrity = db::scalar(data, "PRAGMA integrity_check").toString();
    }
    db::closeDatabase("check");
    std::printf("%-10s %9d %7d %12lld %13lld\nintegrity_check: %s\n", "all", attempted, failed,
                static_cast<long long>(longest), static_cast<long long>(longestBegin), qPrintable(integrity));
    return ok && failed == 0 && integrity == "ok" ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialog_script::setScripted(true);
    QString kind, dir;
    int seconds = 180;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--work")
            kind = args[i + 1];
        else if (args[i] == "--dir")
            dir = args[i + 1];
        else if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
    }
    return kind.isEmpty() ? runAll(dir, seconds) : runWorker(kind, dir, seconds);
}
