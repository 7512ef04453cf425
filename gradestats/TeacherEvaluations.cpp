#include "gradestats/TeacherEvaluations.h"

#include "common/core/CommandGuard.h"
#include "common/core/LongWork.h"
#include "common/core/SharedRoutines.h"
#include "common/stats/StatFormat.h"
#include "common/stats/TotalsFrame.h"
#include "gradestats/DSelTeacherMassTotal.h"
#include "gradestats/DSelTeacherTargetTotal.h"
#include "gradestats/StatGrid.h"
#include "gradestats/StatLookups.h"
#include "gradestats/SysConfig.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Database.h"
#include "platform/IniFile.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace gradestats {

namespace {

const QString kZero = QStringLiteral("0.00");

QString text2(double value) {
    return stats::formatFixed(value, 2);
}
// A figure as the statistics keep it: its text with two decimals, read back.
double fixed2(double value) {
    return text2(value).toDouble();
}
// part / whole x 100 with two decimals; "0.00" when whole is 0.
QString rate(qlonglong part, qlonglong whole) {
    return whole == 0 ? kZero : text2(double(part) / double(whole) * 100);
}
// A figure set against its reference (both two-decimal texts); "0.00" when the reference is 0.
QString relative(double value, const QString& reference) {
    const double r = reference.toDouble();
    return r == 0 ? kZero : text2(value / r);
}
// The weighted score of five two-decimal figures.
double weighted(const QString (&figures)[5], const double (&weights)[5]) {
    double w = 0;
    for (int i = 0; i < 5; ++i)
        w += figures[i].toDouble() * weights[i];
    return w;
}
// 权重分, 层次系数 and 权重实际得分 of a weighted score and a level coefficient.
QStringList weightedCells(double weightedScore, double coefficient) {
    const QString w = text2(weightedScore);
    const QString k = text2(coefficient);
    return {w, k, text2(w.toDouble() * k.toDouble())};
}

double setting(const IniFile& ini, const char* section, const char* key) {
    return BuilderSetting(ini, *FindStatSetting(QLatin1String(section), QLatin1String(key)));
}

} // namespace

void ReadJuniorTeacherSettings(const QString& sysConfigFile, JuniorTeacherSettings* s) {
    const IniFile ini(sysConfigFile);
    s->Excellence = setting(ini, "CurMarkLine", "ExcellenceLine");
    s->Pass = setting(ini, "CurMarkLine", "eligibilityLine");
    s->Low = setting(ini, "CurMarkLine", "differenceLine");
    const char* keys[5] = {"cementValue", "FrankValue", "ExcellenceValue", "eligibilityValue", "differenceValue"};
    for (int i = 0; i < 5; ++i)
        s->Weights[i] = setting(ini, "RightLayRatio", keys[i]);
}

void ReadSeniorTeacherSettings(const QString& sysConfigFile, SeniorTeacherSettings* s) {
    const IniFile ini(sysConfigFile);
    s->Excellence = setting(ini, "MassCurMarkLine", "ExcellenceLine");
    s->Pass = setting(ini, "MassCurMarkLine", "eligibilityLine");
    s->Archive = setting(ini, "MassCurMarkLine", "SendArchivesLine");
    const char* keys[5] = {"cementValue", "averageValue", "ExcellenceValue", "eligibilityValue", "availabilityValue"};
    for (int i = 0; i < 5; ++i)
        s->Weights[i] = setting(ini, "MassRightLayRatio", keys[i]);
}

QStringList JuniorTeacherCells(const TeacherCounts& c, const JuniorTeacherSettings& s, double coefficient) {
    const qlonglong enrolled = c.ownIntake + c.exits + c.cameIn;
    const QString rates[5] = {rate(c.rows, enrolled), rate(c.ownIntake, enrolled), rate(c.atExcellence, c.takers),
                              rate(c.atPass, c.takers), rate(c.atLow, c.takers)};
    // The score total is kept as its two-decimal text, in single precision.
    const float sum = float(fixed2(c.scoreSum));
    const QString average = c.takers == 0 ? kZero : text2(double(sum) / double(c.takers));
    QStringList cells;
    for (const QString& r : rates)
        cells << r + '%';
    return cells << average << weightedCells(weighted(rates, s.Weights) / 100, coefficient);
}

