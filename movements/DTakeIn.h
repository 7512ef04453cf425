// The take-ins: a student from another school comes in, borrowed "学生借入管理" or transferred "学生转入管理".
#pragma once

#include "movements/AttributeGridDialog.h"

// The take-ins: a student not yet on the roll comes in, borrowed from or transferred from another school. Each
// confirmation brings one student into the class picked from the menu of every school's classes, with a new number;
// the dialog then starts again from empty rows for the next student.
class TakeInDialog : public AttributeGridDialog {
    Q_OBJECT
public:
    TakeInDialog(const AttributeDialogSetup& setup, movement::MovementRecord (*record)(const QString& name),
                 QWidget* parent);

protected:
    void runMovement(const QList<movement::AttributeValue>& values) override;

private:
    movement::MovementRecord (*record_)(const QString& name);
};

// "学生借入管理".
class TDBorrowF : public TakeInDialog {
    Q_OBJECT
public:
    explicit TDBorrowF(const MovementSelection& selection = {}, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生转入管理".
class TDJoinSchF : public TakeInDialog {
    Q_OBJECT
public:
    explicit TDJoinSchF(const MovementSelection& selection = {}, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};
