/*
 * Builds the two integral tables and the joint-enrolment comparison for the chosen schools. Each
 * integral builder first lays out its columns, then reads the classes, pupils, journal and score
 * rows once through IntakeData. For each chosen unit it folds them into a SchoolIntake, which
 * PrimaryIntegralRow or SubjectIntegralRow turn into one row with its rank cells at 0. Only when
 * every row exists does RankRows fill the ranks across schools. The subject blocks are ten cells
 * each, starting at column 8, and the rank column indices depend on that layout. The joint
 * comparison counts total scores against its lines and has no ranks.
 */
#include "gradestats/IntegralTables.h"

#include "common/core/LongWork.h"
#include "common/stats/StatFormat.h"
#include "gradestats/SchoolFigures.h"
#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace gradestats {

namespace {

QString fixed2(double value) {
    return stats::formatFixed(value, 2);
}

// part × 100 / whole in single precision, 0 when whole is 0.
float rate(double part, double whole) {
    // Example: rate(3, 8) gives 37.5.
    return whole == 0 ? 0.0f : float(part * 100.0 / whole);
}

// The text is trimmed first, so " 60 " gives 60.0. Text that is still not a number throws DbError,
// which stops the whole table.
double lineValue(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的数值。").arg(text));
    return value;
}

// The lines of a subject as numbers: the starts of bands 2, 3 and 4.
struct Lines {
    double fail = 0, pass = 0, good = 0;
};

// All three texts are converted here, so a bad line throws before any score is counted.
Lines linesOf(const IntegralSubject& s) {
    return {lineValue(s.failText), lineValue(s.passText), lineValue(s.goodText)};
}

// Counts the bands and sums of the subjects over the rows of the classes; with allLines, the pupils at the pass
// and excellent lines in every ticked subject.
void countScores(const ScoreRows& rows, const QList<qlonglong>& classIds, const QList<Lines>& lines,
                 const QList<IntegralSubject>& subjects, const Lines* allLines, SchoolIntake* c) {
    // rows holds one flat vector per class, with n cells per pupil in the order of rows.subjects.
    // subjects[i] and lines[i] are indexed by that position, so all three lists must be in the
    // same order and at least n long.
    const qsizetype n = rows.subjects.size();
    c->subjects = QList<SubjectCounts>(n);
    // With no subjects, allPass and allExcellent stay 0.
    if (n == 0)
        return;
    for (qlonglong id : classIds) {
        const QVector<double> values = rows.byClass.value(id);
        // The loop advances one pupil (n cells) at a time and stops before a trailing partial row,
        // which is ignored.
        for (qsizetype r = 0; r + n <= values.size(); r += n) {
            bool allPass = true, allExcellent = true;
            for (qsizetype i = 0; i < n; ++i) {
                const double x = values[r + i];
                const bool none = std::isnan(x);
                // A ticked subject with no score, or with allLines null, drops the pupil from both
                // all-line counts. When no subject is ticked, every pupil stays counted.
                if (subjects[i].ticked) {
                    allPass = allPass && allLines && !none && x >= allLines->pass;
                    allExcellent = allExcellent && allLines && !none && x >= allLines->good;
                }
                // A missing score (NaN) adds nothing to the sum or to the bands.
                if (none)
                    continue;
                SubjectCounts& s = c->subjects[i];
                s.sum += x;
                const Lines& l = lines[i];
                if (x >= l.good)
                    ++s.bands[3];
                else if (x >= l.pass)
                    ++s.bands[2];
                else if (x >= l.fail)
                    ++s.bands[1];
                else if (x >= 0)
                    ++s.bands[0];
            }
            c->allPass += allPass ? 1 : 0;
            c->allExcellent += allExcellent ? 1 : 0;
        }
    }
}

// A subject's figures from its counts.
struct SubjectFigures {
    float sum = 0, average = 0, pass = 0, excellent = 0;
};
// t is the school's count of score rows, so it also serves as the divisor for subjects a pupil did
// not take. Example: t = 4, bands {1,1,1,1} and sum 240 give average 60, pass 50 and excellent 25.
SubjectFigures figuresOf(const SubjectCounts& s, int t) {
    SubjectFigures f;
    f.sum = float(s.sum);
    f.average = t == 0 ? 0.0f : float(double(f.sum) / t);
    f.pass = rate(s.bands[2] + s.bands[3], t);
    f.excellent = rate(s.bands[3], t);
    return f;
}

// The retention rates and score: over the count typed, and over the pupils of the final year.
struct Retention {
    float longTerm = 0, oneYear = 0, score = 0;
};
Retention retentionOf(const SchoolIntake& c, double wLong, double wOne) {
    Retention r;
    // Example: n = 100, s0 = 80, s1 = 5, xd = 10 and ed = 5 give longTerm = rate(100, 100) = 100
    // and oneYear = rate(85, 100) = 85. With weights 10 and 5 the score is (1000 + 425) / 100 =
    // 14.25.
    const int present = c.s0 + c.s1;
    r.longTerm = rate(present + c.xd + c.ed, c.n);
    r.oneYear = rate(present, present + c.xd + c.ed);
    r.score = float((wLong * double(r.longTerm) + wOne * double(r.oneYear)) / 100.0);
    return r;
}

// The weights are percentages added to the retention score c. Example: weights 40/25/20 with pass
// 50, excellent 25 and average 60 give 38.25, and adding c = 14.25 gives 52.5.
long double integralOf(double wp, double we, double wa, float pass, float excellent, float average, float c) {
    return (wp * (long double)pass + we * (long double)excellent + wa * (long double)average) / 100.0L + (long double)c;
}

// The four band counts and the six figures of a subject's block (rank 0).
void appendSubjectBlock(QVariantList& row, const SubjectCounts& s, const SubjectFigures& f, long double integral) {
    // The cells follow the layout of addSubjectColumns: four bands, five figures, then the rank
    // placeholder.
    for (int b : s.bands)
        row << b;
    row << fixed2(f.sum) << fixed2(f.average) << fixed2(f.pass) << fixed2(f.excellent) << fixed2(double(integral)) << 0;
}

} // namespace

