#include "roll/UnitPropertyDialog.h"

#include "common/core/CommandGuard.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "roll/UnitImages.h"

#include "ui_UnitPropertyDialog.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

const FixedRule kFixedRules[4] = {{"开班时间", 2}, {"毕业时间", 2}, {"学校代码", 2}, {"顺序号", 4}};
const char* const kAutomaticValue = "自动";

namespace {
const char* const kSequenceRule = "顺序号";

// The item data of a rule's first column: the rule's place in the list as SetUnit read it, -1 for a rule added since.
constexpr int kReadAsRole = Qt::UserRole;

QString ruleKey(const QString& name) {
    return name.toCaseFolded();
}

// For each rule of list, the index of the rule of other with its name and its rank among the rules of that name, or
// -1.
QList<int> matchByName(const QList<NumberRule>& list, const QList<NumberRule>& other) {
    QHash<QString, QList<int>> byName;
    for (int j = 0; j < other.size(); ++j)
        byName[ruleKey(other[j].name)] << j;
    QHash<QString, int> rank;
    QList<int> match;
    for (const NumberRule& rule : list) {
        const QString key = ruleKey(rule.name);
        match << byName.value(key).value(rank[key]++, -1);
    }
    return match;
}

// Calls visit with each property of a rule a clerk sets; not ValueIndex, which follows the order.
template <class Visit> void eachRuleProperty(Visit&& visit) {
    visit(&NumberRule::name);
    visit(&NumberRule::length);
    visit(&NumberRule::value);
    visit(&NumberRule::kind);
}

bool sameRule(const NumberRule& a, const NumberRule& b) {
    bool same = true;
    eachRuleProperty([&](auto property) { same = same && a.*property == b.*property; });
    return same;
}

// Inserts key into order after the nearest of earlier (the keys before it, nearest last) that order holds, or first.
void insertAfter(QList<int>& order, int key, const QList<int>& earlier) {
    for (qsizetype i = earlier.size() - 1; i >= 0; --i)
        if (const qsizetype at = order.indexOf(earlier[i]); at >= 0) {
            order.insert(at + 1, key);
            return;
        }
    order.prepend(key);
}
} // namespace

