// The window and the rules of the pass and fail lists: tested subjects, pass lines, failed subjects.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

class DataSetModel;
class QLabel;

// The pass and fail lists of the exam centre's rows: the pupils who passed every tested subject, and those who
// failed at least one with the failed subjects and their scores. A tested subject is a scored subject entered by
// hand; a score is read as a whole number, halves going to the even neighbour (59.5 gives 60, 58.5 gives 58), an
// empty score as 0, and passes when it reaches the subject's pass line.
namespace gradestats {

// A text that should be a whole number or a score but is not.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text)
        : std::runtime_error(QStringLiteral("'%1' 不是有效的整数值。").arg(text).toStdString()) {}
};

struct TestedSubject {
    QString name;
    int passLine = 0;
};
// The examination's tested subjects with their pass lines, in their order. A pass line that is not a whole number
// throws ConversionError.
QList<TestedSubject> TestedSubjects(const QSqlDatabase& data, int examId);
// Every scored subject of the examination, computed ones included: the score columns of the pass list.
QStringList ScoredSubjects(const QSqlDatabase& data, int examId);

// A score as a whole number: the nearest integer, halves to the even neighbour; null or empty gives 0. A text that
// is no number throws ConversionError.
int WholeScore(const QVariant& score);

// The failed subjects of one row: how many, and "科目:分数;…" without the last ";" (an empty score as "科目: 0").
// An empty score fails even against a pass line of 0.
struct FailedSubjects {
    int count = 0;
    QString detail;
};
FailedSubjects FailedSubjectsOf(const DataSet& scores, int row, const QList<TestedSubject>& tested);
// Whether the row passes every tested subject (an empty score counts as 0 here).
bool PassesAll(const DataSet& scores, int row, const QList<TestedSubject>& tested);

// The lists' tables: the pass list's Name, StudentNo, ExamNumber and one number column per scored subject; the
// fail list's Name, StudentNo, ExamNumber, 未及格科目数 and 未及格科目明细.
void DefinePassTable(DataSet* list, const QStringList& scoredSubjects);
void DefineFailTable(DataSet* list);
// Fills a list from the score rows, in their order; the score rows and their current row are left as they were. A
// row lacking a field of the list throws DataSetError.
void FillPassList(const DataSet& scores, const QList<TestedSubject>& tested, DataSet* list);
void FillFailList(const DataSet& scores, const QList<TestedSubject>& tested, DataSet* list);

// The status panels' texts.
QString TakersText(int rows);
QString PassedText(int rows);
QString FailedText(int rows);

} // namespace gradestats

namespace Ui {
class TPassFailListF;
}

// The window both lists share: the list in a read-only grid over the whole screen, a tool bar (print, export, help,
// close) and two status panels. Each list gives its table, columns and rows.
class TPassFailListF : public FormBase<TPassFailListF, QDialog, Ui::TPassFailListF> {
    Q_OBJECT
public:
    explicit TPassFailListF(QWidget* owner = nullptr);
    ~TPassFailListF() override;

    DataSet* ClientDataSet1 = nullptr;
    DataSetModel* DataSource1 = nullptr;

    void ToolButton1Click(); // print
    void ToolButton2Click(); // export
    void ToolButton3Click(); // help
    void ToolButton4Click(); // close

    QLabel* StatusPanel(int index) const;

protected:
    void FormCreate();
    // The grid's columns: StudentNo, Name and ExamNumber first (60 pixels, coloured), then the others in the
    // table's order at the given widths (the rest at restWidth).
    void DefineColumns(const QHash<QString, int>& widths, int restWidth);

private:
    QLabel* panels_[2] = {};
};
