// Grade statistics over a district-wide examination of the large district: the student ranking of one subject
// over the whole district, the class indicators and class score bands of one subject for every class, and the junior
// evaluation of every subject teacher, as their builders make them, against bare sqlite3 statements computing the
// same rows.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/LongWork.h"
#include "common/stats/StatFormat.h"
#include "gradestats/GradeKinds.h"
#include "gradestats/TeacherEvaluations.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// Owns one prepared statement, which is finalized when the object goes out of scope. A statement
// that fails to prepare throws std::runtime_error carrying SQLite's message, so a baseline with a
// bad column or table name stops at once instead of returning no rows.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s_); }
    // Returns the statement itself, so binds chain, as in the two binds of the teachers query.
    Statement& bind(int index, qint64 value) {
        sqlite3_bind_int64(s_, index, value);
        return *this;
    }
    // True only while a row is ready: both the end of the rows and an error end the caller's loop.
    bool step() { return sqlite3_step(s_) == SQLITE_ROW; }
    QString text(int c) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s_, c))); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    qint64 integer(int c) const { return sqlite3_column_int64(s_, c); }
    // Tells a stored NULL apart from a real zero, because sqlite3_column_double reads NULL as 0.
    bool null(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }

private:
    sqlite3_stmt* s_ = nullptr;
};

using Rows = QList<QStringList>;

// Turns each cell from firstColumn onward into its text, so a builder's table and a baseline
// compare as lists of strings.
Rows textRows(const TotalTable& table, int firstColumn = 0) {
    Rows rows;
    for (const QVariantList& row : table.rows()) {
        QStringList cells;
        for (int c = firstColumn; c < row.size(); ++c)
            cells << row[c].toString();
        rows << cells;
    }
    return rows;
}

// table is the examination's grade table. states is a comma-joined list of state IDs that is
// pasted into "IN (...)" as it stands.
struct Exam {
    QString table;
    qint64 subjectId = 0; // 数学
    QString states;       // "id,id"
};

// The ranking of 数学 over the district with 语文 and 英语 shown, ranks skipping after ties. Each class's name and
// first 数学 teacher are read once. The takers are read in table order (the "+" keeps SQLite off the state index) and
// sorted here: an ORDER BY over so many wide rows would have SQLite sort them in temporary files.
Rows baselineRanking(sqlite3* db, const Exam& exam) {
    struct ClassCells {
        QString name, teacher;
    };
    // Keyed by class ID and holding only classes of CodeKind 1. Takers whose class is missing here
    // are dropped below.
    QHash<qint64, ClassCells> classCells;
    {
        Statement c(db, "SELECT ID, UnitCode_c FROM XClassStru WHERE CodeKind = 1");
        while (c.step())
            classCells.insert(c.integer(0), {c.text(1), QString()});
        // ORDER BY ID makes the first teacher row of each class the one that is kept.
        Statement t(db, "SELECT ClassID, TeacherName FROM CTeachers WHERE ExamID = ?1 AND SubjectID = ?2 ORDER BY ID");
        // The examination ID is the part of the table name after "CGradeScore": a table
        // "CGradeScore12" binds 12.
        t.bind(1, exam.table.mid(QString("CGradeScore").size()).toLongLong()).bind(2, exam.subjectId);
        QSet<qint64> taught;
        while (t.step()) {
            const auto cls = classCells.find(t.integer(0));
            // The taught set, not an empty teacher name, marks a class as done, so a first teacher
            // with an empty name still keeps later teachers out.
            if (cls != classCells.end() && !taught.contains(cls.key())) {
                taught.insert(cls.key());
                cls->teacher = t.text(1);
            }
        }
    }
    Statement q(db, QString::fromUtf8("SELECT ID, ClassID, 数学, Name, StudentNo, ExamNumber, 语文, 英语 FROM %1 WHERE "
                                      "+State IN (%2) AND 数学 IS NOT NULL")
                        .arg(exam.table, exam.states));
    struct Taker {
        qint64 id, classId;
        double score;
        QStringList row;
    };
    std::vector<Taker> takers;
    // The scores take few distinct values: each is formatted once and its text shared by the rows.
    QHash<double, QString> texts;
    const auto text = [&texts](double value) {
        auto it = texts.constFind(value);
        if (it == texts.cend())
            it = texts.insert(value, stats::formatFixed(value, 2));
        return *it;
    };
    while (q.step()) {
        const auto c = classCells.constFind(q.integer(1));
        if (c == classCells.cend())
            continue;
        const double score = q.real(2);
        QStringList row;
        row.reserve(10);
        // The cells are a rank placeholder, name, student number, exam number, class, teacher and
        // 数学 score. 语文 and 英语 follow, and the class rank is appended at the end, ten cells in all,
        // hence the reserve.
        row << QString() << q.text(3) << q.text(4) << q.text(5) << c->name << c->teacher << text(score);
        for (int s : {6, 7})
            row << (q.null(s) ? QStringLiteral("0.00") : text(q.real(s)));
        takers.push_back({q.integer(0), q.integer(1), score, std::move(row)});
    }
    // Highest score first. Equal scores fall back to ascending ID, so the order of tied takers
    // does not depend on the sort.
    std::sort(takers.begin(), takers.end(),
              [](const Taker& a, const Taker& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; });
    struct ClassRank {
        int seen = 0, rank = 0;
        double previous = 0;
    };
    QHash<qint64, ClassRank> classes;
    Rows rows;
    // Competition ranking: the rank is the position of the first taker holding that score. Scores
    // 95, 90, 90 and 85 get ranks 1, 2, 2 and 4.
    int position = 0, rank = 0;
    double previous = 0;
    for (Taker& t : takers) {
        ++position;
        if (position == 1 || t.score != previous)
            rank = position;
        previous = t.score;
        // The class rank follows the same rule, but counts positions only among takers of the same
        // class, read in the overall sorted order.
        ClassRank& c = classes[t.classId];
        ++c.seen;
        if (c.seen == 1 || t.score != c.previous)
            c.rank = c.seen;
        c.previous = t.score;
        // The district rank overwrites the placeholder, and the class rank is appended as the last
        // cell.
        t.row[0] = QString::number(rank);
        rows << (t.row << QString::number(c.rank));
    }
    return rows;
}

