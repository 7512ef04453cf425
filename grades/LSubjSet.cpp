/*
 * Edits an examination's subjects in a list whose items carry subject IDs. Each subject's full
 * record is kept in records_, and the current one is shown in the detail edits. Changing the
 * current item first stores the shown details through StoreSubject, and a number that cannot be
 * read keeps the old item selected. Captions live in the list items and are merged into the
 * records by ListSubjects. OK compares the result with the loaded subjects, checks the formulas,
 * asks BeforeSave and saves through SaveSubjectEdits. LoadSubjects must run before showing, since
 * FormCreate only resets state.
 */
#include "grades/LSubjSet.h"

#include "common/core/AfterEvent.h"
#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "grades/ExamStore.h"
#include "grades/LExprEdt.h"
#include "grades/SubjectStore.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "ui_LSubjSet.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

using markkeep::TSubjectInfo;

namespace grades {

TLSubjSetF* LSubjSetF = nullptr;

namespace {

// Items hold their subject ID under this role. The placeholder item has none, which is how every
// lookup tells it apart.
constexpr int kIdRole = Qt::UserRole;

QString numberText(int value) {
    return QString::number(value);
}

// A memo shows a stored text without the line break that ends its last line.
QString memoShown(QString text) {
    // Only one trailing line break is dropped, so "a\n\n" shows as "a\n".
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace

TLSubjSetF::TLSubjSetF(QWidget* parent) : FormBase(this, &LSubjSetF, parent) {
    ui->ListView1->setColumnWidth(0, 200);
    // The add action is also added to the window, so Insert works anywhere in the dialog without
    // the menu being open.
    PopupMenu1 = new QMenu(this);
    QAction* a1 = PopupMenu1->addAction(QStringLiteral("增加科目(&A)"));
    a1->setObjectName("A1");
    a1->setShortcut(Qt::Key_Insert);
    a1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a1);
    QAction* e1 = PopupMenu1->addAction(QStringLiteral("修改科目(&E)"));
    e1->setObjectName("E1");
    QAction* d1 = PopupMenu1->addAction(QStringLiteral("删除科目(&D)"));
    d1->setObjectName("D1");
    // Modify and delete need a selected item with an ID, while add is always enabled.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this, e1, d1] {
        QTreeWidgetItem* item = ui->ListView1->currentItem();
        const bool selected = item && item->isSelected() && item->data(0, kIdRole).isValid();
        e1->setEnabled(selected);
        d1->setEnabled(selected);
    });
    connectGuarded(a1, &QAction::triggered, this, &TLSubjSetF::A1Click);
    connectGuarded(e1, &QAction::triggered, this, &TLSubjSetF::E1Click);
    connectGuarded(d1, &QAction::triggered, this, &TLSubjSetF::D1Click);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos)); });
    // Label16's link opens the same menu under the label.
    connect(ui->Label16, &QLabel::linkActivated, this,
            [this] { PopupMenu1->popup(ui->Label16->mapToGlobal(ui->Label16->rect().bottomLeft())); });
    // Each change of item stores the outgoing subject first; see ListView1Change.
    connectGuarded(ui->ListView1, &QTreeWidget::currentItemChanged, this, &TLSubjSetF::ListView1Change);
    // A caption edited in place is checked once the editor commits it (an edit given up with Esc is not); its
    // messages wait for the end of the editor's close.
    connect(ui->ListView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint != QAbstractItemDelegate::RevertModelCache)
                    runGuardedInEvent(this, [this] { CaptionEdited(); });
                editing_ = nullptr;
            });
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TLSubjSetF::UpdateEnabling);
    connect(ui->ComboBox2, &QComboBox::currentIndexChanged, this, &TLSubjSetF::UpdateEnabling);
    connectGuarded(ui->Label14, &QLabel::linkActivated, this, &TLSubjSetF::Label14Click);
    connectGuarded(ui->Label12, &QLabel::linkActivated, this, &TLSubjSetF::Label12Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLSubjSetF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Watched for Enter, which moves the focus, and for the key filtering in the line edits.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->ComboBox1, ui->ComboBox2, ui->Edit1, ui->Edit2, ui->Edit3,
                                                      ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8})
        w->installEventFilter(this);
    // The number edits take digits typed or pasted in full-width forms as the digits they are.
    for (QLineEdit* line : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8})
        takeFullWidthNumbers(line);
    runGuarded(this, [this] { FormCreate(); });
}

TLSubjSetF::~TLSubjSetF() = default;

void TLSubjSetF::FormCreate() {
    Saved = false;
    CurrentSubjectID = -1;
    LastSubjectID = -1;
    // Index 0 of each combo means scored and not computed, so the number edits start enabled and
    // the formula parts start disabled.
    ui->ComboBox1->setCurrentIndex(0);
    ui->ComboBox2->setCurrentIndex(0);
    UpdateEnabling();
}

