/*
 * Entry form for admission records. The opener sets IsNewRecord, FieldNames, Rows and CurrentRow
 * before load(). load() fills the code pick lists from XCodeData and, when changing a record,
 * copies the current row into the boxes. Button1Click checks the name, birth date and score,
 * builds a value map keyed by FieldNames, appends or updates the row in Rows and writes it to
 * XToSchool. After an add the form clears itself for the next entrant; after a change it closes
 * accepted. An event filter on every line edit and combo box handles Enter, blocks non-digits and
 * normalises the date boxes on leaving.
 */
#include "roll/DNewMdiStu.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "platform/TypingLimit.h"
#include "roll/Admission.h"
#include "ui_DNewMdiStu.h"

#include <QKeyEvent>
#include <QSqlQuery>

TDNewMdiStuF* DNewMdiStuF = nullptr;

namespace {
// The combo boxes and their code classes, in the order they are filled.
const std::pair<const char*, const char*> kCodeClasses[] = {
    {"Sex", "性别"}, {"NativePlace", "籍贯"}, {"Folk", "民族"}, {"PoliticsInfo", "政治面貌"}};
} // namespace

TDNewMdiStuF::TDNewMdiStuF(QWidget* owner) : FormBase(this, &DNewMdiStuF, owner) {
    setObjectName("DNewMdiStuF");
    // The sizes limit typing; a stored value, or a code picked from a list, is taken whole.
    limitTypingAsLaidOut(this);
    limitTyping(ui->Sex->lineEdit(), 2);
    limitTyping(ui->Folk->lineEdit(), 20);
    limitTyping(ui->NativePlace->lineEdit(), 50);
    limitTyping(ui->PoliticsInfo->lineEdit(), 20);
    // The lines of digits take them typed or pasted in full-width forms as the digits they stand for.
    for (QLineEdit* digits : {ui->Postalcode, ui->Score, ui->BornDate1, ui->BornDate2, ui->BornDate3})
        takeFullWidthNumbers(digits);
    // Every line edit and combo box is routed through eventFilter, so the Enter handling and the
    // digit-only rule there apply to it.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
    connect(ui->Name, &QLineEdit::textChanged, this, &TDNewMdiStuF::NameChange);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDNewMdiStuF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Name->setFocus();
}

TDNewMdiStuF::~TDNewMdiStuF() = default;

QLineEdit* TDNewMdiStuF::dateBox(int box) const {
    return box == 0 ? ui->BornDate1 : box == 1 ? ui->BornDate2 : ui->BornDate3;
}

