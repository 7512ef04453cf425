// Enrolment of 3,000 entrants into 60 classes of a large district: each placed in its class with a number made from
// the class's rules, then enrolled onto the roll with the state of "RJ", one transaction per step; against the
// same rows (the same numbers) written by bare SQLite statements in one transaction per entrant.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "platform/Database.h"
#include "roll/Admission.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentNumbers.h"

#include <QApplication>
#include <QHash>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kEntrants = 3000;
constexpr int kClasses = 60;

} // namespace

int main(int argc, char** argv) {
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();
    QList<int> classes;
    QSqlQuery q =
        db::run(data, QString("Select ID From XClassStru Where CodeKind=1 Order By ID Limit %1").arg(kClasses));
    while (q.next())
        classes << q.value(0).toInt();
    q.finish();
    if (!bench::check(classes.size() == kClasses, "enrol_3000_into_60_classes",
                      QString("the district has %1 classes, not %2").arg(classes.size()).arg(kClasses)))
        return bench::status();
    const qlonglong lastStudent = db::scalar(data, "Select Max(ID) From XStudents").toLongLong();
    const int state = GetStateIdByName(data, "RJ");
    const QStringList columns = admission::copiedColumns(data);
    const QDate today(2025, 9, 1);

    // The entrants again, unplaced, and the roll as the district had it.
    auto reset = [&] {
        db::Transaction tx(data);
        db::run(data, "Delete From XStudents Where ID>:Last", {{"Last", lastStudent}});
        db::run(data, "Delete From XToSchool");
        db::run(data,
                "With recursive n(i) as (Select 1 Union All Select i+1 From n Where i<:Count) "
                "Insert Into XToSchool (ID, Name, Sex, BornDate, Folk, NativePlace, HomeAddress, Score) "
                "Select i, '新生'||i, case i%2 when 0 then '男' else '女' end, '2013-05-01', '汉族', '北京市', "
                "'新华路'||i||'号', i%300 From n",
                {{"Count", kEntrants}});
        tx.commit();
    };

    // The program's way: 50 entrants to each class, then each enrolled.
    auto program = [&] {
        const int perClass = kEntrants / kClasses;
        for (int c = 0; c < kClasses; ++c) {
            QList<qlonglong> ids;
            for (int i = 1; i <= perClass; ++i)
                ids << c * perClass + i;
            admission::placeInClass(data, ids, classes[c]);
        }
        admission::Enroller enroller(data, state, today);
        for (qlonglong id = 1; id <= kEntrants; ++id)
            enroller.enrol(id);
    };

    // The numbers the program gave, for the baseline to write the same rows.
    reset();
    program();
    QHash<QString, QString> numbers;
    q = db::run(data, "Select Name, StudentNo From XStudents Where ID>:Last", {{"Last", lastStudent}});
    while (q.next())
        numbers.insert(q.value(0).toString(), q.value(1).toString());
    q.finish();
    if (numbers.size() != kEntrants) {
        std::fprintf(stderr, "the program enrolled %d entrants\n", int(numbers.size()));
        return 1;
    }

    sqlite3* h = db::handle(data);
    auto baseline = [&] {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << db::quoteName(c);
        const QByteArray insert = ("Insert Into XStudents (" + quoted.join(',') + ", InSchoolDate, State) Select " +
                                   quoted.join(',') + ", ?, ? From XToSchool Where ID=?")
                                      .toUtf8();
        sqlite3_stmt *place = nullptr, *copy = nullptr, *remove = nullptr;
        sqlite3_prepare_v2(h, "Update XToSchool Set ClassID=?, StudentNo=? Where ID=?", -1, &place, nullptr);
        sqlite3_prepare_v2(h, insert.constData(), -1, &copy, nullptr);
        sqlite3_prepare_v2(h, "Delete From XToSchool Where ID=?", -1, &remove, nullptr);
        const QByteArray day = today.toString(Qt::ISODate).toUtf8();
        const int perClass = kEntrants / kClasses;
        for (int id = 1; id <= kEntrants; ++id) {
            const QByteArray no = numbers.value("新生" + QString::number(id)).toUtf8();
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int(place, 1, classes[(id - 1) / perClass]);
            sqlite3_bind_text(place, 2, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(place, 3, id);
            sqlite3_step(place);
            sqlite3_reset(place);
            sqlite3_bind_text(copy, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(copy, 2, state);
            sqlite3_bind_int(copy, 3, id);
            sqlite3_step(copy);
            sqlite3_reset(copy);
            sqlite3_bind_int(remove, 1, id);
            sqlite3_step(remove);
            sqlite3_reset(remove);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(place);
        sqlite3_finalize(copy);
        sqlite3_finalize(remove);
    };

    // In turns, so that both meet the same state of the machine; the fastest run of each counts.
    double best = 1e300, bestBaseline = 1e300;
    for (int i = 0; i < 5; ++i) {
        reset();
        best = std::min(best, bench::elapsedMs(program));
        reset();
        bestBaseline = std::min(bestBaseline, bench::elapsedMs(baseline));
    }
    bench::printLine("enrol_3000_into_60_classes", best, "ms", bestBaseline);
    return bench::status();
}
