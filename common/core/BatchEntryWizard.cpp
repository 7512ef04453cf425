/*
 * Implements the batch-entry wizard and the adapter that turns a grid's list into its target.
 * GridBatchTarget fills the target's callbacks: it offers the grid's shown, editable fields,
 * checks dates and numbers, and turns each value into its column's stored form, keyed by field.
 * The constructor lists the target's rows on the left and keeps each row's ID on its item. Its
 * rows' controls stay disabled until the destructor. Page 1 moves items between the two lists,
 * Next builds the value table with one row per offered column, and Execute collects the
 * non-skipped values, checks them, asks, and passes the chosen items' IDs to write.
 */
#include "common/core/BatchEntryWizard.h"

#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "common/core/GridColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/Hourglass.h"
#include "common/core/ItemLists.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "ui_BatchEntryWizard.h"

#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>

namespace {

// Each list item keeps its row's "ID" under this role; Button6Click reads it back to give write
// the chosen IDs.
constexpr int kIdRole = Qt::UserRole;

// The value table's model: the caption column in its colour.
class ValuesModel : public DataSetModel {
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the background of the caption column F1 is changed; every other role and column
        // comes from the base model.
        if (role == Qt::BackgroundRole && fieldName(index.column()) == "F1")
            return QColor(209, 223, 224);
        return DataSetModel::data(index, role);
    }
};

// A typed value as its column keeps it: a date in its one form, a number as the number, nothing for an empty value.
// The value has passed the check.
QVariant columnValue(DataSet::Type type, const QString& text) {
    // An empty value becomes a null QVariant, so write receives null for it.
    if (text.isEmpty())
        return QVariant();
    if (type == DataSet::Type::Date)
        return storedDateText(text);
    // A Float column gets the whole number typedInt gives as well; when typedInt gives nothing,
    // the text itself is kept.
    if (type == DataSet::Type::Integer || type == DataSet::Type::Float)
        if (const std::optional<int> n = typedInt(text))
            return *n;
    return text;
}

} // namespace

BatchEntryTarget GridBatchTarget(const BatchEntrySource& source) {
    BatchEntryTarget target;
    target.rows = source.rows;
    target.caption = source.caption;
    target.reselectAfterMove = source.reselectAfterMove;
    // The lambda copies source, so the columns are read when Next is pressed, in the grid's shown
    // order at that moment; the copied rows, grid and model pointers must still be valid then.
    target.columns = [source] {
        // The list's columns as the user sees them, those that take a typed value.
        QList<BatchEntryValue> columns;
        const DataSetModel* model = source.model;
        for (int column : grid_columns::shownColumns(source.grid)) {
            const int field = model->fieldColumn(column);
            // A shown column with no field behind it (negative index) is passed over, like a
            // read-only one.
            if (field < 0 || model->isColumnReadOnly(column))
                continue;
            const DataSet::Column& c = source.rows->column(field);
            // Bool, Blob and auto-increment columns, and fields in neverOffered (compared
            // case-insensitively), are never offered.
            if (c.type == DataSet::Type::Bool || c.type == DataSet::Type::Blob || c.autoIncrement ||
                source.neverOffered.contains(c.name, Qt::CaseInsensitive))
                continue;
            // The value stays empty here; Button2Click puts SkipValue into each row instead.
            columns << BatchEntryValue{model->caption(column), c.name, QString()};
        }
        return columns;
    };
    // The row's key is the field name, so the menu is looked up by field and caption.
    target.codeValues = [source](const BatchEntryValue& row) { return source.codeValues(row.key, row.caption); };
    target.check = [rows = source.rows](const QList<BatchEntryValue>& values) {
        for (const BatchEntryValue& v : values) {
            // Every key comes from columns(), so it names an existing field of rows.
            const DataSet::Type type = rows->column(rows->columnIndex(v.key)).type;
            // The first faulty value ends the check with its message; later values are not looked
            // at.
            if (type == DataSet::Type::Date && storedDateText(v.value).isNull())
                return QStringLiteral("你录入的日期型数据有误，请重新录入！");
            if ((type == DataSet::Type::Integer || type == DataSet::Type::Float) && !typedInt(v.value))
                return QStringLiteral("你录入的数值数据有误，请重新录入！");
        }
        return QString();
    };
    target.write = [write = source.write, rows = source.rows](const QList<qlonglong>& ids,
                                                              const QList<BatchEntryValue>& values) {
        QVariantMap fieldValues;
        for (const BatchEntryValue& v : values)
            fieldValues.insert(v.key, columnValue(rows->column(rows->columnIndex(v.key)).type, v.value));
        write(ids, fieldValues);
    };
    return target;
}

const QString& BatchEntryWizard::SkipValue() {
    // Button6Click and entriesMade compare F2 against this exact text to tell a skipped column.
    static const QString value = QStringLiteral("[此列不录入]");
    return value;
}

