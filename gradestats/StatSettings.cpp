/*
 * Builds a family of modal settings dialogs for score statistics, plus a small score-band editor
 * that several of them embed. TStatSettingsDialog owns the examination combo, the class tree, the
 * unit list and the OK button. Each subclass fills the kind panel with its own controls and
 * overrides the hooks examChanged, kindReady and acceptKind. A subclass constructor must build its
 * controls before calling start(). start() loads the examinations, and ComboBox1Change records the
 * chosen one and calls examChanged. Button1Click lets acceptKind check the choices and copy them
 * into result fields, then collects the chosen units, sets Confirmed and accepts.
 */
#include "gradestats/StatSettings.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "gradestats/GradeKinds.h"
#include "gradestats/StatLookups.h"
#include "markkeep/base/GradeRoutines.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"

#include "ui_StatSettings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>

// Each of these is set to the dialog whose constructor last ran.
TDSelProjectF* DSelProjectF = nullptr;
TDSelProjectTargetF* DSelProjectTargetF = nullptr;

namespace {

// Shown by start() when the database holds no examination.
const char kNoExam[] = "没有提供统计分析的考试，请先建立考试后再统计";
// Shown when the current tree node's unit code already appears in the unit list.
const char kUnitListed[] = "不能加入已在列表中的班级单位！";
// Column headers of a line list: the subject, its full mark and the five lines in the order
// linesOf reads them.
const QStringList kLineHeaders = {"科目", "满分", "优", "良", "中", "及格", "差"};
// The rows a subject list and the band list show at least.
constexpr int kSubjectRowsShown = 5;
constexpr int kBandRowsShown = 4;
// The room between groups of controls on one row.
constexpr int kGroupGap = 16;

// Keeps a list high enough for its header and the given number of rows, measured on a row like its own (with a
// check box where its rows have one), so that the dialog's layout gives it that room before it gives any more.
void keepRowsShown(QTreeWidget* list, int rows, bool checks) {
    // A throwaway row is measured instead of a real one, so the height is right even while the
    // list is still empty.
    auto* probe = new QTreeWidgetItem(list, {QStringLiteral("科目")});
    if (checks)
        probe->setCheckState(0, Qt::Checked);
    const int rowHeight = list->sizeHintForRow(0);
    delete probe;
    // For example, a 24-pixel header, 5 rows of 20 pixels and a 1-pixel frame give 24 + 100 + 2 =
    // 126 pixels.
    list->setMinimumHeight(list->header()->sizeHint().height() + rows * rowHeight + 2 * list->frameWidth());
}

} // namespace

// A subject list on a dialog's kind panel under its label; with check boxes, the popup that ticks all, none or
// the other ones, and a double click that turns the current item's tick.
QTreeWidget* addSubjectList(QDialog* dialog, QWidget* panel, const QString& name, const QString& label,
                            const QStringList& headers, bool checks) {
    // The panel must already have a layout; the label and then the list are appended to it.
    panel->layout()->addWidget(new QLabel(label, panel));
    auto* list = new QTreeWidget(panel);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    // Column 0 holds the name; every later column holds a number, so those headers are
    // right-aligned.
    for (int c = 1; c < headers.size(); ++c)
        list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    keepRowsShown(list, kSubjectRowsShown, checks);
    panel->layout()->addWidget(list);
    // Lists without check boxes get no popup and no double-click toggle.
    if (!checks)
        return list;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog parents the popup and is the context of each connection, so they all go when the
    // dialog is destroyed.
    auto* popup = new QMenu(dialog);
    int tag = 0;
    for (const char* caption : {"全    选(&A)", "全    清(&D)", "反向选择(&N)"}) {
        // mode is the caption's position (0, 1 or 2), captured by value so each action passes its
        // own index to SetListViewChecks.
        const int mode = tag++;
        popup->addAction(QString::fromUtf8(caption), dialog, [list, mode] { markkeep::SetListViewChecks(list, mode); });
    }
    QObject::connect(list, &QWidget::customContextMenuRequested, dialog,
                     [list, popup](const QPoint& at) { popup->popup(list->viewport()->mapToGlobal(at)); });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, dialog, [](QTreeWidgetItem* item) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    return list;
}