// The takers' scores of 数学 per class, and the classes in unit-code order with their names and parents.
struct BareClasses {
    // A std::map, so it is ordered by class ID. A class with no takers has no entry until it is
    // looked up.
    std::map<qint64, QList<double>> scores;
    struct Class {
        qint64 id;
        QString name, parent;
    };
    QList<Class> classes;
};

// Each class's scores are in table order: the deviation sums its squares in single precision, so another order may
// round differently in the last place. A scan of the table (the "+" keeps SQLite off the state index, which would
// give the rows by state) reads them in that order with no sort.
BareClasses bareClasses(sqlite3* db, const Exam& exam) {
    BareClasses bare;
    {
        Statement q(db, QString::fromUtf8("SELECT ClassID, 数学 FROM %1 WHERE +State IN (%2) AND 数学 IS NOT NULL "
                                          "ORDER BY ID")
                            .arg(exam.table, exam.states));
        while (q.step())
            bare.scores[q.integer(0)] << q.real(1);
    }
    // The order is by UnitCode, but the name kept is UnitCode_c. This order matches the unit codes
    // given to the builders' settings in main.
    Statement q(db, "SELECT ID, UnitCode_c, ParentCode FROM XClassStru WHERE CodeKind = 1 ORDER BY UnitCode");
    while (q.step())
        bare.classes.append({q.integer(0), q.text(1), q.text(2)});
    return bare;
}

