// The wizards that bring students back: resumption "学生复学管理" and recovery "学生流失回收管理".
#pragma once

#include "common/core/FormBase.h"
#include "movements/AttributeGridDialog.h"

#include <QDialog>
#include <QString>

class QTreeWidget;

namespace Ui {
class TDReClassF;
}

// What one of the wizards that bring students back is made of: the open records it lists, its texts, and for the
// resumption and the recovery the attribute page.
struct ReturnWizardSetup {
    QString objectName;
    QString caption;
    QString welcome;
    QString instruction;
    QStringList sourceTitles;
    QStringList destTitles;
    QString openSql;    // the open records; :Pattern is the school's UnitCode pattern where the wizard has one
    QString lastColumn; // the record's column shown after its class
    bool bySchool = true;
    const movement::MovementRecord* record = nullptr;
    QString question;           // the return only; the others ask on their attribute page
    AttributeDialogSetup page2; // empty rows: no attribute page (the return)
};

// The wizards that bring students back: the open records of the school on the left, the students to bring back
// moved to the right, then (resumption, recovery) the attributes of the movement on a second page; the run closes
// every chosen record.
class ReturnWizard : public FormBase<ReturnWizard, QDialog, Ui::TDReClassF> {
    Q_OBJECT
public:
    ReturnWizard(const ReturnWizardSetup& setup, const QString& schoolCode, QWidget* parent);
    ~ReturnWizard() override;

    QString SchoolCode;
    QTreeWidget* sourceView() const;
    QTreeWidget* desView() const;
    // The attribute page, once it is shown.
    AttributeGridDialog* attributePage() const { return page2_; }

    // Moves the chosen entries of one list to the end of the other, the last chosen first.
    void MoveSelectedItems(QTreeWidget* from, QTreeWidget* to);

public slots:
    void SpeedButton1Click(bool all); // ">" and ">>"
    void SpeedButton3Click(bool all); // "<" and "<<"
    void Button2Click();              // the attribute page
    void Button6Click();              // the return's run

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    QList<movement::MovementStudent> chosen() const;

    ReturnWizardSetup setup_;
    AttributeGridDialog* page2_ = nullptr;
};

// "学生复学管理".
class TDReClassF : public ReturnWizard {
    Q_OBJECT
public:
    explicit TDReClassF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const ReturnWizardSetup& Setup();
};

// "学生流失回收管理".
class TDcallbackF : public ReturnWizard {
    Q_OBJECT
public:
    explicit TDcallbackF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const ReturnWizardSetup& Setup();
};

// "借出学生返校管理".
class TDReSchoolF : public ReturnWizard {
    Q_OBJECT
public:
    explicit TDReSchoolF(const MovementSelection& selection = {}, QWidget* parent = nullptr);
    static const ReturnWizardSetup& Setup();
};