// The examination's scored subjects that are not computed, with their lines; ticked or not (checks), or without
// check boxes.
void fillLineList(const QSqlDatabase& data, QTreeWidget* list, const QString& examId, std::optional<bool> checks) {
    list->clear();
    // Query columns are ID, name, full mark and the five lines. Only subjects of kind 0 whose
    // InputKind is not 1 are listed, in ID order.
    QSqlQuery q = db::run(data,
                          "Select ID, SubjectName_c, MaxValue, ExcellencePoint, GoodPoint, MiddlingPoint, PassPoint, "
                          "FailPoint From CSubjects Where ExamID=:ExamID and SubjectKind=0 And (InputKind <> 1) Order "
                          "By ID",
                          {{"ExamID", examId}});
    while (q.next()) {
        // Row texts are the name followed by query columns 2 to 7, giving the seven columns of
        // kLineHeaders.
        QStringList texts{q.value(1).toString()};
        for (int c = 2; c < 8; ++c)
            texts << q.value(c).toString();
        auto* item = new QTreeWidgetItem(list, texts);
        // The subject ID travels on column 0 under kItemDataRole, so later code can find it
        // without another query.
        item->setData(0, kItemDataRole, q.value(0).toString());
        for (int c = 1; c < 7; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // std::nullopt leaves the row without a check box; false and true give an unticked or
        // ticked box.
        if (checks)
            item->setCheckState(0, *checks ? Qt::Checked : Qt::Unchecked);
    }
}

namespace {

// The five lines of a line-list item: excellent, good, middling, pass, fail.
QList<double> linesOf(const QTreeWidgetItem* item) {
    QList<double> lines;
    // Column 1 (the full mark) is skipped. A cell that is not a number reads as 0.
    for (int c = 2; c < 7; ++c)
        lines << item->text(c).toDouble();
    return lines;
}

// The ticked items of a list, in order.
QList<QTreeWidgetItem*> tickedItems(const QTreeWidget* list) {
    QList<QTreeWidgetItem*> items;
    // Only top-level rows are visited; these lists are flat.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            items << list->topLevelItem(i);
    return items;
}

// The scored subjects of the examination (computed ones included) into a combo box.
void fillScoredSubjects(const QSqlDatabase& data, QComboBox* combo, const QString& examId) {
    combo->clear();
    for (const gradestats::TSubjectListInfo& s : gradestats::ExamSubjects(data, examId, 0, -1))
        combo->addItem(s.SubjectName_c);
    // Index 0 is selected when there is any item and -1 otherwise, so currentText() is empty for
    // an examination without scored subjects.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

} // namespace

TStatSettingsDialog::TStatSettingsDialog(const QSqlDatabase& data, const QString& header, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TStatSettingsDialog>()), data_(data) {
    ui->setupUi(this);
    ui->HeaderLabel->setText(header);
    // Fills the class tree; only the first top-level node is expanded.
    LoadClassTree(data_, ui->TreeView1, 1);
    if (ui->TreeView1->topLevelItemCount() > 0)
        ui->TreeView1->topLevelItem(0)->setExpanded(true);
    // SpeedButton1 adds the current tree node; SpeedButton2 replaces the list with every node of
    // the tree.
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { AddUnitToList(false); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { AddUnitToList(true); });
    auto* popup = new QMenu(this);
    // Removing units can drop the list to empty, so the OK button's state is checked again.
    popup->addAction("删除选中班级(&D)", this, [this] {
        qDeleteAll(ui->ListView1->selectedItems());
        UpdateButtons();
    });
    popup->addAction("删除所有班级(&A)", this, [this] {
        ui->ListView1->clear();
        UpdateButtons();
    });
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(ui->ListView1->viewport()->mapToGlobal(at)); });
    // Both the examination change and the OK click go through connectGuarded, unlike the plain
    // Cancel connection.
    connectGuarded(ui->ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connectGuarded(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TStatSettingsDialog::~TStatSettingsDialog() = default;

// Subclass constructors call this as their last step, when their overrides and panel widgets
// exist.
void TStatSettingsDialog::start() {
    {
        // Blocking stops ComboBox1Change from running for each item while LoadExamList fills
        // ExamIds and GradeTableNames in parallel with the combo.
        const QSignalBlocker block(ui->ComboBox1);
        markkeep::LoadExamList(data_, ui->ComboBox1, &ExamIds, &GradeTableNames);
    }
    // With no examination, ComboBox1Change is not called, ExamId stays unset and UpdateButtons
    // keeps the OK button disabled.
    if (ui->ComboBox1->count() == 0)
        showInfo(this, QString::fromUtf8(kNoExam));
    else
        ComboBox1Change();
    // Runs in both branches, so the OK button reflects the loaded state even when no examination
    // change happened.
    UpdateButtons();
}

QWidget* TStatSettingsDialog::kindPanel() const {
    return ui->KindPanel;
}

void TStatSettingsDialog::addKindRow(QLayout* row) {
    // As a child layout the row takes the panel's spacing; a layout added as a bare item would have none.
    ui->kindLayout->addLayout(row);
}

void TStatSettingsDialog::ComboBox1Change() {
    const int index = ui->ComboBox1->currentIndex();
    // The combo and ExamIds are filled together; the check keeps a -1 index or any mismatch from
    // reading past ExamIds.
    if (index < 0 || index >= ExamIds.size())
        return;
    ExamId = ExamIds[index];
    ExamName = ui->ComboBox1->currentText();
    // value() returns an empty name when GradeTableNames is shorter than ExamIds.
    GradeTableName = GradeTableNames.value(index);
    // examChanged refills the subclass's subject controls for the new ExamId before the OK button
    // is rechecked.
    examChanged();
    UpdateButtons();
}

void TStatSettingsDialog::AddUnitToList(bool all) {
    const QList<QIcon> images = ClassTreeImageList();
    auto add = [&](QTreeWidgetItem* node) {
        auto* item = new QListWidgetItem(node->text(0), ui->ListView1);
        setItemImage(item, images, itemImageIndex(node));
        setNodeInfo(item, nodeInfo(node));
    };
    // Repaints are held off while the list is changed, which matters when the whole tree is
    // copied.
    ui->ListView1->setUpdatesEnabled(false);
    if (all) {
        ui->ListView1->clear();
        // The iterator walks every node at every depth, parents before children, so each level of
        // the tree becomes its own entry. No duplicate check is needed here because the list was
        // just cleared.
        for (QTreeWidgetItemIterator it(ui->TreeView1); *it; ++it)
            add(*it);
    } else if (QTreeWidgetItem* node = ui->TreeView1->currentItem()) {
        const ClassNodeInfoPtr info = nodeInfo(node);
        bool listed = false;
        // Unit codes are compared case-insensitively, and the loop stops at the first match. A
        // node without info is never added.
        for (int i = 0; info && i < ui->ListView1->count() && !listed; ++i)
            if (ClassNodeInfoPtr other = nodeInfo(ui->ListView1->item(i)))
                listed = other->UnitCode.compare(info->UnitCode, Qt::CaseInsensitive) == 0;
        if (listed)
            showInfo(this, QString::fromUtf8(kUnitListed));
        else if (info)
            add(node);
    }
    ui->ListView1->setUpdatesEnabled(true);
    UpdateButtons();
}

void TStatSettingsDialog::UpdateButtons() {
    // OK needs three things: a unit when units are required, at least one examination, and the
    // subclass's own readiness.
    ui->Button1->setEnabled(unitsChosen() && ui->ComboBox1->count() > 0 && kindReady());
}

bool TStatSettingsDialog::unitsChosen() const {
    // After hideUnits(), an empty unit list no longer blocks OK.
    return !needsUnits_ || ui->ListView1->count() > 0;
}

void TStatSettingsDialog::hideUnits() {
    // The flag must change before UpdateButtons so the empty unit list stops counting against OK.
    needsUnits_ = false;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->TreeView1, ui->SpeedButton1, ui->SpeedButton2, ui->Label2, ui->ListView1})
        w->hide();
    UpdateButtons();
}

void TStatSettingsDialog::Button1Click() {
    if (ui->ComboBox1->count() == 0 || ExamId.isEmpty())
        return;
    // acceptKind shows its own message when it refuses; the dialog then stays open with the
    // earlier results untouched.
    if (!acceptKind())
        return;
    // Without units, UnitCodes and UnitNames are left as they were.
    if (!needsUnits_) {
        Confirmed = true;
        accept();
        return;
    }
    UnitCodes.clear();
    UnitNames.clear();
    for (int i = 0; i < ui->ListView1->count(); ++i) {
        ClassNodeInfoPtr info = nodeInfo(ui->ListView1->item(i));
        // An item without node info still adds an empty code, so UnitCodes and UnitNames stay
        // index-aligned with the list.
        UnitCodes << (info ? info->UnitCode : QString());
        UnitNames << ui->ListView1->item(i)->text();
    }
    Confirmed = true;
    accept();
}

// Student single-subject ranking.

TDSelProjectF::TDSelProjectF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(data, QStringLiteral("请在下面的列表中添加要参加分数排名的科目、参加统计的单位及显示科目。"),
                          owner) {
    setObjectName("TDSelProjectF");
    ui->Button1->setDefault(true);
    // Published through the global pointer before start(), so the pointer is set by the time
    // examinations load.
    DSelProjectF = this;
    setWindowTitle(QStringLiteral("学生单科成绩排名"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("选择排名科目"), kindPanel()));
    ComboBox2 = new QComboBox(kindPanel());
    ComboBox2->setObjectName("ComboBox2");
    row->addWidget(ComboBox2, 1);
    // The ranking way stands apart from the subject it ranks.
    row->addSpacing(kGroupGap);
    row->addWidget(new QLabel(QStringLiteral("排名方式"), kindPanel()));
    RadioButton1 = new QRadioButton(QStringLiteral("同名次跳跃"), kindPanel());
    RadioButton1->setObjectName("RadioButton1");
    // The first way is the default; acceptKind records it as RankSkipMode.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("同名次连续"), kindPanel());
    RadioButton2->setObjectName("RadioButton2");
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    addKindRow(row);
    ListView2 = addSubjectList(this, kindPanel(), "ListView2", QStringLiteral("选择显示和排名科目"),
                               {QStringLiteral("选择显示科目")}, true);
    // ChosenSubject follows every text change of the ranking combo, including those caused by
    // refilling it.
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this](const QString& text) { ChosenSubject = text; });
    start();
}

