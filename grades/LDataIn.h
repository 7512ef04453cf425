// The transfer-in dialog "数据转入" of grade and sign-up files, and the grade import.
#pragma once

#include "common/core/FormBase.h"
#include "grades/GradeTransfer.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace grades {

namespace Ui {
class TLDataInF;
}

class TLDataInMsgF;

// The import dialog of the transfer files: the file, the local examination or register it goes to, and for grades
// the map of the file's subjects to the local ones. The grade import and the sign-up import are this one window
// with their own texts and work.
class TransferInForm : public FormBase<TransferInForm, QDialog, Ui::TLDataInF> {
    Q_OBJECT
public:
    enum class Kind { Grades, SignUp };
    ~TransferInForm() override;

    QStringList ids() const { return ids_; }
    // Opens the chosen file for the chosen target (when the target is chosen). False when the file was refused.
    bool ConnectSource();
    // The subject map as the list shows it (grades only).
    QList<SubjectMapping> SubjectMap() const;
    // The map's popup: "不转入", a separator, then one item per local subject column.
    QList<QAction*> MapActions() const;
    // Sets the target of the selected map items to the popup item's.
    void NO1Click(QAction* action);
    void Button1Click();
    void Button3Click();
    // The log window of the last import (freed when it is closed).
    TLDataInMsgF* LogWindow() const;

protected:
    TransferInForm(Kind kind, QWidget* owner);

private:
    void FormCreate();
    void TargetChanged(int index);
    void RebuildMap();
    void UpdateButton();

    Kind kind_;
    QStringList ids_;
    QStringList tables_;
    TransferSource source_;
    QMenu* PopupMenu1 = nullptr;
    QPointer<QObject> log_;
};

// Imports a grade transfer file's scores and teachers into a local examination.
class TLDataInF : public TransferInForm {
    Q_OBJECT
public:
    explicit TLDataInF(QWidget* owner = nullptr);
    ~TLDataInF() override;
    QStringList ExamIDs() const { return ids(); }

private:
    WindowInstance<TLDataInF> instance_;
};

extern TLDataInF* LDataInF;

} // namespace grades
