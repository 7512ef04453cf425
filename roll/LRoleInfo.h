// The rule dialog "定义新规则" / "查看规则属性": one student-number rule of a grade or class.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>
#include <functional>

class QTreeWidgetItem;

namespace Ui {
class TLRoleInfoF;
}

// The rule dialog "定义新规则" / "查看规则属性": one number rule of a property dialog's rule list. A new rule is
// appended to the list; a shown rule is written back to the list's selected rule. Only the length of a fixed rule
// can change.
class TLRoleInfoF : public FormBase<TLRoleInfoF, QDialog, Ui::TLRoleInfoF> {
    Q_OBJECT
public:
    // A rule as its list shows it: name, length, value and type.
    struct Rule {
        QString name, length, value, type;
    };
    // Where OK puts the rule: the opener's rule list, handed over as two functions.
    struct Target {
        std::function<void(const Rule&)> append;          // a new rule, at the end of the list
        std::function<void(const Rule&)> replaceSelected; // the rule the list has selected
    };

    explicit TLRoleInfoF(QWidget* parent = nullptr);
    ~TLRoleInfoF() override;

    // Shows the rule of a list item for editing; OK writes it back through target.
    void ShowRule(QTreeWidgetItem* item, Target target);

    bool IsNewRule = true;
    // The rule list that receives the rule; set by the opener.
    Target TargetDialog;

public slots:
    void Edit1Change();
    void Button1Click();
};

extern TLRoleInfoF* LRoleInfoF;

// The types a number rule shows.
extern const char* const kFixedRuleType;  // "固定规则"
extern const char* const kCustomRuleType; // "自定义规则"
