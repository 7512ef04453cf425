/*
 * Holds the settings dialogs of five statistics that compare schools, and the functions that run
 * them and build their tables. TSchoolSettingsDialog hides the unit lists of the base settings
 * dialog and puts a school picker and a side panel in their place. Each kind fills that panel with
 * INI-backed line edits registered in SettingEdits, with subject lists, or with a list of score
 * lines, then loads the settings and calls start(). On acceptance the settings are saved, the kind
 * collects its choices and the picked schools are copied out. Each Build function runs its dialog
 * through runDialog, copies the dialog's fields and the INI values into a settings struct, and has
 * buildTab build and style the table in the totals frame.
 */
#include "gradestats/DSelSchool.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/stats/StatFormat.h"
#include "common/stats/TotalsFrame.h"
#include "gradestats/SchoolEvaluations.h"
#include "gradestats/SchoolPicker.h"
#include "gradestats/SettingEdits.h"
#include "gradestats/StatGrid.h"
#include "gradestats/StatLookups.h"
#include "gradestats/SysConfig.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/NumberTyping.h"

#include "ui_StatSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

// Each pointer refers to the live dialog of its class. holdGlobal sets it in the constructor and
// dropGlobal clears it in the destructor.
TDSelSchoolTargetTotalF* DSelSchoolTargetTotalF = nullptr;
TDSelSchoolMassTotalF* DSelSchoolMassTotalF = nullptr;
TDSelSchoolIntegralTotalF* DSelSchoolIntegralTotalF = nullptr;
TDSelSchoolSubjectIntegralTotal2F* DSelSchoolSubjectIntegralTotal2F = nullptr;
TDSelSchoolUniteRecruitTotal2F* DSelSchoolUniteRecruitTotal2F = nullptr;

namespace {

using namespace gradestats::edit_rules;

const char kHeader[] = "请选择参与统计的学校和考试，并设置统计项属性。";
// Used by the dialogs built with withCounts true, whose picker shows each school's count.
const char kCountHeader[] =
    "请选择参与统计的学校和考试，并设置统计项属性。(注：下边的人数为学校参加所选考试的所有班级一年级入学人数)";
const char kSubjectSum[] = "科目积分各项总和不为100分，请重新设置!";
// Column captions of the subject lists. acceptSchoolKind reads texts by these positions: 0
// subject, 1 full marks, 3 good, 5 pass, 6 fail.
const QStringList kLineHeaders = {"科目", "满分", "优", "良", "中", "及格", "差"};

QString sysConfigPath() {
    // Empty when no LDml instance exists; the settings are then loaded from and saved to an empty
    // path.
    return markkeep::LDmlF ? markkeep::LDmlF->SysConfigFile : QString();
}

// Sets the instance global while the dialog lives.
template <class T> void holdGlobal(T*& global, T* dialog) {
    global = dialog;
}
template <class T> void dropGlobal(T*& global, T* dialog) {
    // The pointer is cleared only while it still refers to this dialog. If a newer dialog of the
    // same class has already replaced it, that newer pointer survives this dialog's destruction.
    if (global == dialog)
        global = nullptr;
}

QTreeWidgetItem* selectFirst(QTreeWidget* list) {
    // Returns null and selects nothing when the list is empty.
    QTreeWidgetItem* first = list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
    if (first)
        list->setCurrentItem(first);
    return first;
}

} // namespace

bool HasCheckedSubject(const QTreeWidget* list) {
    // A null list gives false. Items that carry no check state have an invalid CheckStateRole and
    // are skipped.
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QVariant state = list->topLevelItem(i)->data(0, Qt::CheckStateRole);
        if (state.isValid() && state.toInt() == Qt::Checked)
            return true;
    }
    return false;
}