// The indicators of 数学 for every class in unit-code order, the standard score against the class's grade.
Rows baselineClassIndicators(sqlite3* db, const Exam& exam) {
    // The first four lines count scores at or above them. The last, 40, counts scores at or below
    // it.
    const double lines[5] = {90, 80, 70, 60, 40};
    BareClasses bare = bareClasses(db, exam);
    struct Grade {
        double sum = 0;
        qint64 count = 0;
    };
    // The reference for the standard score: the mean of every taker of the classes that share a
    // parent code, pooled over the takers and not over the class means.
    QHash<QString, Grade> grades;
    for (const BareClasses::Class& c : bare.classes) {
        Grade& g = grades[c.parent];
        // Indexing with [] inserts an empty list for a class without takers, which then adds
        // nothing.
        for (double x : bare.scores[c.id]) {
            g.sum += x;
            ++g.count;
        }
    }
    Rows rows;
    for (const BareClasses::Class& c : bare.classes) {
        const QList<double>& xs = bare.scores[c.id];
        int counts[5] = {};
        double sum = 0, high = 0, low = 0;
        for (int i = 0; i < xs.size(); ++i) {
            sum += xs[i];
            high = i == 0 ? xs[i] : std::max(high, xs[i]);
            low = i == 0 ? xs[i] : std::min(low, xs[i]);
            for (int k = 0; k < 4; ++k)
                counts[k] += xs[i] >= lines[k] ? 1 : 0;
            counts[4] += xs[i] <= lines[4] ? 1 : 0;
        }
        // Mean and deviation are kept in float, and the deviation divides by the number of takers.
        // For scores 80 and 90, the mean is 85, the squares sum to 50, and the deviation is
        // sqrt(25) = 5.
        float mean = 0, deviation = 0;
        if (!xs.isEmpty()) {
            mean = float(sum / xs.size());
            float squares = 0;
            for (double x : xs)
                squares = float(squares + (x - double(mean)) * (x - double(mean)));
            deviation = float(std::sqrt(double(squares) / xs.size()));
        }
        const Grade g = grades.value(c.parent);
        const float reference = float(g.count ? g.sum / double(g.count) : 0);
        // Stays 0 for a class with no takers or with all-equal scores. For a mean of 85, a grade
        // mean of 80 and a deviation of 5, it is 1.000.
        const float standard = !xs.isEmpty() && deviation != 0 ? (mean - reference) / deviation : 0;
        QStringList row{c.name};
        for (int n : counts)
            row << QString::number(n);
        for (int n : counts)
            row << stats::formatQuotient(n * 100.0, xs.size(), 2);
        // After the name and the five counts and percentages come the mean, deviation, standard
        // score (three decimals), highest, lowest, sum and number of takers.
        row << stats::formatFixed(mean, 2) << stats::formatFixed(deviation, 2) << stats::formatFixed(standard, 3)
            << stats::formatFixed(high, 2) << stats::formatFixed(low, 2) << stats::formatFixed(sum, 2)
            << QString::number(xs.size());
        rows << row;
    }
    return rows;
}

