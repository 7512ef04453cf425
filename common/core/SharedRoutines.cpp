#include "common/core/SharedRoutines.h"

#include "common/core/LDmlBase.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {
bool isSeparator(const QAction* a) {
    return a->isSeparator() || a->text() == "-";
}

void makeRadioGroup(QWidget* owner, const QList<QAction*>& actions, const char* groupName) {
    auto* group = owner->findChild<QActionGroup*>(groupName);
    if (!group) {
        group = new QActionGroup(owner);
        group->setObjectName(groupName);
        group->setExclusive(true);
    }
    bool first = true;
    for (QAction* a : actions) {
        if (isSeparator(a))
            continue;
        a->setCheckable(true);
        group->addAction(a);
        a->setChecked(first);
        first = false;
    }
}

void checkByTag(const QList<QAction*>& actions, int tag) {
    for (QAction* a : actions)
        if (!isSeparator(a) && a->data().toInt() == tag)
            a->setChecked(true);
}
} // namespace

void SelectNextDropdownItem(QToolButton* button) {
    if (!button || !button->menu())
        return;
    const QList<QAction*> items = button->menu()->actions();
    int checked = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) {
            checked = i;
            break;
        }
    if (checked < 0)
        return;
    if (checked == items.size() - 1) {
        items.first()->trigger();
        return;
    }
    for (int i = checked + 1; i < items.size(); ++i)
        if (!isSeparator(items[i])) {
            items[i]->trigger();
            return;
        }
}

void MakeDropdownRadioGroup(QToolButton* button) {
    if (button && button->menu())
        makeRadioGroup(button->menu(), button->menu()->actions(), "radioGroup10");
}

void MakeMenuRadioGroup(QMenu* menu) {
    if (menu)
        makeRadioGroup(menu, menu->actions(), "radioGroup11");
}

void CheckMenuItemsByTag(QToolButton* button, QMenu* menu, int tag) {
    if (button && button->menu())
        checkByTag(button->menu()->actions(), tag);
    if (menu)
        checkByTag(menu->actions(), tag);
}

bool ListViewHasCaption(const QString& caption, const QListWidget* list) {
    if (!list)
        return false;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == caption)
            return true;
    return false;
}

bool ListViewHasCaption(const QString& caption, const QTreeWidget* list) {
    if (!list)
        return false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == caption)
            return true;
    return false;
}

namespace {

// The width that shows a column's title and its widest value (of the first rows rows), plus 10 pixels.
int fittedWidth(const QTableView* grid, int column, int rows) {
    const QAbstractItemModel* model = grid->model();
    int width = QFontMetrics(grid->horizontalHeader()->font())
                    .horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
    const QFontMetrics cellMetrics(grid->font());
    for (int r = 0; r < rows; ++r)
        width = qMax(width, cellMetrics.horizontalAdvance(model->index(r, column).data().toString()));
    return width + 10;
}

int measuredRows(const QTableView* grid, int maxRows) {
    const int rows = grid->model()->rowCount();
    return maxRows >= 0 ? qMin(rows, maxRows) : rows;
}

} // namespace

void AutoFitGridColumns(QTableView* grid, int maxRows) {
    if (!grid || !grid->model())
        return;
    const int rows = measuredRows(grid, maxRows);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, fittedWidth(grid, c, rows));
}

void WidenGridColumnsToFit(QTableView* grid, int maxRows) {
    if (!grid || !grid->model())
        return;
    const int rows = measuredRows(grid, maxRows);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            grid->setColumnWidth(c, qMax(grid->columnWidth(c), fittedWidth(grid, c, rows)));
}

bool handleItemDrop(QEvent* event, const std::function<bool(QObject* source, const QPoint& at)>& accepts,
                    const std::function<void(QObject* source, const QPoint& at)>& drop) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (accepts(drag->source(), drag->position().toPoint())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* dropped = static_cast<QDropEvent*>(event);
        const QPoint at = dropped->position().toPoint();
        if (accepts(dropped->source(), at)) {
            drop(dropped->source(), at);
            dropped->setDropAction(Qt::CopyAction);
            dropped->accept();
        }
        return true;
    }
    return false;
}

void SaveFormPlacement(QWidget* form, const QString& iniPath) {
    if (!form)
        return;
    IniFile ini(iniPath);
    const QString section = form->objectName();
    const QRect g = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    ini.writeInteger(section, "Left", g.left());
    ini.writeInteger(section, "Top", g.top());
    ini.writeInteger(section, "Height", g.height());
    ini.writeInteger(section, "Width", g.width());
    const int state = form->isMaximized() ? 2 : (form->isMinimized() ? 1 : 0);
    ini.writeInteger(section, "WindowsState", state);
    ini.save();
}

void ShowHtmlHelp(QWidget* window, const QString& helpFile, int command, const QVariant& data) {
    if (!help_viewer::loaded() && !help_viewer::load())
        throw std::runtime_error("HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!");
    if (command == 0)
        help_viewer::display(helpFile);
}

void RunHelpCommand(QWidget* window) {
    TLDmlBase* dml = sharedDml();
    const QString file = dml ? dml->helpFile() : QString();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    try {
        ShowHtmlHelp(window, file, 0);
    } catch (const std::runtime_error& e) {
        // A viewer that cannot be loaded is reported like any uncaught error; the window stays open.
        showApplicationError(window, QString::fromUtf8(e.what()));
    }
}
