// The record viewer: every visible column of the current student as a line, the photo, a navigator.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class StudentGrid;

namespace Ui {
class TDStuInfoF;
}

// The record viewer: every visible dictionary column of the current student as a numbered line, the photo
// beside them, and a navigator that moves the list's current row.
//
//     TDStuInfoF viewer(owner);
//     viewer.LoadFieldList("XStudents");
//     viewer.ShowPhoto = photoMode;
//     viewer.ShowRecord(students);
//     viewer.exec();
class TDStuInfoF : public FormBase<TDStuInfoF, QDialog, Ui::TDStuInfoF> {
    Q_OBJECT
public:
    explicit TDStuInfoF(QWidget* owner = nullptr);
    ~TDStuInfoF() override;

    QStringList FieldNames;
    QStringList Captions;
    QStringList VisibleFlags; // FieldVisibled as text
    QString TableCaption;
    bool ShowPhoto = false;
    bool FirstShow = true;

    // The dictionary rows of the table that are no system columns, without the photo, in FieldIndex order.
    // Throws DbError.
    void LoadFieldList(const QString& tableName);
    // Shows the current row of the list (binding the navigator on the first call).
    void ShowRecord(StudentGrid& source);
    QString memoText() const;
    bool photoShown() const;

public slots:
    void DBNavigator1Click();
    void Button1Click();

private:
    StudentGrid* source_ = nullptr;
};

extern TDStuInfoF* DStuInfoF;
