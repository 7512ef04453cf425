#include "rollkeep/base/StudentGrid.h"

#include "common/core/AfterEvent.h"
#include "common/core/GridColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "common/report/LRepGrid.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/LSetTitle.h"
#include "rollkeep/base/RowsLoader.h"

#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>

namespace {

const QString kStudentNo = QStringLiteral("StudentNo");
const QString kName = QStringLiteral("Name");
const QString kPhoto = QStringLiteral("Photo");
// Columns every load holds, whatever the dictionary says: saving and the class change need them.
const QStringList kNeededFields = {QStringLiteral("ID"), kStudentNo, kName, QStringLiteral("ClassID")};

// The headers of a student grid. A header measures its sections' texts whenever rows come or go or the columns are
// reset: the row numbers' width follows the widest of up to 200 numbers, the titles' height the tallest title. Laying
// out the same texts anew on every load took about a third of the time of reading a school's rows; these headers
// measure each text once for their font and style, and get the same sizes.
class TextSizedHeader : public QHeaderView {
public:
    TextSizedHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

    // Headers in place of the view's own, with their settings.
    static void replace(QTableView* view) {
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            const bool across = orientation == Qt::Horizontal;
            const QHeaderView* old = across ? view->horizontalHeader() : view->verticalHeader();
            auto* header = new TextSizedHeader(orientation, view);
            header->setSectionsClickable(old->sectionsClickable());
            header->setSectionsMovable(old->sectionsMovable());
            header->setHighlightSections(old->highlightSections());
            header->setStretchLastSection(old->stretchLastSection());
            header->setCascadingSectionResizes(old->cascadingSectionResizes());
            header->setSortIndicatorShown(old->isSortIndicatorShown());
            header->setDefaultAlignment(old->defaultAlignment());
            header->setMinimumSectionSize(old->minimumSectionSize());
            header->setDefaultSectionSize(old->defaultSectionSize());
            header->setVisible(!old->isHidden());
            if (across)
                view->setHorizontalHeader(header);
            else
                view->setVerticalHeader(header);
        }
    }

protected:
    QSize sectionSizeFromContents(int section) const override {
        const QAbstractItemModel* rows = model();
        // Only a section that is its text alone is measured once; others are measured as the header does.
        if (!rows || rows->headerData(section, orientation(), Qt::SizeHintRole).isValid() ||
            rows->headerData(section, orientation(), Qt::FontRole).isValid() ||
            rows->headerData(section, orientation(), Qt::DecorationRole).isValid())
            return QHeaderView::sectionSizeFromContents(section);
        if (sortIndicatorShown_ != isSortIndicatorShown()) {
            sortIndicatorShown_ = isSortIndicatorShown();
            sizes_.clear();
        }
        const QString text = rows->headerData(section, orientation(), Qt::DisplayRole).toString();
        if (const auto known = sizes_.constFind(text); known != sizes_.constEnd())
            return *known;
        const QSize size = QHeaderView::sectionSizeFromContents(section);
        // The titles and numbers of every load a user makes stay far below this; it only bounds what is kept.
        if (sizes_.size() >= 20000)
            sizes_.clear();
        sizes_.insert(text, size);
        return size;
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            sizes_.clear();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QHash<QString, QSize> sizes_; // by the section's text
    mutable bool sortIndicatorShown_ = false;
};

} // namespace

ColouredColumnsDelegate::ColouredColumnsDelegate(QTableView* view) : PickListDelegate(view), view_(view) {}

void ColouredColumnsDelegate::setColumnColour(const QString& field, const QColor& colour, bool titleFont) {
    looks_.insert(field.toLower(), {colour, titleFont});
}

void ColouredColumnsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    PickListDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const DataSetModel*>(index.model());
    if (!model || looks_.isEmpty())
        return;
    const auto look = looks_.constFind(model->fieldName(index.column()).toLower());
    if (look == looks_.constEnd())
        return;
    option->backgroundBrush = look->colour;
    if (look->titleFont)
        option->font = view_->horizontalHeader()->font();
}

