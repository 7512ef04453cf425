/*
 * Runs a two-page batch-entry wizard over a BatchEntrySource. On page one, row items move between
 * the available list and the chosen list. On page two, Next builds an in-memory value table from
 * the grid's visible, typeable columns. Execute checks the typed values, then hands the chosen IDs
 * and a field-to-value map to the source's write callback. The source's rows have their controls
 * disabled from construction until destruction. The roster constructor fills the source from a
 * StudentGrid, and the protected constructor lets other lists supply their own captions, code
 * menus and writer.
 */
#include "roll/LMultIpt.h"

#include "common/core/CommandGuard.h"
#include "common/core/DictColumns.h"
#include "common/core/GridColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "roll/ItemLists.h"
#include "roll/StudentGrid.h"
#include "ui_LMultIpt.h"

#include <QDate>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>
#include <QTableView>

TLMultIptF* LMultIptF = nullptr;

namespace {
// The item data role that holds each row's ID; it is read back when the chosen list is turned into
// the IDs to write.
constexpr int kIdRole = Qt::UserRole;

// Accepts ISO dates after trimming, both zero-padded and unpadded, e.g. 2021-09-01 and 2021-9-1.
// Other orders and separators are refused, and so is empty text.
bool isDateValue(const QString& text) {
    const QString s = text.trimmed();
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).isValid() ||
           QDate::fromString(s, QStringLiteral("yyyy-M-d")).isValid();
}

// True when the trimmed text parses as an int, e.g. 12 or -3. Text such as 1.5 or an empty string
// gives false.
bool isWholeNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

// The marker in the value column that leaves a column untouched. It is also added as the last
// entry of every code menu, so picking it undoes an earlier pick.
const QString& TLMultIptF::SkipValue() {
    static const QString value = QStringLiteral("[此列不录入]");
    return value;
}

namespace {
// The roster's list: its rows in memory, its dictionary's code classes.
BatchEntrySource rosterSource(StudentGrid& students) {
    BatchEntrySource source;
    source.rows = &students.rows();
    source.grid = students.grid();
    source.model = students.model();
    // The caption reads as [StudentNo] followed by the name. A missing column just leaves its part
    // empty, e.g. "[]" followed by the name when there is no StudentNo column.
    source.caption = [&students](int row) {
        const DataSet& rows = students.rows();
        const int no = rows.columnIndex("StudentNo"), name = rows.columnIndex("Name");
        return "[" + (no >= 0 ? rows.text(row, no) : QString()) + "]" + (name >= 0 ? rows.text(row, name) : QString());
    };
    // The caption argument is ignored here. Only fields whose dictionary column has a positive
    // code class get a menu; all others return nullopt, and their double-click does nothing.
    source.codeValues = [&students](const QString& field, const QString&) -> std::optional<QStringList> {
        const DictColumn* column = students.dictColumn(field);
        if (!column || column->dataCode <= 0)
            return std::nullopt;
        return codeValuesOfClass(students.data(), column->dataCode);
    };
    // The chosen IDs are put into a set once, so each row's check is a hash lookup. Every row
    // whose ID is in the set gets all the given fields overwritten; IDs that match no row are
    // simply not found.
    source.write = [&students](const QList<qlonglong>& ids, const QVariantMap& values) {
        const QSet<qlonglong> chosen(ids.begin(), ids.end());
        DataSet& rows = students.rows();
        const int id = rows.columnIndex("ID");
        for (int r = 0; r < rows.rowCount(); ++r)
            if (chosen.contains(rows.value(r, id).toLongLong()))
                rows.setValues(r, values);
    };
    return source;
}
} // namespace

// Passes global as true, so this wizard is the one that registers itself in LMultIptF.
TLMultIptF::TLMultIptF(StudentGrid& students, QWidget* owner) : TLMultIptF(rosterSource(students), owner, true) {}