void TDSelProjectF::examChanged() {
    // An examination without subjects empties the subject controls, so nothing of another examination remains.
    ListView2->clear();
    ComboBox2->clear();
    // Every subject is listed and ticked, with its ID on column 0; the ranking combo gets only the
    // scored ones.
    for (const gradestats::TSubjectListInfo& s : gradestats::ExamSubjects(data(), ExamId, -1, -1)) {
        auto* item = new QTreeWidgetItem(ListView2, {s.SubjectName_c});
        item->setData(0, kItemDataRole, s.ID);
        item->setCheckState(0, Qt::Checked);
    }
    fillScoredSubjects(data(), ComboBox2, ExamId);
    // Set explicitly so ChosenSubject is empty when the new examination has no scored subject.
    ChosenSubject = ComboBox2->currentText();
}

bool TDSelProjectF::acceptKind() {
    if (ComboBox2->count() == 0)
        return false;
    SubjectId.clear();
    DisplaySubjects.clear();
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView2->topLevelItem(i);
        // Only the first row whose name equals ChosenSubject supplies SubjectId; if no row
        // matches, SubjectId stays empty.
        if (SubjectId.isEmpty() && item->text(0) == ChosenSubject)
            SubjectId = item->data(0, kItemDataRole).toString();
        // Display subjects are the ticked names in list order, whether or not the ranked subject
        // is among them.
        if (item->checkState(0) == Qt::Checked)
            DisplaySubjects << item->text(0);
    }
    RankSkipMode = RadioButton1->isChecked();
    return true;
}

