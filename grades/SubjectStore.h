// Saving the subjects of the template or of one examination, and the checks before it.
#pragma once

#include "markkeep/base/GradeTables.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Saving the subjects of the template or of one examination, and the checks that come before it.
namespace grades {

// The eight numbers of a subject as typed, in the order decimals, full marks, the five lines, lowest score.
struct SubjectNumberTexts {
    QString decimals, maxValue, excellence, good, middling, pass, fail, minValue;
};

// Reads the texts into the subject's numbers. Each must be a whole number; decimals 0 to 8 (the most a score column
// holds). On a fault nothing is stored and message holds the text to show.
bool ReadSubjectNumbers(const SubjectNumberTexts& texts, markkeep::TSubjectInfo* subject, QString* message);

// The captions of the scored subjects, in list order: the operands of formulas.
QStringList ScoredSubjectNames(const QList<markkeep::TSubjectInfo>& subjects);

// Checks a formula and its condition against the scored subjects of the list. The target must be one of them.
bool CheckExpression(const QStringList& operands, const QString& target, const QString& formula,
                     const QString& condition);

// Index of the first computed scored subject whose formula or condition does not pass its check, or -1.
int FirstFaultyFormula(const QList<markkeep::TSubjectInfo>& subjects);

// Saves the list in one transaction. examId -1 is the template. Rows are matched by SubjectName_c (letter case
// aside): found rows are updated, the rest appended, rows whose names left the list are deleted with their teacher
// rows. For an examination every subject without teacher rows gets one per class, and the score table is made
// anew keeping the scores of the subjects whose names remain. Throws DbError, changing nothing, when a statement
// fails or when a subject turned scored holds a text that is no number.
void SaveSubjects(const QSqlDatabase& data, const markkeep::TExamInfo& exam,
                  const QList<markkeep::TSubjectInfo>& subjects);

} // namespace grades

namespace grades {

// A memo's text as subjects keep it: every line followed by a line break; an empty memo gives an empty text.
QString MemoText(const QString& plainText);

} // namespace grades
