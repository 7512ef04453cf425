/*
 * Builds the school evaluation tables for junior and senior schools. Each builder reads classes,
 * enrolment and score rows once into EvaluationData. It then counts all score rows to get the
 * reference rates. For each chosen school, it counts only that school's classes, divides each rate
 * by its reference, weights the five quotients, and multiplies the weighted sum by the school's
 * coefficient. Every figure passes through two-decimal text, so each rounding happens before the
 * next step uses the value.
 */
#include "gradestats/SchoolEvaluations.h"

#include "common/core/LongWork.h"
#include "common/stats/StatFormat.h"
#include "gradestats/SchoolFigures.h"

#include <cmath>

namespace gradestats {

namespace {

// All table texts carry two decimals. zero() is the text a figure is compared against when it must
// count as zero.
QString fixed2(double value) {
    return stats::formatFixed(value, 2);
}

QString percentText(double part, double whole) {
    return stats::formatQuotient(part * 100.0, whole, 2);
}

QString zero() {
    return QStringLiteral("0.00");
}

// Calls f(subject index, score) for every score present in the rows of the classes.
template <class Score> void forEachScore(const ScoreRows& rows, const QList<qlonglong>& classIds, Score f) {
    // Each class's values are read as consecutive groups of one value per subject, so index i
    // belongs to subject i % n. NaN marks a missing score and is skipped, and with no subjects
    // nothing is visited.
    const qsizetype n = rows.subjects.size();
    if (n == 0)
        return;
    for (qlonglong id : classIds) {
        const QVector<double> values = rows.byClass.value(id);
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!std::isnan(values[i]))
                f(i % n, values[i]);
        }
    }
}

// The running sum of the subjects' totals, each total taken with two decimals.
float sumOfTotals(float sum, const QVector<double>& totals) {
    // The running sum is kept in float, adding one two-decimal subject total at a time.
    for (double total : totals)
        sum = float(sum + fixed2(total).toDouble());
    return sum;
}

// The score counts of the junior evaluation over the rows of some classes.
void addJuniorScores(const ScoreRows& rows, const QList<qlonglong>& classIds, double e, double p, double l,
                     JuniorCounts* c) {
    QVector<double> totals(rows.subjects.size(), 0.0);
    forEachScore(rows, classIds, [&](qsizetype subject, double x) {
        ++c->e;
        c->cE += x >= e ? 1 : 0;
        c->cP += x >= p ? 1 : 0;
        c->cL += x >= l ? 1 : 0;
        totals[subject] += x;
    });
    c->sum = sumOfTotals(c->sum, totals);
}

// The score counts of the senior evaluation over the rows of some classes: a score of 0 is no score, and a
// pupil's total counts a missing score as 0.
void addSeniorScores(const ScoreRows& rows, const QList<qlonglong>& classIds, double e, double p, SeniorCounts* c) {
    QVector<double> totals(rows.subjects.size(), 0.0);
    double pupilTotals = 0;
    // Every present score, zeros included, goes into the subject totals and pupilTotals, but only
    // non-zero scores count in m, mE and mP.
    forEachScore(rows, classIds, [&](qsizetype subject, double x) {
        pupilTotals += x;
        totals[subject] += x;
        if (x == 0)
            return;
        ++c->m;
        c->mE += x >= e ? 1 : 0;
        c->mP += x >= p ? 1 : 0;
    });
    c->sc = sumOfTotals(c->sc, totals);
    for (qsizetype i = 0; i < totals.size(); ++i)
        c->tt = float(c->tt + fixed2(pupilTotals).toDouble());
}

// Copies only the three enrolment figures; the caller sets g from the row count.
template <class Counts> void addEnrolment(const Enrolment& e, Counts* c) {
    c->s0 = e.s0;
    c->x = e.x;
    c->s1 = e.s1;
}

} // namespace

QString RelativeText(const QString& a, const QString& b) {
    // A zero or '0.00' reference gives '0.00'. Otherwise a is divided by b, so '45.00' over
    // '90.00' gives 0.5 with two decimals.
    if (b == zero() || b.toDouble() == 0)
        return zero();
    return fixed2(a.toDouble() / b.toDouble());
}

QString CoefficientText(const QVariant& layQuotiety) {
    // A null or blank coefficient gives '0.00', which makes the school's product column zero.
    if (layQuotiety.isNull() || layQuotiety.toString().trimmed().isEmpty())
        return zero();
    return fixed2(layQuotiety.toDouble());
}