TSchoolSettingsDialog::TSchoolSettingsDialog(const QSqlDatabase& data, const QString& header, bool withCounts,
                                             QWidget* owner)
    : TStatSettingsDialog(data, header, owner) {
    // Every kind of this dialog works with the picker's schools rather than the base dialog's unit
    // lists.
    hideUnits();
    // The space of the hidden unit lists goes to the kind's panel.
    ui->unitSpacerTop->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->unitSpacerBottom->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->formLayout->setStretch(2, 0);
    setFixedSize(820, 560);
    auto* row = new QHBoxLayout;
    // The picker and the side panel share one row in a 3:2 stretch, so the picker gets three
    // fifths of the width. Each kind adds its own widgets to side_.
    picker_ = new SchoolPicker(withCounts, kindPanel());
    side_ = new QWidget(kindPanel());
    side_->setObjectName("SidePanel");
    auto* sideLayout = new QVBoxLayout(side_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(picker_, 3);
    row->addWidget(side_, 2);
    addKindRow(row);
    // Must exist before any addSetting call, because every setting edit is registered in it.
    edits_ = new SettingEdits(this);
    connect(picker_, &SchoolPicker::chosenChanged, this, &TSchoolSettingsDialog::UpdateButtons);
    // Runs after the connection, so the buttons follow every change the picker reports from then
    // on.
    picker_->FillSchoolList(data, picker_->ListView1, 0);
}

bool TSchoolSettingsDialog::unitsChosen() const {
    // False until the picker exists and at least one school is chosen.
    return picker_ && picker_->chosenCount() > 0;
}

QGroupBox* TSchoolSettingsDialog::addGroup(QWidget* parent, const QString& title) {
    // The group is added to parent->layout(), so the parent must already have a layout. The
    // Maximum vertical policy keeps the group from growing beyond its rows.
    auto* group = new QGroupBox(title, parent);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    new QFormLayout(group);
    parent->layout()->addWidget(group);
    return group;
}

QLineEdit* TSchoolSettingsDialog::addSetting(QGroupBox* group, const QString& label, const QString& name,
                                             const char* section, const char* key, SettingEdits::Rule rule) {
    // The group must come from addGroup, since its layout is cast to QFormLayout unchecked. The
    // edit is registered under section and key with the rule that checks it, and hasSettings_
    // makes acceptKind save the settings.
    auto* edit = new QLineEdit(group);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edits_->add(edit, section, key, rule);
    hasSettings_ = true;
    static_cast<QFormLayout*>(group->layout())->addRow(label, edit);
    return edit;
}

QGroupBox* TSchoolSettingsDialog::addLineGroup(QWidget* parent, const char* section, const QStringList& labels) {
    // labels must hold at least three captions: excellence, pass and low line, in that order.
    QGroupBox* group = addGroup(parent, QStringLiteral("设置优、及、差分数线"));
    addSetting(group, labels[0], "Edit1", section, "ExcellenceLine", SettingEdits::Rule::ExcellenceLine);
    addSetting(group, labels[1], "Edit2", section, "eligibilityLine", SettingEdits::Rule::PassLine);
    addSetting(group, labels[2], "Edit3", section, "differenceLine", SettingEdits::Rule::LowLine);
    return group;
}

QList<QLineEdit*> TSchoolSettingsDialog::addWeightGroup(QWidget* parent, const char* title, const char* section,
                                                        const QList<WeightEdit>& weights, bool lastChecksSum) {
    QGroupBox* group = addGroup(parent, QString::fromUtf8(title));
    QList<QLineEdit*> edits;
    for (int i = 0; i < weights.size(); ++i) {
        // When lastChecksSum is true, only the last edit gets the LastWeight rule. Every other
        // edit gets Weight.
        const bool last = lastChecksSum && i == weights.size() - 1;
        edits << addSetting(group, QString::fromUtf8(weights[i].label), weights[i].name, section, weights[i].key,
                            last ? SettingEdits::Rule::LastWeight : SettingEdits::Rule::Weight);
    }
    return edits;
}

void TSchoolSettingsDialog::loadSettings() {
    // Only registered edits are loaded, so each constructor calls this after adding all its
    // settings.
    edits_->LoadSettings(sysConfigPath());
}

bool TSchoolSettingsDialog::acceptKind() {
    // Settings are saved first. If saving fails, nothing of the dialog's choices is taken and the
    // dialog stays open.
    if (hasSettings_ && !edits_->SaveSettings(sysConfigPath()))
        return false;
    if (!acceptSchoolKind())
        return false;
    // The picked schools are copied only after the kind accepted its own choices.
    UnitCodes = picker_->chosenCodes();
    UnitNames = picker_->chosenNames();
    SchoolCounts = picker_->chosenCounts();
    return true;
}

// The junior school evaluation.

TDSelSchoolTargetTotalF::TDSelSchoolTargetTotalF(const QSqlDatabase& data, QWidget* owner)
    : TSchoolSettingsDialog(data, QString::fromUtf8(kHeader), false, owner) {
    setObjectName("TDSelSchoolTargetTotalF");
    holdGlobal(DSelSchoolTargetTotalF, this);
    addLineGroup(side_, "CurMarkLine", {"优生成绩线", "合格成绩线", "差生成绩线"});
    // Six weights; the rule on the last one, differenceValue, checks the sum of the group.
    addWeightGroup(side_, "设置权重分中各率所占权重分比值(如:21.6)", "SchoolLayRatio",
                   {{"入 学 率", "Edit4", "entranceValue"},
                    {"巩 固 率", "Edit5", "cementValue"},
                    {"直 升 率", "Edit6", "FrankValue"},
                    {"优 生 率", "Edit7", "ExcellenceValue"},
                    {"合 格 率", "Edit8", "eligibilityValue"},
                    {"非后进率", "Edit9", "differenceValue"}},
                   true);
    loadSettings();
    start();
}

TDSelSchoolTargetTotalF::~TDSelSchoolTargetTotalF() {
    dropGlobal(DSelSchoolTargetTotalF, this);
}

// The senior school evaluation.

TDSelSchoolMassTotalF::TDSelSchoolMassTotalF(const QSqlDatabase& data, QWidget* owner)
    : TSchoolSettingsDialog(data, QString::fromUtf8(kHeader), false, owner) {
    setObjectName("TDSelSchoolMassTotalF");
    holdGlobal(DSelSchoolMassTotalF, this);
    QGroupBox* lines = addLineGroup(side_, "MassCurMarkLine", {"优生成绩线", "合格成绩线", "差生成绩线"});
    // The archive line is added to the line group returned above, so it sits with the other three
    // lines.
    addSetting(lines, "送档线分数", "Edit9", "MassCurMarkLine", "SendArchivesLine", SettingEdits::Rule::ArchiveLine);
    addWeightGroup(side_, "设置权重分中各率所占权重分比值(如:21.6)", "MassSchoolLayRatio",
                   {{"巩  固  率", "Edit4", "cementValue"},
                    {"平  均  分", "Edit5", "averageValue"},
                    {"优  生  率", "Edit6", "ExcellenceValue"},
                    {"合  格  率", "Edit7", "eligibilityValue"},
                    {"有  效  分", "Edit8", "availabilityValue"}},
                   true);
    loadSettings();
    start();
}

TDSelSchoolMassTotalF::~TDSelSchoolMassTotalF() {
    dropGlobal(DSelSchoolMassTotalF, this);
}

// The primary graduation integral table.

TDSelSchoolIntegralTotalF::TDSelSchoolIntegralTotalF(const QSqlDatabase& data, QWidget* owner)
    : TSchoolSettingsDialog(data, QString::fromUtf8(kCountHeader), true, owner) {
    setObjectName("TDSelSchoolIntegralTotalF");
    holdGlobal(DSelSchoolIntegralTotalF, this);
    // Two pages: the statistics settings and the subject lists.
    auto* pages = new QTabWidget(side_);
    pages->setObjectName("PageControl1");
    side_->layout()->addWidget(pages);
    auto* settings = new QWidget(pages);
    new QVBoxLayout(settings);
    pages->addTab(settings, QStringLiteral("统计属性设置"));
    auto* subjects = new QWidget(pages);
    new QVBoxLayout(subjects);
    pages->addTab(subjects, QStringLiteral("科目设置"));

    addLineGroup(settings, "CurMarkLine", {"优生：", "及格：", "差生："});
    const QList<QLineEdit*> w = addWeightGroup(settings, "设置积分中各率所占积分比值(如:21.6)%", "SchoolIntegralRatio",
                                               {{"6年巩固率", "Edit4", "6YearcementValue"},
                                                {"年巩固率", "Edit5", "1YearcementValue"},
                                                {"及 格 率", "Edit6", "EligibilityValue"},
                                                {"优 生 率", "Edit7", "ExcellenceValue"},
                                                {"平 均 分", "Edit8", "AverageValue"},
                                                {"均及格率", "Edit9", "AvEligibilityValue"},
                                                {"均优生率", "Edit10", "AvExcellenceValue"},
                                                {"总平均分", "Edit11", "AllAverageValue"}});
    // The subject integral is made of weights 0 to 4 and is checked at Edit8. The composite
    // integral is made of both retention weights plus weights 5 to 7 and is checked at Edit11. The
    // two retention weights count in both sums.
    edits_->addSumCheck(w[4], {w[0], w[1], w[2], w[3], w[4]}, kSubjectSum, w[4]);
    edits_->addSumCheck(w[7], {w[0], w[1], w[5], w[6], w[7]}, "综合积分各项总和不为100分，请重新设置!", w[7]);

    // ListView3 lists the examination's subjects. Ticking one puts an unticked copy into ListView4
    // through ListView3Change, and ListView4 is what acceptSchoolKind reads.
    ListView3 = addSubjectList(this, subjects, "ListView3", QStringLiteral("选择要显示和要统计均及格、均不及格的科目"),
                               kLineHeaders, true);
    ListView4 = addSubjectList(this, subjects, "ListView4", QStringLiteral("选择要统计均及格、均不及格的科目"),
                               kLineHeaders, true);
    connectGuarded(ListView3, &QTreeWidget::itemChanged, this,
                   [this](QTreeWidgetItem* item) { ListView3Change(item); });
    connect(ListView4, &QTreeWidget::itemChanged, this, &TDSelSchoolIntegralTotalF::UpdateButtons);
    loadSettings();
    start();
    pages->setCurrentIndex(0);
}

TDSelSchoolIntegralTotalF::~TDSelSchoolIntegralTotalF() {
    dropGlobal(DSelSchoolIntegralTotalF, this);
}

void TDSelSchoolIntegralTotalF::examChanged() {
    // Refreshes the school counts for the new examination's grade table. ListView3 is then filled
    // with its signals blocked, so filling runs no ListView3Change for each item.
    picker_->RefreshSchoolCounts(data(), GradeTableName);
    {
        const QSignalBlocker block(ListView3);
        fillLineList(data(), ListView3, ExamId, false);
    }
    selectFirst(ListView3);
}

void TDSelSchoolIntegralTotalF::ListView3Change(QTreeWidgetItem* item) {
    // Copies are matched by their exact subject caption.
    const QList<QTreeWidgetItem*> copies = ListView4->findItems(item->text(0), Qt::MatchExactly);
    // Example: ticking a subject with no copy in ListView4 adds an unticked copy. Unticking it
    // deletes the first copy; deleting a QTreeWidgetItem also removes it from its tree. Adding
    // with ListView4 blocked means UpdateButtons runs once, at the end.
    if (item->checkState(0) == Qt::Checked && copies.isEmpty()) {
        QTreeWidgetItem* copy = item->clone();
        copy->setCheckState(0, Qt::Unchecked);
        const QSignalBlocker block(ListView4);
        ListView4->addTopLevelItem(copy);
    } else if (item->checkState(0) != Qt::Checked && !copies.isEmpty()) {
        delete copies.first();
    }
    UpdateButtons();
}

bool TDSelSchoolIntegralTotalF::kindReady() const {
    // Ready once ListView4 holds any subject, ticked or not.
    return ListView4 && ListView4->topLevelItemCount() > 0;
}

bool TDSelSchoolIntegralTotalF::acceptSchoolKind() {
    // Takes every ListView4 subject in list order. ticked records its own check state, and column
    // 1 gives the full marks.
    Subjects.clear();
    for (int i = 0; i < ListView4->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView4->topLevelItem(i);
        gradestats::IntegralSubject s;
        s.name = item->text(0);
        s.maxText = item->text(1);
        s.ticked = item->checkState(0) == Qt::Checked;
        Subjects << s;
    }
    return true;
}

// The per-subject integral table.

TDSelSchoolSubjectIntegralTotal2F::TDSelSchoolSubjectIntegralTotal2F(const QSqlDatabase& data, QWidget* owner)
    : TSchoolSettingsDialog(data, QString::fromUtf8(kCountHeader), true, owner) {
    setObjectName("TDSelSchoolSubjectIntegralTotal2F");
    holdGlobal(DSelSchoolSubjectIntegralTotal2F, this);
    // This kind chooses a graduation examination, so the label says so.
    ui->Label1->setText(QStringLiteral("选择毕业考试名称"));
    const QList<QLineEdit*> w = addWeightGroup(side_, "设置积分中各率所占积分比值(如:21.6)%", "CentSchoolIntegralRatio",
                                               {{"3年巩固率", "Edit1", "6YearCementValue"},
                                                {"年巩固率", "Edit2", "1YearCementValue"},
                                                {"及 格 率", "Edit3", "EligibilityValue"},
                                                {"优 生 率", "Edit4", "ExcellenceValue"},
                                                {"平 均 分", "Edit5", "AverageValue"}});
    // All five weights form one sum, checked at the last edit.
    edits_->addSumCheck(w.last(), w, kSubjectSum, w.last());
    ListView3 = addSubjectList(this, side_, "ListView3", QStringLiteral("选择要显示与统计的科目"), kLineHeaders, true);
    connect(ListView3, &QTreeWidget::itemChanged, this, &TDSelSchoolSubjectIntegralTotal2F::UpdateButtons);
    loadSettings();
    start();
}

TDSelSchoolSubjectIntegralTotal2F::~TDSelSchoolSubjectIntegralTotal2F() {
    dropGlobal(DSelSchoolSubjectIntegralTotal2F, this);
}

void TDSelSchoolSubjectIntegralTotal2F::examChanged() {
    picker_->RefreshSchoolCounts(data(), GradeTableName);
    {
        const QSignalBlocker block(ListView3);
        fillLineList(data(), ListView3, ExamId, false);
    }
    selectFirst(ListView3);
}

bool TDSelSchoolSubjectIntegralTotal2F::kindReady() const {
    // Ready once any subject of ListView3 is ticked.
    return HasCheckedSubject(ListView3);
}

bool TDSelSchoolSubjectIntegralTotal2F::acceptSchoolKind() {
    // Takes only the ticked subjects, with their full marks, good, pass and fail texts from
    // columns 1, 3, 5 and 6.
    Subjects.clear();
    for (int i = 0; i < ListView3->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView3->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        gradestats::IntegralSubject s;
        s.name = item->text(0);
        s.maxText = item->text(1);
        s.goodText = item->text(3);
        s.passText = item->text(5);
        s.failText = item->text(6);
        Subjects << s;
    }
    return true;
}

// The joint-enrolment comparison.

TDSelSchoolUniteRecruitTotal2F::TDSelSchoolUniteRecruitTotal2F(const QSqlDatabase& data, QWidget* owner)
    : TSchoolSettingsDialog(data, QString::fromUtf8(kHeader), true, owner) {
    setObjectName("TDSelSchoolUniteRecruitTotal2F");
    holdGlobal(DSelSchoolUniteRecruitTotal2F, this);
    ui->Label1->setText(QStringLiteral("选择毕业考试名称"));
    side_->layout()->addWidget(new QLabel(QStringLiteral("选择学生总分项(计算字段)"), side_));
    // Lists the examination's computed subjects. The chosen one becomes TotalScoreColumn.
    ComboBox3 = new QComboBox(side_);
    ComboBox3->setObjectName("ComboBox3");
    side_->layout()->addWidget(ComboBox3);
    auto* editor = new QGroupBox(side_);
    auto* form = new QFormLayout(editor);
    Edit1 = new QLineEdit(editor);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(editor);
    Edit2->setObjectName("Edit2");
    // A score line may be at most eight characters long.
    Edit2->setMaxLength(8);
    form->addRow(QStringLiteral("项目名称："), Edit1);
    form->addRow(QStringLiteral("分 数 线："), Edit2);
    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("添加(&A)"), editor);
    Button3->setObjectName("Button3");
    Button4 = new QPushButton(QStringLiteral("删除(&D)"), editor);
    Button4->setObjectName("Button4");
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    form->addRow(buttons);
    side_->layout()->addWidget(editor);
    ListView3 = new QTreeWidget(side_);
    ListView3->setObjectName("ListView3");
    ListView3->setRootIsDecorated(false);
    ListView3->setHeaderLabels({QStringLiteral("项目名称"), QStringLiteral("分数线")});
    ListView3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView3->setColumnWidth(0, 200);
    side_->layout()->addWidget(ListView3);
    auto* popup = new QMenu(this);
    popup->addAction(QStringLiteral("删除分数线(&D)"), this, &TDSelSchoolUniteRecruitTotal2F::MenuItem4Click);
    popup->addAction(QStringLiteral("清空分数线列表(&S)"), this, &TDSelSchoolUniteRecruitTotal2F::MenuItem5Click);
    connect(ListView3, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(ListView3->viewport()->mapToGlobal(at)); });
    // Both edits go through eventFilter. The add button is enabled only while both edits hold
    // text.
    for (QLineEdit* edit : {Edit1, Edit2}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this,
                [this] { Button3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty()); });
    }
    Button3->setEnabled(false);
    // The line takes digits typed or pasted in full-width forms as the digits they stand for.
    takeFullWidthNumbers(Edit2);
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, &TDSelSchoolUniteRecruitTotal2F::MenuItem4Click);
    connect(ComboBox3, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        TotalScoreColumn = text;
        UpdateButtons();
    });
    // Four preset lines start the list, each given as a caption and its score.
    for (const auto& [caption, value] : {std::pair{"上调招线(354分以上)", "354"},
                                         {"上录取线(465分以上)", "465"},
                                         {"上联招线(497分以上)", "497"},
                                         {"500分以上", "500"}})
        addLine(QString::fromUtf8(caption), QString::fromLatin1(value));
    // Sets the delete button and the dialog buttons for the preset list.
    linesChanged();
    start();
}

