// The photo tool window "学生照片": the current student's name and photo beside the list that opened it.
#pragma once

#include "common/core/FormBase.h"

#include <QWidget>

class StudentGrid;

namespace Ui {
class TLStuMangJPF;
}

// The photo tool window "学生照片": the current student's name and photo, beside the list that opened it, on top
// of the other windows. It follows the list's current row, and goes when it is closed or the list goes.
class TLStuMangJPF : public FormBase<TLStuMangJPF, QWidget, Ui::TLStuMangJPF> {
    Q_OBJECT
public:
    TLStuMangJPF(StudentGrid& students, QWidget* owner);
    ~TLStuMangJPF() override;

public slots:
    void showStudent();

private:
    StudentGrid& students_;
};
