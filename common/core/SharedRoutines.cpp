/*
 * Helpers that the program's windows share, each working on its own. They keep sort-order menus as
 * exclusive radio groups whose checked item can be stepped or set by tag, and size grid columns to
 * their text. They answer drags and drops for event filters, keep a window over the screen's
 * available area through a child event filter, and let tool buttons shrink. They also save a
 * window's placement to an INI file and open the help file. The radio groups and the screen filler
 * are children of the widgets given, so a later call reuses them instead of adding more.
 */
#include "common/core/SharedRoutines.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"
#include "platform/SaveLock.h"

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {
// Where the desktop does not open the help file, the clerk is told, as where it does not open an exported workbook.
const char kHelpNotOpened[] = "不能打开帮助文件：\r%1\r请检查您的计算机中是否正确安装了查看帮助文件的软件！";

// An action counts as a separator when Qt marks it so or when its text is a single "-", so both
// kinds are passed over when checking and stepping through the orders.
bool isSeparator(const QAction* a) {
    return a->isSeparator() || a->text() == "-";
}

// The group is looked up by name among the owner's children first, so a second call on the same
// menu reuses one group rather than adding another.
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
        // Only the first non-separator action ends up checked and each later one is unchecked, so
        // a repeated call also resets the choice to the first order.
        a->setChecked(first);
        first = false;
    }
}

// Checks every non-separator action whose tag equals tag; in an exclusive group the last such
// action stays checked, and when none matches the current check is left as it was. An action with
// no data reads as tag 0.
void checkByTag(const QList<QAction*>& actions, int tag) {
    for (QAction* a : actions)
        if (!isSeparator(a) && a->data().toInt() == tag)
            a->setChecked(true);
}
} // namespace

// Triggers the order after the checked one, so its handlers run as for a click. With items A, -, B
// and A checked, the separator is passed over and B is triggered; with B, the last, checked, the
// first item is triggered. Nothing happens when no item is checked.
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

// The group becomes a child of the dropdown menu, under a name of its own, distinct from the one
// MakeMenuRadioGroup uses.
void MakeDropdownRadioGroup(QToolButton* button) {
    if (button && button->menu())
        makeRadioGroup(button->menu(), button->menu()->actions(), "radioGroup10");
}

void MakeMenuRadioGroup(QMenu* menu) {
    if (menu)
        makeRadioGroup(menu, menu->actions(), "radioGroup11");
}

// The same tag is checked in the button's dropdown and in the menu, keeping both sets of the same
// orders in step; either may be null.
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

// Only the first column of the top-level items is compared; child items are not searched.
bool ListViewHasCaption(const QString& caption, const QTreeWidget* list) {
    if (!list)
        return false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == caption)
            return true;
    return false;
}

namespace {

// The width that shows a column's title and its widest value (of the first rows rows), plus 10 pixels. Each text
// is measured once: the values of a column repeat (scores, grades, states), and measuring is what costs.
int fittedWidth(const QTableView* grid, int column, int rows) {
    const QAbstractItemModel* model = grid->model();
    // The title is measured in the header's font and the values in the grid's font, as the two may
    // differ. With values "90", "85", "90" the second "90" is not measured again.
    int width = QFontMetrics(grid->horizontalHeader()->font())
                    .horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
    const QFontMetrics cellMetrics(grid->font());
    QSet<QString> measured;
    for (int r = 0; r < rows; ++r) {
        const QString text = model->index(r, column).data().toString();
        if (measured.contains(text))
            continue;
        measured.insert(text);
        width = qMax(width, cellMetrics.horizontalAdvance(text));
    }
    return width + 10;
}

// A negative maxRows measures every row; otherwise the count is capped, so 5000 rows with maxRows
// 1000 measure the first 1000.
int measuredRows(const QTableView* grid, int maxRows) {
    const int rows = grid->model()->rowCount();
    return maxRows >= 0 ? qMin(rows, maxRows) : rows;
}

} // namespace

// Every column, hidden ones included, gets the fitted width, which can also make a column narrower
// than it was.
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
    // Hidden columns are left alone, and a column only grows: qMax keeps the current width when it
    // already fits.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            grid->setColumnWidth(c, qMax(grid->columnWidth(c), fittedWidth(grid, c, rows)));
}

bool handleItemDrop(QEvent* event, const std::function<bool(QObject* source, const QPoint& at)>& accepts,
                    const std::function<void(QObject* source, const QPoint& at)>& drop) {
    // A drag-enter event is a kind of drag-move event, so both are read through QDragMoveEvent.
    // Each drag or drop is reported as handled, accepted or not, so the list's own drag handling
    // never sees it.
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
        // The drop point is tested again with accepts, since the pointer may have moved after the
        // last drag-move; a drop not accepted runs nothing.
        if (accepts(dropped->source(), at)) {
            drop(dropped->source(), at);
            dropped->setDropAction(Qt::CopyAction);
            dropped->accept();
        }
        return true;
    }
    return false;
}