// Class indicators.

TDSelProjectTargetF::TDSelProjectTargetF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(
          data, QStringLiteral("请在下面的列表中添加要参加统计的单位并设置优秀、及格、差分等统计指标。"), owner) {
    setObjectName("TDSelProjectTargetF");
    DSelProjectTargetF = this;
    setWindowTitle(QStringLiteral("班级单位的单科成绩的优及差等各指标统计设置"));
    // Shown without check boxes: this dialog analyses the single current row, not a ticked set.
    ListView2 =
        addSubjectList(this, kindPanel(), "ListView2", QStringLiteral("选择要统计各项指标的科目"), kLineHeaders, false);
    Edit1 = new QLineEdit(kindPanel());
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(200);
    // Edit1 only shows a summary of the current row, which acceptKind later tests for emptiness.
    Edit1->setReadOnly(true);
    kindPanel()->layout()->addWidget(Edit1);
    // Changing the current row rewrites the summary and rechecks OK, since kindReady depends on
    // the current item.
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this, [this] { ListView2SelectItem(); });
    start();
}

void TDSelProjectTargetF::examChanged() {
    Edit1->clear();
    fillLineList(data(), ListView2, ExamId, std::nullopt);
    // Making the first row current fires itemSelectionChanged, which fills Edit1; an examination
    // without subjects leaves Edit1 empty and OK disabled.
    if (ListView2->topLevelItemCount() > 0)
        ListView2->setCurrentItem(ListView2->topLevelItem(0));
}