void TLSubjSetF::LoadSubjects(const markkeep::TExamInfo& ExamInfo) {
    Exam = ExamInfo;
    // An examination without a name leaves the window title as it was designed.
    if (!ExamInfo.ExamName.isEmpty())
        setWindowTitle(ExamInfo.ExamName);
    QList<TSubjectInfo> subjects;
    if (markkeep::LDmlF)
        subjects = ExamSubjects(markkeep::LDmlF->ADOConnTeacher(), ExamInfo.ID);
    // loaded_ is the baseline that OK compares with and saves against.
    loaded_ = subjects;
    LoadSubjectItems(subjects);
}

void TLSubjSetF::LoadSubjectItems(const QList<TSubjectInfo>& subjects) {
    // Blocked so that clearing and filling the list do not run ListView1Change and store details
    // into a subject that no longer exists.
    const QSignalBlocker blocker(ui->ListView1);
    ui->ListView1->clear();
    records_.clear();
    // Reset before the first item is shown, so the direct ListView1Change call below stores
    // nothing from the old list.
    CurrentSubjectID = -1;
    for (const TSubjectInfo& s : subjects) {
        AddItem(s);
        // Keeps the highest ID so that added subjects get new IDs. For example, loaded IDs 3, 7
        // and 5 make the next added subject 8.
        LastSubjectID = qMax(LastSubjectID, s.ID);
    }
    if (ui->ListView1->topLevelItemCount() == 0) {
        AddPlaceholderIfEmpty();
        return;
    }
    QTreeWidgetItem* first = ui->ListView1->topLevelItem(0);
    ui->ListView1->setCurrentItem(first);
    // Called directly because signals were blocked when the item became current.
    ListView1Change(first, nullptr);
}

QTreeWidgetItem* TLSubjSetF::AddItem(const TSubjectInfo& subject) {
    auto* item = new QTreeWidgetItem(ui->ListView1, {subject.SubjectName_c});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setData(0, kIdRole, subject.ID);
    // Items move between others but never take one in.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    records_.insert(subject.ID, subject);
    return item;
}

// The placeholder has no ID and is not editable, so it can be selected but is skipped by every ID
// lookup.
void TLSubjSetF::AddPlaceholderIfEmpty() {
    if (ui->ListView1->topLevelItemCount() > 0)
        return;
    auto* item = new QTreeWidgetItem(ui->ListView1, {QStringLiteral("没有考试科目！")});
    item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxInformation));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

QTreeWidgetItem* TLSubjSetF::ItemOf(int id) const {
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        if (item->data(0, kIdRole).isValid() && item->data(0, kIdRole).toInt() == id)
            return item;
    }
    return nullptr;
}

TSubjectInfo* TLSubjSetF::CurrentSubject() {
    // A subject whose item is gone counts as no current subject, even if its record remains.
    if (CurrentSubjectID == -1 || !ItemOf(CurrentSubjectID))
        return nullptr;
    auto it = records_.find(CurrentSubjectID);
    // The pointer points into records_ and stays valid only until records_ changes.
    return it == records_.end() ? nullptr : &*it;
}

QList<TSubjectInfo> TLSubjSetF::ListSubjects() const {
    QList<TSubjectInfo> subjects;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        if (!item->data(0, kIdRole).isValid())
            continue;
        TSubjectInfo s = records_.value(item->data(0, kIdRole).toInt());
        // Captions come from the items, because in-place edits change only the item text. The list
        // order decides the returned order, so a dragged item moves in it too.
        s.SubjectName_c = item->text(0);
        subjects << s;
    }
    return subjects;
}

void TLSubjSetF::ListView1Change(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!StoreSubject()) {
        // The shown subject holds a number that cannot be kept: it stays selected until that is put right.
        const QSignalBlocker blocker(ui->ListView1);
        // The previous item is restored with signals blocked, so no second store or message
        // follows.
        ui->ListView1->setCurrentItem(previous);
        return;
    }
    // With no item, or the placeholder, the last details stay shown and CurrentSubjectID is
    // unchanged.
    if (!current || !current->data(0, kIdRole).isValid())
        return;
    CurrentSubjectID = current->data(0, kIdRole).toInt();
    // CurrentCaption is the caption before any in-place edit; messages use it, and a refused
    // rename goes back to it.
    CurrentCaption = current->text(0);
    ShowSubject(records_.value(CurrentSubjectID));
}

