/*
 * Holds an import's trial rows in a TrialTable and shows them in an editable grid. readRows fills
 * the table from a source, refresh rebuilds the grid and its header from the table, edited checks
 * each cell change against its field's type and writes it back, and importRows writes the table
 * into the database. The free functions set up the field list, the mapping list with its popup
 * menu, and the file list of the import windows.
 */
#include "roll/ImportTrialGrid.h"

#include "common/core/AfterEvent.h"
#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/core/OpenEditors.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/FileLists.h"

#include <QDate>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace admission_import;

// Dates show as ISO yyyy-MM-dd, e.g. 2005-09-01; every other value uses its own string conversion.
QString shownImportValue(const QVariant& value) {
    return value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
}

void showImportMessage(QWidget* parent, const QString& text) {
    showMessageBox(parent, QStringLiteral("CorvaneSoftWare"), text, MsgIcon::Information);
}

// Parented to the grid, so it lives as long as the grid; a field width of -1 leaves that column at
// its default width.
ImportTrialGrid::ImportTrialGrid(QTableWidget* grid, QLabel* header, const QString& headerText,
                                 const QList<Field>& fields)
    : QObject(grid), grid_(grid), header_(header), headerText_(headerText) {
    table.fields = fields;
    grid_->setColumnCount(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(fields[c].caption));
        if (fields[c].width != -1)
            grid_->setColumnWidth(c, fields[c].width);
    }
    connect(grid_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { runGuarded(grid_, [&] { edited(row, column); }); });
}

void ImportTrialGrid::refresh() {
    // filling_ stays true while the cells are replaced, so the cellChanged raised by each setItem
    // is not taken for an edit.
    filling_ = true;
    grid_->setRowCount(int(table.rows.size()));
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.fields.size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(shownImportValue(table.rows[r][c])));
    filling_ = false;
    const bool hasRows = !table.rows.isEmpty();
    // With 12 rows the header reads headerText followed by 记录数【:12】; with no rows it shows
    // headerText alone.
    header_->setText(hasRows ? headerText_ + QStringLiteral("记录数【:") + QString::number(table.rows.size()) + "】"
                             : headerText_);
    if (changed)
        changed(hasRows);
}

void ImportTrialGrid::deleteCurrent() {
    const int row = grid_->currentRow();
    if (row < 0 || row >= table.rows.size())
        return;
    table.rows.removeAt(row);
    refresh();
}

void ImportTrialGrid::clear() {
    table.rows.clear();
    refresh();
}

void ImportTrialGrid::edited(int row, int column) {
    if (filling_ || row >= table.rows.size() || column >= table.fields.size())
        return;
    QTableWidgetItem* item = grid_->item(row, column);
    const Field& field = table.fields[column];
    const QString text = item ? item->text() : QString();
    const bool isDate = field.type == QStringLiteral("日期");
    QVariant stored;
    // A failed conversion is refused. So is a date field whose non-blank text converted to a null
    // value, e.g. an unparsable date.
    if (!storedValue(text, field.type, &stored) || (isDate && !text.trimmed().isEmpty() && stored.isNull())) {
        // The check runs inside the editor's commit: its message comes once the commit is over.
        open_edits::refuseHandedValue();
        showInfoAfterEvent(grid_, isDate ? QStringLiteral("你录入的日期型数据有误，请重新录入！")
                                         : QStringLiteral("你录入的数值数据有误，请重新录入！"));
        // The old value goes back into the cell while filling_ is set, so restoring the text does
        // not call edited again.
        filling_ = true;
        if (item)
            item->setText(shownImportValue(table.rows[row][column]));
        filling_ = false;
        return;
    }
    table.rows[row][column] = stored;
}

TrialOutcome ImportTrialGrid::readRows(const legacy_tables::Table& source, int first, int last,
                                       const QList<Mapping>& mappings, QProgressBar* progress) {
    // The bar runs from 0 to last-first and never below 0, e.g. first 1 and last 500 give 0..499;
    // it moves every 256 rows.
    progress->setRange(0, qMax(0, last - first));
    progress->setValue(0);
    progress->show();
    const TrialOutcome outcome = runTrial(source, first, last, mappings, &table, [progress](int done) {
        if (done % 256 == 0)
            progress->setValue(done);
    });
    progress->hide();
    refresh();
    return outcome;
}

