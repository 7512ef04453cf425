/*
 * Lets the user pick one kind of statistic from a two-column list built from kKinds. The OK button
 * is enabled only while a row is selected. OK, or a double-click on a selected row, stores the
 * row's index in SelectedKind and accepts the dialog. Cancel rejects it and leaves SelectedKind at
 * -1.
 */
#include "cards/LNewTolal.h"

#include "common/core/CommandGuard.h"
#include "common/core/SharedRoutines.h"

#include "ui_LNewTolal.h"

namespace {
// The kinds in their order: the index is the kind.
const struct {
    // RunKind in the statistics centre reads the index as the kind number, so reordering the
    // entries changes which statistic each row starts.
    const char* caption;
    const char* description;
} kKinds[] = {
    {"学生基本情况统计", "统计学生基本情况数据。"},
    {"学生学籍状态统计", "根据学生状态统计学生人数。"},
    {"学生年龄分段统计", "按年龄段统计学生人数。"},
    {"学生异动情况统计", "按异动类型统计异动人数。"},
    {"学生异动比率统计", "统计学生异动直升率、巩固率及流失率。"},
    {"学生获奖情况统计", "按学生获奖类型统计学生人数。"},
    {"学生处罚情况统计", "按学生处罚类型统计学生人数。"},
};
} // namespace

TLNewTolalF::TLNewTolalF(QWidget* owner) : FormBase(this, nullptr, owner) {
    ui->ListView1->setColumnWidth(0, 200);
    ui->ListView1->setColumnWidth(1, 300);
    for (const auto& kind : kKinds)
        new QTreeWidgetItem(ui->ListView1, {QString::fromUtf8(kind.caption), QString::fromUtf8(kind.description)});
    ui->BitBtn1->setEnabled(false);
    connect(ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &TLNewTolalF::ListView1Click);
    // A double-click runs OK only on a selected item, the same condition that enables the button.
    connectGuarded(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->isSelected())
            BitBtn1Click();
    });
    connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TLNewTolalF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(ui->BitBtn3, &QPushButton::clicked, this, &TLNewTolalF::BitBtn3Click);
}

TLNewTolalF::~TLNewTolalF() = default;

void TLNewTolalF::ListView1Click() {
    ui->BitBtn1->setEnabled(!ui->ListView1->selectedItems().isEmpty());
}

void TLNewTolalF::BitBtn1Click() {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // Rows are added in kKinds order, so the top-level index equals the kind.
    SelectedKind = ui->ListView1->indexOfTopLevelItem(selected.first());
    accept();
}

void TLNewTolalF::BitBtn3Click() {
    RunHelpCommand(this);
}