void TLSubjSetF::ShowSubject(const TSubjectInfo& s) {
    // Any kind other than 1 shows as index 0.
    ui->ComboBox1->setCurrentIndex(s.SubjectKind == 1 ? 1 : 0);
    ui->ComboBox2->setCurrentIndex(s.InputKind == 1 ? 1 : 0);
    ui->Edit1->setText(numberText(s.DecimalDigits));
    ui->Edit2->setText(numberText(s.MaxValue));
    ui->Edit3->setText(numberText(s.ExcellencePoint));
    ui->Edit4->setText(numberText(s.GoodPoint));
    ui->Edit5->setText(numberText(s.MiddlingPoint));
    ui->Edit6->setText(numberText(s.PassPoint));
    ui->Edit7->setText(numberText(s.FailPoint));
    ui->Edit8->setText(numberText(s.MinValue));
    ui->Memo1->setPlainText(memoShown(s.CalculateExpr_c));
    ui->Memo2->setPlainText(memoShown(s.CalculateWhere_c));
    UpdateEnabling();
}

bool TLSubjSetF::StoreSubject() {
    TSubjectInfo* s = CurrentSubject();
    if (!s)
        return true;
    // Works on a copy, so a failed read leaves the record untouched.
    TSubjectInfo stored = *s;
    QString message;
    // The texts go in the order of the edits: decimal digits, maximum, the five grade points from
    // excellence to fail, then minimum.
    if (!ReadSubjectNumbers({ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(), ui->Edit4->text(),
                             ui->Edit5->text(), ui->Edit6->text(), ui->Edit7->text(), ui->Edit8->text()},
                            &stored, &message)) {
        showInfo(this, QStringLiteral("科目 “") + CurrentCaption + QStringLiteral("” 的") + message);
        return false;
    }
    // The kinds are taken straight from the combo indexes, and the formula and condition are
    // stored in their MemoText form.
    stored.SubjectKind = ui->ComboBox1->currentIndex();
    stored.InputKind = quint16(ui->ComboBox2->currentIndex());
    stored.CalculateExpr_c = MemoText(ui->Memo1->toPlainText());
    stored.CalculateWhere_c = MemoText(ui->Memo2->toPlainText());
    *s = stored;
    return true;
}

void TLSubjSetF::UpdateEnabling() {
    const bool scored = ui->ComboBox1->currentIndex() == 0;
    // Computed needs the scored kind and input index 1. An assessed subject disables both the
    // numbers and the formula parts.
    const bool computed = scored && ui->ComboBox2->currentIndex() == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7,
                                         ui->Edit8, ui->ComboBox2, ui->Label2, ui->Label3, ui->Label4, ui->Label5,
                                         ui->Label6, ui->Label7, ui->Label8, ui->Label9, ui->Label10})
        w->setEnabled(scored);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->Memo1, ui->Memo2, ui->Label11, ui->Label13, ui->Label14, ui->Label12})
        w->setEnabled(computed);
}

bool TLSubjSetF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return FormBase::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter moves the focus forward through the fields, and from ComboBox2 it goes back to
        // ComboBox1.
        if (watched == ui->ComboBox2)
            ui->ComboBox1->setFocus();
        else
            focusNextChild();
        return true;
    }
    // The number edits take digits, the decimal point and Backspace; other typed characters are dropped. A shortcut
    // such as the paste's does its work.
    if (qobject_cast<QLineEdit*>(watched) && typesCharacter(*key)) {
        const QChar c = key->text().at(0);
        if (!(c.isDigit() && c.unicode() < 128) && c != '.')
            return true;
    }
    return FormBase::eventFilter(watched, event);
}

void TLSubjSetF::A1Click() {
    // The placeholder, the only item without an ID, is removed before the new subject is added.
    for (int i = ui->ListView1->topLevelItemCount() - 1; i >= 0; --i)
        if (!ui->ListView1->topLevelItem(i)->data(0, kIdRole).isValid())
            delete ui->ListView1->takeTopLevelItem(i);
    TSubjectInfo s;
    // New IDs are one above the highest seen so far, so none is reused while the dialog is open.
    s.ID = ++LastSubjectID;
    s.SubjectName_c = markkeep::MakeUniqueCaption(QStringLiteral("新考试科目"), ui->ListView1);
    QTreeWidgetItem* item = AddItem(s);
    // Making the item current runs ListView1Change, which can put the old item back. In that case
    // the new item stays in the list but is not edited.
    ui->ListView1->setCurrentItem(item);
    if (ui->ListView1->currentItem() != item)
        return; // the shown subject could not be stored
    // editing_ tells CaptionEdited which item the in-place edit belongs to.
    editing_ = item;
    ui->ListView1->editItem(item, 0);
}

void TLSubjSetF::E1Click() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    if (!item || !item->isSelected() || !item->data(0, kIdRole).isValid())
        return;
    editing_ = item;
    ui->ListView1->editItem(item, 0);
}

