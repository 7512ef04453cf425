// The grade statistics as plain functions: each takes its dialog's settings and returns the result table.
#pragma once

#include "common/stats/TotalTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Progress;

// The grade statistics as plain functions over the data database: each takes the settings its dialog collected
// and returns the result table. They read the examination's score table only, check its name and every subject
// column against the schema and bind every value. They throw DbError.
namespace gradestats {

// What every kind is given: the examination's score table, the chosen units and the student states counted.
struct KindBase {
    QString ExamId;
    QString GradeTableName;
    QStringList UnitCodes;
    QStringList UnitNames;
    QString StudentStateList; // "id,id"
};

// Student single-subject ranking: every taker of the subject under the units, highest score first.
struct RankingSettings : KindBase {
    QString ChosenSubject;
    QString SubjectId;
    QStringList DisplaySubjects; // the ticked display subjects, in list order
    bool RankSkipMode = true;    // equal scores share a rank and the next takes its position (1, 1, 3)
};
TotalTable BuildStudentRanking(const QSqlDatabase& data, const RankingSettings& settings, Progress& progress);

// The lines of a subject: ExcellencePoint, GoodPoint, MiddlingPoint, PassPoint (at or above), FailPoint (at or
// below).
struct SubjectLines {
    double points[5] = {90, 80, 70, 60, 40};
};

// The indicators of one subject over the takers (a score that is not null) of a class list with the states.
struct SubjectIndicators {
    int takers = 0;
    int counts[5] = {};
    double sum = 0;
    float mean = 0;
    float deviation = 0; // population standard deviation, accumulated in single precision
    double max = 0;
    double min = 0;
};
// The indicators of a list of takers' scores, accumulated in the list's order.
SubjectIndicators IndicatorsOf(const QList<double>& scores, const SubjectLines& lines);

// Class indicators with the standard score: one row per chosen unit, in list order.
struct ClassIndicatorSettings : KindBase {
    QString Subject;
    QString SubjectId;
    SubjectLines Lines;
};
TotalTable BuildClassIndicators(const QSqlDatabase& data, const ClassIndicatorSettings& settings, Progress& progress);

// A score band: lower <= score <= upper, both whole numbers.
struct ScoreBand {
    int lower = 0;
    int upper = 0;
};
// The column caption of a band: "60分～69分(人)".
QString BandCaption(const ScoreBand& band);

// Subject score bands: one row per subject over all chosen units together.
struct SubjectBandSettings : KindBase {
    QStringList Subjects; // ticked, in list order
    QList<ScoreBand> Bands;
};
TotalTable BuildSubjectBands(const QSqlDatabase& data, const SubjectBandSettings& settings, Progress& progress);

// Subject indicators: one row per subject over all chosen units together, with the subject's own lines.
struct SubjectIndicatorSettings : KindBase {
    QStringList Subjects;
    QList<SubjectLines> Lines; // parallel to Subjects
};
TotalTable BuildSubjectIndicators(const QSqlDatabase& data, const SubjectIndicatorSettings& settings,
                                  Progress& progress);

// Class score bands: one row per chosen unit for one subject.
struct ClassBandSettings : KindBase {
    QString ChosenSubject;
    QString SubjectId;
    QList<ScoreBand> Bands;
};
TotalTable BuildClassBands(const QSqlDatabase& data, const ClassBandSettings& settings, Progress& progress);

// Comprehensive analysis: per unit the mean of all its scores, per analysed subject mean, deviation and standard
// score, and the students at a line in every marked subject.
struct AnalysedSubject {
    QString name;
    SubjectLines lines;
    bool marked = false; // takes part in the "均" counts
};
struct ComprehensiveSettings : KindBase {
    QStringList ListedSubjects;      // every subject of the source list: the unit's average is over them
    QList<AnalysedSubject> Analysed; // in list order
};
// The marked subjects joined by "/", cut to 15 GB2312 bytes and "..." when longer than 18 bytes.
QString MarkedSubjectPrefix(const QList<AnalysedSubject>& analysed);
TotalTable BuildComprehensiveAnalysis(const QSqlDatabase& data, const ComprehensiveSettings& settings,
                                      Progress& progress);

// A score as the statistics print it: "%.2f" of a number, a text that is not a number as it is, "0.00" when empty.
QString ScoreText(const QVariant& value);

} // namespace gradestats
