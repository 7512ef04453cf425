/*
 * Imports entrants from Access, Paradox or dBase files. A radio button picks the kind and file
 * filter and resets everything. Choosing a file lists its tables for Access, or opens the file as
 * its one table for the others. openSource reads the whole table into source_. Its columns are
 * mapped to import fields, and a trial read takes every source row. The import empties source_ and
 * sets sourceOpen_ false, so a later trial reads the table again from FileName and TableName.
 * SourceKind 1, 2 and 3 stand for Access, Paradox and dBase throughout.
 */
#include "roll/DDBFromOtherDB.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/Dialogs.h"
#include "ui_DDBFromOtherDB.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

TDDBFromOtherDBF* DDBFromOtherDBF = nullptr;

using namespace admission_import;

namespace {

const QString kNotADatabase = QStringLiteral("你所选择的数据库文件属性不正确，系统不能正确连接！");
// The source rows shown in the source grid.
constexpr int kShownSourceRows = 1000;

} // namespace

TDDBFromOtherDBF::TDDBFromOtherDBF(QWidget* owner) : FormBase(this, &DDBFromOtherDBF, owner) {
    FillAvailableScreen(this);

    files_ = attachFileList(ui->FileListBox1, [this](const QString& path) { chooseFile(path); });
    connect(ui->ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { runGuarded(this, [&] { openSource(item->text()); }); });

    ui->ListView1->setHeaderLabels({"字段名", "字段中文名", "类型"});
    for (int c = 0; c < 3; ++c)
        ui->ListView1->setColumnWidth(c, QList<int>{48, 72, 36}[c]);
    ui->ListView2->setHeaderLabels({"字段名"});
    ui->ListView3->setHeaderLabels({"外部字段", "→", "系统字段", "类型"});
    for (int c = 0; c < 4; ++c)
        ui->ListView3->setColumnWidth(c, QList<int>{64, 24, 64, 36}[c]);

    TLDmlBase* dml = sharedDml();
    fields_ = importFields(dml ? dml->ADOConnTeacher() : QSqlDatabase());
    fillFieldList(ui->ListView1, fields_);
    trial_ = new ImportTrialGrid(ui->DBGrid1, ui->Label9, QStringLiteral("临时数据库："), fields_);
    trial_->changed = [this](bool hasRows) { trialChanged(hasRows); };

    connect(ui->ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        ui->Label5->setText(item ? QStringLiteral("系统字段：[") + item->text(1) + "]" : QStringLiteral("系统字段："));
    });
    connect(ui->ListView2, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        ui->Label6->setText(item ? QStringLiteral("外部字段：[") + item->text(0) + "]" : QStringLiteral("外部字段："));
    });
    attachMappingMenu(ui->ListView3, &mappings_, [this] { mappingsChanged(); });

    // Each button captures its own tag by value: RadioButton1 gives 1, RadioButton2 gives 2,
    // RadioButton3 gives 3.
    int tag = 1;
    for (QRadioButton* radio : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3}) {
        connect(radio, &QRadioButton::clicked, this, [this, tag] { RadioButton1Click(tag); });
        ++tag;
    }
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDBFromOtherDBF::Button1Click);
    connectGuarded(ui->Button5, &QPushButton::clicked, this, &TDDBFromOtherDBF::Button5Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDBFromOtherDBF::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, [this] { trial_->deleteCurrent(); });
    connectGuarded(ui->Button4, &QPushButton::clicked, this, &TDDBFromOtherDBF::Button4Click);
    connect(ui->Button7, &QPushButton::clicked, this, [this] { trial_->clear(); });
    connect(ui->Button6, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog starts as Access with no file, table or mappings.
    RadioButton1Click(1);
    trial_->refresh();
}

TDDBFromOtherDBF::~TDDBFromOtherDBF() = default;

