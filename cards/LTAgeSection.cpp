/*
 * Runs the age-section wizard. The state list is filled from the "学生状态" code table, with every
 * state checked at first. Two numeric edits feed the range and per-year add buttons, which are
 * enabled only while both edits hold text. Each section becomes a list item carrying its bounds in
 * item roles, and a context menu deletes selected or all sections. Execute reads the checked state
 * IDs and the listed sections back from those roles and runs buildAgeSectionTotal on the chosen
 * units.
 */
#include "cards/LTAgeSection.h"

#include "cards/UnitSelection.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "rollkeep/base/LDml.h"

#include "ui_LTAgeSection.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSqlQuery>

namespace {
// Item roles above Qt::UserRole keep the state ID and the bounds apart from the display text.
constexpr int kStateIdRole = Qt::UserRole + 1;
constexpr int kLowRole = Qt::UserRole + 2;
constexpr int kHighRole = Qt::UserRole + 3;
const char* const kBadBounds = "年龄分段设置有误！";
const char* const kSectionListed = "不能加入已在列表中的相同年龄段！";
const char* const kNoState = "至少要选择一种学生状态参与统计！";
const char* const kNoSection = "你没有设置年龄段！";
} // namespace

TLTAgeSectionF::TLTAgeSectionF(TTotalsFrame* centre) : FormBase(this, nullptr, centre) {
    setupWizard();
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->addAction("删除年龄段(&D)", this, &TLTAgeSectionF::DeleteSelectedSections)
        ->setObjectName("MenuDeleteSections");
    PopupMenu2->addAction("删除全部年龄段(&A)", this, &TLTAgeSectionF::DeleteAllSections)
        ->setObjectName("MenuDeleteAllSections");
    connect(ui->SectionList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(ui->SectionList->viewport()->mapToGlobal(at)); });
    connect(ui->AddRangeButton, &QPushButton::clicked, this, &TLTAgeSectionF::AddRangeClick);
    connect(ui->AddPointsButton, &QPushButton::clicked, this, &TLTAgeSectionF::AddPointsClick);
    // Both edits get the same full-width handling, the same key filter and the same button update.
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2}) {
        takeFullWidthNumbers(edit);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TLTAgeSectionF::updateAddButtons);
    }
    updateAddButtons();
    fillStates();
}

TLTAgeSectionF::~TLTAgeSectionF() = default;

// One checked item per student state, in the order the code table gives them.
void TLTAgeSectionF::fillStates() {
    if (!rollkeep::LDmlF)
        return;
    DbQuery& codes = rollkeep::LDmlF->ADOQyCodes;
    codes.close();
    codes.setParam("ACodeTypeName", "学生状态");
    codes.open();
    QSqlQuery& q = codes.query();
    while (q.next()) {
        auto* item = new QListWidgetItem(q.value("CodeValue").toString(), ui->StateList);
        item->setData(kStateIdRole, q.value("ID").toInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    codes.close();
}

void TLTAgeSectionF::updateAddButtons() {
    const bool filled = !ui->Edit1->text().trimmed().isEmpty() && !ui->Edit2->text().trimmed().isEmpty();
    ui->AddRangeButton->setEnabled(filled);
    ui->AddPointsButton->setEnabled(filled);
}

// The edits take digits, '.', backspace and Enter, typed in full-width forms too; Enter moves on to the next edit, then
// to the range button. A key that types no character (an arrow, Delete, a shortcut such as the paste's) does its work.
bool TLTAgeSectionF::eventFilter(QObject* watched, QEvent* event) {
    // Objects other than the two edits, and events other than key presses, go on to the base class
    // unchanged.
    if ((watched != ui->Edit1 && watched != ui->Edit2) || event->type() != QEvent::KeyPress)
        return TotalWizard::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == ui->Edit1)
            ui->Edit2->setFocus();
        else
            ui->AddRangeButton->setFocus();
        return true;
    }
    if (!typesCharacter(*key))
        return false; // not typing: Backspace, arrows, Delete, Tab, Ctrl+V and the like
    const QString text = key->text();
    // Returning true swallows the key. A typed "a" is dropped, while "5" or "." reaches the edit.
    return !(text.size() == 1 && (text[0].isDigit() || text[0] == '.'));
}