// The junior teacher evaluation with the default lines and weights: per scored subject and teacher code the counts
// of the code's classes, from grouped statements over the classes, the enrolment and the scores.
Rows baselineJuniorTeachers(sqlite3* db, const Exam& exam, qint64 examId) {
    struct Unit {
        int kind = 0;
        QString parent, name;
    };
    // Keyed by the lowercased unit code, so the parent links in the lookups below match regardless
    // of case.
    QHash<QString, Unit> units;
    {
        Statement q(db, "SELECT UnitCode, CodeKind, ParentCode, UnitCode_c FROM XClassStru");
        while (q.step())
            units.insert(q.text(0).toLower(), {int(q.integer(1)), q.text(2), q.text(3)});
    }
    // Climbs parent codes until it reaches a unit of kind -1 and returns that unit's name. An
    // unknown code gives an empty name, and so does a chain longer than 64 steps, which also keeps
    // a loop of parent codes from running forever.
    auto schoolOf = [&](QString code) {
        for (int guard = 0; guard < 64; ++guard) {
            const auto u = units.constFind(code.toLower());
            if (u == units.cend())
                return QString();
            if (u->kind == -1)
                return u->name;
            code = u->parent;
        }
        return QString();
    };
    QList<std::pair<qint64, QString>> subjects;
    {
        // Only subjects of SubjectKind 0 whose InputKind is not 1, in ID order. That order is also
        // the column order of the grouped score query and the index i into each class's list.
        Statement q(db, "SELECT ID, SubjectName_c FROM CSubjects WHERE ExamID = ?1 AND SubjectKind = 0 AND "
                        "InputKind <> 1 ORDER BY ID");
        q.bind(1, examId);
        while (q.step())
            subjects.append({q.integer(0), q.text(1)});
    }
    QHash<qint64, gradestats::TeacherCounts> enrolment;
    {
        // In SQLite a comparison yields 0 or 1, so each SUM counts the students of one kind: kind
        // 0 is the own intake and kind 1 is those who came in.
        Statement q(db, "SELECT ClassID, SUM(StudentKind = 0), SUM(StudentKind = 1) FROM XStudents WHERE ClassID IN "
                        "(SELECT ClassID FROM CTeachers WHERE ExamID = ?1) GROUP BY ClassID");
        q.bind(1, examId);
        while (q.step())
            enrolment[q.integer(0)].ownIntake = q.integer(1), enrolment[q.integer(0)].cameIn = q.integer(2);
        // Leavers are the XUnconvty rows of ChangeKind 1, again only for classes that have a
        // teacher in the examination.
        Statement x(db, "SELECT ClassID, COUNT(*) FROM XUnconvty WHERE ChangeKind = 1 AND ClassID IN (SELECT ClassID "
                        "FROM CTeachers WHERE ExamID = ?1) GROUP BY ClassID");
        x.bind(1, examId);
        while (x.step())
            enrolment[x.integer(0)].exits = x.integer(1);
    }
    // Per class and subject: takers, the three lines, the sum.
    QHash<qint64, QList<gradestats::TeacherCounts>> scores;
    QHash<qint64, qint64> rowsOf;
    {
        // Each subject adds five columns: its takers (COUNT skips NULL), the counts at 80, 60 and
        // 40 or above, and the score sum. So subject i starts at column 2 + 5·i, and the second
        // subject's takers are column 7.
        QString columns = "ClassID, COUNT(*)";
        for (const auto& [id, name] : subjects) {
            const QString c = "\"" + name + "\"";
            columns += QString(", COUNT(%1), SUM(%1 >= 80), SUM(%1 >= 60), SUM(%1 >= 40), SUM(%1)").arg(c);
        }
        Statement q(db, "SELECT " + columns + " FROM " + exam.table + " WHERE State IN (" + exam.states +
                            ") GROUP BY ClassID");
        while (q.step()) {
            // The count of every row of the class in the states, including rows with no score in
            // any subject.
            rowsOf[q.integer(0)] = q.integer(1);
            QList<gradestats::TeacherCounts>& list = scores[q.integer(0)];
            for (int i = 0; i < subjects.size(); ++i) {
                gradestats::TeacherCounts c;
                c.takers = q.integer(2 + 5 * i);
                c.atExcellence = q.integer(3 + 5 * i);
                c.atPass = q.integer(4 + 5 * i);
                c.atLow = q.integer(5 + 5 * i);
                c.scoreSum = q.real(6 + 5 * i);
                list << c;
            }
        }
    }
    // One entry per subject and teacher code. name and coefficient come from the code's first row.
    // path is each class name after a backslash, e.g. "\A\B".
    struct Teacher {
        QString name, path;
        double coefficient = 0;
        QList<qint64> classes;
    };
    QHash<qint64, QList<Teacher>> teachers;
    {
        QHash<QString, int> index;
        Statement q(db, "SELECT T.SubjectID, T.TeacherCode, T.TeacherName, C.ID, C.ParentCode, C.UnitCode_c, "
                        "C.LayQuotiety FROM CTeachers T LEFT JOIN XClassStru C ON C.ID = T.ClassID WHERE "
                        "T.ExamID = ?1 ORDER BY T.ID");
        q.bind(1, examId);
        while (q.step()) {
            // Skips rows with no teacher code, and rows whose class the LEFT JOIN did not find.
            if (q.null(1) || q.text(1).isEmpty() || q.null(3))
                continue;
            QList<Teacher>& list = teachers[q.integer(0)];
            // Subject ID and lowercased code, joined by a newline, so codes that differ only in
            // case are one teacher of that subject.
            const QString key = QString::number(q.integer(0)) + '\n' + q.text(1).toLower();
            auto at = index.constFind(key);
            if (at == index.cend()) {
                // The value is the teacher's position in its subject's list, so later rows of the
                // same code extend that entry.
                at = index.insert(key, int(list.size()));
                list.append({q.text(2), schoolOf(q.text(4)), q.real(6), {}});
            }
            list[*at].path += '\\' + q.text(5);
            list[*at].classes << q.integer(3);
        }
    }
    gradestats::JuniorTeacherSettings settings;
    Rows rows;
    // Rows come out by subject in ID order, and within a subject by each code's first appearance.
    for (int i = 0; i < subjects.size(); ++i)
        for (const Teacher& t : teachers.value(subjects[i].first)) {
            gradestats::TeacherCounts sum;
            QSet<qint64> seen;
            for (qint64 id : t.classes) {
                // A class listed twice for one code is counted once.
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                const gradestats::TeacherCounts e = enrolment.value(id);
                sum.ownIntake += e.ownIntake, sum.exits += e.exits, sum.cameIn += e.cameIn;
                sum.rows += rowsOf.value(id);
                const QList<gradestats::TeacherCounts> s = scores.value(id);
                // A class with no rows in the chosen states has no score list and adds only its
                // enrolment.
                if (i < s.size()) {
                    sum.takers += s[i].takers, sum.atExcellence += s[i].atExcellence;
                    sum.atPass += s[i].atPass, sum.atLow += s[i].atLow, sum.scoreSum += s[i].scoreSum;
                }
            }
            // The name, subject and class path, followed by the cells that the shared
            // JuniorTeacherCells function computes from the summed counts.
            rows << (QStringList{t.name, subjects[i].second, t.path} +
                     gradestats::JuniorTeacherCells(sum, settings, t.coefficient));
        }
    return rows;
}