legacy_tables::Kind TDDBFromOtherDBF::kind() const {
    // Any SourceKind other than 1 or 2 is read as dBase.
    return SourceKind == 1   ? legacy_tables::Kind::Access
           : SourceKind == 2 ? legacy_tables::Kind::Paradox
                             : legacy_tables::Kind::DBase;
}

void TDDBFromOtherDBF::RadioButton1Click(int kind) {
    SourceKind = kind;
    files_->setNameFilters({kind == 1 ? "*.mdb" : kind == 2 ? "*.db" : "*.dbf"});
    FileName.clear();
    TableName.clear();
    // Mappings refer to columns by index, so they are cleared together with the source when the
    // kind changes.
    source_ = {};
    sourceOpen_ = false;
    mappings_.clear();
    ui->ListBox1->clear();
    showSource();
    mappingsChanged();
    // The Access table list is shown only for kind 1.
    ui->AccessList->setVisible(kind == 1);
    ui->Notebook->setCurrentIndex(0);
    ui->Button5->setText(QStringLiteral("下一步>&>"));
}

void TDDBFromOtherDBF::chooseFile(const QString& path) {
    HourglassCursor hourglass;
    QStringList tables;
    QString error;
    // The reader's error text is dropped; any failure shows kNotADatabase.
    if (!legacy_tables::tableNames(kind(), path, &tables, &error)) {
        showInfo(this, kNotADatabase);
        return;
    }
    FileName = path;
    // For Access the database is the file itself; for Paradox and dBase it is the file's folder.
    DatabaseName = SourceKind == 1 ? path : QFileInfo(path).absolutePath();
    ui->ListBox1->clear();
    if (SourceKind == 1) {
        ui->ListBox1->addItems(tables);
        if (!tables.isEmpty())
            openSource(tables.first());
    } else {
        // For Paradox and dBase the path is passed as the table, and openSource turns it into a
        // table name.
        openSource(path);
    }
}

void TDDBFromOtherDBF::openSource(const QString& table) {
    HourglassCursor hourglass;
    legacy_tables::Table read;
    QString error;
    // TableName keeps the unconverted value (the path for Paradox and dBase); Button2Click
    // converts it again the same way.
    const QString name = SourceKind == 1 ? table : legacy_tables::tableNameOfFile(table);
    if (!legacy_tables::readTable(kind(), FileName, name, &read, &error)) {
        showInfo(this, kNotADatabase);
        return;
    }
    TableName = table;
    source_ = std::move(read);
    sourceOpen_ = true;
    // The previous mappings index the previous table's columns, so they are dropped.
    mappings_.clear();
    showSource();
    mappingsChanged();
}

void TDDBFromOtherDBF::showSource() {
    ui->ListView2->clear();
    // Columns stay listed even after an import has emptied the rows, so mappings can still be
    // added while the grid shows nothing.
    for (const QString& column : source_.columns)
        new QTreeWidgetItem(ui->ListView2, {column});
    // Only the first kShownSourceRows rows go into the grid, and none while the source is closed.
    const int shown = sourceOpen_ ? int(qMin<qsizetype>(source_.rows.size(), kShownSourceRows)) : 0;
    ui->DBGrid2->clear();
    ui->DBGrid2->setColumnCount(sourceOpen_ ? int(source_.columns.size()) : 0);
    ui->DBGrid2->setHorizontalHeaderLabels(source_.columns);
    ui->DBGrid2->setRowCount(shown);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < source_.columns.size(); ++c)
            ui->DBGrid2->setItem(r, c, new QTableWidgetItem(shownImportValue(source_.value(r, c))));
    // The label gives the full row count, not the number shown in the grid.
    ui->Label8->setText(sourceOpen_ && !source_.rows.isEmpty()
                            ? QStringLiteral("外部数据：记录数【:") + QString::number(source_.rows.size()) + "】"
                            : QStringLiteral("外部数据："));
    // Mapping is possible only while the source has columns.
    ui->Button1->setEnabled(!source_.columns.isEmpty());
}

