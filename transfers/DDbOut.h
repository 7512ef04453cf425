// The transfer-out window "数据转出": write a student transfer file for chosen classes, or one per school.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace Ui {
class TDDbOutF;
}

// The transfer-out window: writes a transfer file for chosen classes, or one file per school.
class TDDbOutF : public FormBase<TDDbOutF, QDialog, Ui::TDDbOutF> {
    Q_OBJECT
public:
    explicit TDDbOutF(QWidget* parent = nullptr);
    ~TDDbOutF() override;

    using FormBase::ui;

    void LoadClassList();
    // One "UnitCode=UnitCode_c" entry per school.
    void LoadSchoolList(QStringList& list);
    void MoveSelectedItems(QTreeWidget* source, QTreeWidget* target, bool all = false);
    // The target file of "转出(&O)".
    QString targetFile() const;

public slots:
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Edit1Change();
    void SpeedButton1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButton1();
};

extern TDDbOutF* DDbOutF;
