// Exam numbers for every student of a large district, in each of the six orders, written into the exam centre's
// working table of a district-wide examination, against bare sqlite3 updates of the same rows in one transaction;
// then the same for a sign-up register of the whole district, whose score orders find students by StudentNo.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/UnitCodeRange.h"
#include "grades/ExamNumbering.h"
#include "grades/ExamStore.h"
#include "grades/SignStore.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

struct Order {
    const char* name;
    grades::NumberOrder order;
};

const Order kOrders[] = {
    {"numbering_student_no_asc", grades::NumberOrder::StudentNoAscending},
    {"numbering_student_no_desc", grades::NumberOrder::StudentNoDescending},
    {"numbering_score_asc", grades::NumberOrder::ScoreAscending},
    {"numbering_score_desc", grades::NumberOrder::ScoreDescending},
    {"numbering_random", grades::NumberOrder::Random},
    {"numbering_classes_in_turn", grades::NumberOrder::ClassesInTurn},
};

const Order kRegisterOrders[] = {
    {"numbering_register_student_no_asc", grades::NumberOrder::StudentNoAscending},
    {"numbering_register_score_asc", grades::NumberOrder::ScoreAscending},
    {"numbering_register_classes_in_turn", grades::NumberOrder::ClassesInTurn},
};

// The same rows numbered by bare statements: their IDs read, then one prepared update per row, in one transaction.
// scope: a further condition on the rows (empty: none).
int bareNumbering(const QSqlDatabase& data, const QString& working, const QString& top, const QString& scope = {}) {
    sqlite3* h = db::handle(data);
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    const QByteArray read = QString("SELECT ID FROM \"%1\" WHERE ClassID IN (SELECT ID FROM XClassStru WHERE "
                                    "UnitCode >= '%2' AND UnitCode < '%3')%4")
                                .arg(working, unitCodeLow(top).toString(), unitCodeHigh(top).toString(),
                                     scope.isEmpty() ? QString() : " AND " + scope)
                                .toUtf8();
    sqlite3_prepare_v2(h, read.constData(), -1, &select, nullptr);
    std::vector<sqlite3_int64> ids;
    while (sqlite3_step(select) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    sqlite3_stmt* update = nullptr;
    const QByteArray write = QString("UPDATE \"%1\" SET ExamNumber = ?1 WHERE ID = ?2").arg(working).toUtf8();
    sqlite3_prepare_v2(h, write.constData(), -1, &update, nullptr);
    char number[32];
    for (size_t i = 0; i < ids.size(); ++i) {
        const int length = std::snprintf(number, sizeof number, "K%05zu", i + 1);
        sqlite3_bind_text(update, 1, number, length, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, ids[i]);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return int(ids.size());
}

} // namespace

int main(int argc, char** argv) {
    MarkkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();
    // The score orders read one district-wide examination; the numbers go into another one's working table.
    const int scored = generateDistrictExam(data);
    const QString table = markkeep::GradeTableNameOf(generateDistrictExam(data));
    const QString top = db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind = -2").toString();
    const QString working = grades::WorkingTableName(table);
    grades::CreateWorkingTable(data, table, working);
    const grades::NumberingTarget target = grades::WorkingTableTarget(working);
    const int rows = grades::CountNumberedRows(data, target, {top});
    std::printf("numbering %d students\n", rows);

    // Each order numbers every row of a target; a target's rows all take part.
    const auto addOrders = [&](const auto& orders, const grades::NumberingTarget& numbered, int count) {
        for (const Order& o : orders) {
            bench::addTimed(
                o.name,
                [&data, &top, scored, numbered, count, o] {
                    grades::NumberingSetup s;
                    s.order = o.order;
                    s.unitCodes = {top};
                    s.fixedPart = "K";
                    s.variableLength = 5;
                    s.scoreExamId = scored;
                    s.scoreSubject = QString::fromUtf8("数学");
                    s.seed = 1;
                    const grades::NumberingResult r = grades::GenerateExamNumbers(data, numbered, s);
                    bench::check(count > 0 && r.rows == count, o.name,
                                 QString("%1 rows numbered of %2").arg(r.rows).arg(count));
                },
                5);
        }
    };
    addOrders(kOrders, target, rows);
    bench::addTimed(
        "numbering_bare",
        [&] {
            const int n = bareNumbering(data, working, top);
            bench::check(n == rows, "numbering_bare", QString("%1 rows numbered of %2").arg(n).arg(rows));
        },
        5);

    // A register of every student of the district.
    QList<int> states;
    QSqlQuery stateRows = db::run(data, "SELECT ID FROM XCodeData WHERE CodeTypeName = '学生状态' AND "
                                        "CodeValue <> '#Keep Kind#'");
    while (stateRows.next())
        states << stateRows.value(0).toInt();
    const int signId = grades::CreateSign(data, {QStringLiteral("bench"), states, {top}});
    const grades::NumberingTarget register_ = grades::SignRegisterTarget(signId);
    const int registered = grades::CountNumberedRows(data, register_, {top});
    std::printf("numbering a register of %d students\n", registered);
    addOrders(kRegisterOrders, register_, registered);
    const QString inRegister = QString("SignID = %1").arg(signId);
    bench::addTimed(
        "numbering_register_bare",
        [&] {
            const int n = bareNumbering(data, "ZSignTable", top, inRegister);
            bench::check(n == registered, "numbering_register_bare",
                         QString("%1 rows numbered of %2").arg(n).arg(registered));
        },
        5);

    bench::run(&argc, argv);
    for (const Order& o : kOrders)
        bench::printTimed(o.name, o.name, "numbering_bare");
    for (const Order& o : kRegisterOrders)
        bench::printTimed(o.name, o.name, "numbering_register_bare");
    grades::DropWorkingTable(data, working);
    return bench::status();
}
