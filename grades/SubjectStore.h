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
// What the subject settings say of a subject whose formula or condition does not pass its check.
QString FaultyFormulaText(const QString& subjectName);

// Saves the list in one transaction. examId -1 is the template. Rows are matched by SubjectName_c (letter case
// aside): found rows are updated, the rest appended, rows whose names left the list are deleted with their teacher
// rows. For an examination every subject without teacher rows gets one per class, and the score table is made
// anew keeping the scores of the subjects whose names remain: as they are stored, but for a subject whose kind or
// decimals changed (markkeep::RestructureGradeTable); a table whose columns stay and whose scores would not change
// is left as it is. Throws DbError, changing nothing, when a statement fails or when a subject turned scored holds a
// text that is no number.
void SaveSubjects(const QSqlDatabase& data, const markkeep::TExamInfo& exam,
                  const QList<markkeep::TSubjectInfo>& subjects);

// True when edited (the list as a window shows it now, the subjects read keeping their IDs) differs from loaded
// (the list as the window read it): a subject added, deleted or moved, or a property or name changed.
bool SubjectsEdited(const QList<markkeep::TSubjectInfo>& loaded, const QList<markkeep::TSubjectInfo>& edited);

// Saves what a window changed in the subjects it read, over what is stored when it saves. loaded: the list as the
// window read it; edited: the list now, where the subjects read keep their IDs and added ones carry IDs none of
// loaded has. In the save's transaction the stored list is read again and only the window's changes go into it: a
// property or name changed, a subject added or deleted, and the order when the window changed it (added subjects
// come after the subject they follow in the window). What another program saved meanwhile stays. Nothing is written,
// and the text to show is returned, when both changed one property of a subject differently, when the window
// changed or deleted a subject the other changed or deleted, when two subjects would share a name, or when a
// formula does not pass its check on the list that results; an empty text when it saved. Throws DbError as
// SaveSubjects does.
QString SaveSubjectEdits(const QSqlDatabase& data, const markkeep::TExamInfo& exam,
                         const QList<markkeep::TSubjectInfo>& loaded, const QList<markkeep::TSubjectInfo>& edited);

} // namespace grades

namespace grades {

// The refusal of a save whose rows another program changed since the window read them; what: the rows as the clerk
// knows them ("科目 “语文” ").
QString ChangedElsewhereText(const QString& what);

// A memo's text as subjects keep it: every line followed by a line break; an empty memo gives an empty text.
QString MemoText(const QString& plainText);

} // namespace grades