void TDSelProjectTargetF::ListView2SelectItem() {
    QTreeWidgetItem* item = ListView2->currentItem();
    if (!item)
        return;
    QString text = item->text(0);
    for (int c = 1; c < 7; ++c)
        text += '/' + ListView2->headerItem()->text(c) + item->text(c);
    Edit1->setText(text);
    UpdateButtons();
}

bool TDSelProjectTargetF::kindReady() const {
    // The null check lets UpdateButtons run before the constructor has created ListView2.
    return ListView2 && ListView2->currentItem();
}

bool TDSelProjectTargetF::acceptKind() {
    QTreeWidgetItem* item = ListView2->currentItem();
    if (Edit1->text().isEmpty() || !item) {
        showInfo(this, QStringLiteral("你没有选择要统计的科目，请选择！"));
        return false;
    }
    SubjectName = item->text(0);
    SubjectId = item->data(0, kItemDataRole).toString();
    const QList<double> lines = linesOf(item);
    // Lines takes the five lines in order: excellent, good, middling, pass, fail.
    for (int i = 0; i < 5; ++i)
        Lines[i] = lines[i];
    return true;
}

// The band editor.

bool ParseBand(const QString& lower, const QString& upper, gradestats::ScoreBand* band, QString* why) {
    bool lowOk = false, highOk = false;
    // Both bounds are trimmed before being read as whole numbers.
    const int low = lower.trimmed().toInt(&lowOk);
    const int high = upper.trimmed().toInt(&highOk);
    if (!lowOk || !highOk) {
        *why = QStringLiteral("'%1' 不是有效的整数。").arg(lowOk ? upper : lower);
        return false;
    }
    // The bounds may be typed in either order; "90" and "60" give the band 60 to 90.
    band->lower = std::min(low, high);
    band->upper = std::max(low, high);
    return true;
}