TDSelSchoolUniteRecruitTotal2F::~TDSelSchoolUniteRecruitTotal2F() {
    dropGlobal(DSelSchoolUniteRecruitTotal2F, this);
}

void TDSelSchoolUniteRecruitTotal2F::examChanged() {
    picker_->RefreshSchoolCounts(data(), GradeTableName);
    // An examination without a computed subject empties the choice, so no column of another examination remains.
    ComboBox3->clear();
    // Only subjects with SubjectKind 0 and InputKind 1 are offered, in ID order.
    QSqlQuery q = db::run(data(),
                          "Select SubjectName_c From CSubjects Where ExamID=:ExamID and (SubjectKind=0) And "
                          "(InputKind=1) Order By ID",
                          {{"ExamID", ExamId}});
    while (q.next())
        ComboBox3->addItem(q.value(0).toString());
    // The first subject is chosen when any exists. Otherwise the index is -1, the text is empty
    // and kindReady is false.
    ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
    TotalScoreColumn = ComboBox3->currentText();
}

void TDSelSchoolUniteRecruitTotal2F::addLine(const QString& caption, const QString& value) {
    // The item is appended to ListView3 by being constructed with it as parent. The score column
    // is right-aligned.
    auto* item = new QTreeWidgetItem(ListView3, {caption, value});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void TDSelSchoolUniteRecruitTotal2F::linesChanged() {
    // The delete button is enabled only while lines remain.
    Button4->setEnabled(ListView3->topLevelItemCount() > 0);
    UpdateButtons();
}

void TDSelSchoolUniteRecruitTotal2F::Button3Click() {
    // An empty caption or score puts the focus back on the caption and adds nothing.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    bool ok = false;
    // The score must read as a number. "520" passes; "五百" or "520分" fails with a message and focus
    // on the score.
    Edit2->text().toDouble(&ok);
    if (!ok) {
        showInfo(this, QStringLiteral("分数线设置有误！"));
        Edit2->setFocus();
        return;
    }
    // Example: caption "重点线" and score "520" give the caption "重点线(520以上)" with the value "520".
    const gradestats::JointLine line{Edit1->text() + "(" + Edit2->text() + "以上)", Edit2->text()};
    // The new line's columns must not match, ignoring letter case, the fixed columns or the
    // columns of any line already listed. Listed lines are turned into columns from their caption
    // alone, with an empty value.
    QStringList taken = gradestats::JointFixedColumns();
    for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
        taken << gradestats::JointLineColumns({ListView3->topLevelItem(i)->text(0), QString()});
    for (const QString& column : gradestats::JointLineColumns(line))
        if (taken.contains(column, Qt::CaseInsensitive)) {
            showInfo(this, QStringLiteral("不能加入已在列表中的相同分数线！"));
            Edit1->setFocus();
            return;
        }
    addLine(line.caption, line.value);
    // On success both edits are emptied and the focus goes back to the caption, ready for the next
    // line.
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    linesChanged();
}

void TDSelSchoolUniteRecruitTotal2F::MenuItem4Click() {
    // Deletes every selected line; the delete button is connected here as well.
    qDeleteAll(ListView3->selectedItems());
    linesChanged();
}

void TDSelSchoolUniteRecruitTotal2F::MenuItem5Click() {
    // Empties the list; linesChanged then disables the delete button and updates the dialog
    // buttons.
    ListView3->clear();
    linesChanged();
}

bool TDSelSchoolUniteRecruitTotal2F::eventFilter(QObject* watched, QEvent* event) {
    // Everything except key presses in the two edits is passed on to the base filter.
    if (event->type() != QEvent::KeyPress || (watched != Edit1 && watched != Edit2))
        return TSchoolSettingsDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Return or Enter in either edit is sent to it as a Tab. This moves the focus on instead of
    // triggering the dialog's default button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
    if (watched == Edit1 || !typesCharacter(*key))
        return false; // the keys that type nothing, and shortcuts such as Ctrl+V
    // In the score edit, a typed character is dropped when acceptsKey rejects it.
    return !acceptsKey(key->text().at(0));
}

bool TDSelSchoolUniteRecruitTotal2F::kindReady() const {
    // Ready when a total-score subject is chosen and at least one line is listed.
    return ComboBox3 && ComboBox3->currentIndex() >= 0 && ListView3->topLevelItemCount() > 0;
}

bool TDSelSchoolUniteRecruitTotal2F::acceptSchoolKind() {
    // Caption and value of each line are taken in list order.
    TotalScoreColumn = ComboBox3->currentText();
    Lines.clear();
    for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
        Lines.append({ListView3->topLevelItem(i)->text(0), ListView3->topLevelItem(i)->text(1)});
    return true;
}

// The statistics that compare schools, as the centre runs them.

namespace {

QSqlDatabase dataConnection() {
    // An empty QSqlDatabase when there is no shared DML instance.
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

// A setting as the builders compute with it: read with def (the setting's own builder default when none is
// given) and rounded as the dialogs show it.
double builderValue(const IniFile& ini, const char* section, const char* key, double def = -1) {
    // The setting must exist in the table, because the pointer is dereferenced unchecked.
    const gradestats::StatSetting* setting = gradestats::FindStatSetting(section, key);
    // Works on a copy, so overriding the default never changes the shared table entry.
    gradestats::StatSetting s = *setting;
    if (def >= 0)
        s.builderDefault = def;
    return gradestats::BuilderSetting(ini, s);
}

// Shows the kind's dialog under its title; when confirmed, takes its settings into s with take.
template <class Dialog, class Settings, class Take>
bool runDialog(TTotalsFrame& centre, const QString& studentStateList, const char* title, Settings& s, Take take) {
    bool confirmed = false;
    // The dialog lives inside the guarded call and is destroyed when it ends. Its fields are
    // copied into s only when it was confirmed.
    runGuarded(&centre, [&] {
        Dialog dialog(dataConnection(), &centre);
        dialog.setWindowTitle(QString::fromUtf8(title));
        dialog.exec();
        confirmed = dialog.Confirmed;
        if (!confirmed)
            return;
        s.ExamId = dialog.ExamId;
        s.GradeTableName = dialog.GradeTableName;
        s.UnitCodes = dialog.UnitCodes;
        s.UnitNames = dialog.UnitNames;
        s.StudentStateList = studentStateList;
        // Opened after the dialog closed. Acceptance has already saved the settings to this path,
        // so take reads the values just confirmed.
        const IniFile ini(sysConfigPath());
        take(dialog, ini);
    });
    return confirmed;
}

// Builds the tab; the school names on the statistics colour, the figures right-aligned, and the row number of
// the integral tables hidden.
template <class Settings, class Build>
void buildTab(TTotalsFrame& centre, const char* caption, const Settings& s, Build build, bool numbered) {
    const bool built =
        centre.BuildTotal(QString::fromUtf8(caption), [s, build](const QSqlDatabase& data, Progress& progress) {
            return build(data, s, progress);
        });
    if (!built)
        return;
    // In the numbered tables, column 0 holds the row number. The school name is then column 1 and
    // the figures start at column 2; otherwise at 0 and 1.
    const int nameColumn = numbered ? 1 : 0;
    styleBuiltGrid(centre, {nameColumn}, nameColumn + 1);
    if (numbered) {
        // Hidden through the grid's model, which keeps it hidden whenever it applies its settings again.
        QTableView* grid = centre.tabGrid(centre.activeTab());
        // A grid without a DataSetModel keeps its row-number column shown.
        if (auto* model = grid ? qobject_cast<DataSetModel*>(grid->model()) : nullptr) {
            model->setColumnVisible(model->fieldName(0), false);
            model->applyToView(grid);
        }
    }
}

template <class Dialog> void takeCounts(gradestats::IntegralSettings& s, const Dialog& dialog) {
    // Copies the per-school counts the picker showed for the picked schools.
    s.SchoolCounts = dialog.SchoolCounts;
}

} // namespace

void BuildJuniorSchoolEvaluation(TTotalsFrame& centre, const QString& studentStateList) {
    gradestats::JuniorSchoolSettings s;
    const bool confirmed = runDialog<TDSelSchoolTargetTotalF>(
        centre, studentStateList, "学校质量综合评估统计设置", s,
        [&s](const TDSelSchoolTargetTotalF&, const IniFile& ini) {
            s.excellentLine = builderValue(ini, "CurMarkLine", "ExcellenceLine");
            s.passLine = builderValue(ini, "CurMarkLine", "eligibilityLine");
            // Here 60 replaces the low line's own builder default.
            s.lowLine = builderValue(ini, "CurMarkLine", "differenceLine", 60);
            // Five weights are read from this section; the entranceValue setting the dialog edits
            // is not among them.
            s.weights.retention = builderValue(ini, "SchoolLayRatio", "cementValue");
            s.weights.promotion = builderValue(ini, "SchoolLayRatio", "FrankValue");
            s.weights.excellent = builderValue(ini, "SchoolLayRatio", "ExcellenceValue");
            s.weights.pass = builderValue(ini, "SchoolLayRatio", "eligibilityValue");
            s.weights.nonLow = builderValue(ini, "SchoolLayRatio", "differenceValue");
        });
    if (confirmed)
        buildTab(centre, "学校质量综合评估表", s, gradestats::BuildJuniorSchoolTable, false);
}

void BuildSeniorSchoolEvaluation(TTotalsFrame& centre, const QString& studentStateList) {
    gradestats::SeniorSchoolSettings s;
    const bool confirmed = runDialog<TDSelSchoolMassTotalF>(
        centre, studentStateList, "学校质量综合评估统计设置", s,
        [&s](const TDSelSchoolMassTotalF&, const IniFile& ini) {
            s.excellentLine = builderValue(ini, "MassCurMarkLine", "ExcellenceLine");
            s.passLine = builderValue(ini, "MassCurMarkLine", "eligibilityLine");
            s.archiveLine = builderValue(ini, "MassCurMarkLine", "SendArchivesLine");
            s.weights.retention = builderValue(ini, "MassSchoolLayRatio", "cementValue");
            s.weights.average = builderValue(ini, "MassSchoolLayRatio", "averageValue");
            s.weights.excellent = builderValue(ini, "MassSchoolLayRatio", "ExcellenceValue");
            s.weights.pass = builderValue(ini, "MassSchoolLayRatio", "eligibilityValue");
            s.weights.effective = builderValue(ini, "MassSchoolLayRatio", "availabilityValue");
        });
    if (confirmed)
        buildTab(centre, "学校质量综合评估表", s, gradestats::BuildSeniorSchoolTable, false);
}

void BuildPrimaryIntegralTable(TTotalsFrame& centre, const QString& studentStateList) {
    gradestats::PrimaryIntegralSettings s;
    const bool confirmed = runDialog<TDSelSchoolIntegralTotalF>(
        centre, studentStateList, "小学毕业考试参考学校积分综合评比设置", s,
        [&s](const TDSelSchoolIntegralTotalF& dialog, const IniFile& ini) {
            takeCounts(s, dialog);
            s.subjects = dialog.Subjects;
            // The three lines go into the settings as text with one decimal place.
            auto line = [&ini](const char* key) {
                return stats::formatFixed(builderValue(ini, "CurMarkLine", key), 1);
            };
            s.excellentLine = line("ExcellenceLine");
            s.passLine = line("eligibilityLine");
            s.lowLine = line("differenceLine");
            const char* section = "SchoolIntegralRatio";
            s.weights.sixYear = builderValue(ini, section, "6YearcementValue");
            s.weights.oneYear = builderValue(ini, section, "1YearcementValue");
            s.weights.pass = builderValue(ini, section, "EligibilityValue");
            s.weights.excellent = builderValue(ini, section, "ExcellenceValue");
            s.weights.average = builderValue(ini, section, "AverageValue");
            s.weights.allPass = builderValue(ini, section, "AvEligibilityValue");
            s.weights.allExcellent = builderValue(ini, section, "AvExcellenceValue");
            s.weights.allAverage = builderValue(ini, section, "AllAverageValue");
        });
    if (confirmed)
        buildTab(centre, "小学毕业考试综合积分表", s, gradestats::BuildPrimaryIntegralTable, true);
}

void BuildSubjectIntegralTable(TTotalsFrame& centre, const QString& studentStateList) {
    gradestats::SubjectIntegralSettings s;
    const bool confirmed = runDialog<TDSelSchoolSubjectIntegralTotal2F>(
        centre, studentStateList, "学校初中毕业(高中招生)考试成绩分科(综合)积分统计设置", s,
        [&s](const TDSelSchoolSubjectIntegralTotal2F& dialog, const IniFile& ini) {
            takeCounts(s, dialog);
            s.subjects = dialog.Subjects;
            const char* section = "CentSchoolIntegralRatio";
            // The three-year weight is read from the key 6YearCementValue, which is the key the
            // dialog's three-year edit writes.
            s.weights.threeYear = builderValue(ini, section, "6YearCementValue");
            s.weights.oneYear = builderValue(ini, section, "1YearCementValue");
            s.weights.pass = builderValue(ini, section, "EligibilityValue");
            s.weights.excellent = builderValue(ini, section, "ExcellenceValue");
            s.weights.average = builderValue(ini, section, "AverageValue");
        });
    if (confirmed)
        buildTab(centre, "学校初中毕业(高中招生)考试成绩分科(综合)积分统计表", s, gradestats::BuildSubjectIntegralTable,
                 true);
}

void BuildJointTestComparison(TTotalsFrame& centre, const QString& studentStateList) {
    gradestats::JointTestSettings s;
    const bool confirmed = runDialog<TDSelSchoolUniteRecruitTotal2F>(
        centre, studentStateList, "学校初中毕业生参加市联招测试成绩对比统计设置", s,
        [&s](const TDSelSchoolUniteRecruitTotal2F& dialog, const IniFile&) {
            takeCounts(s, dialog);
            s.TotalScoreColumn = dialog.TotalScoreColumn;
            s.lines = dialog.Lines;
        });
    if (confirmed)
        buildTab(centre, "学校初中毕业生参加市联招测试成绩对比表", s, gradestats::BuildJointTestComparison, false);
}