SeniorReference SeniorReferenceOf(const ReferenceCounts& c, double archiveLine) {
    SeniorReference ref;
    ref.retention = rate(c.rows, c.ownIntake + c.exits + c.cameIn);
    qlonglong takers = 0, atExcellence = 0, atPass = 0;
    float scores = 0, totals = 0; // running sums in single precision, of two-decimal texts
    for (const ReferenceCounts::Subject& s : c.subjects) {
        takers += s.takers;
        atExcellence += s.atExcellence;
        atPass += s.atPass;
        scores += float(fixed2(s.scoreSum));
        totals += float(fixed2(s.totalSum));
    }
    if (takers == 0)
        return ref;
    ref.average = text2(double(scores) / double(takers));
    const QString averageTotal = text2(double(totals) / double(takers));
    ref.excellent = rate(atExcellence, takers);
    ref.pass = rate(atPass, takers);
    const double line = stats::formatFixed(archiveLine, 1).toDouble();
    ref.effective = relative(ref.average.toDouble() * line, averageTotal);
    return ref;
}

QStringList SeniorTeacherCells(const TeacherCounts& c, const SeniorReference& ref, const SeniorTeacherSettings& s,
                               double coefficient) {
    const QString retention = rate(c.rows, c.ownIntake + c.exits + c.cameIn);
    const qlonglong m = c.takers;
    const float scores = float(fixed2(c.scoreSum));
    const float totals = float(fixed2(c.totalSum));
    const QString average = m == 0 ? kZero : text2(double(scores) / double(m));
    const QString averageTotal = m == 0 ? kZero : text2(double(totals) / double(m));
    // The teacher's rates are set against the reference without being rounded first.
    auto rateAgainst = [m](qlonglong part, const QString& reference) {
        return m == 0 ? kZero : relative(double(part) / double(m) * 100, reference);
    };
    const double line = stats::formatFixed(s.Archive, 1).toDouble();
    const double effective = averageTotal.toDouble() == 0 ? 0 : average.toDouble() / averageTotal.toDouble() * line;
    const QString figures[5] = {relative(retention.toDouble(), ref.retention),
                                relative(average.toDouble(), ref.average), rateAgainst(c.atExcellence, ref.excellent),
                                rateAgainst(c.atPass, ref.pass),
                                m == 0 || averageTotal.toDouble() == 0 ? kZero : relative(effective, ref.effective)};
    QStringList cells;
    for (const QString& f : figures)
        cells << f;
    return cells << weightedCells(weighted(figures, s.Weights), coefficient);
}

