// The primary graduation integral table of every school of the large district over a district-wide examination,
// as its builder makes it, against bare sqlite3 statements reading the same figures (the rows are then made by the
// same row function).
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/LongWork.h"
#include "gradestats/IntegralTables.h"
#include "gradestats/SchoolFigures.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using gradestats::SchoolIntake;

// One class that has grade rows: its ID, unit code, start date text and years of schooling.
struct BareClass {
    qint64 id;
    QString code, start;
    int years;
};

// Steps a statement, calling row for each row.
template <class Row> void each(sqlite3* db, const QString& sql, Row row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    while (sqlite3_step(s) == SQLITE_ROW)
        row(s);
    sqlite3_finalize(s);
}

QString text(sqlite3_stmt* s, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
}

QList<QVariantList> baseline(sqlite3* db, const gradestats::PrimaryIntegralSettings& s) {
    QList<BareClass> classes;
    // Only classes of kind 1 with at least one grade row, in ID order. That order decides which
    // class sets a school's cut-off date.
    each(db,
         "SELECT ID, UnitCode, ClassStartDate, LengthOfSchooling FROM XClassStru WHERE CodeKind = 1 AND ID IN "
         "(SELECT DISTINCT ClassID FROM " +
             s.GradeTableName + ") ORDER BY ID",
         [&](sqlite3_stmt* q) {
             classes.append({sqlite3_column_int64(q, 0), text(q, 1), text(q, 2), sqlite3_column_int(q, 3)});
         });
    QHash<qint64, int> s0, s1;
    // GROUP BY yields one row per class and kind, so each += only stores a count. Kind 0 goes to
    // s0 and kind 1 to s1.
    each(db, "SELECT ClassID, StudentKind, COUNT(*) FROM XStudents WHERE StudentKind IN (0, 1) GROUP BY 1, 2",
         [&](sqlite3_stmt* q) {
             (sqlite3_column_int(q, 1) == 0 ? s0 : s1)[sqlite3_column_int64(q, 0)] += sqlite3_column_int(q, 2);
         });
    struct Move {
        int kind;
        QString date;
        int count;
    };
    QHash<qint64, QList<Move>> moves;
    each(db, "SELECT ClassID, ChangeKind, UnconvDate, COUNT(*) FROM XUnconvty GROUP BY 1, 2, 3", [&](sqlite3_stmt* q) {
        moves[sqlite3_column_int64(q, 0)].append({sqlite3_column_int(q, 1), text(q, 2), sqlite3_column_int(q, 3)});
    });
    const int n = int(s.subjects.size());
    QHash<qint64, QList<QVector<double>>> scores;
    QString columns;
    for (const gradestats::IntegralSubject& subject : s.subjects)
        columns += ", \"" + subject.name + "\"";
    // A NaN marks a missing score, so it is excluded below from the sums, the bands and the
    // all-pass and all-excellent tests.
    each(db, "SELECT ClassID" + columns + " FROM " + s.GradeTableName + " WHERE State IN (" + s.StudentStateList + ")",
         [&](sqlite3_stmt* q) {
             QVector<double> row(n);
             for (int i = 0; i < n; ++i)
                 row[i] = sqlite3_column_type(q, i + 1) == SQLITE_NULL ? qQNaN() : sqlite3_column_double(q, i + 1);
             scores[sqlite3_column_int64(q, 0)] << row;
         });

    const double e = s.excellentLine.toDouble(), p = s.passLine.toDouble(), f = s.lowLine.toDouble();
    QList<QVariantList> rows;
    for (int i = 0; i < s.UnitCodes.size(); ++i) {
        SchoolIntake c;
        // The school count comes from the settings, not from the data.
        c.n = s.SchoolCounts[i].toInt();
        c.subjects = QList<gradestats::SubjectCounts>(n);
        QString since;
        for (const BareClass& k : classes) {
            // A class belongs to a school when its unit code starts with the school's code,
            // compared without case.
            if (!k.code.startsWith(s.UnitCodes[i], Qt::CaseInsensitive))
                continue;
            if (since.isEmpty())
                since = QDate::fromString(k.start, Qt::ISODate).addYears(k.years - 1).toString(Qt::ISODate);
            c.s0 += s0.value(k.id);
            c.s1 += s1.value(k.id);
            for (const Move& m : moves.value(k.id)) {
                // Moves with no date, or dated before that cut-off, are left out.
                if (m.date.isEmpty() || m.date < since)
                    continue;
                // Kind 0 counts toward ed, and kinds 1 and 2 toward xd. Any other kind is ignored.
                if (m.kind == 0)
                    c.ed += m.count;
                else if (m.kind == 1 || m.kind == 2)
                    c.xd += m.count;
            }
            for (const QVector<double>& row : scores.value(k.id)) {
                ++c.t;
                bool allPass = true, allExcellent = true;
                for (int j = 0; j < n; ++j) {
                    const double x = row[j];
                    // A row passes or is excellent only if every subject has a score at or above
                    // the line.
                    allPass = allPass && !qIsNaN(x) && x >= p;
                    allExcellent = allExcellent && !qIsNaN(x) && x >= e;
                    if (qIsNaN(x))
                        continue;
                    c.subjects[j].sum += x;
                    const int band = x >= e ? 3 : x >= p ? 2 : x >= f ? 1 : x >= 0 ? 0 : -1;
                    if (band >= 0)
                        ++c.subjects[j].bands[band];
                }
                // A bool adds as 0 or 1.
                c.allPass += allPass;
                c.allExcellent += allExcellent;
            }
        }
        rows << gradestats::PrimaryIntegralRow(i + 1, s.UnitNames[i], c, s.subjects, s.weights);
    }
    // Ranks each subject's column pair, the first at columns 16 and 17 and each next subject ten
    // columns on, then the last two columns of the row, using the builder's RankRows.
    for (int k = 0; k < n; ++k)
        gradestats::RankRows(rows, 16 + 10 * k, 17 + 10 * k, false);
    const int last = int(rows.isEmpty() ? 0 : rows.first().size()) - 1;
    gradestats::RankRows(rows, last - 1, last, false);
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    MarkkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();
    const int examId = generateDistrictExam(data);

    gradestats::PrimaryIntegralSettings s;
    s.ExamId = QString::number(examId);
    s.GradeTableName = markkeep::GradeTableNameOf(examId);
    QStringList states;
    QSqlQuery q = db::run(data, "SELECT DISTINCT State FROM XStudents");
    while (q.next())
        states << q.value(0).toString();
    s.StudentStateList = states.join(',');
    // Schools are the units of CodeKind -1, in UnitCode order, and each is given a count of 300.
    q = db::run(data, "SELECT UnitCode, UnitCode_c FROM XClassStru WHERE CodeKind = -1 ORDER BY UnitCode");
    while (q.next()) {
        s.UnitCodes << q.value(0).toString();
        s.UnitNames << q.value(1).toString();
        s.SchoolCounts << "300";
    }
    for (const char* name : {"语文", "数学", "英语"})
        s.subjects.append({QString::fromUtf8(name), "100", QString(), QString(), QString(), true});
    s.excellentLine = "80.0";
    s.passLine = "60.0";
    s.lowLine = "40.0";

    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(data.databaseName().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    Progress progress;
    const TotalTable table = gradestats::BuildPrimaryIntegralTable(data, s, progress);
    const QList<QVariantList> bare = baseline(raw, s);
    // The same rows as the baseline's, and some.
    bool same = table.rowCount() > 0 && table.rowCount() == bare.size();
    for (int r = 0; same && r < table.rowCount(); ++r)
        for (int c = 0; same && c < table.columnCount(); ++c)
            same = table.rows()[r][c].toString() == bare[r].value(c).toString();
    bench::check(
        same, "gradestats_primary_integral",
        QString("the builder made %1 rows, the baseline %2, or a cell differs").arg(table.rowCount()).arg(bare.size()));
    std::printf("integral table of %d schools\n", table.rowCount());

    bench::addTimed("primary_integral", [&] {
        Progress p;
        gradestats::BuildPrimaryIntegralTable(data, s, p);
    });
    // The bare run reads the same figures and builds rows with the same PrimaryIntegralRow and
    // RankRows, so the two timings differ mainly in how the figures are read.
    bench::addTimed("primary_integral_bare", [&] { baseline(raw, s); });
    bench::run(&argc, argv);
    bench::printTimed(QString("gradestats_primary_integral_%1_schools").arg(s.UnitCodes.size()), "primary_integral",
                      "primary_integral_bare");
    sqlite3_close(raw);
    return bench::status();
}
