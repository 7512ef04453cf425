// The integral tables and the joint-enrolment comparison of chosen schools.
#pragma once

#include "common/stats/TotalTable.h"
#include "gradestats/GradeKinds.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Progress;

// The integral tables and the joint-enrolment comparison: one row per chosen school with its enrolment and
// retention, per subject four score bands, sum, average, pass and excellent rates and a weighted integral ranked
// among the schools, and composite figures. Rates, averages, sums and the retention score are single-precision
// numbers written with two decimals; the integrals are computed from them in extended precision.
namespace gradestats {

// A subject of an integral table with the texts of its lines: full score, and the lines that start bands 2, 3 and
// 4 (the low, pass and excellent lines, or a subject's own 差, 及格 and 良).
struct IntegralSubject {
    QString name;
    QString maxText;
    QString failText, passText, goodText;
    bool ticked = true; // enters the composite figures
};
// The four band captions of a subject: the lines cut toward zero ("语文0分～39分(人)", "语文40分～59分(人)",
// "语文60分～79分(人)", "语文80分～100分(人)"); the full score as given. Throws DbError when a line is not a number.
QStringList BandCaptions(const IntegralSubject& subject, const QString& maxLabel);
// The whole-number part of a line text, cut toward zero; throws DbError when the text is not a number.
qlonglong LineFloor(const QString& text);

// A school's figures: its count from the dialog, its pupils and journal rows since the final year, its score rows
// and, per subject, the band counts and the sum of the scores.
struct SubjectCounts {
    int bands[4] = {};
    double sum = 0;
};
struct SchoolIntake {
    int n = 0;          // the count typed for the school
    int s0 = 0, s1 = 0; // current pupils of the own intake and who came in
    int xd = 0, ed = 0; // exits and entries on or after the start of the final year
    int t = 0;          // score rows with a counted state
    QList<SubjectCounts> subjects;
    int allPass = 0, allExcellent = 0; // pupils at the pass / excellent line in every ticked subject
};

struct PrimaryIntegralWeights {
    double sixYear = 10, oneYear = 5, pass = 40, excellent = 25, average = 20;
    double allPass = 40, allExcellent = 25, allAverage = 20;
};
// The composite prefix: the ticked names joined by "/" when two or more are ticked, else empty.
QString CompositePrefix(const QList<IntegralSubject>& subjects);
// The primary table's row (ranks 0).
QVariantList PrimaryIntegralRow(int serial, const QString& name, const SchoolIntake& c,
                                const QList<IntegralSubject>& subjects, const PrimaryIntegralWeights& w);

struct SubjectIntegralWeights {
    double threeYear = 15, oneYear = 10, pass = 35, excellent = 20, average = 20;
};
// The per-subject table's row (ranks 0); every subject given is a ticked one.
QVariantList SubjectIntegralRow(int serial, const QString& name, const SchoolIntake& c,
                                const QList<IntegralSubject>& subjects, const SubjectIntegralWeights& w);

// Writes ranks 1, 2, 3, ... into rankColumn along the descending numeric value of valueColumn; equal values in
// row order. As text when asText.
void RankRows(QList<QVariantList>& rows, int valueColumn, int rankColumn, bool asText);

struct IntegralSettings : KindBase {
    QStringList SchoolCounts; // the count text of each chosen school
};

struct PrimaryIntegralSettings : IntegralSettings {
    QString excellentLine = "80.0", passLine = "60.0", lowLine = "40.0";
    PrimaryIntegralWeights weights;
    QList<IntegralSubject> subjects; // the lower list in order; the line texts are set from the three lines
};
TotalTable BuildPrimaryIntegralTable(const QSqlDatabase& data, const PrimaryIntegralSettings& settings,
                                     Progress& progress);

struct SubjectIntegralSettings : IntegralSettings {
    SubjectIntegralWeights weights;
    QList<IntegralSubject> subjects; // the ticked subjects with their own lines
};
TotalTable BuildSubjectIntegralTable(const QSqlDatabase& data, const SubjectIntegralSettings& settings,
                                     Progress& progress);

// A score line of the joint-enrolment comparison.
struct JointLine {
    QString caption;
    QString value;
};
// The caption as the line's columns carry it: longer than 24 GB2312 bytes, its first 21 bytes (at a character
// boundary) and "...".
QString JointLineCaption(const QString& caption);
// The column names a line would add.
QStringList JointLineColumns(const JointLine& line);
// The columns that come before and after the lines.
QStringList JointFixedColumns();

struct JointTestSettings : IntegralSettings {
    QString TotalScoreColumn;
    QList<JointLine> lines;
};
// The comparison's row: N, T, the pupils at or above each line.
QVariantList JointTestRow(const QString& name, int n, int t, const QList<int>& atLine);
TotalTable BuildJointTestComparison(const QSqlDatabase& data, const JointTestSettings& settings, Progress& progress);

} // namespace gradestats
