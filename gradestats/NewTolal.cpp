/*
 * Offers the thirteen statistic kinds of kKinds as rows of ListView1, and the student states read
 * from XCodeData as checkable rows of ListView2. A kind's row index in ListView1 is its kind
 * number, because the rows are added in kKinds order and no other top-level rows are added here.
 * OK (BitBtn1Click) needs a selected kind and at least one ticked state. It then writes the ticked
 * states' text to the system database, sets StateText and KindIndex, and accepts. SetCheckedStates
 * can preset the ticks before the dialog is shown.
 */
#include "gradestats/NewTolal.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "gradestats/StatLookups.h"
#include "markkeep/base/GradeRoutines.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include "ui_NewTolal.h"

#include <QMenu>
#include <QSqlQuery>

// Set by each constructor to the newest dialog; the destructor clears it only while it still
// refers to that dialog.
TDNewTolalF* DNewTolalF = nullptr;

namespace {
// The kinds in their order: the index is the kind.
const struct {
    const char* caption;
    const char* description;
} kKinds[] = {
    {"学生单科成绩排名", "选择班级单位，进行学生单科成绩排名。"},
    {"科目分数段统计", "统计科目成绩的分数段人数。"},
    {"科目成绩指标统计", "统计科目的优秀、及格、差分、标准差等指标人数。"},
    {"班级单科分数段统计", "统计班级单位的单科成绩分数段人数。"},
    {"班级单科成绩指标统计", "统计单科成绩的优秀、及格、差分、标准差等指标人数。"},
    {"学生成绩综合分析", "统计班级单位均及格、均不及格、标准差、标准分等指标。"},
    {"教师综合评比成绩统计", "参考学校各班任课教师综合评比成绩统计(初中适用)"},
    {"学校综合评比成绩统计", "参考学校综合评比成绩统计(初中适用)"},
    {"教师综合评比成绩统计", "参考学校各班任课教师综合评比成绩统计(高中适用)"},
    {"学校综合评比成绩统计", "参考学校综合评比成绩统计(高中适用)"},
    {"毕业考试综合积分表", "小学毕业考试综合积分表"},
    {"成绩分科积分统计表", "初中毕业(高中招生)考试成绩分科(综合)积分统计表"},
    {"联招测试成绩对比表", "初中毕业参加联招测试成绩对比统计"},
};
} // namespace

TDNewTolalF::TDNewTolalF(const QSqlDatabase& connection, const QSqlDatabase& system, QWidget* owner,
                         const std::function<bool(int)>& available)
    : QDialog(owner), ui(std::make_unique<Ui::TDNewTolalF>()), system_(system) {
    ui->setupUi(this);
    DNewTolalF = this;
    ui->ListView1->setColumnWidth(0, 200);
    // An unavailable kind stays listed but disabled, and Qt does not let a disabled row be
    // selected, so it can never become KindIndex.
    for (int kind = 0; kind < int(std::size(kKinds)); ++kind) {
        auto* item = new QTreeWidgetItem(
            ui->ListView1, {QString::fromUtf8(kKinds[kind].caption), QString::fromUtf8(kKinds[kind].description)});
        if (available && !available(kind))
            item->setDisabled(true);
    }
    // The '#Keep Kind#' code value is left out. Each state row keeps its ID under kItemDataRole,
    // the value SetCheckedStates matches and BitBtn1Click collects.
    QSqlQuery states = db::run(connection, "Select ID,CodeValue From XCodeData Where (CodeTypeName='学生状态') and "
                                           "(CodeValue <> '#Keep Kind#') Order By ID");
    while (states.next()) {
        auto* item = new QTreeWidgetItem(ui->ListView2, {states.value(1).toString()});
        item->setData(0, kItemDataRole, states.value(0).toString());
        item->setCheckState(0, Qt::Unchecked);
    }
    // OK starts disabled because no kind is selected yet; ListView1Click enables it as soon as one
    // is.
    ui->BitBtn1->setEnabled(false);
    connect(ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &TDNewTolalF::ListView1Click);
    // Double-clicking a selected kind acts as OK.
    connectGuarded(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->isSelected())
            BitBtn1Click();
    });
    connect(ui->ListView2, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    auto* popup = new QMenu(this);
    int tag = 0;
    // mode is the caption's position (0, 1 or 2) and is handed to SetListViewChecks for ListView2.
    for (const char* caption : {"全    选(&A)", "全    清(&D)", "反向选择(&N)"}) {
        const int mode = tag++;
        popup->addAction(QString::fromUtf8(caption), this,
                         [this, mode] { markkeep::SetListViewChecks(ui->ListView2, mode); });
    }
    connect(ui->ListView2, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(ui->ListView2->viewport()->mapToGlobal(at)); });
    connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TDNewTolalF::~TDNewTolalF() {
    // Without this check, destroying an older dialog would clear the pointer to a newer one.
    if (DNewTolalF == this)
        DNewTolalF = nullptr;
}

void TDNewTolalF::SetCheckedStates(const QString& text) {
    StateText = text;
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView2->topLevelItem(i);
        // Rows are matched by the ID stored under kItemDataRole, not by the caption shown.
        const bool ticked = text.isEmpty() || gradestats::StateTextHas(text, item->data(0, kItemDataRole).toString());
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TDNewTolalF::ListView1Click() {
    ui->BitBtn1->setEnabled(!ui->ListView1->selectedItems().isEmpty());
}

void TDNewTolalF::BitBtn1Click() {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    QStringList ids;
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ListView2->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids << item->data(0, kItemDataRole).toString();
    }
    // With no state ticked, nothing is stored, the dialog stays open and KindIndex keeps its
    // value.
    if (ids.isEmpty()) {
        showInfo(this, QStringLiteral("你没有选择要参加统计的学生状态类型！请选择。"));
        return;
    }
    const QString text = gradestats::StateTextOf(ids);
    // The text is written to the system database only on this OK path, before accept. KindIndex
    // takes the first selected row.
    gradestats::WriteStudentStateText(system_, text);
    StateText = text;
    KindIndex = ui->ListView1->indexOfTopLevelItem(selected.first());
    accept();
}
