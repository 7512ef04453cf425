#include "roll/DDBFromExcel.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "ui_DDBFromExcel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>

TDDBFromExcelF* DDBFromExcelF = nullptr;

using namespace admission_import;

namespace {

const QString kTitle = QStringLiteral("CorvaneSoftWare");
// The rows of the chosen sheet shown in place of the workbook itself.
constexpr int kPreviewRows = 50;

void inform(QWidget* parent, const QString& text) {
    showMessageBox(parent, kTitle, text, MsgIcon::Information);
}

QSqlDatabase dataConnection() {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

QString shownValue(const QVariant& value) {
    return value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
}

} // namespace

TDDBFromExcelF::TDDBFromExcelF(QWidget* owner) : FormBase(this, &DDBFromExcelF, owner) {
    if (QScreen* screen = QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    files_ = new QFileSystemModel(this);
    files_->setNameFilters({"*.xls", "*.xlsx"});
    files_->setNameFilterDisables(false);
    files_->setRootPath(QDir::homePath());
    ui->FileListBox1->setModel(files_);
    for (int c = 1; c < files_->columnCount(); ++c)
        ui->FileListBox1->hideColumn(c);
    setFolder(QDir::homePath());
    connect(ui->FileListBox1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !files_->isDir(index))
            runGuarded(this, [&] { chooseFile(files_->filePath(index)); });
    });

    ui->ListView1->setHeaderLabels({"字段名", "字段中文名", "类型"});
    ui->ListView1->setColumnWidth(0, 48);
    ui->ListView1->setColumnWidth(1, 86);
    ui->ListView2->setHeaderLabels({"Excel列", "→", "字段名称", "类型"});
    for (int c = 0; c < 4; ++c)
        ui->ListView2->setColumnWidth(c, QList<int>{60, 24, 68, 36}[c]);

    fields_ = importFields(dataConnection());
    trial_.fields = fields_;
    for (const Field& field : fields_) {
        auto* item = new QTreeWidgetItem(ui->ListView1, {field.name, field.caption, field.type});
        item->setData(0, Qt::UserRole, field.name);
    }
    ui->DBGrid1->setColumnCount(int(fields_.size()));
    for (int c = 0; c < fields_.size(); ++c) {
        ui->DBGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(fields_[c].caption));
        if (fields_[c].width != -1)
            ui->DBGrid1->setColumnWidth(c, fields_[c].width);
    }
    ui->Notebook->setCurrentIndex(0);

    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("全清(&A)")), &QAction::triggered, this, [this] { A1Click(true); });
    connect(menu->addAction(QStringLiteral("删除(&D)")), &QAction::triggered, this, [this] { A1Click(false); });
    ui->ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->ListView2, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
        if (!mappings_.isEmpty())
            menu->exec(ui->ListView2->viewport()->mapToGlobal(at));
    });

    connect(ui->ListView1, &QTreeWidget::currentItemChanged, this, [this] { ListView1SelectItem(); });
    connect(ui->DBGrid1, &QTableWidget::cellChanged, this,
            [this](int row, int column) { runGuarded(this, [&] { trialCellEdited(row, column); }); });
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TDDBFromExcelF::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDBFromExcelF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDBFromExcelF::Button2Click);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &TDDBFromExcelF::Button6Click);
    connectGuarded(ui->Button5, &QPushButton::clicked, this, &TDDBFromExcelF::Button5Click);
    connectGuarded(ui->Button7, &QPushButton::clicked, this, &TDDBFromExcelF::Button7Click);
    mappingsChanged();
    showTrial();
}

TDDBFromExcelF::~TDDBFromExcelF() = default;

void TDDBFromExcelF::setFolder(const QString& folder) {
    ui->FileListBox1->setRootIndex(files_->setRootPath(folder));
}