BatchEntryWizard::BatchEntryWizard(const BatchEntryTarget& target, QWidget* owner)
    : FormBase(this, nullptr, owner), target_(target) {
    ui->PageControl1->setCurrentIndex(0);
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2}) {
        list->setColumnWidth(0, 250);
        // Both viewports are filtered so eventFilter can take drops from the other list.
        list->viewport()->installEventFilter(this);
    }
    // Tag 1 marks the ">>" and "<<" buttons; their slots select every item before moving.
    ui->SpeedButton2->setProperty("Tag", 1);
    ui->SpeedButton4->setProperty("Tag", 1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connectGuarded(PopupMenu1, &QMenu::triggered, this, &BatchEntryWizard::PickValue);
    connectGuarded(ui->SpeedButton1, &QPushButton::clicked, this, &BatchEntryWizard::SpeedButton1Click);
    connectGuarded(ui->SpeedButton2, &QPushButton::clicked, this, &BatchEntryWizard::SpeedButton1Click);
    connectGuarded(ui->SpeedButton3, &QPushButton::clicked, this, &BatchEntryWizard::SpeedButton3Click);
    connectGuarded(ui->SpeedButton4, &QPushButton::clicked, this, &BatchEntryWizard::SpeedButton3Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &BatchEntryWizard::Button2Click);
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &BatchEntryWizard::Button3Click);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &BatchEntryWizard::Button6Click);
    connectGuarded(ui->Button7, &QPushButton::clicked, this, &BatchEntryWizard::Button7Click);
    connectGuarded(ui->DBGrid1, &QTableView::doubleClicked, this, &BatchEntryWizard::DBGrid1DblClick);
    // A value is typed or pasted into its cell as in every editing grid, or picked from the double-click menu; Enter
    // ends the value typed and goes on to the next column's value.
    ui->DBGrid1->setItemDelegate(new PickListDelegate(ui->DBGrid1));
    new GridEnterKeys(ui->DBGrid1);
    GridEnterKeys::setEditable(ui->DBGrid1, true);
    ui->DBGrid1->viewport()->installEventFilter(this);
    // Escape cancels as the cancel buttons do, once the clerk agrees to drop the students chosen and the values typed
    // (an open editor takes its own Escape first and drops only its edit).
    askBeforeEscape(this, [this] { return entriesMade(); });

    // The list's rows stay away from their grid while the wizard is open; the items follow their current order.
    DataSet& rows = *target_.rows;
    // This is paired with enableControls in the destructor.
    rows.disableControls();
    const int id = rows.columnIndex("ID");
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem*> items;
    // The items are built first and added in one call, in the rows' current order.
    items.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto* item = new QTreeWidgetItem(QStringList{target_.caption(r)});
        item->setIcon(0, icon);
        if (id >= 0)
            item->setData(0, kIdRole, rows.value(r, id));
        items << item;
    }
    ui->ListView1->addTopLevelItems(items);
}

BatchEntryWizard::~BatchEntryWizard() {
    target_.rows->enableControls();
}

QTreeWidget* BatchEntryWizard::availableList() const {
    return ui->ListView1;
}

QTreeWidget* BatchEntryWizard::chosenList() const {
    return ui->ListView2;
}

// ---- Page 1: the rows

void BatchEntryWizard::MoveItems(QTreeWidget* from, QTreeWidget* to) {
    moveSelectedItems(from, to, target_.reselectAfterMove);
    // Next can be pressed only while at least one item is chosen.
    ui->Button2->setEnabled(ui->ListView2->topLevelItemCount() > 0);
}

void BatchEntryWizard::SpeedButton1Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->ListView1->selectAll();
    MoveItems(ui->ListView1, ui->ListView2);
}

void BatchEntryWizard::SpeedButton3Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->ListView2->selectAll();
    MoveItems(ui->ListView2, ui->ListView1);
}

bool BatchEntryWizard::acceptsDrop(QObject* list, QObject* source) const {
    // A drop is accepted only from the other list, so dragging within one list moves nothing.
    return (list == ui->ListView1 && source == ui->ListView2) || (list == ui->ListView2 && source == ui->ListView1);
}

void BatchEntryWizard::Button3Click() {
    reject();
}

// ---- Page 2: the values

void BatchEntryWizard::Button2Click() {
    HourglassCursor hourglass;
    // Each press of Next rebuilds the table from scratch, so values typed before are lost.
    ClientDataSet1.clear();
    ClientDataSet1.addColumn("FID", DataSet::Type::Integer, 0, true);
    ClientDataSet1.addColumn("F1", DataSet::Type::Text, 30);
    ClientDataSet1.addColumn("F2", DataSet::Type::Text, 50);
    ClientDataSet1.addColumn("F3", DataSet::Type::Text, 30);
    // Rows are kept in FID order, which is the order columns() returned them in.
    ClientDataSet1.setIndexFieldNames("FID");
    ClientDataSet1.setLogChanges(false);
    for (const BatchEntryValue& column : target_.columns())
        ClientDataSet1.appendRow({{"F1", column.caption}, {"F2", SkipValue()}, {"F3", column.key}});
    // The old model is deleted before the view is given the new one at 519.
    delete values_;
    values_ = new ValuesModel(&ClientDataSet1, this);
    values_->setColumnOrder({"F1", "F2"});
    values_->setCaption("F1", QStringLiteral("列名"));
    values_->setCaption("F2", QStringLiteral("录入值"));
    values_->setColumnWidth("F1", 150);
    values_->setColumnWidth("F2", 450);
    values_->setColumnReadOnly("F1", true);
    values_->setColumnVisible("FID", false);
    values_->setColumnVisible("F3", false);
    ui->DBGrid1->setModel(values_);
    values_->applyToView(ui->DBGrid1);
    ui->PageControl1->setCurrentIndex(1);
}