bool ImportTrialGrid::importRows(QWidget* window, const QList<Mapping>& mappings, QProgressBar* progress) {
    // A value still in a cell's editor is imported with its row; one refused imports nothing.
    if (!open_edits::commit(grid_))
        return false;
    TLDmlBase* dml = sharedDml();
    const QSqlDatabase data = dml ? dml->ADOConnTeacher() : QSqlDatabase();
    // The range is 0 to rows-1, and an empty table gives 0..0.
    progress->setRange(0, qMax(0, int(table.rows.size()) - 1));
    progress->setValue(0);
    progress->show();
    try {
        // Only DbError is handled here: it is logged and reported, and the grid is refreshed from
        // the table, which importTrial received by pointer.
        importTrial(data, mappings, &table, [progress](int done) {
            if (done % 256 == 0)
                progress->setValue(done);
        });
    } catch (const DbError& e) {
        progress->hide();
        refresh();
        error_log::write(window, QStringLiteral("导入数据失败!请重试"), e.message());
        showImportMessage(window, QStringLiteral("导入数据失败!请重试"));
        return false;
    }
    progress->hide();
    refresh();
    showImportMessage(window, QStringLiteral("导入数据成功!"));
    return true;
}

void fillFieldList(QTreeWidget* list, const QList<Field>& fields) {
    for (const Field& field : fields) {
        auto* item = new QTreeWidgetItem(list, {field.name, field.caption, field.type});
        // The field name is kept in column 0's UserRole as well as shown in the list.
        item->setData(0, Qt::UserRole, field.name);
    }
}

void showMappings(QTreeWidget* list, const MappingTable& mappings) {
    // Items follow the mapping rows in order, so an item's top-level index is its mapping row, and
    // the popup's removal relies on that.
    list->clear();
    for (const Mapping& m : mappings.rows()) {
        auto* item = new QTreeWidgetItem(list, {m.sourceName, "→", m.field.caption, m.field.type});
        item->setData(0, Qt::UserRole, m.field.name);
    }
}

void attachMappingMenu(QTreeWidget* list, MappingTable* mappings, const std::function<void()>& changed) {
    auto* menu = new QMenu(list);
    auto remove = [list, mappings, changed](bool all) {
        // Clear all selects every item and then removes them the same way Delete does, by passing
        // the selected items' indexes.
        if (all)
            list->selectAll();
        QList<int> rows;
        for (QTreeWidgetItem* item : list->selectedItems())
            rows << list->indexOfTopLevelItem(item);
        mappings->remove(rows);
        changed();
    };
    QObject::connect(menu->addAction(QStringLiteral("全清(&A)")), &QAction::triggered, list,
                     [remove] { remove(true); });
    QObject::connect(menu->addAction(QStringLiteral("删除(&D)")), &QAction::triggered, list,
                     [remove] { remove(false); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [list, menu, mappings](const QPoint& at) {
        if (!mappings->isEmpty())
            menu->exec(list->viewport()->mapToGlobal(at));
    });
}

QFileSystemModel* attachFileList(QTreeView* view, const std::function<void(const QString&)>& chosen) {
    auto* files = file_lists::newFileSystemModel(view);
    // With name-filter disabling off, files that don't match the window's name filters are hidden
    // instead of greyed out.
    files->setNameFilterDisables(false);
    view->setModel(files);
    for (int c = 1; c < files->columnCount(); ++c)
        view->hideColumn(c);
    view->setRootIndex(files->setRootPath(QDir::homePath()));
    QObject::connect(view, &QTreeView::doubleClicked, view, [view, files, chosen](const QModelIndex& index) {
        // Folders and files refused by refuseDatabaseFile are not passed on, and errors thrown by
        // chosen are reported through runGuarded.
        if (index.isValid() && !files->isDir(index) && !refuseDatabaseFile(view, files->filePath(index)))
            runGuarded(view, [&] { chosen(files->filePath(index)); });
    });
    return files;
}