TLMultIptF::TLMultIptF(const BatchEntrySource& source, QWidget* owner, bool global)
    : FormBase(this, global ? &LMultIptF : nullptr, owner), source_(source) {
    setObjectName("LMultIptF");
    ui->PageControl1->setCurrentIndex(0);
    // Both viewports get the filter so that drops between the lists pass through eventFilter.
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2}) {
        list->setColumnWidth(0, 250);
        list->viewport()->installEventFilter(this);
    }
    // Tag 1 marks the move-all buttons: their click selects the whole source list before moving.
    ui->SpeedButton2->setProperty("Tag", 1);
    ui->SpeedButton4->setProperty("Tag", 1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connectGuarded(PopupMenu1, &QMenu::triggered, this, &TLMultIptF::PickValue);
    connectGuarded(ui->SpeedButton1, &QPushButton::clicked, this, &TLMultIptF::SpeedButton1Click);
    connectGuarded(ui->SpeedButton2, &QPushButton::clicked, this, &TLMultIptF::SpeedButton1Click);
    connectGuarded(ui->SpeedButton3, &QPushButton::clicked, this, &TLMultIptF::SpeedButton3Click);
    connectGuarded(ui->SpeedButton4, &QPushButton::clicked, this, &TLMultIptF::SpeedButton3Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TLMultIptF::Button2Click);
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TLMultIptF::Button3Click);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &TLMultIptF::Button6Click);
    connectGuarded(ui->Button7, &QPushButton::clicked, this, &TLMultIptF::Button7Click);
    connectGuarded(ui->DBGrid1, &QTableView::doubleClicked, this, &TLMultIptF::DBGrid1DblClick);
    ui->DBGrid1->viewport()->installEventFilter(this);

    // The list's rows stay away from their grid while the wizard is open.
    DataSet& rows = *source_.rows;
    // Paired with enableControls in the destructor, so source_.rows must stay alive for as long as
    // the wizard does.
    rows.disableControls();
    const int id = rows.columnIndex("ID");
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto* item = new QTreeWidgetItem(QStringList{source_.caption(r)});
        item->setIcon(0, icon);
        // Without an ID column the items carry no ID; when the chosen list is read, such an item
        // converts to 0.
        if (id >= 0)
            item->setData(0, kIdRole, rows.value(r, id));
        items << item;
    }
    ui->ListView1->addTopLevelItems(items);
}

TLMultIptF::~TLMultIptF() {
    source_.rows->enableControls();
}

QTreeWidget* TLMultIptF::availableList() const {
    return ui->ListView1;
}

QTreeWidget* TLMultIptF::chosenList() const {
    return ui->ListView2;
}

// ---- Page 1: the students

void TLMultIptF::MoveItems(QTreeWidget* from, QTreeWidget* to) {
    // Next stays enabled only while at least one item sits in the chosen list.
    moveSelectedItems(from, to, source_.reselectAfterMove);
    ui->Button2->setEnabled(ui->ListView2->topLevelItemCount() > 0);
}

void TLMultIptF::SpeedButton1Click() {
    // sender() is null on a direct call; then only the current selection moves.
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->ListView1->selectAll();
    MoveItems(ui->ListView1, ui->ListView2);
}

void TLMultIptF::SpeedButton3Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->ListView2->selectAll();
    MoveItems(ui->ListView2, ui->ListView1);
}

// Only drops across the two lists are taken; a drop from a list onto itself is refused.
bool TLMultIptF::acceptsDrop(QObject* list, QObject* source) const {
    return (list == ui->ListView1 && source == ui->ListView2) || (list == ui->ListView2 && source == ui->ListView1);
}

void TLMultIptF::Button3Click() {
    reject();
}

// ---- Page 2: the values

void TLMultIptF::Button2Click() {
    // Each press rebuilds the value table from scratch, so it reflects the grid's columns as they
    // are shown at that moment.
    HourglassCursor hourglass;
    ClientDataSet1.clear();
    ClientDataSet1.addColumn("FID", DataSet::Type::Integer, 0, true);
    ClientDataSet1.addColumn("F1", DataSet::Type::Text, 30);
    ClientDataSet1.addColumn("F2", DataSet::Type::Text, 50);
    ClientDataSet1.addColumn("F3", DataSet::Type::Text, 30);
    ClientDataSet1.setIndexFieldNames("FID");
    ClientDataSet1.setLogChanges(false);
    // The list's columns as the user sees them, those that take a typed value.
    const DataSetModel* model = source_.model;
    // Columns are taken in the grid's shown order. A column is skipped if it has no field, is
    // read-only, is Bool, Blob or auto-increment, or its field is named in neverOffered (compared
    // case-insensitively).
    for (int column : grid_columns::shownColumns(source_.grid)) {
        const int field = model->fieldColumn(column);
        if (field < 0 || model->isColumnReadOnly(column))
            continue;
        const DataSet::Column& c = source_.rows->column(field);
        if (c.type == DataSet::Type::Bool || c.type == DataSet::Type::Blob || c.autoIncrement ||
            source_.neverOffered.contains(c.name, Qt::CaseInsensitive))
            continue;
        // F3 holds the field name behind the caption the user sees in F1, so validation and
        // writing work by field name. Every row starts on the skip marker.
        ClientDataSet1.appendRow({{"F1", model->caption(column)}, {"F2", SkipValue()}, {"F3", c.name}});
    }
    values_ = new DataSetModel(&ClientDataSet1, this);
    values_->setColumnOrder({"F1", "F2"});
    values_->setCaption("F1", QStringLiteral("列名"));
    values_->setCaption("F2", QStringLiteral("录入值"));
    values_->setColumnWidth("F1", 150);
    values_->setColumnWidth("F2", 450);
    values_->setColumnReadOnly("F1", true);
    values_->setColumnVisible("FID", false);
    values_->setColumnVisible("F3", false);
    auto* delegate = new ColouredColumnsDelegate(ui->DBGrid1);
    delegate->setColumnColour("F1", QColor(209, 223, 224));
    ui->DBGrid1->setItemDelegate(delegate);
    ui->DBGrid1->setModel(values_);
    // Editing starts on a click in an already selected cell or on a key press. Double-click is not
    // an edit trigger, which leaves it for the code menu.
    ui->DBGrid1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    values_->applyToView(ui->DBGrid1);
    ui->PageControl1->setCurrentIndex(1);
}