JuniorReferences JuniorReferencesOf(const JuniorCounts& c) {
    // The five reference rates: g and s0 as percentages of the enrolment sum s0 + x + s1, then cE,
    // cP and cL as percentages of e.
    const int d = c.s0 + c.x + c.s1;
    return {{percentText(c.g, d), percentText(c.s0, d), percentText(c.cE, c.e), percentText(c.cP, c.e),
             percentText(c.cL, c.e)}};
}

QVariantList JuniorSchoolRow(const QString& name, const JuniorCounts& c, const JuniorReferences& refs,
                             const JuniorWeights& w, const QString& coefficient) {
    const int d = c.s0 + c.x + c.s1;
    const QString rates[5] = {percentText(c.g, d), percentText(c.s0, d), percentText(c.cE, c.e), percentText(c.cP, c.e),
                              percentText(c.cL, c.e)};
    const double weights[5] = {w.retention, w.promotion, w.excellent, w.pass, w.nonLow};
    // The empty second cell fills the 入学率值 column. The five relative values then fill 巩固率值 through
    // 非后进率值, in the order of weights.
    QVariantList row{name, QString()};
    double weighted = 0;
    for (int i = 0; i < 5; ++i) {
        // Each relative value is rounded before weighting. For example, 1.10 and 0.95 with weights
        // 20 and 30 add 22 + 28.5 = 50.5.
        const QString v = RelativeText(rates[i], refs.a[i]);
        row << v;
        weighted += v.toDouble() * weights[i];
    }
    const QString w2 = fixed2(weighted);
    // The closing cells are sum over e as 平均分, the weighted sum, the coefficient text, and the
    // product of the rounded weighted sum and the coefficient. With the name and the empty cell,
    // these fill all eleven columns.
    row << stats::formatQuotient(c.sum, c.e, 2) << w2 << coefficient << fixed2(w2.toDouble() * coefficient.toDouble());
    return row;
}

SeniorReferences SeniorReferencesOf(const SeniorCounts& c, double archiveLine) {
    SeniorReferences r;
    // a[0] is the retention rate. With no non-zero score, the other four stay '0.00', and
    // RelativeText then gives every school '0.00' for them.
    r.a[0] = percentText(c.g, c.s0 + c.x + c.s1);
    for (int i = 1; i < 5; ++i)
        r.a[i] = zero();
    if (c.m == 0)
        return r;
    r.a[1] = fixed2(double(c.sc) / c.m);
    const QString ta = fixed2(double(c.tt) / c.m);
    r.a[2] = percentText(c.mE, c.m);
    r.a[3] = percentText(c.mP, c.m);
    // a[4] is the average divided by ta (tt over m), scaled by archiveLine; a zero ta leaves it at
    // '0.00'.
    if (ta != zero())
        r.a[4] = fixed2(r.a[1].toDouble() / ta.toDouble() * archiveLine);
    return r;
}

QVariantList SeniorSchoolRow(const QString& name, const SeniorCounts& c, const SeniorReferences& refs,
                             const SeniorWeights& w, double archiveLine, const QString& coefficient) {
    const QString r1 = percentText(c.g, c.s0 + c.x + c.s1);
    const QString av = c.m > 0 ? fixed2(double(c.sc) / c.m) : zero();
    const QString ta = c.m > 0 ? fixed2(double(c.tt) / c.m) : zero();
    QString v[5] = {RelativeText(r1, refs.a[0]), RelativeText(av, refs.a[1]),
                    RelativeText(percentText(c.mE, c.m), refs.a[2]), RelativeText(percentText(c.mP, c.m), refs.a[3]),
                    zero()};
    // The effective value needs non-zero m, ta and reference; otherwise it stays '0.00' and adds
    // nothing to the weighted sum.
    if (c.m > 0 && ta != zero() && refs.a[4] != zero())
        v[4] = fixed2(av.toDouble() / ta.toDouble() * archiveLine / refs.a[4].toDouble());
    const double weights[5] = {w.retention, w.average, w.excellent, w.pass, w.effective};
    QVariantList row{name};
    double weighted = 0;
    for (int i = 0; i < 5; ++i) {
        row << v[i];
        weighted += v[i].toDouble() * weights[i];
    }
    const QString w2 = fixed2(weighted);
    // After the name come the five values, the weighted sum, the coefficient and their product:
    // nine cells in all.
    return row << w2 << coefficient << fixed2(w2.toDouble() * coefficient.toDouble());
}

