// The teacher list "教师代码管理": add, rename and delete the school's teachers.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QListWidgetItem;
class QMenu;

namespace grades {

namespace Ui {
class TLTeacherSetF;
}

// Keeps the school's teacher list: add, rename in place, delete while no examination uses the teacher.
class TLTeacherSetF : public FormBase<TLTeacherSetF, QDialog, Ui::TLTeacherSetF> {
    Q_OBJECT
public:
    explicit TLTeacherSetF(QWidget* parent = nullptr);
    ~TLTeacherSetF() override;

    QString CodePrefix;
    QString OldCaption;

    void AddClick();
    void EditClick();
    void DeleteClick();

private:
    void FormCreate();
    void ShowCount();
    void CaptionEdited();
    void AddPlaceholder();

    QMenu* PopupMenu1 = nullptr;
    QListWidgetItem* editing_ = nullptr;
};

extern TLTeacherSetF* LTeacherSetF;

} // namespace grades
