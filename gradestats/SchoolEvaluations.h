// The school evaluations: each school's rates set against the whole examination, weighted.
#pragma once

#include "common/stats/TotalTable.h"
#include "gradestats/GradeKinds.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Progress;

// The school evaluations: for each chosen school its rates set against the same rates over the whole
// examination (1.00 being as good as the whole examination), a weighted score, the school's level coefficient and
// the weighted score times the coefficient. Every figure is a text with two decimals; a figure set against a
// reference of "0.00" is "0.00".
namespace gradestats {

// a / b from the two-decimal texts, with two decimals; "0.00" when b is "0.00".
QString RelativeText(const QString& a, const QString& b);

// The counts of one school, or of the whole examination.
struct JuniorCounts {
    int s0 = 0, x = 0, s1 = 0;  // enrolment (states not looked at)
    int g = 0;                  // score rows with a counted state
    int e = 0;                  // scores present, over the subjects
    int cE = 0, cP = 0, cL = 0; // scores at or above the excellent, pass and low lines
    float sum = 0;              // the subjects' score totals, each taken with two decimals
};
struct JuniorReferences {
    QString a[5]; // retention, direct promotion, excellent, pass, non-low rate
};
JuniorReferences JuniorReferencesOf(const JuniorCounts& whole);
struct JuniorWeights {
    double retention = 20, promotion = 20, excellent = 20, pass = 25, nonLow = 5;
};
// The school's row from 学校名称 to 权重实际得分; 入学率值 stays empty.
QVariantList JuniorSchoolRow(const QString& name, const JuniorCounts& c, const JuniorReferences& refs,
                             const JuniorWeights& w, const QString& coefficient);

struct SeniorCounts {
    int s0 = 0, x = 0, s1 = 0, g = 0;
    int m = 0;          // scores present and not 0, over the subjects
    int mE = 0, mP = 0; // of those, at or above the excellent and pass lines
    float sc = 0;       // the subjects' score totals, each taken with two decimals
    float tt = 0;       // the sum of the pupils' totals (a missing score 0), added once per subject
};
struct SeniorReferences {
    QString a[5]; // retention, average, excellent, pass, effective score
};
SeniorReferences SeniorReferencesOf(const SeniorCounts& whole, double archiveLine);
struct SeniorWeights {
    double retention = 20, average = 20, excellent = 20, pass = 25, effective = 5;
};
QVariantList SeniorSchoolRow(const QString& name, const SeniorCounts& c, const SeniorReferences& refs,
                             const SeniorWeights& w, double archiveLine, const QString& coefficient);

// The level coefficient of a school: the LayQuotiety of its first class, "0.00" when not set or without classes.
QString CoefficientText(const QVariant& layQuotiety);

struct JuniorSchoolSettings : KindBase {
    double excellentLine = 80, passLine = 60, lowLine = 60;
    JuniorWeights weights;
};
TotalTable BuildJuniorSchoolTable(const QSqlDatabase& data, const JuniorSchoolSettings& settings, Progress& progress);

struct SeniorSchoolSettings : KindBase {
    double excellentLine = 80, passLine = 60, archiveLine = 400;
    SeniorWeights weights;
};
TotalTable BuildSeniorSchoolTable(const QSqlDatabase& data, const SeniorSchoolSettings& settings, Progress& progress);

} // namespace gradestats