void BatchEntryWizard::DBGrid1DblClick() {
    const QModelIndex cell = ui->DBGrid1->currentIndex();
    // Only cells of the value column F2 open the menu.
    if (!values_ || !cell.isValid() || values_->fieldName(cell.column()) != "F2")
        return;
    const BatchEntryValue row{ClientDataSet1.value(cell.row(), "F1").toString(),
                              ClientDataSet1.value(cell.row(), "F3").toString(),
                              ClientDataSet1.value(cell.row(), "F2").toString()};
    // With no list there is no menu; with an empty list the menu holds only the skip entry,
    // without a separator.
    const std::optional<QStringList> codes = target_.codeValues(row);
    if (!codes)
        return;
    PopupMenu1->clear();
    for (const QString& code : *codes)
        PopupMenu1->addAction(code);
    if (!codes->isEmpty())
        PopupMenu1->addSeparator();
    PopupMenu1->addAction(SkipValue());
    // The menu opens at the last mouse release in the grid; without a new release since the last
    // menu, the previous point is reused.
    if (mouseUpNew_) {
        menuPoint_ = ui->DBGrid1->viewport()->mapToGlobal(lastMouseUp_);
        mouseUpNew_ = false;
    }
    PopupMenu1->popup(menuPoint_);
}

void BatchEntryWizard::PickValue(QAction* item) {
    const QModelIndex cell = ui->DBGrid1->currentIndex();
    // Picking the skip entry writes SkipValue back, so that column is left alone again.
    if (item && cell.isValid())
        ClientDataSet1.setValue(cell.row(), "F2", item->text());
}

void BatchEntryWizard::Button6Click() {
    // Open editors are committed first so that a value still being typed counts; if a commit
    // fails, nothing happens.
    if (!open_edits::commitAll(this))
        return;
    QList<BatchEntryValue> values;
    // Rows still holding SkipValue are left out of the values.
    for (int r = 0; r < ClientDataSet1.rowCount(); ++r)
        if (ClientDataSet1.value(r, "F2").toString() != SkipValue())
            values << BatchEntryValue{ClientDataSet1.value(r, "F1").toString(),
                                      ClientDataSet1.value(r, "F3").toString(),
                                      ClientDataSet1.value(r, "F2").toString()};
    if (values.isEmpty()) {
        showInfo(this, QStringLiteral("不能执行！您至少要设置一列的值。"));
        return;
    }
    // The check, then the confirmation, come before write, so a faulty value or a "no" writes
    // nothing.
    if (const QString fault = target_.check(values); !fault.isEmpty()) {
        showInfo(this, fault);
        return;
    }
    if (!askYesNo(this, QStringLiteral("真的要执行吗？")))
        return;

    QList<qlonglong> chosen;
    // The IDs follow the order of the right-hand list.
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i)
        chosen << ui->ListView2->topLevelItem(i)->data(0, kIdRole).toLongLong();
    {
        // The hourglass is scoped to write alone, so the finish box shows the normal cursor.
        HourglassCursor hourglass;
        target_.write(chosen, values);
    }
    Executed = true;
    showInfo(this, QStringLiteral("批量录入工作执行完成！"));
    accept();
}

void BatchEntryWizard::Button7Click() {
    reject();
}

bool BatchEntryWizard::entriesMade() const {
    // askBeforeEscape uses this answer: a chosen item or any non-skipped value makes Escape ask
    // first.
    if (ui->ListView2->topLevelItemCount() > 0)
        return true;
    for (int r = 0; r < ClientDataSet1.rowCount(); ++r)
        if (ClientDataSet1.value(r, "F2").toString() != SkipValue())
            return true;
    return false;
}

bool BatchEntryWizard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The release position is only recorded, and the event still goes on to the viewport;
        // DBGrid1DblClick uses it as the menu point.
        lastMouseUp_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        mouseUpNew_ = true;
    }
    // handleItemDrop returning true means the drop event on that list was handled here and goes no
    // further.
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2})
        if (watched == list->viewport() &&
            handleItemDrop(
                event, [this, list](QObject* source, const QPoint&) { return acceptsDrop(list, source); },
                [this, list](QObject* source, const QPoint&) { MoveItems(static_cast<QTreeWidget*>(source), list); }))
            return true;
    return QDialog::eventFilter(watched, event);
}