qlonglong LineFloor(const QString& text) {
    return qlonglong(std::trunc(lineValue(text)));
}

QStringList BandCaptions(const IntegralSubject& s, const QString& maxLabel) {
    const double fail = lineValue(s.failText), pass = lineValue(s.passText), good = lineValue(s.goodText);
    auto cut = [](double v) { return QString::number(qlonglong(std::trunc(v))); };
    return {s.name + "0分～" + cut(fail - 1) + "分(人)", s.name + cut(fail) + "分～" + cut(pass - 1) + "分(人)",
            s.name + cut(pass) + "分～" + cut(good - 1) + "分(人)", s.name + cut(good) + "分～" + maxLabel + "分(人)"};
}

QString CompositePrefix(const QList<IntegralSubject>& subjects) {
    QStringList names;
    for (const IntegralSubject& s : subjects)
        if (s.ticked)
            names << s.name;
    // With one or no ticked subject the prefix is empty, so the composite columns are named
    // without one.
    return names.size() >= 2 ? names.join('/') : QString();
}

QVariantList PrimaryIntegralRow(int serial, const QString& name, const SchoolIntake& c,
                                const QList<IntegralSubject>& subjects, const PrimaryIntegralWeights& w) {
    // The six-year and one-year weights enter the retention score here; that score is then added
    // to every subject integral and to the composite.
    const Retention r = retentionOf(c, w.sixYear, w.oneYear);
    QVariantList row{serial,
                     name,
                     QString::number(c.n),
                     QString::number(c.s0 + c.s1 + c.xd - c.ed),
                     QString::number(c.s0 + c.s1),
                     fixed2(r.longTerm),
                     fixed2(r.oneYear),
                     fixed2(r.score)};
    double averages = 0;
    int ticked = 0;
    for (int k = 0; k < subjects.size(); ++k) {
        // value() yields zero counts when c.subjects is shorter than subjects, so the block is
        // still written.
        const SubjectCounts s = c.subjects.value(k);
        const SubjectFigures f = figuresOf(s, c.t);
        appendSubjectBlock(row, s, f,
                           integralOf(w.pass, w.excellent, w.average, f.pass, f.excellent, f.average, r.score));
        if (subjects[k].ticked) {
            averages += f.average;
            ++ticked;
        }
    }
    float allPassRate = 0, allExcellentRate = 0;
    // The four all-line cells are written only for two or more ticked subjects, matching the
    // columns BuildPrimaryIntegralTable adds. With fewer, the composite uses rates of 0.
    if (ticked >= 2) {
        allPassRate = rate(c.allPass, c.t);
        allExcellentRate = rate(c.allExcellent, c.t);
        row << c.allPass << fixed2(allPassRate) << c.allExcellent << fixed2(allExcellentRate);
    }
    // The mean is taken over the ticked subjects' averages only. Unticked subjects still get their
    // blocks.
    const float mean = ticked == 0 ? 0.0f : float(averages / ticked);
    const long double composite =
        integralOf(w.allPass, w.allExcellent, w.allAverage, allPassRate, allExcellentRate, mean, r.score);
    return row << fixed2(mean) << fixed2(double(composite)) << 0;
}