QList<NumberRule> mergeNumberRules(const QList<NumberRule>& loaded, const QList<ListedRule>& clerkList,
                                   const QList<NumberRule>& stored) {
    // A rule the clerk deleted and added again is the rule read, moved: the sequence number must stay last, so a rule
    // is put before it by deleting it and adding it again after the new rule. Taken as deleted, it would replace the
    // stored sequence number, and what another program added before it would end up after it.
    QList<ListedRule> edited = clerkList;
    QList<bool> kept(loaded.size(), false);
    for (const ListedRule& rule : clerkList)
        if (rule.readAs >= 0)
            kept[rule.readAs] = true;
    QList<NumberRule> deleted, added;
    QList<int> deletedAt, addedAt;
    for (int i = 0; i < loaded.size(); ++i)
        if (!kept[i]) {
            deleted << loaded[i];
            deletedAt << i;
        }
    for (int k = 0; k < clerkList.size(); ++k)
        if (clerkList[k].readAs < 0) {
            added << clerkList[k].rule;
            addedAt << k;
        }
    const QList<int> addedAs = matchByName(added, deleted);
    for (int a = 0; a < added.size(); ++a)
        if (addedAs[a] >= 0)
            edited[addedAt[a]].readAs = deletedAt[addedAs[a]];

    // The rules of the result by key: a stored rule's is its index in stored, a rule that comes from the dialog as
    // it stands has stored.size() + its index in edited.
    QHash<int, NumberRule> rules;
    for (int j = 0; j < stored.size(); ++j)
        rules.insert(j, stored[j]);
    const QList<int> storedOf = matchByName(loaded, stored);
    QList<int> editedOf(loaded.size(), -1);
    for (int k = 0; k < edited.size(); ++k)
        if (edited[k].readAs >= 0)
            editedOf[edited[k].readAs] = k;

    QList<int> keyOfEdited(edited.size(), -1);
    for (int i = 0; i < loaded.size(); ++i) {
        const int j = storedOf[i];
        const int k = editedOf[i];
        if (k < 0) {
            if (j >= 0)
                rules.remove(j); // deleted in the dialog
        } else if (j >= 0) {
            eachRuleProperty([&](auto property) {
                if (edited[k].rule.*property != loaded[i].*property)
                    rules[j].*property = edited[k].rule.*property;
            });
            keyOfEdited[k] = j;
        } else if (!sameRule(edited[k].rule, loaded[i])) {
            keyOfEdited[k] = int(stored.size()) + k; // changed in the dialog, deleted elsewhere
            rules.insert(keyOfEdited[k], edited[k].rule);
        }
    }
    for (int k = 0; k < edited.size(); ++k) {
        if (edited[k].readAs >= 0)
            continue;
        keyOfEdited[k] = int(stored.size()) + k;
        for (int j = 0; j < stored.size(); ++j)
            if (!storedOf.contains(j) && !keyOfEdited.contains(j) &&
                ruleKey(stored[j].name) == ruleKey(edited[k].rule.name)) {
                keyOfEdited[k] = j; // added here and elsewhere alike
                break;
            }
        rules.insert(keyOfEdited[k], edited[k].rule);
    }

    // The order: the dialog's when its clerk moved rules read, the stored one otherwise, with the rules added on
    // either side after the rule they follow there.
    QList<int> readOrder, editedOrder;
    for (int i = 0; i < loaded.size(); ++i)
        if (editedOf[i] >= 0)
            readOrder << i;
    for (const ListedRule& listed : edited)
        if (listed.readAs >= 0)
            editedOrder << listed.readAs;
    QList<int> order;
    QList<int> storedKeys;
    if (readOrder != editedOrder) {
        for (int k = 0; k < edited.size(); ++k)
            if (edited[k].readAs >= 0 && keyOfEdited[k] >= 0 && keyOfEdited[k] < stored.size())
                order << keyOfEdited[k];
        for (int j = 0; j < stored.size(); ++j) {
            if (rules.contains(j) && !order.contains(j))
                insertAfter(order, j, storedKeys);
            storedKeys << j;
        }
    } else {
        for (int j = 0; j < stored.size(); ++j)
            if (rules.contains(j))
                order << j;
    }
    QList<int> editedKeys;
    for (int k = 0; k < edited.size(); ++k) {
        if (keyOfEdited[k] >= 0 && !order.contains(keyOfEdited[k]))
            insertAfter(order, keyOfEdited[k], editedKeys);
        editedKeys << keyOfEdited[k];
    }

    QList<NumberRule> merged;
    for (int key : order)
        merged << rules[key];
    if (!merged.isEmpty() && merged.last().name != QString::fromUtf8(kSequenceRule)) {
        merged.clear();
        for (const ListedRule& listed : edited)
            merged << listed.rule;
    }
    for (int i = 0; i < merged.size(); ++i)
        merged[i].valueIndex = i + 1;
    return merged;
}