// The cells of a student grid: the title columns in their colour and font, pick lists, the date check on date
// columns.
class StudentCellDelegate : public ColouredColumnsDelegate {
public:
    StudentCellDelegate(StudentGrid* owner, QTableView* view) : ColouredColumnsDelegate(view), owner_(owner) {}

protected:
    // The date check: a text that is no date empties the cell, and the message says so once the commit is over.
    void takeValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const int field = owner_->model()->fieldColumn(index.column());
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || field < 0 || owner_->rows().column(field).type != DataSet::Type::Date) {
            PickListDelegate::takeValue(editor, model, index);
            return;
        }
        const QString text = line->text().trimmed();
        if (text.isEmpty()) {
            model->setData(index, QVariant(), Qt::EditRole);
            return;
        }
        if (model->setData(index, text, Qt::EditRole))
            return;
        model->setData(index, QVariant(), Qt::EditRole);
        open_edits::refuseHandedValue();
        showBoxAfterEvent(view(), QStringLiteral("日期格式不对，请重新录入！"), MsgIcon::None);
    }

private:
    StudentGrid* owner_;
};

StudentGrid::StudentGrid(const StudentGridSetup& setup, QTreeWidget* tree, QTableView* grid, QLabel* status,
                         QObject* parent)
    : QObject(parent), setup_(setup), tree_(tree), grid_(grid), status_(status) {
    TextSizedHeader::replace(grid_);
    model_ = new DataSetModel(&rows_, this);
    grid_->setModel(model_);
    delegate_ = new StudentCellDelegate(this, grid_);
    for (const QString& field : setup_.titleFields)
        delegate_->setColumnColour(field, setup_.titleColour, setup_.titleFont);
    grid_->setItemDelegate(delegate_);
    enterKeys_ = new GridEnterKeys(grid_, setup_.enterWrapColumn);
    GridEnterKeys::setEditable(grid_, setup_.editable);
    editTriggers_ = int(grid_->editTriggers());
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && current.row() < rows_.rowCount()) {
            rows_.setCurrentRow(current.row());
            emit currentRowChanged(current.row());
        }
    });

    loader_ = new RowsLoader(&rows_, this);
    connect(loader_, &RowsLoader::aboutToTake, this, &StudentGrid::rememberPosition);
    connect(loader_, &RowsLoader::finished, this, [this] {
        restorePosition();
        allRowsIn();
    });
    connect(loader_, &RowsLoader::failed, this, [this](const QString& message, const QString& cause) {
        allRowsIn();
        showApplicationError(grid_->window(), message, cause);
    });
}

StudentGrid::~StudentGrid() {
    loader_->cancel();
}