QVariantList SubjectIntegralRow(int serial, const QString& name, const SchoolIntake& c,
                                const QList<IntegralSubject>& subjects, const SubjectIntegralWeights& w) {
    const Retention r = retentionOf(c, w.threeYear, w.oneYear);
    // Cell 7 is the retention rank as text, filled later by RankRows(rows, 6, 7, true).
    QVariantList row{serial, name, c.n, c.t, fixed2(r.longTerm), fixed2(r.oneYear), fixed2(r.score), "0"};
    double averages = 0, passes = 0, excellents = 0;
    for (int k = 0; k < subjects.size(); ++k) {
        const SubjectCounts s = c.subjects.value(k);
        const SubjectFigures f = figuresOf(s, c.t);
        appendSubjectBlock(row, s, f,
                           integralOf(w.pass, w.excellent, w.average, f.pass, f.excellent, f.average, r.score));
        averages += f.average;
        passes += f.pass;
        excellents += f.excellent;
    }
    // Unlike the primary row, the composite here averages every given subject's average, pass and
    // excellent rate, then applies the per-subject weights. With no subjects it reduces to the
    // retention score.
    const qsizetype m = subjects.size();
    const float a = m == 0 ? 0.0f : float(averages / m);
    const float p = m == 0 ? 0.0f : float(passes / m);
    const float e = m == 0 ? 0.0f : float(excellents / m);
    return row << fixed2(double(integralOf(w.pass, w.excellent, w.average, p, e, a, r.score))) << "0";
}

void RankRows(QList<QVariantList>& rows, int valueColumn, int rankColumn, bool asText) {
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Values are parsed from their text, so a missing or non-numeric cell sorts as 0. stable_sort
    // keeps the row order among equal values.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return rows[a].value(valueColumn).toString().toDouble() > rows[b].value(valueColumn).toString().toDouble();
    });
    // Ranks are positions, not shared: values 52.50, 60.00 and 52.50 get ranks 2, 1 and 3. Rows
    // too short to hold rankColumn are skipped.
    for (int i = 0; i < order.size(); ++i) {
        QVariantList& row = rows[order[i]];
        if (rankColumn < row.size())
            row[rankColumn] = asText ? QVariant(QString::number(i + 1)) : QVariant(i + 1);
    }
}

namespace {

// What the integral tables read once: the classes of the examination, their pupils, their journal rows and the
// counted score rows of the subjects.
struct IntakeData {
    ClassList classes;
    QSet<qlonglong> examClasses;
    QHash<qlonglong, Enrolment> enrolments;
    QHash<qlonglong, QList<JournalCount>> journal;
    ScoreRows rows;
    QList<Lines> lines;

    // The score rows are read with the subject names in the order of subjects and lines, which
    // keeps the indexing in countScores aligned. A bad line text throws after the other reads but
    // before the score rows are read.
    IntakeData(const QSqlDatabase& data, const IntegralSettings& s, const QList<IntegralSubject>& subjects)
        : classes(ReadClasses(data)), examClasses(ExamClassIds(data, s.GradeTableName)),
          enrolments(ReadEnrolments(data)), journal(ReadJournalCounts(data)) {
        QStringList names;
        for (const IntegralSubject& subject : subjects) {
            names << subject.name;
            lines << linesOf(subject);
        }
        rows = ReadScoreRows(data, s.GradeTableName, names, s.StudentStateList);
    }