namespace {

// A subject of the examination: its ID, name and quoted score column.
struct EvaluatedSubject {
    QString id;
    QString name;
    QString column;
    bool evaluated = false; // a scored subject (not only one of the total)
};

// The subjects entered by hand that are not assessed, in their order; the scored ones are evaluated.
QList<EvaluatedSubject> handEnteredSubjects(const QSqlDatabase& data, const QString& examId,
                                            const QString& gradeTableName) {
    QSqlQuery q = db::run(data,
                          "Select ID, SubjectName_c, SubjectKind From CSubjects Where ExamID=:ExamID and "
                          "(SubjectKind<>1) and (InputKind<>1) Order By ID",
                          {{"ExamID", examId}});
    QList<EvaluatedSubject> subjects;
    while (q.next()) {
        const QString name = q.value(1).toString();
        subjects.append(
            {q.value(0).toString(), name, QuotedScoreColumn(data, gradeTableName, name), q.value(2).toInt() == 0});
    }
    return subjects;
}

// One class of a teacher.
struct TeacherClass {
    qlonglong id = 0;
    QString parentCode;
    QString name;
    double coefficient = 0;
};
// A teacher code of a subject with its classes, in the order of its teacher rows.
struct Teacher {
    QString subjectId;
    QString name;
    QList<TeacherClass> classes;
};

// Every teacher code of the examination per subject, each code once (letter case aside) in the order of its first
// row. A row whose class is gone is left out, and a code left without classes has no row.
QHash<QString, QList<Teacher>> examTeachers(const QSqlDatabase& data, const QString& examId) {
    QSqlQuery q = db::run(data,
                          "Select T.SubjectID, T.TeacherCode, T.TeacherName, C.ID, C.ParentCode, C.UnitCode_c, "
                          "C.LayQuotiety From CTeachers T Left Join XClassStru C On C.ID=T.ClassID Where "
                          "T.ExamID=:ExamID Order By T.ID",
                          {{"ExamID", examId}});
    QHash<QString, QList<Teacher>> bySubject;
    QHash<QString, qsizetype> index; // subject + code -> position in its subject's list
    while (q.next()) {
        const QString code = q.value(1).toString();
        if (code.isEmpty() || q.value(3).isNull())
            continue;
        const QString subject = q.value(0).toString();
        const QString key = subject + '\n' + code.toLower();
        QList<Teacher>& teachers = bySubject[subject];
        auto at = index.constFind(key);
        if (at == index.cend()) {
            at = index.insert(key, teachers.size());
            teachers.append({subject, q.value(2).toString(), {}});
        }
        teachers[*at].classes.append(
            {q.value(3).toLongLong(), q.value(4).toString(), q.value(5).toString(), q.value(6).toDouble()});
    }
    return bySubject;
}

// What one class holds: its enrolment, its score rows with a counted state and per subject its takers.
struct ClassCounts {
    qlonglong ownIntake = 0, exits = 0, cameIn = 0, rows = 0;
    double totalSum = 0;
    struct Subject {
        qlonglong takers = 0, atExcellence = 0, atPass = 0, atLow = 0;
        double scoreSum = 0;
    };
    QList<Subject> subjects;
};
using ClassTable = QHash<qlonglong, ClassCounts>;

// The enrolment of every class that has a teacher row of the examination, one grouped pass per table.
void readEnrolment(const QSqlDatabase& data, const QString& examId, ClassTable* classes) {
    const QString examClasses = QStringLiteral("ClassID In (Select ClassID From CTeachers Where ExamID=:ExamID)");
    QSqlQuery students = db::run(data,
                                 "Select ClassID, Sum(StudentKind=0), Sum(StudentKind=1) From XStudents Where " +
                                     examClasses + " Group By ClassID",
                                 {{"ExamID", examId}});
    while (students.next()) {
        ClassCounts& c = (*classes)[students.value(0).toLongLong()];
        c.ownIntake = students.value(1).toLongLong();
        c.cameIn = students.value(2).toLongLong();
    }
    QSqlQuery exits = db::run(
        data, "Select ClassID, Count(*) From XUnconvty Where ChangeKind=1 And " + examClasses + " Group By ClassID",
        {{"ExamID", examId}});
    while (exits.next())
        (*classes)[exits.value(0).toLongLong()].exits = exits.value(1).toLongLong();
}

// The score rows of every class in one grouped pass: per class the rows with a counted state and, for the senior
// form, the sum of their totals; per subject the takers, the counts at each line and the score total. The junior
// form takes every present score; the senior one leaves out scores of 0.
void readScores(const QSqlDatabase& data, const QString& gradeTableName, const QList<EvaluatedSubject>& subjects,
                const QList<double>& lines, bool senior, const QString& stateList, ClassTable* classes) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    QVariantList values;
    QStringList totals;
    QString columns = "ClassID, Count(*)";
    for (const EvaluatedSubject& s : subjects)
        totals << "Coalesce(" + s.column + ", 0)";
    columns += ", " + (senior && !totals.isEmpty() ? "Sum(" + totals.join('+') + ")" : QStringLiteral("0"));
    for (const EvaluatedSubject& s : subjects) {
        const QString present =
            senior ? "(" + s.column + " Is Not Null And " + s.column + "<>0)" : "(" + s.column + " Is Not Null)";
        columns += ", Sum(" + present + ")";
        for (double line : lines) {
            columns += ", Sum(" + s.column + ">=?" + (senior ? " And " + s.column + "<>0)" : QStringLiteral(")"));
            values << line;
        }
        columns += ", Sum(" + s.column + ")";
    }
    const QString states = BoundIdList(stateList, &values);
    // The rows are read in table order: through the state index each row would cost a lookup in the table, and
    // they would be sorted by class all the same.
    QSqlQuery q = db::runList(
        data, "Select " + columns + " From " + table + " Not Indexed Where State In (" + states + ") Group By ClassID",
        values);
    while (q.next()) {
        ClassCounts& c = (*classes)[q.value(0).toLongLong()];
        c.rows = q.value(1).toLongLong();
        c.totalSum = q.value(2).toDouble();
        int at = 3;
        for (qsizetype i = 0; i < subjects.size(); ++i) {
            ClassCounts::Subject s;
            s.takers = q.value(at++).toLongLong();
            qlonglong* counts[3] = {&s.atExcellence, &s.atPass, &s.atLow};
            for (qsizetype k = 0; k < lines.size(); ++k)
                *counts[k] = q.value(at++).toLongLong();
            s.scoreSum = q.value(at++).toDouble();
            c.subjects << s;
        }
    }
}