BandEditor::BandEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("设置统计分数段"), this));
    auto* row = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    row->addWidget(new QLabel(QStringLiteral("设置下限："), this));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("设置上限："), this));
    row->addWidget(Edit2);
    Button3 = new QPushButton(QStringLiteral("添加(&A)"), this);
    Button3->setObjectName("Button3");
    Button4 = new QPushButton(QStringLiteral("删除(&D)"), this);
    Button4->setObjectName("Button4");
    row->addWidget(Button3);
    row->addWidget(Button4);
    layout->addLayout(row);
    ListView3 = new QTreeWidget(this);
    ListView3->setObjectName("ListView3");
    ListView3->setRootIsDecorated(false);
    ListView3->setHeaderLabels({"下限", "～", "上限"});
    // Extended selection lets the delete button and the popup remove several bands at once.
    ListView3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
    keepRowsShown(ListView3, kBandRowsShown, false);
    layout->addWidget(ListView3);
    for (QLineEdit* edit : {Edit1, Edit2}) {
        edit->setMaxLength(4);
        takeFullWidthNumbers(edit);
        // The filter, not a validator, decides which keys reach the edits; see eventFilter.
        edit->installEventFilter(this);
        // Add is enabled only while both edits hold text, so each edit rechecks on every change.
        connect(edit, &QLineEdit::textChanged, this, &BandEditor::updateButtons);
    }
    // Shared by the delete button and the popup. It also emits bandsChanged so the owning dialog
    // can recheck its OK button.
    auto removeSelected = [this] {
        qDeleteAll(ListView3->selectedItems());
        updateButtons();
        emit bandsChanged();
    };
    connect(Button3, &QPushButton::clicked, this, &BandEditor::Button3Click);
    connect(Button4, &QPushButton::clicked, this, removeSelected);
    auto* popup = new QMenu(this);
    popup->addAction(QStringLiteral("删除分数段(&D)"), this, removeSelected);
    popup->addAction(QStringLiteral("清空分数列表(&S)"), this, [this] {
        ListView3->clear();
        updateButtons();
        emit bandsChanged();
    });
    connect(ListView3, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(ListView3->viewport()->mapToGlobal(at)); });
    updateButtons();
}

bool BandEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in the lower edit moves focus to the upper edit; Enter in the upper edit adds the
    // band. The key is consumed either way.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == Edit1)
            Edit2->setFocus();
        else
            Button3Click();
        return true;
    }
    // A key that types no character (an arrow, a shortcut such as the paste's) does its work.
    if (!typesCharacter(*key))
        return false;
    const QChar ch = key->text().at(0);
    // A typed character passes only if it is a digit or a dot; returning true swallows every other
    // one.
    return !((ch >= '0' && ch <= '9') || ch == '.');
}

void BandEditor::updateButtons() {
    // Delete is enabled only while at least one band is listed.
    Button3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
    Button4->setEnabled(ListView3->topLevelItemCount() > 0);
}

int BandEditor::bandCount() const {
    return ListView3->topLevelItemCount();
}

QList<gradestats::ScoreBand> BandEditor::bands() const {
    QList<gradestats::ScoreBand> list;
    for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
        list.append({ListView3->topLevelItem(i)->text(0).toInt(), ListView3->topLevelItem(i)->text(2).toInt()});
    return list;
}

void BandEditor::Button3Click() {
    // With a bound missing, focus goes back to the lower edit and nothing is added.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    gradestats::ScoreBand band;
    QString why;
    if (!ParseBand(Edit1->text(), Edit2->text(), &band, &why)) {
        showError(this, why);
        return;
    }
    // A band is refused only when both bounds match a listed band; overlapping bands are allowed.
    for (const gradestats::ScoreBand& listed : bands())
        if (listed.lower == band.lower && listed.upper == band.upper) {
            showInfo(this, QStringLiteral("不能加入已在列表中的相同分数段！"));
            return;
        }
    // Bands are appended in the order they are entered, without sorting.
    auto* item = new QTreeWidgetItem(ListView3, {QString::number(band.lower), "～", QString::number(band.upper)});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The edits are cleared and focus returns to the lower bound, ready for the next band.
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    updateButtons();
    emit bandsChanged();
}

// Subject score bands.

