// The two evaluations of subject teachers: one row per hand-entered subject and teacher.
#pragma once

#include "common/stats/TotalTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Progress;
class TTotalsFrame;

// The two evaluations of subject teachers: one row per scored subject entered by hand and teacher code, over every
// class the code teaches the subject in. The junior form weighs the classes' rates directly; the senior form sets
// every figure against the same figure over the whole examination. Each row's figures are computed by a plain
// function from the counts of the teacher's classes, which the builder reads once for all classes.
namespace gradestats {

// What both evaluations read: the examination's score table and the student states counted.
struct TeacherEvaluationBase {
    QString ExamId;
    QString GradeTableName;
    QString StudentStateList; // "id,id"
};

// The junior evaluation's lines and weights, each as the builder reads it from the settings file (a line rounded to
// one decimal, a weight to two).
struct JuniorTeacherSettings : TeacherEvaluationBase {
    double Excellence = 80, Pass = 60, Low = 40;
    // retention, direct promotion, excellent, pass, non-low
    double Weights[5] = {20, 30, 20, 25, 5};
};
// The senior evaluation's lines, archive-sending line and weights.
struct SeniorTeacherSettings : TeacherEvaluationBase {
    double Excellence = 80, Pass = 60, Archive = 400;
    // retention, average, excellent, pass, effective score
    double Weights[5] = {20, 30, 20, 25, 5};
};
// The settings from the file, with the builders' defaults where a key cannot be read.
void ReadJuniorTeacherSettings(const QString& sysConfigFile, JuniorTeacherSettings* settings);
void ReadSeniorTeacherSettings(const QString& sysConfigFile, SeniorTeacherSettings* settings);

// What a set of classes holds for one subject: enrolment, score rows with a counted state, and the subject's takers.
// In the junior evaluation a taker is a present score and the line counts include a score of 0; in the senior one a
// score of 0 is no taker and reaches no line.
struct TeacherCounts {
    qlonglong ownIntake = 0; // students of the classes' own intake (S0)
    qlonglong exits = 0;     // exits of such students (X)
    qlonglong cameIn = 0;    // students who came in (S1)
    qlonglong rows = 0;      // score rows with a counted state (g)
    qlonglong takers = 0;
    qlonglong atExcellence = 0, atPass = 0, atLow = 0;
    double scoreSum = 0;
    double totalSum = 0; // the rows' totals over the subjects entered by hand, a missing score counting as 0
};

// The junior row after 学校及班级: 巩固率, 直升率, 优生率, 合格率, 非后进率, 平均分, 权重分, 层次系数, 权重实际得分.
QStringList JuniorTeacherCells(const TeacherCounts& counts, const JuniorTeacherSettings& settings, double coefficient);

// The whole examination's figures the senior rows are set against, as texts with two decimals.
struct SeniorReference {
    QString retention = "0.00"; // A1
    QString average = "0.00";   // A2
    QString excellent = "0.00"; // A3
    QString pass = "0.00";      // A4
    QString effective = "0.00"; // A5
};
// What the reference is made of: the enrolment of the examination's classes, the counted rows, and per subject of
// the total its takers, line counts, score total and the sum of all rows' totals (added once per subject).
struct ReferenceCounts {
    qlonglong ownIntake = 0, exits = 0, cameIn = 0, rows = 0;
    struct Subject {
        qlonglong takers = 0, atExcellence = 0, atPass = 0;
        double scoreSum = 0;
        double totalSum = 0;
    };
    QList<Subject> subjects;
};
SeniorReference SeniorReferenceOf(const ReferenceCounts& counts, double archiveLine);
// The senior row after 学校及班级: 巩固率值, 平均值, 优生率值, 合格率值, 有效分值, 权重分, 层次系数, 权重实际得分.
QStringList SeniorTeacherCells(const TeacherCounts& counts, const SeniorReference& reference,
                               const SeniorTeacherSettings& settings, double coefficient);

// The builders: the rows of the subjects in their order, each subject's teacher codes in the order of their first
// teacher row. Teacher codes compare ignoring letter case; a teacher row whose class no longer exists is left out.
TotalTable BuildJuniorTeacherEvaluation(const QSqlDatabase& data, const JuniorTeacherSettings& settings,
                                        Progress& progress);
TotalTable BuildSeniorTeacherEvaluation(const QSqlDatabase& data, const SeniorTeacherSettings& settings,
                                        Progress& progress);

// The centre's runs of the two kinds: the settings dialog, then the builder into a new tab.
void RunJuniorTeacherEvaluation(TTotalsFrame& centre, const QString& studentStateList);
void RunSeniorTeacherEvaluation(TTotalsFrame& centre, const QString& studentStateList);

} // namespace gradestats
