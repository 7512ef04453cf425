/*
 * A two-page import wizard. Page one picks a workbook from the file list and previews the first
 * rows of its active worksheet. Page two maps worksheet columns to import fields, reads a chosen
 * row range into the ImportTrialGrid, and imports from there. The workbook is read again for the
 * trial, so the trial uses the file as it stands then, not the preview. Button states follow
 * mappings_ through mappingsChanged and the trial rows through trialChanged.
 */
#include "roll/DDBFromExcel.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "ui_DDBFromExcel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

TDDBFromExcelF* DDBFromExcelF = nullptr;

using namespace admission_import;

namespace {

// The rows of the chosen sheet shown in place of the workbook itself.
constexpr int kPreviewRows = 50;

QSqlDatabase dataConnection() {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

} // namespace

TDDBFromExcelF::TDDBFromExcelF(QWidget* owner) : FormBase(this, &DDBFromExcelF, owner) {
    FillAvailableScreen(this);

    // Choosing a file in the list calls chooseFile with its path.
    files_ = attachFileList(ui->FileListBox1, [this](const QString& path) { chooseFile(path); });
    files_->setNameFilters({"*.xls", "*.xlsx"});

    ui->ListView1->setHeaderLabels({"字段名", "字段中文名", "类型"});
    ui->ListView1->setColumnWidth(0, 48);
    ui->ListView1->setColumnWidth(1, 86);
    ui->ListView2->setHeaderLabels({"Excel列", "→", "字段名称", "类型"});
    for (int c = 0; c < 4; ++c)
        ui->ListView2->setColumnWidth(c, QList<int>{60, 24, 68, 36}[c]);

    fields_ = importFields(dataConnection());
    trial_ = new ImportTrialGrid(ui->DBGrid1, ui->Label8, QStringLiteral("临时数据库导入查看："), fields_);
    // The trial grid reports whether it holds rows, and trialChanged updates the buttons from
    // that.
    trial_->changed = [this](bool hasRows) { trialChanged(hasRows); };
    fillFieldList(ui->ListView1, fields_);
    ui->Notebook->setCurrentIndex(0);

    attachMappingMenu(ui->ListView2, &mappings_, [this] { mappingsChanged(); });

    connect(ui->ListView1, &QTreeWidget::currentItemChanged, this, [this] { ListView1SelectItem(); });
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TDDBFromExcelF::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDBFromExcelF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDBFromExcelF::Button2Click);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &TDDBFromExcelF::Button6Click);
    connectGuarded(ui->Button5, &QPushButton::clicked, this, &TDDBFromExcelF::Button5Click);
    connectGuarded(ui->Button7, &QPushButton::clicked, this, &TDDBFromExcelF::Button7Click);
    // Run once so Button2 starts disabled while there is no mapping.
    mappingsChanged();
    trial_->refresh();
}

TDDBFromExcelF::~TDDBFromExcelF() = default;