namespace {

// What both evaluations read once: the classes, their enrolment and the counted score rows of the examined
// subjects entered by hand.
struct EvaluationData {
    ClassList classes;
    QHash<qlonglong, Enrolment> enrolments;
    QList<qlonglong> examClasses; // with a subject-teacher row of the examination
    ScoreRows rows;

    EvaluationData(const QSqlDatabase& data, const KindBase& s)
        : classes(ReadClasses(data)), enrolments(ReadEnrolments(data)), examClasses(TeacherClassIds(data, s.ExamId)),
          rows(ReadScoreRows(data, s.GradeTableName, ExaminedManualSubjects(data, s.ExamId), s.StudentStateList)) {}

    // Runs row(name, class IDs, coefficient) for each chosen school, in the chosen order.
    template <class Row> void forEachSchool(const KindBase& s, Progress& progress, int columns, Row row) const {
        // The maximum is the number of schools times columns, and progress advances by columns
        // after each school, so 4 schools over 9 columns run from 9 to 36.
        progress.setMaximum(int(s.UnitCodes.size()) * columns);
        for (int i = 0; i < s.UnitCodes.size(); ++i) {
            const QList<ClassUnit> own = ClassesUnder(classes, s.UnitCodes[i]);
            // A school with no name at its index is shown by its unit code. Its coefficient comes
            // from the first class under it, or is '0.00' when there is none.
            row(s.UnitNames.value(i, s.UnitCodes[i]), IdsOf(own),
                CoefficientText(own.isEmpty() ? QVariant() : own.first().layQuotiety));
            progress.setValue((i + 1) * columns);
        }
    }
};

} // namespace

TotalTable BuildJuniorSchoolTable(const QSqlDatabase& data, const JuniorSchoolSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("学校名称", 20);
    for (const char* name : {"入学率值", "巩固率值", "直升率值", "优生率值", "合格率值", "非后进率值", "平均分",
                             "权重分", "层次系数", "权重实际得分"})
        result.addTextColumn(QString::fromUtf8(name), 10);

    const EvaluationData figures(data, s);
    JuniorCounts whole;
    // The reference counts combine the enrolment of every class with a subject-teacher row of the
    // examination with the scores of every class that has score rows.
    addEnrolment(EnrolmentOf(figures.enrolments, figures.examClasses), &whole);
    whole.g = figures.rows.totalRows();
    addJuniorScores(figures.rows, figures.rows.byClass.keys(), s.excellentLine, s.passLine, s.lowLine, &whole);
    const JuniorReferences refs = JuniorReferencesOf(whole);

    figures.forEachSchool(s, progress, result.columnCount(),
                          [&](const QString& name, const QList<qlonglong>& ids, const QString& coefficient) {
                              JuniorCounts c;
                              addEnrolment(EnrolmentOf(figures.enrolments, ids), &c);
                              c.g = figures.rows.rowCount(ids);
                              addJuniorScores(figures.rows, ids, s.excellentLine, s.passLine, s.lowLine, &c);
                              result.appendRow(JuniorSchoolRow(name, c, refs, s.weights, coefficient));
                          });
    return result;
}

TotalTable BuildSeniorSchoolTable(const QSqlDatabase& data, const SeniorSchoolSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("学校名称", 20);
    for (const char* name :
         {"巩固率值", "平均值", "优生率值", "合格率值", "有效分值", "权重分", "层次系数", "权重实际得分"})
        result.addTextColumn(QString::fromUtf8(name), 10);

    const EvaluationData figures(data, s);
    SeniorCounts whole;
    // Same order as the junior table, with the senior counts and archiveLine.
    addEnrolment(EnrolmentOf(figures.enrolments, figures.examClasses), &whole);
    whole.g = figures.rows.totalRows();
    addSeniorScores(figures.rows, figures.rows.byClass.keys(), s.excellentLine, s.passLine, &whole);
    const SeniorReferences refs = SeniorReferencesOf(whole, s.archiveLine);

    figures.forEachSchool(s, progress, result.columnCount(),
                          [&](const QString& name, const QList<qlonglong>& ids, const QString& coefficient) {
                              SeniorCounts c;
                              addEnrolment(EnrolmentOf(figures.enrolments, ids), &c);
                              c.g = figures.rows.rowCount(ids);
                              addSeniorScores(figures.rows, ids, s.excellentLine, s.passLine, &c);
                              result.appendRow(SeniorSchoolRow(name, c, refs, s.weights, s.archiveLine, coefficient));
                          });
    return result;
}

} // namespace gradestats
