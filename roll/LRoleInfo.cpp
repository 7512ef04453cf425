/*
 * Edits one number rule as four text fields (name, length, value, type) and hands the result back
 * through the two callbacks in TargetDialog. append receives a new rule; replaceSelected receives
 * a rule that ShowRule opened. OK stays disabled until all four fields have text.
 */
#include "roll/LRoleInfo.h"

#include "platform/TypingLimit.h"
#include "roll/UnitImages.h"

#include "ui_LRoleInfo.h"

#include <QRegularExpressionValidator>
#include <QTreeWidgetItem>

TLRoleInfoF* LRoleInfoF = nullptr;

const char* const kFixedRuleType = "固定规则";
const char* const kCustomRuleType = "自定义规则";

TLRoleInfoF::TLRoleInfoF(QWidget* parent) : FormBase(this, &LRoleInfoF, parent) {
    // Length and value accept digits only. The pattern also allows empty text, which Edit1Change
    // then refuses.
    for (QLineEdit* digits : {ui->Edit2, ui->Edit3})
        digits->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), digits));
    // The read-only type box looks like the window, not like a box to type in.
    QPalette readOnly = ui->Edit4->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    ui->Edit4->setPalette(readOnly);
    ui->Edit4->setText(QString::fromUtf8(kCustomRuleType));
    // Every change to any field reruns the all-filled check.
    for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        connect(box, &QLineEdit::textChanged, this, &TLRoleInfoF::Edit1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TLRoleInfoF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A rule shown as stored keeps its whole name and length; the sizes limit typing.
    limitTypingAsLaidOut(this);
    // Run once so OK's state matches the fields at opening.
    Edit1Change();
}

TLRoleInfoF::~TLRoleInfoF() = default;

void TLRoleInfoF::ShowRule(QTreeWidgetItem* item, Target target) {
    setWindowTitle("查看规则属性");
    ui->Edit1->setText(item->text(0));
    ui->Edit2->setText(item->text(1));
    ui->Edit3->setText(item->text(2));
    ui->Edit4->setText(item->text(3));
    // For a fixed rule, name and value are locked and given the read-only look, so only the length
    // can change.
    const bool fixed = item->text(3) == QString::fromUtf8(kFixedRuleType);
    if (fixed)
        for (QLineEdit* box : {ui->Edit1, ui->Edit3}) {
            box->setReadOnly(true);
            box->setPalette(ui->Edit4->palette());
        }
    IsNewRule = false;
    TargetDialog = std::move(target);
    // Image 0 stands for a fixed rule and 1 for a custom one. value() gives an empty icon if the
    // list is shorter.
    ui->Image1->setPixmap(RuleImageList().value(fixed ? 0 : 1).pixmap(16, 16));
}

void TLRoleInfoF::Edit1Change() {
    bool filled = true;
    for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        filled = filled && !box->text().isEmpty();
    ui->Button1->setEnabled(filled);
}

void TLRoleInfoF::Button1Click() {
    const Rule rule{ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(), ui->Edit4->text()};
    // A reference to whichever callback fits. If the opener left it unset, nothing is written but
    // the dialog still closes with accept.
    const auto& write = IsNewRule ? TargetDialog.append : TargetDialog.replaceSelected;
    if (write)
        write(rule);
    accept();
}