    // The figures of the chosen school i over its classes in the examination.
    SchoolIntake intake(const IntegralSettings& s, int i, const QList<IntegralSubject>& subjects,
                        const Lines* allLines) const {
        SchoolIntake c;
        // A count text that is not a whole number gives 0, and so does a missing one.
        c.n = s.SchoolCounts.value(i).trimmed().toInt();
        const QList<ClassUnit> own = ClassesUnder(classes, s.UnitCodes[i], &examClasses);
        const QList<qlonglong> ids = IdsOf(own);
        // The first class's start date and length of schooling set the final-year date for every
        // class of the school. With no classes, xd and ed stay 0.
        if (!own.isEmpty())
            CountSince(journal, ids, FinalYearDate(own.first().startDate, own.first().lengthOfSchooling), &c.xd, &c.ed);
        const Enrolment e = EnrolmentOf(enrolments, ids);
        c.s0 = e.s0;
        c.s1 = e.s1;
        c.t = rows.rowCount(ids);
        countScores(rows, ids, lines, subjects, allLines, &c);
        return c;
    }
};

// These ten columns must stay in step with appendSubjectBlock and with the 8 + 10 * k offsets used
// for ranking.
void addSubjectColumns(TotalTable& table, const IntegralSubject& s, const QString& maxLabel) {
    for (const QString& caption : BandCaptions(s, maxLabel))
        table.addIntegerColumn(caption);
    for (const char* suffix : {"总分", "平均分", "及格率%", "优生率%", "积分"})
        table.addTextColumn(s.name + QString::fromUtf8(suffix), 10);
    table.addIntegerColumn(s.name + "积分名次");
}

void appendRanked(TotalTable& table, QList<QVariantList>& rows) {
    for (const QVariantList& row : rows)
        table.appendRow(row);
}

} // namespace

TotalTable BuildPrimaryIntegralTable(const QSqlDatabase& data, const PrimaryIntegralSettings& s, Progress& progress) {
    // Every subject's bands start at the three lines.
    QList<IntegralSubject> subjects = s.subjects;
    // The copy takes the three shared lines as every subject's own, so all subjects are banded
    // alike and BandCaptions shows the shared lines.
    for (IntegralSubject& subject : subjects) {
        subject.failText = s.lowLine;
        subject.passText = s.passLine;
        subject.goodText = s.excellentLine;
    }
    const QString prefix = CompositePrefix(subjects);
    int ticked = 0;
    for (const IntegralSubject& subject : subjects)
        ticked += subject.ticked ? 1 : 0;

    TotalTable result;
    result.addIntegerColumn("序号");
    result.addTextColumn("学校名称", 20);
    for (const char* name :
         {"一年级入学人数", "六年级入学人数", "实考人数", "六年巩固率%", "年巩固率%", "巩固率综合得分"})
        result.addTextColumn(QString::fromUtf8(name), 10);
    for (const IntegralSubject& subject : subjects)
        addSubjectColumns(result, subject, subject.maxText);
    // This condition must agree with the one in PrimaryIntegralRow, or the cells shift against the
    // columns.
    if (ticked >= 2) {
        result.addIntegerColumn(prefix + "均及格(人)");
        result.addTextColumn(prefix + "均及格(%)", 10);
        result.addIntegerColumn(prefix + "均优生(人)");
        result.addTextColumn(prefix + "均优生(%)", 10);
    }
    result.addTextColumn(prefix + "平均分", 10);
    result.addTextColumn(prefix + "综合积分", 10);
    result.addIntegerColumn(prefix + "综合积分名次");

    // The columns are already built by this point, so a line text that is not a number has thrown
    // from BandCaptions before any database read.
    const IntakeData figures(data, s, subjects);
    const Lines allLines{lineValue(s.lowLine), lineValue(s.passLine), lineValue(s.excellentLine)};
    // Progress advances by one table width per school. Example: 3 schools and 40 columns give a
    // maximum of 120, reached after the last row.
    progress.setMaximum(int(s.UnitCodes.size()) * result.columnCount());
    QList<QVariantList> rows;
    for (int i = 0; i < s.UnitCodes.size(); ++i) {
        rows << PrimaryIntegralRow(i + 1, s.UnitNames.value(i), figures.intake(s, i, subjects, &allLines), subjects,
                                   s.weights);
        progress.setValue((i + 1) * result.columnCount());
    }
    // For each subject, block k's integral sits at column 8 + 10k + 8 and its rank at + 9.
    // Example: subject 1 ranks column 26 into column 27.
    for (int k = 0; k < subjects.size(); ++k)
        RankRows(rows, 8 + 10 * k + 8, 8 + 10 * k + 9, false);
    // The composite integral and its rank are always the last two columns.
    RankRows(rows, result.columnCount() - 2, result.columnCount() - 1, false);
    appendRanked(result, rows);
    return result;
}

