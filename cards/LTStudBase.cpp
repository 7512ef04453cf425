/*
 * Lists the student-table columns that can group the statistic. Each row is checkable and holds
 * the column's name and a date flag in item roles. A context menu checks all rows, inverts the
 * checks or unchecks all rows. Execute gathers the checked rows in list order and runs
 * buildStudBaseTotal on them and the chosen units; with nothing checked it only shows a message.
 */
#include "cards/LTStudBase.h"

#include "cards/TotalKinds.h"
#include "cards/UnitSelection.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include "ui_LTStudBase.h"

#include <QMenu>
#include <QSqlQuery>

namespace {
// The field name and the date flag live in item roles, separate from the caption shown in column
// 0.
constexpr int kFieldNameRole = Qt::UserRole + 1;
constexpr int kIsDateRole = Qt::UserRole + 2;
const char* const kNoColumn = "您至少要选择一个数据列！";
} // namespace

TLTStudBaseF::TLTStudBaseF(TTotalsFrame* centre) : FormBase(this, nullptr, centre) {
    setupWizard();
    ui->ColumnList->setColumnWidth(0, 510);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->addAction("全部选择", this, &TLTStudBaseF::CheckAll)->setObjectName("MenuCheckAll");
    PopupMenu2->addAction("反向选择", this, &TLTStudBaseF::InvertChecks)->setObjectName("MenuInvert");
    PopupMenu2->addAction("全部不选", this, &TLTStudBaseF::UncheckAll)->setObjectName("MenuUncheckAll");
    connect(ui->ColumnList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(ui->ColumnList->viewport()->mapToGlobal(at)); });
    fillColumns();
}

TLTStudBaseF::~TLTStudBaseF() = default;

// Every column of the student table the dictionary offers, photo and remark left out; a dictionary row whose column
// the table does not have is not offered.
void TLTStudBaseF::fillColumns() {
    if (!rollkeep::LDmlF)
        return;
    // The table's actual column names, compared case-insensitively below, filter out dictionary
    // rows whose column the table does not have.
    const QStringList existing = db::columnNames(rollkeep::LDmlF->ADOConnTeacher(), QStringLiteral("XStudents"));
    DbQuery& dict = rollkeep::LDmlF->LQyDataDict_TblInfo;
    dict.close();
    dict.setParam("ATableName", "XStudents");
    dict.open();
    QSqlQuery& q = dict.query();
    while (q.next()) {
        const QString field = q.value("FieldName").toString();
        // Dictionary rows with a nonzero SystemField are left out along with the photo and remark
        // columns.
        if (q.value("SystemField").toInt() != 0 || field == "Photo" || field == "NoteText" ||
            !existing.contains(field, Qt::CaseInsensitive))
            continue;
        auto* item = new QTreeWidgetItem(ui->ColumnList);
        item->setText(0, q.value("FieldName_c").toString());
        item->setData(0, kFieldNameRole, field);
        // The date flag holds only where the dictionary's data type is exactly "日期".
        item->setData(0, kIsDateRole, q.value("FieldDataType").toString() == "日期");
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every row starts unchecked, so Execute refuses until the user checks at least one row.
        item->setCheckState(0, Qt::Unchecked);
    }
    dict.close();
}

QList<StudBaseField> TLTStudBaseF::checkedFields() const {
    QList<StudBaseField> fields;
    for (int i = 0; i < ui->ColumnList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ColumnList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            fields.append(
                {item->data(0, kFieldNameRole).toString(), item->text(0), item->data(0, kIsDateRole).toBool()});
    }
    return fields;
}

void TLTStudBaseF::CheckAll() {
    for (int i = 0; i < ui->ColumnList->topLevelItemCount(); ++i)
        ui->ColumnList->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TLTStudBaseF::InvertChecks() {
    for (int i = 0; i < ui->ColumnList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->ColumnList->topLevelItem(i);
        // Anything not fully checked counts as unchecked and becomes checked.
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TLTStudBaseF::UncheckAll() {
    for (int i = 0; i < ui->ColumnList->topLevelItemCount(); ++i)
        ui->ColumnList->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void TLTStudBaseF::ExecuteClick() {
    const QList<StudBaseField> fields = checkedFields();
    if (fields.isEmpty()) {
        showInfo(this, QString::fromUtf8(kNoColumn));
        return;
    }
    const QList<TotalUnit> chosen = units()->units();
    runTotal(QStringLiteral("学生基本情况统计表"),
             [chosen, fields](const QSqlDatabase& connection, Progress& progress) {
                 return buildStudBaseTotal(connection, chosen, fields, progress);
             });
}
