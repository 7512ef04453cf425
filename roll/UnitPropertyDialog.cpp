#include "roll/UnitPropertyDialog.h"

#include "common/core/CommandGuard.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/UnitImages.h"

#include "ui_UnitPropertyDialog.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

const FixedRule kFixedRules[4] = {{"开班时间", 2}, {"毕业时间", 2}, {"学校代码", 2}, {"顺序号", 4}};
const char* const kAutomaticValue = "自动";

namespace {
const char* const kSequenceRule = "顺序号";

QDate parseShortDate(const QString& text) {
    return QDate::fromString(text.trimmed(), "yyyy-M-d");
}
} // namespace

UnitPropertyDialog::UnitPropertyDialog(const QString& objectName, QWidget* parent) : FormBase(this, nullptr, parent) {
    setObjectName(objectName);
    ui->Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]?"), ui->Edit2));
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
    for (const NumberRule& rule : initialRules(connection))
        appendRuleItem(rule.name, QString::number(rule.length), rule.value,
                       QString::fromUtf8(rule.kind == 0 ? kFixedRuleType : kCustomRuleType));
    loadedStart_ = ui->Edit1->text();
    loadedLength_ = ui->Edit2->text();
    loadedRules_ = listedRules();
}

QTreeWidgetItem* UnitPropertyDialog::appendRuleItem(const QString& name, const QString& length, const QString& value,
                                                    const QString& type) {
    auto* item = new QTreeWidgetItem(ui->ListView1);
    // Rules are moved by dragging them before another rule, never into one.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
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

QList<NumberRule> UnitPropertyDialog::listedRules() const {
    QList<NumberRule> rules;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        rules.append({i + 1, item->text(0), item->text(1).toInt(), item->text(2),
                      item->text(3) == QString::fromUtf8(kFixedRuleType) ? 0 : 1});
    }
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
    const QDate start = parseShortDate(ui->Edit1->text());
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
    // (the dates, or the rules) is not put back; the whole is read and written in one transaction.
    const QSqlDatabase connection = structureData();
    db::Transaction transaction(connection);
    QDate writtenStart = start;
    int writtenLength = ui->Edit2->text().toInt();
    QList<NumberRule> writtenRules = rules;
    if (const std::optional<UnitRow> stored = readUnit(connection, UnitID)) {
        const QDate storedStart = QDate::fromString(stored->classStartDate.left(10), Qt::ISODate);
        if (ui->Edit1->text() == loadedStart_ && storedStart.isValid())
            writtenStart = storedStart;
        if (ui->Edit2->text() == loadedLength_)
            writtenLength = stored->lengthOfSchooling;
    }
    if (rules == loadedRules_)
        writtenRules = initialRules(connection);
    writeProperties(connection, writtenStart, writtenLength, writtenRules);
    transaction.commit();
    accept();
}