QSqlDatabase StudentGrid::data() const {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

void StudentGrid::setSortControls(QToolButton* button, QMenu* submenu) {
    sortButton_ = button;
    sortSubmenu_ = submenu;
    if (!sortButton_)
        return;
    sortMenu_ = new QMenu(sortButton_);
    sortMenu_->setObjectName("PopupMenu2");
    sortButton_->setMenu(sortMenu_);
    sortButton_->setPopupMode(QToolButton::MenuButtonPopup);
}

// ---- Opening and loading

void StudentGrid::open() {
    ready_ = false;
    const QSqlDatabase d = data();
    LoadClassTree(d, tree_, setup_.treeMode);
    if (QTreeWidgetItem* root = tree_->topLevelItem(0))
        root->setExpanded(true);

    // The columns of the select: the dictionary's, as far as the table has them, and the ones every load needs.
    const QStringList tableColumns = db::columnNames(d, setup_.table);
    auto tableColumn = [&tableColumns](const QString& name) {
        for (const QString& c : tableColumns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return QString();
    };
    QStringList names;
    for (const DictColumn& c : dictionaryColumns()) {
        const QString column = tableColumn(c.fieldName);
        if (!column.isEmpty() && column.compare(kPhoto, Qt::CaseInsensitive) != 0 &&
            !names.contains(column, Qt::CaseInsensitive))
            names << column;
    }
    for (const QString& needed : kNeededFields)
        if (!names.contains(needed, Qt::CaseInsensitive) && !tableColumn(needed).isEmpty())
            names << tableColumn(needed);
    fieldList_.clear();
    for (const QString& name : names)
        fieldList_ << db::quoteName(name);

    if (rollkeep::LDmlF)
        rollkeep::LDmlF->LQyDataDict_TblInfo.setParam("ATableName", setup_.dictionaryTable);
    buildColumns();
    sortField_ = kStudentNo;

    QTreeWidgetItem* leaf = tree_->topLevelItem(0);
    while (leaf && leaf->childCount() > 0)
        leaf = leaf->child(0);
    ready_ = true;
    if (leaf)
        tree_->setCurrentItem(leaf);
}

QTreeWidgetItem* StudentGrid::currentItem() const {
    return tree_->currentItem();
}

ClassNodeInfoPtr StudentGrid::currentNode() const {
    return nodeInfo(currentItem());
}

QString StudentGrid::selectList() const {
    return photoMode_ || setup_.selectAll || fieldList_.isEmpty() ? QStringLiteral("*") : fieldList_.join(',');
}

// The node's subtree: every class whose code begins with the node's code (bound by unitCodeRange as AUnitCode).
// plain false keeps SQLite from looking the classes up through the ClassID index, so that an order by student
// number can walk that index instead.
QString StudentGrid::subtreeCondition(bool plain) const {
    return QString(plain ? "" : "+") + "ClassID in (Select ID from XClassStru where " +
           unitCodeRange({}, QStringLiteral("AUnitCode")).condition + ")";
}

bool StudentGrid::subtreeHoldsMostUnits(const QString& unitCode) const {
    const UnitCodeRange range = unitCodeRange(unitCode);
    QSqlQuery q = db::run(data(),
                          "Select (Select count(*) from XClassStru), (Select count(*) from XClassStru where " +
                              range.condition + ")",
                          range.values);
    return q.next() && q.value(1).toLongLong() * 2 > q.value(0).toLongLong();
}

// The rowids of a table are unique whole numbers, so their span bounds its number of rows; both ends are found through
// the table's own tree at once, where counting would read every row.
bool StudentGrid::tableHoldsAtMost(int limit) const {
    const QVariant span = db::scalar(data(), "Select max(rowid) - min(rowid) + 1 From " + db::quoteName(setup_.table));
    return span.isNull() || span.toLongLong() <= limit;
}

void StudentGrid::load(const std::optional<FilterCondition>& filter) {
    const ClassNodeInfoPtr node = currentNode();
    if (!ready_ || !node)
        return;
    HourglassCursor hourglass;
    const QString own = setup_.ownCondition.trimmed();
    auto where = [&](bool plain) {
        const QString subtree = subtreeCondition(plain);
        return filter_builder::andCondition(own.isEmpty() ? subtree : own + " and " + subtree,
                                            filter ? filter->sql : QString());
    };
    const QString select = "Select " + selectList() + " From " + db::quoteName(setup_.table) + " Where ";
    QVariantMap values = filter ? filter->values : QVariantMap();
    values.insert(unitCodeRange(node->UnitCode, QStringLiteral("AUnitCode")).values);

    // The first screen comes in the order the rows are sorted by, through the student-number index when the node
    // holds most of the district.
    const bool byIndex =
        sortField_.compare(kStudentNo, Qt::CaseInsensitive) == 0 && subtreeHoldsMostUnits(node->UnitCode);
    const QString order = sortField_.isEmpty() ? QString() : " Order by " + db::quoteName(sortField_);
    RowsLoader::Request request;
    request.connection = data();
    request.databasePath = sharedDml() ? sharedDml()->dataDatabasePath() : QString();
    request.sql = select + where(true);
    request.firstSql = select + where(!byIndex) + order + " Limit " + QString::number(firstScreenRows_);
    request.params = values;
    request.firstRows = firstScreenRows_;
    request.sortFields = sortField_;
    // Without the index the first screen sorts every row of the node, so a node of few rows is read whole at once;
    // so is every node of a table of few rows.
    request.wholeRows = !byIndex || tableHoldsAtMost(rowsReadAtOnce_) ? rowsReadAtOnce_ : 0;

    const bool complete = loader_->start(request);
    filter_ = filter;
    commandText_ = request.sql;
    commandValues_ = values;
    nodeCaption_ = currentItem()->text(0);
    markDateColumns();
    if (rows_.rowCount() > 0)
        setCurrentRow(0);
    if (complete) {
        allRowsIn();
        return;
    }
    // Edits wait for every row: the rows of the first screen are replaced.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void StudentGrid::reload() {
    load(filter_);
}

bool StudentGrid::loading() const {
    return loader_->loading();
}

void StudentGrid::finishLoading() {
    loader_->finish();
}

void StudentGrid::allRowsIn() {
    markDateColumns();
    grid_->setEditTriggers(QAbstractItemView::EditTriggers(editTriggers_));
    if (status_ && (!filter_ || setup_.statusOnFilter))
        status_->setText(statusText());
    emit loaded();
}

QString StudentGrid::statusText() const {
    return "[" + nodeCaption_ + "] 有 [" + QString::number(rows_.rowCount()) + "] 个学生。";
}

// Date columns of the dictionary are read as dates; loaded columns the dictionary does not name stay hidden.
void StudentGrid::markDateColumns() {
    for (int c = 0; c < rows_.columnCount(); ++c) {
        const QString name = rows_.column(c).name;
        const DictColumn* column = dictColumn(name);
        if (!column) {
            if (model_->isColumnVisible(model_->modelColumn(name)))
                model_->setColumnVisible(name, false);
            continue;
        }
        if (column->dataType == QStringLiteral("日期") && rows_.column(c).type == DataSet::Type::Text)
            rows_.setColumnType(c, DataSet::Type::Date);
    }
}

void StudentGrid::setPhotoMode(bool on) {
    photoMode_ = on;
    // The photo column and the photo field come and go together.
    if (on) {
        load();
        buildColumns();
    } else {
        buildColumns();
        load();
    }
}

// ---- Columns and sort orders

const DictColumn* StudentGrid::dictColumn(const QString& field) const {
    for (const DictColumn& c : dictionary_)
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void StudentGrid::buildColumns() {
    dictionary_ = dictionaryColumns();
    // The current row stays current; a selection of cells does not outlive new columns.
    rememberPosition();
    selectedCells_.clear();
    if (sortMenu_)
        sortMenu_->clear();
    if (sortSubmenu_)
        sortSubmenu_->clear();
    QStringList order;
    int shown = 0;
    for (const DictColumn& c : dictionary_) {
        const QString& field = c.fieldName;
        const bool always =
            field.compare(kStudentNo, Qt::CaseInsensitive) == 0 || field.compare(kName, Qt::CaseInsensitive) == 0;
        bool show = always || (!c.systemField && c.visible);
        if (field.compare(kPhoto, Qt::CaseInsensitive) == 0 && !photoMode_)
            show = false;
        order << field;
        model_->setColumnVisible(field, show);
        model_->setCaption(field, c.caption);
        model_->setColumnWidth(field, c.width > 0 ? c.width : -1);
        model_->setColumnReadOnly(field, always || !setup_.editable);
        model_->setPickList(field, setup_.editable ? c.pickList : QStringList());
        if (!show)
            continue;
        if (c.canIndex && c.visible) {
            for (QMenu* menu : {sortMenu_, sortSubmenu_}) {
                if (!menu)
                    continue;
                QAction* item = menu->addAction(c.caption);
                item->setData(shown);
                const QString hint = "对数据按 [" + c.caption + "] 排序。";
                item->setStatusTip(hint);
                item->setToolTip(hint);
                connect(item, &QAction::triggered, this, [this, item] { sortBy(item); });
            }
        }
        ++shown;
    }
    model_->setColumnOrder(order);
    markDateColumns();
    model_->applyToView(grid_);
    restorePosition();
    MakeDropdownRadioGroup(sortButton_);
    MakeMenuRadioGroup(sortSubmenu_);
}

QList<DictColumn> StudentGrid::dictionaryColumns() const {
    return setup_.fixedColumns.isEmpty() ? readDictColumns(data(), setup_.dictionaryTable) : setup_.fixedColumns;
}

void StudentGrid::changeTable(const QString& table, const QString& dictionaryTable,
                              const QList<DictColumn>& fixedColumns, const QString& reportCaption) {
    finishLoading();
    setup_.table = table;
    setup_.dictionaryTable = dictionaryTable;
    setup_.fixedColumns = fixedColumns;
    setup_.reportCaption = reportCaption;
    if (rollkeep::LDmlF)
        rollkeep::LDmlF->LQyDataDict_TblInfo.setParam("ATableName", dictionaryTable);
    sortField_ = kStudentNo;
    buildColumns();
    load();
}

void StudentGrid::sortBy(QAction* item) {
    if (!item)
        return;
    // A value left in a cell's editor is sorted with the rest; one its check refuses keeps the order, and the order's
    // item checked.
    if (!open_edits::commit(grid_)) {
        const QString current = model_->caption(model_->modelColumn(sortField_));
        for (QAction* shown : sortMenu_ ? sortMenu_->actions() : QList<QAction*>())
            if (shown->text() == current)
                CheckMenuItemsByTag(sortButton_, sortSubmenu_, shown->data().toInt());
        return;
    }
    int column = -1;
    for (int c : grid_columns::shownColumns(grid_))
        if (model_->caption(c) == item->text()) {
            column = c;
            break;
        }
    if (column < 0)
        return;
    finishLoading();
    HourglassCursor hourglass;
    rememberPosition();
    sortField_ = model_->fieldName(column);
    rows_.setIndexFieldNames(sortField_);
    restorePosition();
    CheckMenuItemsByTag(sortButton_, sortSubmenu_, item->data().toInt());
}

void StudentGrid::nextSort() {
    SelectNextDropdownItem(sortButton_);
}

// ---- Current row, selection and the Enter key

int StudentGrid::currentRow() const {
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() && current.row() < rows_.rowCount() ? current.row() : -1;
}

void StudentGrid::setCurrentRow(int row) {
    if (row < 0 || row >= rows_.rowCount())
        return;
    int column = grid_->currentIndex().column();
    const QList<int> shown = grid_columns::shownColumns(grid_);
    if ((column < 0 || !shown.contains(column)) && !shown.isEmpty())
        column = shown.first();
    if (column < 0)
        return;
    grid_->setCurrentIndex(model_->index(row, column));
}

QList<int> StudentGrid::selectedRows() const {
    QList<int> result;
    QSet<int> seen;
    for (const QItemSelectionRange& range : grid_->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r < rows_.rowCount() && !seen.contains(r)) {
                seen.insert(r);
                result << r;
            }
    return result;
}

void StudentGrid::rememberPosition() {
    positionId_ = QVariant();
    positionField_ = model_->fieldName(grid_->currentIndex().column());
    selectedCells_.clear();
    const int id = rows_.columnIndex("ID");
    if (id < 0)
        return;
    positionRow_ = currentRow();
    if (positionRow_ >= 0)
        positionId_ = rows_.value(positionRow_, id);
    for (const QItemSelectionRange& range : grid_->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom() && r < rows_.rowCount(); ++r)
            selectedCells_.append({rows_.value(r, id).toLongLong(), r, range.left(), range.right()});
}

// The row of a student now: where it was when the rows came back in the same order, else found by its ID (the
// index of all IDs is built once, only when needed).
int StudentGrid::rowOfId(qlonglong id, int wasAt, QHash<qlonglong, int>& index) const {
    const int idColumn = rows_.columnIndex("ID");
    if (wasAt >= 0 && wasAt < rows_.rowCount() && rows_.value(wasAt, idColumn).toLongLong() == id)
        return wasAt;
    if (index.isEmpty()) {
        index.reserve(rows_.rowCount());
        for (int r = 0; r < rows_.rowCount(); ++r)
            index.insert(rows_.value(r, idColumn).toLongLong(), r);
    }
    return index.value(id, -1);
}

void StudentGrid::restorePosition() {
    const int idColumn = rows_.columnIndex("ID");
    if (idColumn < 0 || (!positionId_.isValid() && selectedCells_.isEmpty()))
        return;
    QHash<qlonglong, int> index;
    int column = model_->modelColumn(positionField_);
    if (column < 0 || grid_->isColumnHidden(column))
        column = grid_columns::shownColumns(grid_).value(0, 0);
    const int current = positionId_.isValid() ? rowOfId(positionId_.toLongLong(), positionRow_, index) : -1;
    if (current >= 0)
        grid_->selectionModel()->setCurrentIndex(model_->index(current, column),
                                                 selectedCells_.isEmpty() ? QItemSelectionModel::ClearAndSelect
                                                                          : QItemSelectionModel::NoUpdate);
    // Cells of neighbouring rows come back as one range, so a large selection stays a few ranges.
    std::vector<std::array<int, 3>> cells; // left, right, row
    for (const SelectedCells& c : selectedCells_)
        if (const int r = rowOfId(c.id, c.row, index); r >= 0)
            cells.push_back({c.left, c.right, r});
    std::sort(cells.begin(), cells.end());
    if (cells.empty() && selectedCells_.isEmpty()) {
        positionId_ = QVariant();
        return;
    }
    QItemSelection selection;
    for (size_t i = 0; i < cells.size();) {
        size_t j = i + 1;
        while (j < cells.size() && cells[j][0] == cells[i][0] && cells[j][1] == cells[i][1] &&
               cells[j][2] == cells[j - 1][2] + 1)
            ++j;
        selection.select(model_->index(cells[i][2], cells[i][0]), model_->index(cells[j - 1][2], cells[i][1]));
        i = j;
    }
    grid_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selectedCells_.clear();
    positionId_ = QVariant();
}

// ---- Filter, print, column settings and layout

std::optional<FilterCondition> StudentGrid::askFilter(QWidget* owner) {
    if (!open_edits::commit(grid_))
        return std::nullopt;
    return RunFilterDialog(owner, filter_builder::gridFields(grid_), setup_.filterFile);
}

void StudentGrid::print(QWidget* owner) {
    if (!open_edits::commit(grid_))
        return;
    finishLoading();
    if (rows_.isEmpty()) {
        showInfo(owner, QStringLiteral("没有可打印的数据！"));
        return;
    }
    QStringList fields, titles;
    for (int c : grid_columns::shownColumns(grid_)) {
        fields << model_->fieldName(c);
        titles << model_->caption(c);
    }
    TLRepGridF report(owner);
    report.SaveOnClose = true;
    report.RepFileName = (sharedDml() ? sharedDml()->ReportsDir : QString()) + setup_.reportFile;
    report.PrepareReport(setup_.reportCaption, 0, model_, fields, titles);
    report.exec();
}

void StudentGrid::runColumnSettings(QWidget* owner, bool photo) {
    if (!open_edits::commit(grid_))
        return;
    TLSetTitleF dialog(owner);
    dialog.LoadFieldList(photo);
    dialog.Grid = grid_;
    dialog.exec();
    if (dialog.Applied)
        buildColumns();
}

void StudentGrid::writeColumnLayout() {
    HourglassCursor hourglass;
    const QSqlDatabase d = data();
    const QList<int> shown = grid_columns::shownColumns(grid_);
    // Only what the user changed in this grid since its columns were built: the order when columns were moved, the
    // widths of the columns resized. The rest may have been set meanwhile by another program's column settings.
    const bool moved = grid_columns::columnsMoved(grid_);
    const QList<int> resized = grid_columns::resizedColumns(grid_);
    db::Transaction transaction(d);
    for (int i = 0; i < shown.size(); ++i) {
        QStringList sets;
        QVariantMap values{{"ATableName", setup_.dictionaryTable}, {"AFieldName", model_->fieldName(shown[i])}};
        if (moved) {
            sets << QStringLiteral("FieldIndex=:AIndex");
            values.insert("AIndex", i);
        }
        if (resized.contains(shown[i])) {
            sets << QStringLiteral("FieldColWidth=:AWidth");
            values.insert("AWidth", grid_->columnWidth(shown[i]));
        }
        if (!sets.isEmpty())
            db::run(
                d, "Update XDataDict Set " + sets.join(", ") + " Where TableName=:ATableName and FieldName=:AFieldName",
                values);
    }
    transaction.commit();
}