void TLSubjSetF::CaptionEdited() {
    QTreeWidgetItem* item = editing_;
    // Runs after the editor has closed; an item deleted in the meantime is ignored.
    if (!item || ui->ListView1->indexOfTopLevelItem(item) < 0)
        return;
    const QString text = item->text(0);
    QStringList others;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        if (ui->ListView1->topLevelItem(i) != item)
            others << ui->ListView1->topLevelItem(i)->text(0);
    // The caption compares with every caption of the list as it was before the edit, its own included.
    if (text == CurrentCaption || others.contains(text, Qt::CaseInsensitive)) {
        showInfoAfterEvent(this, QStringLiteral("此科目已经存在，请重新命名考试科目！"));
        // A refused caption is set back to CurrentCaption.
        item->setText(0, CurrentCaption);
        return;
    }
    // The other captions are passed to the check as well, and any result other than None gives the
    // one message.
    if (markkeep::CheckSubjectName(text, others) != markkeep::SubjectNameFault::None) {
        showInfoAfterEvent(
            this, QStringLiteral("科目名称不能为空，不能含有空格、引号、括号或运算符号，也不能与成绩表的固定列同名，"
                                 "请重新命名考试科目！"));
        item->setText(0, CurrentCaption);
        return;
    }
    // An accepted caption becomes the one that later renames are compared with and undone to.
    CurrentCaption = text;
}

void TLSubjSetF::D1Click() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    if (!item || !item->isSelected() || !item->data(0, kIdRole).isValid())
        return;
    if (showMessageBox(this, QStringLiteral("提示"), QStringLiteral("真的要删除此科目吗？"), MsgIcon::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const int id = item->data(0, kIdRole).toInt();
    // Deleting the shown subject clears CurrentSubjectID, so the next item change does not store
    // details into a removed record.
    if (id == CurrentSubjectID)
        CurrentSubjectID = -1;
    records_.remove(id);
    delete item;
}

void TLSubjSetF::Label14Click() {
    if (!CurrentSubject())
        return;
    // The editor gets the list's subjects with their current captions and the memo texts as shown.
    // On success its texts go back into the memos and reach the record at the next StoreSubject.
    TLExprEdtF editor({ListSubjects(), CurrentCaption, FormulaMemoText(), ConditionMemoText(),
                       [this](const QString& formula, const QString& condition) { SetMemoTexts(formula, condition); }},
                      this);
    // Modal: the callback, if called, runs before exec returns.
    editor.exec();
}

QString TLSubjSetF::FormulaMemoText() const {
    return ui->Memo1->toPlainText();
}

QString TLSubjSetF::ConditionMemoText() const {
    return ui->Memo2->toPlainText();
}

void TLSubjSetF::SetMemoTexts(const QString& formula, const QString& condition) {
    ui->Memo1->setPlainText(formula);
    ui->Memo2->setPlainText(condition);
}

void TLSubjSetF::Label12Click() {
    // Only the memos are cleared; the record keeps its texts until StoreSubject runs.
    ui->Memo1->clear();
    ui->Memo2->clear();
}

void TLSubjSetF::Button1Click() {
    // An empty list accepts without saving, and Saved stays false.
    if (ListSubjects().isEmpty()) {
        accept();
        return;
    }
    if (!StoreSubject())
        return;
    // Listed again after the store so that the shown subject's details are included.
    const QList<TSubjectInfo> subjects = ListSubjects();
    // Nothing changed here: nothing is saved, and nothing the opener holds is made anew.
    if (!SubjectsEdited(loaded_, subjects)) {
        accept();
        return;
    }
    {
        HourglassCursor hourglass;
        // Returns an index into subjects, or a negative number when every formula passes. The list
        // then moves to the faulty subject.
        const int faulty = FirstFaultyFormula(subjects);
        if (faulty >= 0) {
            showInfo(this, FaultyFormulaText(subjects[faulty].SubjectName_c));
            ui->ListView1->setCurrentItem(ItemOf(subjects[faulty].ID));
            return;
        }
    }
    // BeforeSave, when set, gets this dialog and can stop the save.
    if (BeforeSave && !BeforeSave(this))
        return;
    HourglassCursor hourglass;
    // Only what was changed here is saved: what another program saved since the subjects were read stays.
    if (const QString refusal = SaveSubjectEdits(markkeep::LDmlF->ADOConnTeacher(), Exam, loaded_, subjects);
        !refusal.isEmpty()) {
        // A non-empty refusal text is shown, and the dialog stays open.
        showInfo(this, refusal);
        return;
    }
    // Saved tells the opener that the subjects were written.
    Saved = true;
    accept();
}

} // namespace grades