TDSelSubjectF::TDSelSubjectF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(
          data, QStringLiteral("请在下面的列表中添加要参加分数段统计的科目、参加统计的单位并设置统计分数段。"), owner) {
    setObjectName("TDSelSubjectF");
    ListView2 = addSubjectList(this, kindPanel(), "ListView2", QStringLiteral("选择要统计的科目"),
                               {QStringLiteral("选择统计科目")}, true);
    Bands_ = new BandEditor(kindPanel());
    kindPanel()->layout()->addWidget(Bands_);
    // A band change rechecks OK, since kindReady needs at least one band.
    connect(Bands_, &BandEditor::bandsChanged, this, &TDSelSubjectF::UpdateButtons);
    start();
}

void TDSelSubjectF::examChanged() {
    // Every subject starts ticked each time the examination changes.
    fillLineList(data(), ListView2, ExamId, true);
}

bool TDSelSubjectF::kindReady() const {
    return Bands_ && Bands_->bandCount() > 0;
}

bool TDSelSubjectF::acceptKind() {
    Subjects.clear();
    for (QTreeWidgetItem* item : tickedItems(ListView2))
        Subjects << item->text(0);
    // CheckedSubjectCount is set even when the empty selection is then refused.
    CheckedSubjectCount = int(Subjects.size());
    if (Subjects.isEmpty()) {
        showInfo(this, QStringLiteral("你没有选择参加分数统计的科目，请选择！"));
        return false;
    }
    // Bands are copied only once a subject has been ticked.
    Bands = Bands_->bands();
    return true;
}

// Subject indicators.

TDSelSubjectTargetF::TDSelSubjectTargetF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(
          data, QStringLiteral("请在下面的列表中添加要参加统计的单位并设置优秀、及格、差分等统计指标。"), owner) {
    setObjectName("TDSelSubjectTargetF");
    ListView2 = addSubjectList(this, kindPanel(), "ListView2", QStringLiteral("选择要统计的科目及各项指标"),
                               kLineHeaders, true);
    start();
}

void TDSelSubjectTargetF::examChanged() {
    // Every subject starts ticked; this dialog relies on the base class's kindReady.
    fillLineList(data(), ListView2, ExamId, true);
}

bool TDSelSubjectTargetF::acceptKind() {
    Subjects.clear();
    Lines.clear();
    for (QTreeWidgetItem* item : tickedItems(ListView2)) {
        Subjects << item->text(0);
        // Each ticked row's five lines are collected in the same order as Subjects.
        Lines << linesOf(item);
    }
    CheckedSubjectCount = int(Subjects.size());
    if (Subjects.isEmpty()) {
        showInfo(this, QStringLiteral("你没有选择参加统计的科目，请选择！"));
        return false;
    }
    return true;
}

// Class score bands.

TDSelProjectMarkF::TDSelProjectMarkF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(
          data, QStringLiteral("请在下面的列表中添加要参加分数段统计的科目、参加统计的单位并设置统计分数段。"), owner) {
    setObjectName("TDSelProjectMarkF");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("选择要统计的科目"), kindPanel()));
    ComboBox2 = new QComboBox(kindPanel());
    ComboBox2->setObjectName("ComboBox2");
    row->addWidget(ComboBox2, 1);
    addKindRow(row);
    Bands_ = new BandEditor(kindPanel());
    kindPanel()->layout()->addWidget(Bands_);
    connect(Bands_, &BandEditor::bandsChanged, this, &TDSelProjectMarkF::UpdateButtons);
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this](const QString& text) { ChosenSubject = text; });
    start();
}

void TDSelProjectMarkF::examChanged() {
    fillScoredSubjects(data(), ComboBox2, ExamId);
    ChosenSubject = ComboBox2->currentText();
}

bool TDSelProjectMarkF::kindReady() const {
    return Bands_ && Bands_->bandCount() > 0;
}

bool TDSelProjectMarkF::acceptKind() {
    if (ChosenSubject.isEmpty())
        return false;
    // The subject ID is looked up by name in the chosen examination, not read from a list item.
    SubjectId = gradestats::GetSubjectId(data(), ExamId, ChosenSubject);
    Bands = Bands_->bands();
    return true;
}

