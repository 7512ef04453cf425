// What the grade and the class dialogs share: start date, length of schooling and number rules of a unit.
#pragma once

#include "common/core/FormBase.h"
#include "roll/LRoleInfo.h"
#include "rollkeep/base/UnitStructure.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class UnitPropertyDialog;
}

// A rule of a property dialog's list with the rule it was read as: its place in the list as read, or -1 for a rule
// added in the dialog.
struct ListedRule {
    int readAs = -1;
    NumberRule rule;
};

// The rules a property dialog writes when the clerk's list (clerkList) is saved over the rules stored now, the list
// having been read as loaded: only the clerk's changes are carried onto the stored rules. A rule the clerk changed
// takes the name, length, value or kind the clerk gave it, also where another program changed it too or deleted it;
// a rule the clerk deleted goes, and one deleted and added again (the way to put a rule before the sequence number)
// counts as moved; a rule the clerk added comes after the rule it follows in the dialog, and is one
// with a rule of its name that another program added meanwhile. A rule the clerk did not touch keeps what is stored,
// and rules another program added stay, after the rule they follow in the stored list. The order is the clerk's when
// the clerk moved rules, the stored one otherwise. Stored rules are matched to the rules read by name (letter case
// aside), the n-th of a name to the n-th. Should the result not end in the sequence number (another program removed
// it), the clerk's list is written as it stands. The result is numbered 1, 2, 3, … in its order.
QList<NumberRule> mergeNumberRules(const QList<NumberRule>& loaded, const QList<ListedRule>& clerkList,
                                   const QList<NumberRule>& stored);

// What the grade and the class dialogs share: start date, length of schooling and the number rules of a unit,
// the rules in a list whose order is the order of the parts of the number. The opener names the unit through
// SetUnit before showing the dialog; OK writes through writeProperties. The dialogs keep their own global
// instance pointers (a WindowInstance each).
class UnitPropertyDialog : public FormBase<UnitPropertyDialog, QDialog, Ui::UnitPropertyDialog> {
    Q_OBJECT
public:
    ~UnitPropertyDialog() override;

    // The unit edited: the selected content item's ID, UnitCode and caption. Fills the boxes and the rule list.
    // Throws DbError.
    void SetUnit(int id, const QString& unitCode, const QString& caption);
    int UnitID = 0;
    QString UnitCode;

    QTreeWidget* ruleList() const;
    // Appends a rule item, or sets an existing one: caption, image by type, and the sub-items length, value, type.
    QTreeWidgetItem* appendRuleItem(const QString& name, const QString& length, const QString& value,
                                    const QString& type);
    void setRuleItem(QTreeWidgetItem* item, const QString& name, const QString& length, const QString& value,
                     const QString& type);
    // The rules of the list in list order (ValueIndex 1, 2, 3, …).
    QList<NumberRule> listedRules() const;
    // The same, each with the rule SetUnit read it as.
    QList<ListedRule> listedRuleEdits() const;

public slots:
    void Edit1Change();
    void N5Click(QAction* item); // one of the fixed rules
    void N7Click();              // custom rule
    void DeleteRuleClick();
    void ListView1DblClick();
    // Inserts the dragged rule before the target.
    void ListView1DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void Button1Click();           // throws DbError; OK reaches it through a guarded connection
    virtual void Button3Click() {} // help

protected:
    UnitPropertyDialog(const QString& objectName, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The rules the dialog starts with.
    virtual QList<NumberRule> initialRules(const QSqlDatabase& data) = 0;
    virtual void writeProperties(const QSqlDatabase& data, const QDate& classStartDate, int lengthOfSchooling,
                                 const QList<NumberRule>& rules) = 0;
    void setTexts(const QString& caption, const QString& description, const QString& rulesText);

private:
    TLRoleInfoF::Target ruleTarget();

    QString caption_;
    // The boxes and the rules as SetUnit read them.
    QString loadedStart_;
    QString loadedLength_;
    QList<NumberRule> loadedRules_;
    QMenu* PopupMenu1 = nullptr;
    QAction* deleteRule_ = nullptr;
};

// The fixed rules offered by the rule menu, with the length each starts with.
struct FixedRule {
    const char* name;
    int length;
};
extern const FixedRule kFixedRules[4];
extern const char* const kAutomaticValue; // "自动"
