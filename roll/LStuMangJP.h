#pragma once

#include <QWidget>
#include <memory>

class StudentGrid;

namespace Ui {
class TLStuMangJPF;
}

// The photo tool window "学生照片": the current student's name and photo, beside the list that opened it, on top
// of the other windows. It follows the list's current row, and goes when it is closed or the list goes.
class TLStuMangJPF : public QWidget {
    Q_OBJECT
public:
    TLStuMangJPF(StudentGrid& students, QWidget* owner);
    ~TLStuMangJPF() override;

public slots:
    void showStudent();

private:
    std::unique_ptr<Ui::TLStuMangJPF> ui;
    StudentGrid& students_;
};
