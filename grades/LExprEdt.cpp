/*
 * Builds the formula-and-condition editor. It fills the operand list with the subjects of kind 0.
 * Each pad button and a double-click on the list insert text at the caret of whichever memo last
 * took the focus. On OK both texts go through CheckExpression before the raw memo texts are handed
 * to the caller's accepted callback. The memo that holds the focus, tracked by the event filter,
 * decides where insertions land and whether the relation buttons work, so FormCreate starts the
 * editor in formula mode itself.
 */
#include "grades/LExprEdt.h"

#include "common/core/CommandGuard.h"
#include "grades/SubjectStore.h"
#include "platform/Dialogs.h"
#include "ui_LExprEdt.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QToolButton>

namespace grades {

namespace {

constexpr int kPadButtons = 26;
constexpr int kFirstRelationButton = 19; // from here on the buttons belong to conditions only

} // namespace

TLExprEdtF::TLExprEdtF(Expression expression, QWidget* parent)
    : FormBase(this, nullptr, parent), expression_(std::move(expression)) {
    ui->ListView1->setColumnWidth(0, 200);
    // The buttons are found by the names SpeedButton1 to SpeedButton26, and each inserts its own
    // caption, so the pad's operators are the form's button texts.
    for (int i = 1; i <= kPadButtons; ++i) {
        auto* button = findChild<QToolButton*>(QString("SpeedButton%1").arg(i));
        connect(button, &QToolButton::clicked, this, [this, button] {
            // Until a memo has taken the focus, TargetMemo is null and a click does nothing.
            if (TargetMemo)
                InsertText(button->text(), TargetMemo);
        });
    }
    // A double-clicked operand goes in as its column-0 text. The focus then returns to the memo so
    // typing carries on there, and the filter runs MemoEnter again.
    connect(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!TargetMemo)
            return;
        InsertText(item->text(0), TargetMemo);
        TargetMemo->setFocus();
    });
    // Both memos are watched, so focus entering either one retargets insertions and switches the
    // relation buttons.
    ui->Memo1->installEventFilter(this);
    ui->Memo2->installEventFilter(this);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TLExprEdtF::Memo1Change);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLExprEdtF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    runGuarded(this, [this] { FormCreate(); });
}

TLExprEdtF::~TLExprEdtF() = default;

void TLExprEdtF::FormCreate() {
    for (const markkeep::TSubjectInfo& s : expression_.subjects)
        if (s.SubjectKind == 0) {
            auto* item = new QTreeWidgetItem(ui->ListView1, {s.SubjectName_c});
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        }
    const QString& caption = expression_.caption;
    ui->Panel4->setText(QStringLiteral(" “") + caption + QStringLiteral("”的计算公式"));
    ui->Panel5->setText(QStringLiteral(" “") + caption + QStringLiteral("”的计算条件"));
    ui->Memo1->setPlainText(expression_.formula);
    ui->Memo2->setPlainText(expression_.condition);
    // Sets OK's enabling for the loaded formula, even when no textChanged arrived for it.
    Memo1Change();
    ui->Memo1->setFocus();
    // Called directly because setFocus on a window not yet shown delivers no FocusIn, so
    // TargetMemo and the relation buttons are set here for the formula memo.
    MemoEnter(ui->Memo1);
}

bool TLExprEdtF::eventFilter(QObject* watched, QEvent* event) {
    // The cast relies on only the two memos being filtered, which the constructor arranges.
    if (event->type() == QEvent::FocusIn)
        MemoEnter(static_cast<QPlainTextEdit*>(watched));
    return FormBase::eventFilter(watched, event);
}

void TLExprEdtF::MemoEnter(QPlainTextEdit* memo) {
    TargetMemo = memo;
    // Tag 1 marks the condition memo. Buttons 19 through 26 are enabled there and disabled in the
    // formula memo.
    const bool condition = memo->property("Tag").toInt() == 1;
    for (int i = kFirstRelationButton; i <= kPadButtons; ++i)
        findChild<QToolButton*>(QString("SpeedButton%1").arg(i))->setEnabled(condition);
}

void TLExprEdtF::Memo1Change() {
    ui->Button1->setEnabled(!ui->Memo1->toPlainText().trimmed().isEmpty());
}

void TLExprEdtF::InsertText(const QString& Text, QPlainTextEdit* Memo) {
    QTextCursor cursor = Memo->textCursor();
    // Clearing the selection and inserting at its start puts the text before a selected span
    // instead of replacing it. For example, with "ab" selected in "xaby", inserting "+" gives
    // "x+aby" with the caret after the plus.
    const int at = cursor.selectionStart();
    cursor.clearSelection();
    cursor.setPosition(at);
    cursor.insertText(Text);
    Memo->setTextCursor(cursor);
}

void TLExprEdtF::Button1Click() {
    // The check uses the MemoText forms of both memos, while the callback gets the unconverted
    // memo texts; the subject form applies MemoText when StoreSubject stores them.
    const QString formula = MemoText(ui->Memo1->toPlainText());
    const QString condition = MemoText(ui->Memo2->toPlainText());
    // The operands are the scored subjects' names. A failed check keeps the dialog open and
    // refocuses the memo last used.
    if (!CheckExpression(ScoredSubjectNames(expression_.subjects), expression_.caption, formula, condition)) {
        showInfo(this, QStringLiteral("您设置的计算公式或计算条件不正确，请重新设置！"));
        if (TargetMemo)
            TargetMemo->setFocus();
        return;
    }
    // With no callback set, the dialog still accepts but passes nothing back.
    if (expression_.accepted)
        expression_.accepted(ui->Memo1->toPlainText(), ui->Memo2->toPlainText());
    accept();
}

} // namespace grades