UnitPropertyDialog::UnitPropertyDialog(const QString& objectName, QWidget* parent) : FormBase(this, nullptr, parent) {
    setObjectName(objectName);
    ui->Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]?"), ui->Edit2));
    // The start date is a date written out: typed in full-width forms, it is the date they stand for.
    takeFullWidthNumbers(ui->Edit1);
    ui->DateExample->setText(appclock::today().toString("yyyy-MM-dd"));
    QTreeWidget* list = ui->ListView1;
    for (auto [column, width] : {std::pair{0, 150}, {1, 60}, {2, 120}, {3, 150}})
        list->setColumnWidth(column, width);
    list->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QMenu* add = PopupMenu1->addMenu("增加规则(&G)");
    add->setObjectName("N1");
    int n = 2;
    for (const FixedRule& rule : kFixedRules) {
        QAction* item = add->addAction(QString::fromUtf8(rule.name));
        item->setObjectName(QString("N%1").arg(n++));
        item->setData(rule.length); // the length a new rule of this kind starts with
        connect(item, &QAction::triggered, this, [this, item] { N5Click(item); });
    }
    add->addSeparator();
    add->addAction("自定义…(&C)", this, &UnitPropertyDialog::N7Click)->setObjectName("N7");
    deleteRule_ = PopupMenu1->addAction("删除规则(&D)", this, &UnitPropertyDialog::DeleteRuleClick);
    deleteRule_->setObjectName("N8");
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        deleteRule_->setEnabled(!list->selectedItems().isEmpty());
        PopupMenu1->popup(list->viewport()->mapToGlobal(pos));
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, &UnitPropertyDialog::ListView1DblClick);

    connect(ui->Edit1, &QLineEdit::textChanged, this, &UnitPropertyDialog::Edit1Change);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &UnitPropertyDialog::Edit1Change);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &UnitPropertyDialog::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &UnitPropertyDialog::Button3Click);
    Edit1Change();
}

UnitPropertyDialog::~UnitPropertyDialog() = default;

void UnitPropertyDialog::setTexts(const QString& caption, const QString& description, const QString& rulesText) {
    caption_ = caption;
    setWindowTitle(caption);
    ui->Label1->setText(description);
    ui->Label5->setText(rulesText);
}

QTreeWidget* UnitPropertyDialog::ruleList() const {
    return ui->ListView1;
}

void UnitPropertyDialog::SetUnit(int id, const QString& unitCode, const QString& caption) {
    UnitID = id;
    UnitCode = unitCode;
    setWindowTitle(caption_ + " -- " + caption);
    const QSqlDatabase connection = structureData();
    if (const std::optional<UnitRow> row = readUnit(connection, id)) {
        const QDate start = QDate::fromString(row->classStartDate.left(10), Qt::ISODate);
        ui->Edit1->setText(start.isValid() ? start.toString("yyyy-MM-dd") : row->classStartDate);
        ui->Edit2->setText(QString::number(row->lengthOfSchooling));
    }
    ui->ListView1->clear();
    int place = 0;
    for (const NumberRule& rule : initialRules(connection))
        appendRuleItem(rule.name, QString::number(rule.length), rule.value,
                       QString::fromUtf8(rule.kind == 0 ? kFixedRuleType : kCustomRuleType))
            ->setData(0, kReadAsRole, place++);
    loadedStart_ = ui->Edit1->text();
    loadedLength_ = ui->Edit2->text();
    loadedRules_ = listedRules();
}

QTreeWidgetItem* UnitPropertyDialog::appendRuleItem(const QString& name, const QString& length, const QString& value,
                                                    const QString& type) {
    auto* item = new QTreeWidgetItem(ui->ListView1);
    // Rules are moved by dragging them before another rule, never into one.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    item->setData(0, kReadAsRole, -1);
    setRuleItem(item, name, length, value, type);
    return item;
}

void UnitPropertyDialog::setRuleItem(QTreeWidgetItem* item, const QString& name, const QString& length,
                                     const QString& value, const QString& type) {
    item->setText(0, name);
    item->setText(1, length);
    item->setText(2, value);
    item->setText(3, type);
    item->setIcon(0, RuleImageList().value(type == QString::fromUtf8(kFixedRuleType) ? 0 : 1));
}

QList<ListedRule> UnitPropertyDialog::listedRuleEdits() const {
    QList<ListedRule> rules;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        rules.append({item->data(0, kReadAsRole).toInt(),
                      {i + 1, item->text(0), item->text(1).toInt(), item->text(2),
                       item->text(3) == QString::fromUtf8(kFixedRuleType) ? 0 : 1}});
    }
    return rules;
}

QList<NumberRule> UnitPropertyDialog::listedRules() const {
    QList<NumberRule> rules;
    for (const ListedRule& listed : listedRuleEdits())
        rules << listed.rule;
    return rules;
}