// The key filter lets '.' through, but a text such as "6.5" fails toInt and shows the message.
bool TLTAgeSectionF::readBounds(int* low, int* high) {
    bool ok1 = false, ok2 = false;
    const int a = ui->Edit1->text().trimmed().toInt(&ok1);
    const int b = ui->Edit2->text().trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        showInfo(this, QString::fromUtf8(kBadBounds));
        return false;
    }
    *low = qMin(a, b);
    *high = qMax(a, b);
    return true;
}

// Duplicates are found by caption alone. A range 12–12 is captioned "12到12岁", so it can stand
// beside the point section "12岁".
bool TLTAgeSectionF::addSection(const TAgeSection& section, const QString& caption) {
    for (int i = 0; i < ui->SectionList->count(); ++i)
        if (ui->SectionList->item(i)->text() == caption)
            return false;
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), caption, ui->SectionList);
    item->setData(kLowRole, section.Low);
    item->setData(kHighRole, section.High);
    return true;
}

void TLTAgeSectionF::AddRangeClick() {
    int low = 0, high = 0;
    if (!readBounds(&low, &high))
        return;
    if (!addSection({low, high}, QStringLiteral("%1到%2岁").arg(low).arg(high)))
        showInfo(this, QString::fromUtf8(kSectionListed));
}

void TLTAgeSectionF::AddPointsClick() {
    int low = 0, high = 0;
    if (!readBounds(&low, &high))
        return;
    // The return value is ignored here, so years already listed are skipped silently. For example,
    // bounds 6 and 8 add "6岁", "7岁" and "8岁".
    for (int n = low; n <= high; ++n)
        addSection({n, n}, QStringLiteral("%1岁").arg(n));
}

void TLTAgeSectionF::DeleteSelectedSections() {
    // Deleting the items also removes them from the list widget.
    qDeleteAll(ui->SectionList->selectedItems());
}

void TLTAgeSectionF::DeleteAllSections() {
    ui->SectionList->clear();
}

QList<AgeColumn> TLTAgeSectionF::sections() const {
    QList<AgeColumn> sections;
    for (int i = 0; i < ui->SectionList->count(); ++i) {
        const QListWidgetItem* item = ui->SectionList->item(i);
        sections.append({item->text(), {item->data(kLowRole).toInt(), item->data(kHighRole).toInt()}});
    }
    return sections;
}

QList<int> TLTAgeSectionF::checkedStates() const {
    QList<int> states;
    for (int i = 0; i < ui->StateList->count(); ++i)
        if (ui->StateList->item(i)->checkState() == Qt::Checked)
            states << ui->StateList->item(i)->data(kStateIdRole).toInt();
    return states;
}

// The states are checked before the sections, so with neither set only the state message appears.
void TLTAgeSectionF::ExecuteClick() {
    const QList<int> states = checkedStates();
    if (states.isEmpty()) {
        showInfo(this, QString::fromUtf8(kNoState));
        return;
    }
    const QList<AgeColumn> columns = sections();
    if (columns.isEmpty()) {
        showInfo(this, QString::fromUtf8(kNoSection));
        return;
    }
    // The age counts on 31 August of the current year.
    const QDate reference(appclock::today().year(), 8, 31);
    // The units, states, sections and reference date are captured by value into the statistic
    // callback.
    const QList<TotalUnit> chosen = units()->units();
    runTotal(QStringLiteral("学生年龄分段统计表"),
             [chosen, states, columns, reference](const QSqlDatabase& connection, Progress& progress) {
                 return buildAgeSectionTotal(connection, chosen, states, columns, reference, progress);
             });
}