// Comprehensive analysis.

TDSelProjectAllPassF::TDSelProjectAllPassF(const QSqlDatabase& data, QWidget* owner)
    : TStatSettingsDialog(
          data, QStringLiteral("请在下面的列表中添加要参加统计的单位并设置优秀、及格、差分等统计指标。"), owner) {
    setObjectName("TDSelProjectAllPassF");
    setWindowTitle(QStringLiteral("单位/班级学生成绩均及格、均不及格、标准差等指标统计分析设置"));
    ListView2 = addSubjectList(this, kindPanel(), "ListView2",
                               QStringLiteral("选择要显示和要统计均及格、均不及格的科目"), kLineHeaders, true);
    ListView3 = addSubjectList(this, kindPanel(), "ListView3", QStringLiteral("选择要统计均及格、均不及格的科目"),
                               kLineHeaders, true);
    // Ticking or unticking a row of the first list adds or removes its copy in the second list.
    connect(ListView2, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { sourceTicked(item); });
    start();
}

void TDSelProjectAllPassF::examChanged() {
    {
        // Blocked so that filling the list, which creates unticked check boxes, does not run
        // sourceTicked for each row.
        const QSignalBlocker block(ListView2);
        fillLineList(data(), ListView2, ExamId, false);
    }
    if (ListView2->topLevelItemCount() > 0)
        ListView2->setCurrentItem(ListView2->topLevelItem(0));
    // The analysed subjects keep to the new examination: a subject it lacks goes, the others take its lines.
    for (int i = ListView3->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* analysed = ListView3->topLevelItem(i);
        const QList<QTreeWidgetItem*> source = ListView2->findItems(analysed->text(0), Qt::MatchExactly);
        if (source.isEmpty()) {
            delete analysed;
            continue;
        }
        for (int c = 1; c < 7; ++c)
            analysed->setText(c, source.first()->text(c));
        // The source row is ticked with signals blocked, so sourceTicked does not run while the
        // lists are being matched.
        const QSignalBlocker block(ListView2);
        source.first()->setCheckState(0, Qt::Checked);
    }
    UpdateButtons();
}

void TDSelProjectAllPassF::sourceTicked(QTreeWidgetItem* item) {
    const QList<QTreeWidgetItem*> copies = ListView3->findItems(item->text(0), Qt::MatchExactly);
    // itemChanged also fires on text changes. A ticked row that already has a copy is left alone,
    // and a new copy starts unticked with right-aligned numbers.
    if (item->checkState(0) == Qt::Checked && copies.isEmpty()) {
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << item->text(c);
        auto* copy = new QTreeWidgetItem(ListView3, texts);
        copy->setCheckState(0, Qt::Unchecked);
        for (int c = 1; c < 7; ++c)
            copy->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    } else if (item->checkState(0) != Qt::Checked) {
        qDeleteAll(copies);
    }
    UpdateButtons();
}

bool TDSelProjectAllPassF::kindReady() const {
    // OK needs at least one analysed row, but acceptKind also needs at least one of them ticked.
    return ListView3 && ListView3->topLevelItemCount() > 0;
}

bool TDSelProjectAllPassF::acceptKind() {
    if (tickedItems(ListView3).isEmpty()) {
        showInfo(this, QStringLiteral("你没有选择参加统计的科目，请选择！"));
        return false;
    }
    ListedSubjects.clear();
    // ListedSubjects takes every row of the first list, ticked or not.
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        ListedSubjects << ListView2->topLevelItem(i)->text(0);
    AnalysedSubjects.clear();
    AnalysedLines.clear();
    AnalysedMarked.clear();
    for (int i = 0; i < ListView3->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView3->topLevelItem(i);
        AnalysedSubjects << item->text(0);
        AnalysedLines << linesOf(item);
        // All analysed rows are kept; AnalysedMarked records each row's tick at the same index as
        // AnalysedSubjects and AnalysedLines.
        AnalysedMarked << (item->checkState(0) == Qt::Checked);
    }
    return true;
}