void TLMultIptF::DBGrid1DblClick() {
    const QModelIndex cell = ui->DBGrid1->currentIndex();
    // Only cells of the value column F2 open the menu; other cells, or a double-click before the
    // table exists, do nothing.
    if (!values_ || !cell.isValid() || values_->fieldName(cell.column()) != "F2")
        return;
    // The lookup uses the hidden field name in F3, with the caption in F1 as the second argument.
    const std::optional<QStringList> codes = source_.codeValues(ClientDataSet1.value(cell.row(), "F3").toString(),
                                                                ClientDataSet1.value(cell.row(), "F1").toString());
    if (!codes)
        return;
    PopupMenu1->clear();
    for (const QString& code : *codes)
        PopupMenu1->addAction(code);
    // The separator is added only when there are codes above the skip entry.
    if (!codes->isEmpty())
        PopupMenu1->addSeparator();
    PopupMenu1->addAction(SkipValue());
    // A release point recorded since the last menu is converted and then consumed. Otherwise the
    // previous menu point is reused.
    if (mouseUpNew_) {
        menuPoint_ = ui->DBGrid1->viewport()->mapToGlobal(lastMouseUp_);
        mouseUpNew_ = false;
    }
    PopupMenu1->popup(menuPoint_);
}

void TLMultIptF::PickValue(QAction* item) {
    const QModelIndex cell = ui->DBGrid1->currentIndex();
    // Writes the picked text into the current row's F2, including the skip marker itself.
    if (item && cell.isValid())
        ClientDataSet1.setValue(cell.row(), "F2", item->text());
}

void TLMultIptF::Button6Click() {
    ui->DBGrid1->setFocus(); // an open editor hands its value over
    QStringList fields;
    QVariantList values;
    // Keeps only rows whose value is not the skip marker. fields and values stay index-aligned for
    // the checks and the map below.
    for (int r = 0; r < ClientDataSet1.rowCount(); ++r)
        if (ClientDataSet1.value(r, "F2").toString() != SkipValue()) {
            fields << ClientDataSet1.value(r, "F3").toString();
            values << ClientDataSet1.value(r, "F2");
        }
    if (fields.isEmpty()) {
        showInfo(this, QStringLiteral("不能执行！您至少要设置一列的值。"));
        return;
    }
    DataSet& rows = *source_.rows;
    for (int i = 0; i < fields.size(); ++i) {
        // Checks each value against its target column's type: a Date must parse as yyyy-M-d, and
        // an Integer or Float must parse as int. The first failure stops everything before
        // anything is written. An empty value therefore passes only for other types.
        const DataSet::Type type = rows.column(rows.columnIndex(fields[i])).type;
        const QString value = values[i].toString();
        if (type == DataSet::Type::Date && !isDateValue(value)) {
            showInfo(this, QStringLiteral("你录入的日期型数据有误，请重新录入！"));
            return;
        }
        if ((type == DataSet::Type::Integer || type == DataSet::Type::Float) && !isWholeNumber(value)) {
            showInfo(this, QStringLiteral("你录入的数值数据有误，请重新录入！"));
            return;
        }
    }
    if (!askYesNo(this, QStringLiteral("真的要执行吗？")))
        return;

    QList<qlonglong> chosen;
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i)
        chosen << ui->ListView2->topLevelItem(i)->data(0, kIdRole).toLongLong();
    QVariantMap fieldValues;
    for (int i = 0; i < fields.size(); ++i)
        fieldValues.insert(fields[i], values[i].toString().isEmpty() ? QVariant() : values[i]);
    {
        HourglassCursor hourglass;
        source_.write(chosen, fieldValues);
    }
    Executed = true;
    showInfo(this, QStringLiteral("批量录入工作执行完成！"));
    accept();
}

void TLMultIptF::Button7Click() {
    reject();
}

bool TLMultIptF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Stores the release point in viewport coordinates; DBGrid1DblClick maps it to screen
        // coordinates when it next opens the menu.
        lastMouseUp_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        mouseUpNew_ = true;
    }
    // For a drop on either list's viewport, handleItemDrop checks acceptsDrop and then moves the
    // source list's selected items into this list. A handled event is swallowed and goes no
    // further.
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2})
        if (watched == list->viewport() &&
            handleItemDrop(
                event, [this, list](QObject* source, const QPoint&) { return acceptsDrop(list, source); },
                [this, list](QObject* source, const QPoint&) { MoveItems(static_cast<QTreeWidget*>(source), list); }))
            return true;
    return QDialog::eventFilter(watched, event);
}