void TDDBFromOtherDBF::Button1Click() {
    if (ui->ListView1->topLevelItemCount() == 0 || ui->ListView2->topLevelItemCount() == 0)
        return;
    if (!ui->ListView1->currentItem())
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(0));
    if (!ui->ListView2->currentItem())
        ui->ListView2->setCurrentItem(ui->ListView2->topLevelItem(0));
    const int field = ui->ListView1->indexOfTopLevelItem(ui->ListView1->currentItem());
    const int column = ui->ListView2->indexOfTopLevelItem(ui->ListView2->currentItem());
    // value() gives an empty caption for an index outside the column list.
    const QString refusal = mappings_.add({column, source_.columns.value(column), fields_[field]});
    if (!refusal.isEmpty()) {
        showInfo(this, refusal);
        return;
    }
    mappingsChanged();
    // Fields listed in the same order pair up by repeated clicks.
    if (field + 1 < ui->ListView1->topLevelItemCount() && column + 1 < ui->ListView2->topLevelItemCount()) {
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(field + 1));
        ui->ListView2->setCurrentItem(ui->ListView2->topLevelItem(column + 1));
    }
}

void TDDBFromOtherDBF::mappingsChanged() {
    showMappings(ui->ListView3, mappings_);
    ui->Button2->setEnabled(!mappings_.isEmpty());
    // The next-page button is enabled only while mappings exist.
    ui->Button5->setEnabled(!mappings_.isEmpty());
}

void TDDBFromOtherDBF::Button5Click() {
    const bool toSecond = ui->Notebook->currentIndex() == 0;
    ui->Notebook->setCurrentIndex(toSecond ? 1 : 0);
    ui->Button5->setText(toSecond ? QStringLiteral("&<<上一步") : QStringLiteral("下一步>&>"));
}

void TDDBFromOtherDBF::Button2Click() {
    HourglassCursor hourglass;
    // The source is read again when the import closed it.
    if (!sourceOpen_ && !FileName.isEmpty()) {
        legacy_tables::Table read;
        const QString name = SourceKind == 1 ? TableName : legacy_tables::tableNameOfFile(TableName);
        // A failed re-read is not reported here; sourceOpen_ stays false and the message below
        // follows.
        if (legacy_tables::readTable(kind(), FileName, name, &read)) {
            source_ = std::move(read);
            sourceOpen_ = true;
            showSource();
        }
    }
    if (!sourceOpen_) {
        showImportMessage(this, QStringLiteral("尝试导入数据失败!请重试"));
        return;
    }
    // The whole table is read: from row 1 to the number of rows.
    const TrialOutcome outcome =
        trial_->readRows(source_, 1, int(source_.rows.size()), mappings_.rows(), ui->ProgressBar1);
    if (outcome.failedRow >= 0)
        showImportMessage(this, QStringLiteral("尝试导入数据失败!请重试") + "\n" +
                                    QStringLiteral("第%1条记录的数据不能存入对应的字段。").arg(outcome.failedRow));
    else
        showImportMessage(this, QStringLiteral("尝试导入数据成功!"));
}

void TDDBFromOtherDBF::Button4Click() {
    HourglassCursor hourglass;
    // The import closes the source.
    source_.rows.clear();
    sourceOpen_ = false;
    showSource();
    // Focus goes to Button6, the close button, only after a successful import.
    if (trial_->importRows(this, mappings_.rows(), ui->ProgressBar1))
        ui->Button6->setFocus();
}

void TDDBFromOtherDBF::trialChanged(bool hasRows) {
    // A new trial read needs an empty trial table and at least one mapping, while delete, import
    // and clear need rows.
    ui->Button2->setEnabled(!hasRows && !mappings_.isEmpty());
    for (QPushButton* b : {ui->Button3, ui->Button4, ui->Button7})
        b->setEnabled(hasRows);
}
