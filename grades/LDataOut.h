// The transfer-out dialog "数据转出" of grade and sign-up files, and the grade export.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace grades {

namespace Ui {
class TLDataOutF;
}

// The export dialog of the transfer files: the units to export (from the class tree), the examination or register,
// and the file. The grade export and the sign-up export are this one window with their own texts and contents.
class TransferOutForm : public FormBase<TransferOutForm, QDialog, Ui::TLDataOutF> {
    Q_OBJECT
public:
    enum class Kind { Grades, SignUp };
    ~TransferOutForm() override;

    // The IDs of the combo's examinations or registers, in its order.
    QStringList ids() const { return ids_; }
    bool CanExport() const;
    void Button1Click();
    void Button3Click();

protected:
    TransferOutForm(Kind kind, QWidget* owner);

private:
    void FormCreate();
    void UpdateButton();

    Kind kind_;
    QStringList ids_;
    QStringList tables_;
};

// Exports one examination's scores of chosen units as a grade transfer file.
class TLDataOutF : public TransferOutForm {
    Q_OBJECT
public:
    explicit TLDataOutF(QWidget* owner = nullptr);
    ~TLDataOutF() override;
    QStringList ExamIDs() const { return ids(); }

private:
    WindowInstance<TLDataOutF> instance_;
};

extern TLDataOutF* LDataOutF;

} // namespace grades