// The counts of a teacher's classes (each class once) in one subject (its position among the subjects read).
TeacherCounts teacherCounts(const Teacher& t, qsizetype subject, const ClassTable& classes) {
    TeacherCounts counts;
    QSet<qlonglong> seen;
    for (const TeacherClass& tc : t.classes) {
        if (seen.contains(tc.id))
            continue;
        seen.insert(tc.id);
        const auto c = classes.constFind(tc.id);
        if (c == classes.cend())
            continue;
        counts.ownIntake += c->ownIntake;
        counts.exits += c->exits;
        counts.cameIn += c->cameIn;
        counts.rows += c->rows;
        counts.totalSum += c->totalSum;
        if (subject < c->subjects.size()) {
            const ClassCounts::Subject& s = c->subjects[subject];
            counts.takers += s.takers;
            counts.atExcellence += s.atExcellence;
            counts.atPass += s.atPass;
            counts.atLow += s.atLow;
            counts.scoreSum += s.scoreSum;
        }
    }
    return counts;
}

// The rows of both evaluations: per evaluated subject and teacher code, 姓名, 科目, 学校及班级 and the cells the
// kind computes from the teacher's counts and first class's coefficient.
using RowCells = std::function<QStringList(const TeacherCounts& counts, double coefficient)>;
void appendTeacherRows(const QSqlDatabase& data, const QString& examId, const QList<EvaluatedSubject>& subjects,
                       const ClassTable& classes, const RowCells& cells, TotalTable* result, Progress& progress) {
    const QHash<QString, QList<Teacher>> teachers = examTeachers(data, examId);
    int rowCount = 0;
    for (const EvaluatedSubject& s : subjects)
        rowCount += s.evaluated ? int(teachers.value(s.id).size()) : 0;
    progress.setMaximum(rowCount);
    QHash<QString, QString> schools; // per grade: the name of its school
    int done = 0;
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        const EvaluatedSubject& s = subjects[i];
        if (!s.evaluated)
            continue;
        for (const Teacher& t : teachers.value(s.id)) {
            const TeacherClass& first = t.classes.first();
            auto school = schools.constFind(first.parentCode);
            if (school == schools.cend())
                school = schools.insert(first.parentCode, GetSchoolName(data, first.parentCode));
            QString path = *school;
            for (const TeacherClass& c : t.classes)
                path += '\\' + c.name;
            QVariantList row{t.name, s.name, path};
            for (const QString& cell : cells(teacherCounts(t, i, classes), first.coefficient))
                row << cell;
            result->appendRow(row);
            progress.setValue(++done);
        }
    }
}

// The table's columns: 姓名, 科目 and 学校及班级, then the kind's figures.
TotalTable teacherTable(const QStringList& figures) {
    TotalTable result;
    result.addTextColumn("姓名", 20);
    result.addTextColumn("科目", 100);
    result.addTextColumn("学校及班级", 256);
    for (const QString& f : figures)
        result.addTextColumn(f, 10);
    return result;
}

} // namespace

TotalTable BuildJuniorTeacherEvaluation(const QSqlDatabase& data, const JuniorTeacherSettings& s, Progress& progress) {
    TotalTable result = teacherTable(
        {"巩固率", "直升率", "优生率", "合格率", "非后进率", "平均分", "权重分", "层次系数", "权重实际得分"});
    QList<EvaluatedSubject> subjects;
    for (const EvaluatedSubject& subject : handEnteredSubjects(data, s.ExamId, s.GradeTableName))
        if (subject.evaluated)
            subjects << subject;
    ClassTable classes;
    readEnrolment(data, s.ExamId, &classes);
    readScores(data, s.GradeTableName, subjects, {s.Excellence, s.Pass, s.Low}, false, s.StudentStateList, &classes);
    appendTeacherRows(
        data, s.ExamId, subjects, classes,
        [&s](const TeacherCounts& counts, double k) { return JuniorTeacherCells(counts, s, k); }, &result, progress);
    return result;
}