// Bounds are inclusive at both ends. main hands this same list to the builder's settings, so both
// count with identical bands.
const QList<gradestats::ScoreBand> kBands = {{0, 59}, {60, 69}, {70, 79}, {80, 89}, {90, 100}};

// The score bands of 数学 for every class in unit-code order: the count in each band, the highest and lowest score
// and the takers.
Rows baselineClassBands(sqlite3* db, const Exam& exam) {
    BareClasses bare = bareClasses(db, exam);
    Rows rows;
    for (const BareClasses::Class& c : bare.classes) {
        const QList<double>& xs = bare.scores[c.id];
        QStringList row{c.name};
        for (const gradestats::ScoreBand& band : kBands)
            row << QString::number(
                std::count_if(xs.begin(), xs.end(), [&](double x) { return x >= band.lower && x <= band.upper; }));
        // Highest and lowest start from the first score, and stay 0 for a class without takers.
        double high = 0, low = 0;
        for (int i = 0; i < xs.size(); ++i) {
            high = i == 0 ? xs[i] : std::max(high, xs[i]);
            low = i == 0 ? xs[i] : std::min(low, xs[i]);
        }
        row << stats::formatFixed(high, 2) << stats::formatFixed(low, 2) << QString::number(xs.size());
        rows << row;
    }
    return rows;
}

// The rows of a per-unit kind without its two teacher columns, as the baseline makes them.
Rows withoutTeachers(const TotalTable& table) {
    Rows rows = textRows(table);
    for (QStringList& row : rows)
        row.remove(1, 2);
    return rows;
}