void UnitPropertyDialog::Edit1Change() {
    ui->Button1->setEnabled(!ui->Edit1->text().isEmpty() && !ui->Edit2->text().isEmpty());
}

void UnitPropertyDialog::N5Click(QAction* item) {
    const QString name = item->text();
    if (!ui->ListView1->findItems(name, Qt::MatchExactly, 0).isEmpty()) {
        showInfo(this, "规则已经存在，不能再增加此规则！");
        return;
    }
    appendRuleItem(name, QString::number(item->data().toInt()), QString::fromUtf8(kAutomaticValue),
                   QString::fromUtf8(kFixedRuleType));
}

// The rule dialog's way into this dialog's rule list.
TLRoleInfoF::Target UnitPropertyDialog::ruleTarget() {
    using Rule = TLRoleInfoF::Rule;
    return {[this](const Rule& rule) { appendRuleItem(rule.name, rule.length, rule.value, rule.type); },
            [this](const Rule& rule) {
                const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
                if (!selected.isEmpty())
                    setRuleItem(selected.first(), rule.name, rule.length, rule.value, rule.type);
            }};
}

void UnitPropertyDialog::N7Click() {
    TLRoleInfoF dialog(this);
    dialog.TargetDialog = ruleTarget();
    dialog.exec();
}

void UnitPropertyDialog::DeleteRuleClick() {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
}

void UnitPropertyDialog::ListView1DblClick() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    if (!item)
        return;
    TLRoleInfoF dialog(this);
    dialog.ShowRule(item, ruleTarget());
    dialog.exec();
}

void UnitPropertyDialog::ListView1DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    QTreeWidget* list = ui->ListView1;
    if (!dragged || !target || dragged == target)
        return;
    list->takeTopLevelItem(list->indexOfTopLevelItem(dragged));
    list->insertTopLevelItem(list->indexOfTopLevelItem(target), dragged);
    list->setCurrentItem(dragged);
}

// Drags are taken only from the list itself and dropped onto a rule; the list moves the rule itself.
bool UnitPropertyDialog::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = ui->ListView1;
    if (watched != list->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const bool accept = e->source() == list && list->itemAt(e->position().toPoint());
        e->setDropAction(Qt::CopyAction);
        e->setAccepted(accept);
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->source() == list) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            ListView1DragDrop(list->currentItem(), list->itemAt(e->position().toPoint()));
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void UnitPropertyDialog::Button1Click() {
    const QDate start = typedDate(ui->Edit1->text());
    if (!start.isValid()) {
        showInfo(this, "录入的日期有错，请重新录入！");
        ui->Edit1->setFocus();
        return;
    }
    const QList<NumberRule> rules = listedRules();
    if (rules.isEmpty()) {
        if (askYesNo(this, "您没有定义此班级关于学生学号的编码规则，要定义吗？"))
            return;
    } else if (rules.last().name != QString::fromUtf8(kSequenceRule)) {
        showInfo(this, "您定义的学生学号编码规则，有误，[顺序号]必须是编码规则的最后一项！");
        return;
    }
    // What the user left as it was read is written as it is stored now, so that what another program stored since
    // (the dates, or the rules the user did not touch) is not put back; the whole is read and written in one
    // transaction.
    const QSqlDatabase connection = structureData();
    db::Transaction transaction(connection);
    QDate writtenStart = start;
    int writtenLength = typedInt(ui->Edit2->text()).value_or(0);
    if (const std::optional<UnitRow> stored = readUnit(connection, UnitID)) {
        const QDate storedStart = QDate::fromString(stored->classStartDate.left(10), Qt::ISODate);
        if (ui->Edit1->text() == loadedStart_ && storedStart.isValid())
            writtenStart = storedStart;
        if (ui->Edit2->text() == loadedLength_)
            writtenLength = stored->lengthOfSchooling;
    }
    writeProperties(connection, writtenStart, writtenLength,
                    mergeNumberRules(loadedRules_, listedRuleEdits(), initialRules(connection)));
    transaction.commit();
    accept();
}