void TDDBFromExcelF::chooseFile(const QString& path) {
    HourglassCursor hourglass;
    legacy_tables::Table table;
    QString error;
    // The reader's error text is dropped; every read failure shows the same message.
    if (!legacy_tables::readActiveWorksheet(path, &table, &error)) {
        showInfo(this, QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"));
        return;
    }
    FileName = path;
    ShortFileName = QFileInfo(path).fileName();
    ui->Button3->setEnabled(!FileName.isEmpty());
    ui->Label2->setText("【" + path + "】");
    ui->OleContainer1->setEnabled(true);
    // The preview is capped at kPreviewRows rows but shows every column.
    const int rows = int(qMin<qsizetype>(table.rows.size(), kPreviewRows));
    ui->OleContainer1->setRowCount(rows);
    ui->OleContainer1->setColumnCount(int(table.columns.size()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.columns.size(); ++c)
            ui->OleContainer1->setItem(r, c, new QTableWidgetItem(shownImportValue(table.value(r, c))));
}

void TDDBFromExcelF::Button3Click() {
    // One button toggles between the two pages, and its caption names the direction of the next
    // click.
    const bool toSecond = ui->Notebook->currentIndex() == 0;
    ui->Notebook->setCurrentIndex(toSecond ? 1 : 0);
    ui->Button3->setText(toSecond ? QStringLiteral("&<<上一步") : QStringLiteral("下一步>&>"));
}

void TDDBFromExcelF::ListView1SelectItem() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    ui->Label3->setText(item ? QStringLiteral("系统字段： [") + item->text(1) + "]" : QStringLiteral("系统字段："));
}

void TDDBFromExcelF::Button1Click() {
    if (ui->ListView1->topLevelItemCount() == 0)
        return;
    // With no current field, the first field is taken.
    if (!ui->ListView1->currentItem())
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(0));
    const int at = ui->ListView1->indexOfTopLevelItem(ui->ListView1->currentItem());
    // SpinEdit1 counts from 1 and the mapping from 0: a value of 3 maps column 2, captioned by
    // worksheetColumnCaption(2).
    const int column = ui->SpinEdit1->value() - 1;
    const QString refusal = mappings_.add({column, worksheetColumnCaption(column), fields_[at]});
    // A non-empty string means the mapping was refused, and nothing changes.
    if (!refusal.isEmpty()) {
        showInfo(this, refusal);
        return;
    }
    mappingsChanged();
    // Consecutive fields take consecutive columns.
    if (at + 1 < ui->ListView1->topLevelItemCount()) {
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(at + 1));
        ui->SpinEdit1->setValue(ui->SpinEdit1->value() + 1);
    }
}

void TDDBFromExcelF::mappingsChanged() {
    showMappings(ui->ListView2, mappings_);
    ui->Button2->setEnabled(!mappings_.isEmpty());
}

void TDDBFromExcelF::Button2Click() {
    const int first = ui->SpinEdit2->value();
    const int last = ui->SpinEdit3->value();
    // Both at 0 means no range was chosen. Equal values are allowed and read a single row.
    if (first == 0 && last == 0) {
        showImportMessage(this, QStringLiteral("请选择要转入EXCEL表中的起止行,以便正确导入数据！"));
        return;
    }
    if (last < first) {
        showImportMessage(this, QStringLiteral("选择错误，起始行必须比截止行小！"));
        return;
    }
    HourglassCursor hourglass;
    legacy_tables::Table table;
    QString error;
    // The workbook is read again from FileName here, not taken from the preview.
    if (FileName.isEmpty() || !legacy_tables::readActiveWorksheet(FileName, &table, &error)) {
        showInfo(this, QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"));
        return;
    }
    const TrialOutcome outcome = trial_->readRows(table, first, last, mappings_.rows(), ui->ProgressBar1);
    // A non-negative failedRow reports the row that could not be stored.
    if (outcome.failedRow >= 0)
        showImportMessage(this, QStringLiteral("尝试导入失败!请检查数据系统字段与Excel列是否对应。") + "\n" +
                                    QStringLiteral("第%1行的数据不能存入对应的字段。").arg(outcome.failedRow));
    else
        showImportMessage(this, QStringLiteral("尝试导入成功!"));
}

void TDDBFromExcelF::Button6Click() {
    trial_->deleteCurrent();
}

void TDDBFromExcelF::Button5Click() {
    trial_->clear();
}

void TDDBFromExcelF::Button7Click() {
    HourglassCursor hourglass;
    // Focus goes to Button4, the close button, only when the import succeeds.
    if (trial_->importRows(this, mappings_.rows(), ui->ProgressBar1))
        ui->Button4->setFocus();
}

void TDDBFromExcelF::trialChanged(bool hasRows) {
    // A new trial read needs an empty trial table, while delete, clear and import need rows.
    ui->Button2->setEnabled(!hasRows && !mappings_.isEmpty());
    for (QPushButton* b : {ui->Button5, ui->Button6, ui->Button7})
        b->setEnabled(hasRows);
}
