// The rule dialog "定义新规则" / "查看规则属性": one student-number rule of a grade or class.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QTreeWidgetItem;
class UnitPropertyDialog;

namespace Ui {
class TLRoleInfoF;
}

// The rule dialog "定义新规则" / "查看规则属性": one number rule of a property dialog's rule list. A new rule is
// appended to the list; a shown rule is written back to the list's selected rule. Only the length of a fixed rule
// can change.
class TLRoleInfoF : public FormBase<TLRoleInfoF, QDialog, Ui::TLRoleInfoF> {
    Q_OBJECT
public:
    explicit TLRoleInfoF(QWidget* parent = nullptr);
    ~TLRoleInfoF() override;

    // Shows a rule of the target's list for editing.
    void ShowRule(QTreeWidgetItem* item, UnitPropertyDialog* target);

    bool IsNewRule = true;
    // The property dialog whose rule list receives the rule; set by the opener.
    UnitPropertyDialog* TargetDialog = nullptr;

public slots:
    void Edit1Change();
    void Button1Click();
};

extern TLRoleInfoF* LRoleInfoF;
