#include "gradestats/StatSettings.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "gradestats/StatLookups.h"
#include "markkeep/base/GradeRoutines.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include "ui_StatSettings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>

TDSelProjectF* DSelProjectF = nullptr;
TDSelProjectTargetF* DSelProjectTargetF = nullptr;

namespace {

const char kNoExam[] = "没有提供统计分析的考试，请先建立考试后再统计";
const char kUnitListed[] = "不能加入已在列表中的班级单位！";

} // namespace

TStatSettingsDialog::TStatSettingsDialog(const QSqlDatabase& data, const QString& header, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TStatSettingsDialog>()), data_(data) {
    ui->setupUi(this);
    ui->HeaderLabel->setText(header);
    LoadClassTree(data_, ui->TreeView1, 1);
    if (ui->TreeView1->topLevelItemCount() > 0)
        ui->TreeView1->topLevelItem(0)->setExpanded(true);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { AddUnitToList(false); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { AddUnitToList(true); });
    auto* popup = new QMenu(this);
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
    connectGuarded(ui->ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connectGuarded(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TStatSettingsDialog::~TStatSettingsDialog() = default;

void TStatSettingsDialog::start() {
    {
        const QSignalBlocker block(ui->ComboBox1);
        markkeep::LoadExamList(data_, ui->ComboBox1, &ExamIds, &GradeTableNames);
    }
    if (ui->ComboBox1->count() == 0)
        showInfo(this, QString::fromUtf8(kNoExam));
    else
        ComboBox1Change();
    UpdateButtons();
}

QWidget* TStatSettingsDialog::kindPanel() const {
    return ui->KindPanel;
}

void TStatSettingsDialog::ComboBox1Change() {
    const int index = ui->ComboBox1->currentIndex();
    if (index < 0 || index >= ExamIds.size())
        return;
    ExamId = ExamIds[index];
    ExamName = ui->ComboBox1->currentText();
    GradeTableName = GradeTableNames.value(index);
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
    ui->ListView1->setUpdatesEnabled(false);
    if (all) {
        ui->ListView1->clear();
        for (QTreeWidgetItemIterator it(ui->TreeView1); *it; ++it)
            add(*it);
    } else if (QTreeWidgetItem* node = ui->TreeView1->currentItem()) {
        const ClassNodeInfoPtr info = nodeInfo(node);
        bool listed = false;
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
    ui->Button1->setEnabled(ui->ListView1->count() > 0 && ui->ComboBox1->count() > 0 && kindReady());
}

void TStatSettingsDialog::Button1Click() {
    if (ui->ComboBox1->count() == 0 || ExamId.isEmpty())
        return;
    if (!acceptKind())
        return;
    UnitCodes.clear();
    UnitNames.clear();
    for (int i = 0; i < ui->ListView1->count(); ++i) {
        ClassNodeInfoPtr info = nodeInfo(ui->ListView1->item(i));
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
    DSelProjectF = this;
    setWindowTitle(QStringLiteral("学生单科成绩排名"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("选择排名科目"), kindPanel()));
    ComboBox2 = new QComboBox(kindPanel());
    ComboBox2->setObjectName("ComboBox2");
    row->addWidget(ComboBox2, 1);
    row->addWidget(new QLabel(QStringLiteral("排名方式"), kindPanel()));
    RadioButton1 = new QRadioButton(QStringLiteral("同名次跳跃"), kindPanel());
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("同名次连续"), kindPanel());
    RadioButton2->setObjectName("RadioButton2");
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    kindPanel()->layout()->addItem(row);
    kindPanel()->layout()->addWidget(new QLabel(QStringLiteral("选择显示和排名科目"), kindPanel()));
    ListView2 = new QTreeWidget(kindPanel());
    ListView2->setObjectName("ListView2");
    ListView2->setHeaderLabels({QStringLiteral("选择显示科目")});
    ListView2->setRootIsDecorated(false);
    ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
    kindPanel()->layout()->addWidget(ListView2);
    auto* popup = new QMenu(this);
    int tag = 0;
    for (const char* caption : {"全    选(&A)", "全    清(&D)", "反向选择(&N)"}) {
        const int mode = tag++;
        popup->addAction(QString::fromUtf8(caption), this,
                         [this, mode] { markkeep::SetListViewChecks(ListView2, mode); });
    }
    connect(ListView2, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(ListView2->viewport()->mapToGlobal(at)); });
    connect(ListView2, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this](const QString& text) { ChosenSubject = text; });
    start();
}

void TDSelProjectF::examChanged() {
    // An examination without subjects empties the subject controls, so nothing of another examination remains.
    ListView2->clear();
    ComboBox2->clear();
    for (const gradestats::TSubjectListInfo& s : gradestats::ExamSubjects(data(), ExamId, -1, -1)) {
        auto* item = new QTreeWidgetItem(ListView2, {s.SubjectName_c});
        item->setData(0, kItemDataRole, s.ID);
        item->setCheckState(0, Qt::Checked);
    }
    for (const gradestats::TSubjectListInfo& s : gradestats::ExamSubjects(data(), ExamId, 0, -1))
        ComboBox2->addItem(s.SubjectName_c);
    ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
    ChosenSubject = ComboBox2->currentText();
}

bool TDSelProjectF::acceptKind() {
    if (ComboBox2->count() == 0)
        return false;
    SubjectId.clear();
    DisplaySubjects.clear();
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView2->topLevelItem(i);
        if (SubjectId.isEmpty() && item->text(0) == ChosenSubject)
            SubjectId = item->data(0, kItemDataRole).toString();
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
    kindPanel()->layout()->addWidget(new QLabel(QStringLiteral("选择要统计各项指标的科目"), kindPanel()));
    ListView2 = new QTreeWidget(kindPanel());
    ListView2->setObjectName("ListView2");
    ListView2->setRootIsDecorated(false);
    ListView2->setHeaderLabels({"科目", "满分", "优", "良", "中", "及格", "差"});
    for (int c = 1; c < 7; ++c)
        ListView2->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    kindPanel()->layout()->addWidget(ListView2);
    Edit1 = new QLineEdit(kindPanel());
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(200);
    Edit1->setReadOnly(true);
    kindPanel()->layout()->addWidget(Edit1);
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this, [this] { ListView2SelectItem(); });
    start();
}

void TDSelProjectTargetF::examChanged() {
    ListView2->clear();
    Edit1->clear();
    QSqlQuery q = db::run(data(),
                          "Select ID, SubjectName_c, MaxValue, ExcellencePoint, GoodPoint, MiddlingPoint, PassPoint, "
                          "FailPoint From CSubjects Where ExamID=:ExamID and SubjectKind=0 And (InputKind <> 1) Order "
                          "By ID",
                          {{"ExamID", ExamId}});
    while (q.next()) {
        QStringList texts{q.value(1).toString()};
        for (int c = 2; c < 8; ++c)
            texts << q.value(c).toString();
        auto* item = new QTreeWidgetItem(ListView2, texts);
        item->setData(0, kItemDataRole, q.value(0).toString());
        for (int c = 1; c < 7; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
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
    for (int i = 0; i < 5; ++i)
        Lines[i] = item->text(i + 2).toDouble();
    return true;
}