namespace {
// Keeps a window that fills the screen's available area inside it with its frame, fitting it again when the window
// manager gives it a frame other than the one it was fitted to.
class ScreenFiller : public QObject {
public:
    // FillAvailableScreen finds an existing filler on the window by this object name instead of
    // adding a second one.
    static constexpr const char* kName = "ScreenFiller";

    // As the window's child it is deleted with the window; it watches the window's own events
    // through an event filter.
    explicit ScreenFiller(QWidget* window) : QObject(window), window_(window) {
        setObjectName(kName);
        window->installEventFilter(this);
    }

    void fit() {
        QScreen* screen = window_->screen();
        if (!screen)
            return;
        // The margins are stored first so the filter can later tell whether the frame changed from
        // the one this fit used. With an area of 1280 by 984 and margins 8, 31, 8, 8, the frame
        // goes to the area's top-left and the inside becomes 1264 by 945.
        margins_ = frameMargins();
        const QRect area = screen->availableGeometry();
        // move() places the frame; resize() sizes what lies inside it.
        window_->move(area.topLeft());
        window_->resize(area.size().shrunkBy(margins_));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            // Refits only in the normal state and only when the frame differs from the last fit,
            // so a move or resize that keeps the same frame leaves the window where the clerk put
            // it.
            if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
                frameMargins() != margins_)
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The frame's thickness on each side: how far the inner geometry lies inside the frame
    // geometry.
    QMargins frameMargins() const {
        const QRect frame = window_->frameGeometry(), inner = window_->geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    }

    QWidget* window_;
    QMargins margins_;
};
} // namespace

void FillAvailableScreen(QWidget* window) {
    if (!window)
        return;
    // Only direct children are searched; a second call fits again with the same filler instead of
    // installing another.
    auto* filler =
        static_cast<ScreenFiller*>(window->findChild<QObject*>(ScreenFiller::kName, Qt::FindDirectChildrenOnly));
    if (!filler)
        filler = new ScreenFiller(window);
    filler->fit();
}

void LetToolButtonsShrink(QWidget* bar) {
    if (!bar)
        return;
    // Only the bar's direct child buttons change; buttons inside nested widgets keep their policy.
    for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // Icon-only buttons and buttons without text have no blank beside a text to give up, so
        // they are skipped.
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly || button->text().isEmpty())
            continue;
        // A tool button's width holds a space either side of its text, within the style's own margins.
        const int blank = 2 * button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // A hint of 80 with a 4-pixel space gives a minimum of 72; with the Maximum policy the
        // layout may shrink the button down to that but never widen it past its hint.
        button->setMinimumWidth(button->sizeHint().width() - blank);
        QSizePolicy policy = button->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Maximum);
        button->setSizePolicy(policy);
    }
}

void SaveFormPlacement(QWidget* form, const QString& iniPath) {
    if (!form)
        return;
    IniFile ini(iniPath);
    const QString section = form->objectName();
    // normalGeometry is the restored size of a maximised or minimised window, so that size is
    // kept; geometry is the fallback when it is not valid.
    const QRect g = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    ini.writeInteger(section, "Left", g.left());
    ini.writeInteger(section, "Top", g.top());
    ini.writeInteger(section, "Height", g.height());
    ini.writeInteger(section, "Width", g.width());
    // Stored as 2 for maximised, 1 for minimised and 0 for normal.
    const int state = form->isMaximized() ? 2 : (form->isMinimized() ? 1 : 0);
    ini.writeInteger(section, "WindowsState", state);
    const IniFile::SaveResult saved = ini.save();
    // Only a busy lock is thrown, carrying the lock's cause; any other outcome of the save is not
    // reported here.
    if (saved.error == IniFile::SaveError::Busy)
        throw save_lock::Busy(saved.cause.toStdString());
}

void ShowHtmlHelp(QWidget* window, const QString& helpFile, int command, const QVariant& data) {
    // The viewer is loaded only when not yet loaded; a failed load throws std::runtime_error,
    // which RunHelpCommand shows.
    if (!help_viewer::loaded() && !help_viewer::load())
        throw std::runtime_error("HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!");
    if (command == 0)
        // Told from the opener's end, an event of its own, as an exported workbook the desktop does not open.
        help_viewer::display(helpFile, [window = QPointer<QWidget>(window), helpFile](const QString& why) {
            runGuarded(window, [&] {
                // The shown text names the file with the platform's separators; the logged text
                // names it with the desktop's reason.
                showFailure(window, QString::fromUtf8(kHelpNotOpened).arg(QDir::toNativeSeparators(helpFile)),
                            QStringLiteral("the desktop did not open the help file %1: %2").arg(helpFile, why));
            });
        });
}

void RunHelpCommand(QWidget* window) {
    TLDmlBase* dml = sharedDml();
    const QString file = dml ? dml->helpFile() : QString();
    // Nothing is shown when there is no shared data module, no help file name, or no file at that
    // path.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    try {
        ShowHtmlHelp(window, file, 0);
    } catch (const std::runtime_error& e) {
        // A viewer that cannot be loaded is reported like any uncaught error; the window stays open.
        showApplicationError(window, QString::fromUtf8(e.what()));
    }
}