void TDDBFromExcelF::chooseFile(const QString& path) {
    HourglassCursor hourglass;
    legacy_tables::Table table;
    QString error;
    if (!legacy_tables::readTable(legacy_tables::Kind::Workbook, path, {}, &table, &error)) {
        showInfo(this, QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"));
        return;
    }
    FileName = path;
    ShortFileName = QFileInfo(path).fileName();
    ui->Button3->setEnabled(!FileName.isEmpty());
    ui->Label2->setText("【" + path + "】");
    ui->OleContainer1->setEnabled(true);
    const int rows = int(qMin<qsizetype>(table.rows.size(), kPreviewRows));
    ui->OleContainer1->setRowCount(rows);
    ui->OleContainer1->setColumnCount(int(table.columns.size()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.columns.size(); ++c)
            ui->OleContainer1->setItem(r, c, new QTableWidgetItem(shownValue(table.value(r, c))));
}

void TDDBFromExcelF::Button3Click() {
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
    if (!ui->ListView1->currentItem())
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(0));
    const int at = ui->ListView1->indexOfTopLevelItem(ui->ListView1->currentItem());
    const int column = ui->SpinEdit1->value() - 1;
    const QString refusal = mappings_.add({column, worksheetColumnCaption(column), fields_[at]});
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

void TDDBFromExcelF::A1Click(bool all) {
    if (all)
        ui->ListView2->selectAll();
    QList<int> rows;
    for (QTreeWidgetItem* item : ui->ListView2->selectedItems())
        rows << ui->ListView2->indexOfTopLevelItem(item);
    mappings_.remove(rows);
    mappingsChanged();
}

void TDDBFromExcelF::mappingsChanged() {
    ui->ListView2->clear();
    for (const Mapping& m : mappings_.rows()) {
        auto* item = new QTreeWidgetItem(ui->ListView2, {m.sourceName, "→", m.field.caption, m.field.type});
        item->setData(0, Qt::UserRole, m.field.name);
    }
    ui->Button2->setEnabled(!mappings_.isEmpty());
}

void TDDBFromExcelF::Button2Click() {
    const int first = ui->SpinEdit2->value();
    const int last = ui->SpinEdit3->value();
    if (first == 0 && last == 0) {
        inform(this, QStringLiteral("请选择要转入EXCEL表中的起止行,以便正确导入数据！"));
        return;
    }
    if (last < first) {
        inform(this, QStringLiteral("选择错误，起始行必须比截止行小！"));
        return;
    }
    HourglassCursor hourglass;
    legacy_tables::Table table;
    QString error;
    if (FileName.isEmpty() || !legacy_tables::readTable(legacy_tables::Kind::Workbook, FileName, {}, &table, &error)) {
        showInfo(this, QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"));
        return;
    }
    ui->ProgressBar1->setRange(0, last - first);
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    const TrialOutcome outcome = runTrial(table, first, last, mappings_.rows(), &trial_, [this](int done) {
        if (done % 256 == 0)
            ui->ProgressBar1->setValue(done);
    });
    ui->ProgressBar1->hide();
    showTrial();
    if (outcome.failedRow >= 0)
        inform(this, QStringLiteral("尝试导入失败!请检查数据系统字段与Excel列是否对应。") + "\n" +
                         QStringLiteral("第%1行的数据不能存入对应的字段。").arg(outcome.failedRow));
    else
        inform(this, QStringLiteral("尝试导入成功!"));
}

void TDDBFromExcelF::Button6Click() {
    const int row = ui->DBGrid1->currentRow();
    if (row < 0 || row >= trial_.rows.size())
        return;
    trial_.rows.removeAt(row);
    showTrial();
}

void TDDBFromExcelF::Button5Click() {
    trial_.rows.clear();
    showTrial();
}

void TDDBFromExcelF::Button7Click() {
    HourglassCursor hourglass;
    ui->ProgressBar1->setRange(0, qMax(0, int(trial_.rows.size()) - 1));
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    try {
        importTrial(dataConnection(), mappings_.rows(), &trial_, [this](int done) {
            if (done % 256 == 0)
                ui->ProgressBar1->setValue(done);
        });
    } catch (const DbError& e) {
        ui->ProgressBar1->hide();
        showTrial();
        showFailure(this, QStringLiteral("导入数据失败!请重试"), e.message());
        return;
    }
    ui->ProgressBar1->hide();
    showTrial();
    inform(this, QStringLiteral("导入数据成功!"));
    ui->Button4->setFocus();
}

void TDDBFromExcelF::showTrial() {
    filling_ = true;
    ui->DBGrid1->setRowCount(int(trial_.rows.size()));
    for (int r = 0; r < trial_.rows.size(); ++r)
        for (int c = 0; c < trial_.fields.size(); ++c)
            ui->DBGrid1->setItem(r, c, new QTableWidgetItem(shownValue(trial_.rows[r][c])));
    filling_ = false;
    trialChanged();
}

void TDDBFromExcelF::trialCellEdited(int row, int column) {
    if (filling_ || row >= trial_.rows.size() || column >= trial_.fields.size())
        return;
    QTableWidgetItem* item = ui->DBGrid1->item(row, column);
    QVariant stored;
    const Field& field = trial_.fields[column];
    const QString text = item ? item->text() : QString();
    const bool isDate = field.type == QStringLiteral("日期");
    if (!storedValue(text, field.type, &stored) || (isDate && !text.trimmed().isEmpty() && stored.isNull())) {
        showInfo(this, isDate ? QStringLiteral("你录入的日期型数据有误，请重新录入！")
                              : QStringLiteral("你录入的数值数据有误，请重新录入！"));
        filling_ = true;
        if (item)
            item->setText(shownValue(trial_.rows[row][column]));
        filling_ = false;
        return;
    }
    trial_.rows[row][column] = stored;
}

void TDDBFromExcelF::trialChanged() {
    const bool hasRows = !trial_.rows.isEmpty();
    ui->Label8->setText(hasRows ? QStringLiteral("临时数据库导入查看：记录数【:") +
                                      QString::number(trial_.rows.size()) + "】"
                                : QStringLiteral("临时数据库导入查看："));
    ui->Button2->setEnabled(!hasRows && !mappings_.isEmpty());
    for (QPushButton* b : {ui->Button5, ui->Button6, ui->Button7})
        b->setEnabled(hasRows);
}