TotalTable BuildSeniorTeacherEvaluation(const QSqlDatabase& data, const SeniorTeacherSettings& s, Progress& progress) {
    TotalTable result =
        teacherTable({"巩固率值", "平均值", "优生率值", "合格率值", "有效分值", "权重分", "层次系数", "权重实际得分"});
    const QList<EvaluatedSubject> subjects = handEnteredSubjects(data, s.ExamId, s.GradeTableName);
    ClassTable classes;
    readEnrolment(data, s.ExamId, &classes);
    readScores(data, s.GradeTableName, subjects, {s.Excellence, s.Pass}, true, s.StudentStateList, &classes);

    // The whole examination: the enrolment of its classes (those with a teacher row), every counted row.
    ReferenceCounts reference;
    reference.subjects.resize(subjects.size());
    double totals = 0;
    for (auto c = classes.cbegin(); c != classes.cend(); ++c) {
        reference.ownIntake += c->ownIntake;
        reference.exits += c->exits;
        reference.cameIn += c->cameIn;
        reference.rows += c->rows;
        totals += c->totalSum;
        for (qsizetype i = 0; i < c->subjects.size(); ++i) {
            ReferenceCounts::Subject& r = reference.subjects[i];
            r.takers += c->subjects[i].takers;
            r.atExcellence += c->subjects[i].atExcellence;
            r.atPass += c->subjects[i].atPass;
            r.scoreSum += c->subjects[i].scoreSum;
        }
    }
    for (ReferenceCounts::Subject& r : reference.subjects)
        r.totalSum = totals;
    const SeniorReference ref = SeniorReferenceOf(reference, s.Archive);
    appendTeacherRows(
        data, s.ExamId, subjects, classes,
        [&](const TeacherCounts& counts, double k) { return SeniorTeacherCells(counts, ref, s, k); }, &result,
        progress);
    return result;
}

// ---- The centre's runs

namespace {

QString sysConfigFile() {
    return markkeep::LDmlF ? markkeep::LDmlF->SysConfigFile : QString();
}

QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

// The dialog, then (when confirmed) the settings read from the file and the build into a new tab.
template <class Dialog, class Settings, class Read, class Build>
void runTeacherEvaluation(TTotalsFrame& centre, const QString& studentStateList, Read read, Build build) {
    Settings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        Dialog dialog(dataConnection(), sysConfigFile(), &centre);
        dialog.setWindowTitle(QStringLiteral("任课教师综合评比成绩统计设置"));
        dialog.exec();
        confirmed = dialog.Confirmed;
        s.ExamId = dialog.ExamId;
        s.GradeTableName = dialog.GradeTableName;
        s.StudentStateList = studentStateList;
    });
    if (!confirmed)
        return;
    read(sysConfigFile(), &s);
    const bool built =
        centre.BuildTotal("会考教师成绩统计表", [s, build](const QSqlDatabase& data, Progress& progress) {
            return build(data, s, progress);
        });
    if (!built)
        return;
    styleBuiltGrid(centre, {0}, 3);
    // The paths are long and the figures short: the columns fit their contents.
    AutoFitGridColumns(centre.tabGrid(centre.activeTab()), markkeep::kAutoFitRows);
}

} // namespace

void RunJuniorTeacherEvaluation(TTotalsFrame& centre, const QString& studentStateList) {
    runTeacherEvaluation<TDSelTeacherTargetTotalF, JuniorTeacherSettings>(
        centre, studentStateList, ReadJuniorTeacherSettings, BuildJuniorTeacherEvaluation);
}

void RunSeniorTeacherEvaluation(TTotalsFrame& centre, const QString& studentStateList) {
    runTeacherEvaluation<TDSelTeacherMassTotalF, SeniorTeacherSettings>(
        centre, studentStateList, ReadSeniorTeacherSettings, BuildSeniorTeacherEvaluation);
}

} // namespace gradestats