// The builder's rows are its baseline's, and there are some; a failure names the first row that differs.
bool same(const char* name, const Rows& ours, const Rows& bare) {
    // Two empty results count as a failure: a check over no rows proves nothing.
    if (ours == bare && !ours.isEmpty())
        return true;
    QString why = QString("the builder made %1 rows, the baseline %2").arg(ours.size()).arg(bare.size());
    for (int r = 0; r < std::min(ours.size(), bare.size()); ++r)
        if (ours[r] != bare[r]) {
            // Names the index of the first row that differs and both versions of it, with cells
            // joined by '|'.
            why += QString("; row %1 differs:\n  %2\n  %3").arg(r).arg(ours[r].join('|'), bare[r].join('|'));
            break;
        }
    bench::fail(QString("gradestats_") + name, why);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    chooseBenchPlatform();
    Application app(argc, argv);
    // Dialogs run scripted. The last dialog text is what gets printed if the data module does not
    // open.
    dialog_script::setScripted(true);
    // With QUILLMARK_BENCH_KEEP naming a folder, the district and its examination are made there once per size and
    // kept for the next runs (a district of 300,000 students takes minutes to make); else in a temporary folder.
    QTemporaryDir temporary;
    const DistrictSize size = benchDistrictSize();
    const QString keep = qEnvironmentVariable("QUILLMARK_BENCH_KEEP");
    const QString installDir = keep.isEmpty()
                                   ? temporary.path()
                                   : QString("%1/gradestats-%2-%3").arg(keep).arg(size.schools).arg(size.students);
    QFile made(installDir + "/bench-exam");
    // The bench-exam file holds the examination ID. If it is missing or unreadable the result is
    // 0, and the install and examination are made afresh.
    int examId = made.open(QIODevice::ReadOnly) ? made.readAll().trimmed().toInt() : 0;
    made.close();
    if (examId <= 0 && !keep.isEmpty())
        QDir(installDir).removeRecursively(); // a run stopped while making it
    // An existing examination reuses the kept data file. Otherwise makeBenchInstall makes the
    // install and returns its data path.
    const QString dataPath = examId > 0 ? installDir + "/Datas/Quilldata.mdb" : makeBenchInstall(installDir, size);
    markkeep::TLDmlF dml(installDir);
    if (!dml.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dialog_script::lastText()));
        return 1;
    }
    const QSqlDatabase data = dml.ADOConnTeacher();
    const bool fresh = examId <= 0;
    if (fresh)
        examId = generateDistrictExam(data);

    Exam exam;
    exam.table = markkeep::GradeTableNameOf(examId);
    exam.subjectId = db::scalar(data, "SELECT ID FROM CSubjects WHERE ExamID = :E AND SubjectName_c = :S",
                                {{"E", examId}, {"S", QString::fromUtf8("数学")}})
                         .toLongLong();
    QStringList states;
    // The student states are every 学生状态 code except the '#Keep Kind#' one.
    QSqlQuery q = db::run(data, "SELECT ID FROM XCodeData WHERE CodeTypeName = :T AND CodeValue <> '#Keep Kind#'",
                          {{"T", QString::fromUtf8("学生状态")}});
    while (q.next())
        states << q.value(0).toString();
    exam.states = states.join(',');
    std::printf("examination of %lld students\n", db::scalar(data, "SELECT COUNT(*) FROM " + exam.table).toLongLong());

    gradestats::RankingSettings ranking;
    ranking.ExamId = QString::number(examId);
    ranking.GradeTableName = exam.table;
    // The single unit of CodeKind -2 is taken as the ranking's only unit, so the ranking spans the
    // whole district.
    ranking.UnitCodes = {db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind = -2").toString()};
    ranking.StudentStateList = exam.states;
    ranking.ChosenSubject = QString::fromUtf8("数学");
    ranking.SubjectId = QString::number(exam.subjectId);
    ranking.DisplaySubjects =
        QStringList{QString::fromUtf8("语文"), QString::fromUtf8("数学"), QString::fromUtf8("英语")};

    gradestats::ClassIndicatorSettings indicators;
    // Takes the base settings from the ranking, then swaps its unit codes for every kind-1 class
    // in UnitCode order: the same classes, in the same order, as bareClasses.
    static_cast<gradestats::KindBase&>(indicators) = ranking;
    indicators.Subject = ranking.ChosenSubject;
    indicators.SubjectId = ranking.SubjectId;
    indicators.UnitCodes.clear();
    q = db::run(data, "SELECT UnitCode, UnitCode_c FROM XClassStru WHERE CodeKind = 1 ORDER BY UnitCode");
    while (q.next()) {
        indicators.UnitCodes << q.value(0).toString();
        indicators.UnitNames << q.value(1).toString();
    }

    // Teachers: each code teaches its subject in two neighbouring classes; coefficients vary by class.
    if (fresh) {
        // ClassID / 2 gives classes 2k and 2k+1 the same code: for subject 3, classes 10 and 11
        // both get 'T3-5'.
        db::run(data,
                "UPDATE CTeachers SET TeacherCode = 'T' || SubjectID || '-' || (ClassID / 2), TeacherName = '教师' || "
                "SubjectID || '-' || (ClassID / 2) WHERE ExamID = :E AND SubjectID <> -1",
                {{"E", examId}});
        // The coefficient depends on the class ID: ID 7 gives 1 + 2/10 = 1.2.
        db::run(data, "UPDATE XClassStru SET LayQuotiety = 1 + (ID % 5) / 10.0 WHERE CodeKind = 1");
        // The marker is written only after the updates, so a run stopped before this point leaves
        // no marker, and its folder is remade next time.
        if (!keep.isEmpty() && made.open(QIODevice::WriteOnly))
            made.write(QByteArray::number(examId));
        made.close();
    }
    gradestats::JuniorTeacherSettings juniorTeachers;
    static_cast<gradestats::TeacherEvaluationBase&>(juniorTeachers) = {ranking.ExamId, exam.table, exam.states};
    gradestats::ClassBandSettings bands;
    static_cast<gradestats::KindBase&>(bands) = indicators;
    bands.ChosenSubject = indicators.Subject;
    bands.SubjectId = indicators.SubjectId;
    bands.Bands = kBands;

    sqlite3* raw = nullptr;
    // A separate read-only connection for the bare statements, on the same data file that the
    // builders read.
    if (sqlite3_open_v2(dataPath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;

    // Both compute the same rows, or the comparison means nothing.
    Progress progress;
    // Each builder runs once here only so its rows can be checked. The timed runs below discard
    // their results.
    const TotalTable ranked = gradestats::BuildStudentRanking(data, ranking, progress);
    const TotalTable classes = gradestats::BuildClassIndicators(data, indicators, progress);
    const TotalTable classBands = gradestats::BuildClassBands(data, bands, progress);
    const TotalTable teachers = gradestats::BuildJuniorTeacherEvaluation(data, juniorTeachers, progress);
    std::printf("ranking of %d students, indicators and bands of %d classes, %d teacher rows\n", ranked.rowCount(),
                classes.rowCount(), teachers.rowCount());
    // A failed comparison is reported through bench::fail, and the timings still run.
    same("ranking", textRows(ranked), baselineRanking(raw, exam));
    same("class_indicators", withoutTeachers(classes), baselineClassIndicators(raw, exam));
    same("class_bands", withoutTeachers(classBands), baselineClassBands(raw, exam));
    same("junior_teachers", textRows(teachers), baselineJuniorTeachers(raw, exam, examId));

    bench::addTimed("ranking", [&] {
        Progress p;
        gradestats::BuildStudentRanking(data, ranking, p);
    });
    bench::addTimed("ranking_bare", [&] { baselineRanking(raw, exam); });
    bench::addTimed("class_indicators", [&] {
        Progress p;
        gradestats::BuildClassIndicators(data, indicators, p);
    });
    bench::addTimed("class_indicators_bare", [&] { baselineClassIndicators(raw, exam); });
    bench::addTimed("class_bands", [&] {
        Progress p;
        gradestats::BuildClassBands(data, bands, p);
    });
    bench::addTimed("class_bands_bare", [&] { baselineClassBands(raw, exam); });
    bench::addTimed("junior_teachers", [&] {
        Progress p;
        gradestats::BuildJuniorTeacherEvaluation(data, juniorTeachers, p);
    });
    bench::addTimed("junior_teachers_bare", [&] { baselineJuniorTeachers(raw, exam, examId); });
    bench::run(&argc, argv);

    // Each printed line pairs a builder's timing with its bare counterpart.
    bench::printTimed("gradestats_ranking_district", "ranking", "ranking_bare");
    bench::printTimed(QString("gradestats_class_indicators_%1_classes").arg(indicators.UnitCodes.size()),
                      "class_indicators", "class_indicators_bare");
    bench::printTimed(QString("gradestats_junior_teachers_%1_rows").arg(teachers.rowCount()), "junior_teachers",
                      "junior_teachers_bare");
    bench::printTimed(QString("gradestats_class_bands_%1_classes").arg(bands.UnitCodes.size()), "class_bands",
                      "class_bands_bare");
    sqlite3_close(raw);
    return bench::status();
}
