// The subject teachers "考试任课教师设置": head teacher and subject teachers of every class of an examination.
#pragma once

#include "common/core/FormBase.h"
#include "markkeep/base/GradeTables.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>

class DataSetModel;
class QAction;
class QMenu;

namespace grades {

// The subject teachers of an examination as two tables with one row per class that has teacher rows: the names
// (what the grid shows) and the codes of the teacher list behind them. Both have the columns ID, ClassID, "班级"
// (the class as "school:class"), "班主任" (the head teacher) and one column per subject, named after the subject.
// Names are kept in their column's width in GB2312 bytes (6 for the head teacher, 8 for a subject), cut on a
// character boundary.
class SubjectTeacherTables {
public:
    static constexpr int kHeadTeacher = -1; // the SubjectID of the head teacher's row

    DataSet Names;
    DataSet Codes;

    // Defines both tables for the subjects (in their order) and fills them from the examination's teacher rows.
    void Load(const QSqlDatabase& data, int examId, const QList<markkeep::TSubjectInfo>& subjects);
    // The SubjectID a column stands for (kHeadTeacher for "班主任"), or -2 for a column that is no teacher's.
    int SubjectOf(const QString& field) const;
    // Puts a teacher into a class row's cell: the name cut to the column's width, the code beside it.
    void SetTeacher(int row, const QString& field, const QString& name, const QString& code);
    // Takes the teachers of another examination: classes by ClassID, subjects by name; the head teacher of a class
    // that examination lacks becomes empty, subjects it lacks keep theirs.
    void CopyFrom(const QSqlDatabase& data, int otherExamId);
    // Writes the cells changed since Load into the examination's teacher rows, in one transaction: a cell with both
    // a name and a code is stored, any other is stored empty. Cells left as they were read, and rows whose subject
    // has no column, are not written, so what another program saved meanwhile stays. When a changed cell's rows
    // were changed elsewhere to another teacher since Load, nothing is written and the text to show is returned;
    // an empty text when it saved.
    QString Save(const QSqlDatabase& data, int examId) const;

    // The width of a column's names in GB2312 bytes.
    int NameWidth(const QString& field) const;

private:
    int codeRowOf(int row) const; // the codes-table row of a names-table row

    struct Teacher {
        QString name, code;
        bool operator==(const Teacher&) const = default;
    };
    QHash<QString, int> subjectOf_;          // lower-case column name -> SubjectID
    QHash<QPair<int, int>, Teacher> loaded_; // (ClassID, SubjectID) -> the teacher stored when loaded
};

namespace Ui {
class TLTeachersF;
}

// "考试任课教师设置": a head teacher and a teacher per subject for every class of an examination, chosen from the
// teacher list with the cell's right-click menu, or taken over from an earlier examination.
class TLTeachersF : public FormBase<TLTeachersF, QDialog, Ui::TLTeachersF> {
    Q_OBJECT
public:
    explicit TLTeachersF(QWidget* parent = nullptr);
    ~TLTeachersF() override;

    // Called after creation and before showing: the examination whose teachers are edited.
    void LoadExam(const markkeep::TExamInfo& exam);

    markkeep::TExamInfo Exam;
    SubjectTeacherTables Tables;

    QMenu* TeacherMenu() const { return PopupMenu1; }
    QMenu* HistoryMenu() const { return PopupMenu2; }

    void TeacherClick(QAction* item);
    void HistoryClick(QAction* item);
    void Label2Click();
    void Button1Click();

private:
    void GridMenu(const QPoint& at);

    DataSetModel* model_ = nullptr;
    QMenu* PopupMenu1 = nullptr; // the teachers
    QMenu* PopupMenu2 = nullptr; // the earlier examinations
};

extern TLTeachersF* LTeachersF;

} // namespace grades