// A box binds to a column only by its object name matching the field name, ignoring case; null
// when no line edit matches.
QLineEdit* TDNewMdiStuF::editOf(const QString& field) const {
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (edit->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void TDNewMdiStuF::load() {
    runGuarded(this, [this] {
        TLDmlBase* dml = sharedDml();
        // With no shared DML an empty connection is passed on, and the queries run inside
        // runGuarded.
        const QSqlDatabase connection = dml ? dml->ADOConnTeacher() : QSqlDatabase();
        for (const auto& [field, codeClass] : kCodeClasses) {
            QComboBox* box = findChild<QComboBox*>(field);
            box->clear();
            QSqlQuery q = db::run(connection,
                                  "Select CodeValue From XCodeData Where CodeTypeName = :Class and CodeValue <> "
                                  "'#Keep Kind#' Order By ID",
                                  {{"Class", QString::fromUtf8(codeClass)}});
            while (q.next())
                box->addItem(q.value(0).toString());
            // The first code is preselected; an empty list leaves no selection.
            box->setCurrentIndex(box->count() ? 0 : -1);
        }
    });
    // Boxes are filled from the row only when changing a record and CurrentRow lies inside Rows;
    // NameChange below still runs in every case.
    if (!IsNewRecord && Rows && CurrentRow >= 0 && CurrentRow < Rows->rowCount()) {
        for (const QString& field : FieldNames) {
            const QVariant value = Rows->value(CurrentRow, field);
            if (field.compare("BornDate", Qt::CaseInsensitive) == 0) {
                // Only the first 10 characters are parsed as ISO, so a stored 2008-03-05T00:00:00
                // fills the boxes with 2008, 03 and 05; an invalid date leaves them as they were.
                const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
                if (date.isValid()) {
                    ui->BornDate1->setText(QString::number(date.year()));
                    ui->BornDate2->setText(QString::number(date.month()).rightJustified(2, '0'));
                    ui->BornDate3->setText(QString::number(date.day()).rightJustified(2, '0'));
                }
            } else if (QComboBox* box = findChild<QComboBox*>(field)) {
                // The row's text is set as edit text, so a stored value that is not in the pick
                // list still shows.
                box->setEditText(Rows->text(CurrentRow, Rows->columnIndex(field)));
            } else if (QLineEdit* edit = editOf(field)) {
                edit->setText(Rows->text(CurrentRow, Rows->columnIndex(field)));
            }
        }
        setWindowTitle(QStringLiteral("修改〖") + ui->Name->text() + QStringLiteral("〗……"));
        ui->Button1->setText(QStringLiteral("修改(&M)"));
    }
    NameChange();
}

void TDNewMdiStuF::NameChange() {
    ui->Button1->setEnabled(!ui->Name->text().trimmed().isEmpty());
}

void TDNewMdiStuF::BornDateExit(int box) {
    QLineEdit* edit = dateBox(box);
    // The box takes admission::normalisedBox's result for that box and is left untouched when it
    // yields nothing.
    const std::optional<QString> normalised = admission::normalisedBox(edit->text(), box);
    if (normalised)
        edit->setText(*normalised);
}

// Shows the message and moves focus to the box at fault; the false result is not used by
// Button1Click, which returns on its own.
bool TDNewMdiStuF::refuse(const QString& text, QWidget* focus) {
    showInfo(this, text);
    focus->setFocus();
    return false;
}

void TDNewMdiStuF::Button1Click() {
    if (ui->Name->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("姓名不能为空！"), ui->Name);
        return;
    }
    // The birth date: all three boxes, or none (the column stays empty).
    QString bornDate;
    // If any of the three boxes is empty, no date check runs and bornDate stays empty, so a partly
    // typed date is stored as no date.
    if (!ui->BornDate1->text().isEmpty() && !ui->BornDate2->text().isEmpty() && !ui->BornDate3->text().isEmpty()) {
        int parts[3];
        for (int box = 0; box < 3; ++box) {
            // Each box is normalised first, as on leaving it, so the value parsed is the one
            // shown.
            BornDateExit(box);
            const std::optional<int> part = typedInt(dateBox(box)->text());
            parts[box] = part.value_or(0);
            if (!part) {
                refuse(QStringLiteral("你录入的日期型数据有误，请重新录入！"), dateBox(box));
                return;
            }
        }
        // QDate rejects impossible days: 2023, 2, 30 gives an invalid date and focus goes to the
        // day box.
        const QDate date(parts[0], parts[1], parts[2]);
        if (!date.isValid()) {
            refuse(QStringLiteral("你输入的日期不正确〖这个月没有这一天〗，请重新输入！"), ui->BornDate3);
            return;
        }
        // A birth date of today or later is refused, and focus goes to the year box.
        if (date >= appclock::today()) {
            refuse(QStringLiteral("你输入的日期不正确〖学生出生日期不能大于等于当前日期〗，请重新输入！"),
                   ui->BornDate1);
            return;
        }
        bornDate = date.toString(Qt::ISODate);
    }
    // An empty score becomes 0 before the number check, so it passes and is saved as 0.
    if (ui->Score->text().trimmed().isEmpty())
        ui->Score->setText("0");
    if (!typedNumber(ui->Score->text())) {
        refuse(QStringLiteral("你录入的数值数据有误，请重新录入！"), ui->Score);
        return;
    }

    QVariantMap values;
    // Each listed field takes its text from the matching box; empty text, or a field with no box,
    // is stored as a null QVariant.
    for (const QString& field : FieldNames) {
        QString text;
        if (field.compare("BornDate", Qt::CaseInsensitive) == 0)
            text = bornDate;
        else if (QComboBox* box = findChild<QComboBox*>(field))
            text = box->currentText();
        else if (QLineEdit* edit = editOf(field))
            text = edit->text();
        values.insert(field, text.isEmpty() ? QVariant() : QVariant(text));
    }
    TLDmlBase* dml = sharedDml();
    const QSqlDatabase connection = dml ? dml->ADOConnTeacher() : QSqlDatabase();
    if (IsNewRecord) {
        // A new entrant is unplaced and has no number yet.
        values.insert("ClassID", -1);
        values.insert("StudentNo", admission::kUnassigned);
        Rows->appendRow(values);
    } else {
        Rows->setValues(CurrentRow, values);
    }
    // The appended or changed row is written to XToSchool with ID as the key before the form
    // clears or closes.
    applyOrCancel(*Rows, connection, "XToSchool", "ID");
    if (IsNewRecord)
        clearForNext();
    else
        accept();
}

// Each pick list goes back to its first code, or to blank text when it is empty. The editors that
// belong to combo boxes are skipped by the parent check, so only plain line edits are cleared.
void TDNewMdiStuF::clearForNext() {
    for (const auto& [field, codeClass] : kCodeClasses) {
        QComboBox* box = findChild<QComboBox*>(field);
        box->setCurrentIndex(box->count() ? 0 : -1);
        if (!box->count())
            box->setEditText(QString());
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->clear();
    NameChange();
    ui->Name->setFocus();
}

bool TDNewMdiStuF::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a date box normalises it, the same step Button1Click runs before parsing.
    for (int box = 0; box < 3; ++box)
        if (watched == dateBox(box) && event->type() == QEvent::FocusOut)
            BornDateExit(box);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter is always consumed: in the score box it saves, and elsewhere it moves to the next
        // control.
        if (enter) {
            if (watched == ui->Score)
                runGuarded(this, [this] { Button1Click(); });
            else
                focusNextChild();
            return true;
        }
        const bool digitsOnly = watched == ui->Postalcode || watched == ui->Score || watched == ui->BornDate1 ||
                                watched == ui->BornDate2 || watched == ui->BornDate3;
        // In digit boxes any printable character that is not a digit or '.' is swallowed.
        // Backspace and keys without text pass through. QChar::isDigit also accepts full-width
        // digits, so they are let through to be taken as digits.
        if (digitsOnly && !key->text().isEmpty() && key->key() != Qt::Key_Backspace) {
            const QChar c = key->text().at(0);
            if (c.isPrint() && !c.isDigit() && c != '.')
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