TotalTable BuildSubjectIntegralTable(const QSqlDatabase& data, const SubjectIntegralSettings& s, Progress& progress) {
    TotalTable result;
    result.addIntegerColumn("序号");
    result.addTextColumn("学校名称", 20);
    result.addIntegerColumn("应考人数");
    result.addIntegerColumn("实考人数");
    for (const char* name : {"三年巩固率", "年巩固率", "巩固率综合积分", "巩固率综合积分名次"})
        result.addTextColumn(QString::fromUtf8(name), 10);
    for (const IntegralSubject& subject : s.subjects)
        addSubjectColumns(result, subject, QString::number(LineFloor(subject.maxText)));
    result.addTextColumn("综合积分", 10);
    result.addTextColumn("综合积分名次", 10);

    const IntakeData figures(data, s, s.subjects);
    progress.setMaximum(int(s.UnitCodes.size()) * result.columnCount());
    QList<QVariantList> rows;
    for (int i = 0; i < s.UnitCodes.size(); ++i) {
        // No all-line figures are counted here, so allLines is null.
        rows << SubjectIntegralRow(i + 1, s.UnitNames.value(i), figures.intake(s, i, s.subjects, nullptr), s.subjects,
                                   s.weights);
        progress.setValue((i + 1) * result.columnCount());
    }
    for (int k = 0; k < s.subjects.size(); ++k)
        RankRows(rows, 8 + 10 * k + 8, 8 + 10 * k + 9, false);
    // The retention score in column 6 is ranked as text into the text column 7. The composite rank
    // is also a text column, so asText is true there too.
    RankRows(rows, 6, 7, true);
    RankRows(rows, result.columnCount() - 2, result.columnCount() - 1, true);
    appendRanked(result, rows);
    return result;
}

QString JointLineCaption(const QString& caption) {
    if (gb2312::byteLength(caption) > 24)
        return gb2312::leftBytes(caption, 21) + QStringLiteral("...");
    return caption;
}

QStringList JointLineColumns(const JointLine& line) {
    const QString caption = JointLineCaption(line.caption);
    return {caption + "人数", caption + "上线率%"};
}

QStringList JointFixedColumns() {
    return {"学校名称", "规定参考人数", "实考人数", "参考率", "备注"};
}

QVariantList JointTestRow(const QString& name, int n, int t, const QList<int>& atLine) {
    // Example: n = 200 and t = 180 give a rate of 90.00. Each line then adds its count and its
    // share of t, so 45 pupils give 25.00.
    QVariantList row{name, n, t, n == 0 ? QStringLiteral("0.00") : fixed2(t * 100.0L / n)};
    for (int c : atLine)
        row << c << (t == 0 ? QStringLiteral("0.00") : fixed2(double(c * 100.0L / t)));
    return row << QString();
}

TotalTable BuildJointTestComparison(const QSqlDatabase& data, const JointTestSettings& s, Progress& progress) {
    // Every line is converted before the table is built, so a bad value throws before any read.
    QList<double> values;
    for (const JointLine& line : s.lines)
        values << lineValue(line.value);
    TotalTable result;
    result.addTextColumn("学校名称", 20);
    result.addIntegerColumn("规定参考人数");
    result.addIntegerColumn("实考人数");
    result.addTextColumn("参考率", 10);
    for (const JointLine& line : s.lines) {
        const QStringList columns = JointLineColumns(line);
        result.addIntegerColumn(columns[0]);
        result.addTextColumn(columns[1], 10);
    }
    result.addTextColumn("备注", 10);

    const ClassList classes = ReadClasses(data);
    const ScoreRows rows = ReadScoreRows(data, s.GradeTableName, {s.TotalScoreColumn}, s.StudentStateList);
    progress.setMaximum(int(s.UnitCodes.size()) * result.columnCount());
    for (int i = 0; i < s.UnitCodes.size(); ++i) {
        // Unlike IntakeData::intake, the classes are not narrowed to the examination's classes.
        const QList<qlonglong> ids = IdsOf(ClassesUnder(classes, s.UnitCodes[i]));
        QList<int> atLine(values.size(), 0);
        for (qlonglong id : ids)
            for (double total : rows.byClass.value(id))
                for (int k = 0; k < values.size(); ++k)
                    atLine[k] += !std::isnan(total) && total >= values[k] ? 1 : 0;
        result.appendRow(
            JointTestRow(s.UnitNames.value(i), s.SchoolCounts.value(i).trimmed().toInt(), rows.rowCount(ids), atLine));
        progress.setValue((i + 1) * result.columnCount());
    }
    return result;
}

} // namespace gradestats
