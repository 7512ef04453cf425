#include "common/core/GridEnterKeys.h"

#include "common/core/AfterEvent.h"
#include "common/core/GridColumns.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace {

bool isEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

GridCell cellAfterEnter(GridCell at, int rows, int columns, int mode, int wrapColumn,
                        const std::function<bool(int)>& enters) {
    if (rows <= 0 || columns <= 0)
        return at;
    const int wrap = std::clamp(wrapColumn, 0, columns - 1);
    // The column right of a column, or none (-1) after the last one or before one that takes no entries.
    const int right = at.column + 1 < columns && (!enters || enters(at.column + 1)) ? at.column + 1 : -1;
    if (mode == 0)
        return right >= 0 ? GridCell{at.row, right} : GridCell{at.row + 1 < rows ? at.row + 1 : 0, wrap};
    if (at.row + 1 < rows)
        return {at.row + 1, at.column};
    return {0, right >= 0 ? right : wrap};
}

GridEnterKeys::GridEnterKeys(QTableView* grid, int wrapColumn) : QObject(grid), grid_(grid), wrapColumn_(wrapColumn) {
    grid_->installEventFilter(this);
    // The view's own handling of the close (connected when the delegate was set) has run when this is called: the
    // value is in the row and the editor is gone. Enter is the only end of an edit that submits this way.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    moveOn();
            });
}

int GridEnterKeys::mode() const {
    return modeSource_ ? modeSource_() : mode_;
}

void GridEnterKeys::setMode(int mode) {
    mode_ = mode;
    for (int tag = 0; tag < 2; ++tag) {
        if (buttons_[tag])
            buttons_[tag]->setChecked(tag == mode);
        if (items_[tag])
            items_[tag]->setChecked(tag == mode);
    }
}

void GridEnterKeys::addModeControls(QAbstractButton* right, QAbstractButton* down, QMenu* menu) {
    buttons_[0] = right;
    buttons_[1] = down;
    for (int tag = 0; tag < 2; ++tag)
        buttons_[tag]->setProperty("Tag", tag);
    if (menu) {
        auto* group = new QActionGroup(menu);
        const char* names[] = {"R1", "B1"};
        const char* captions[] = {"回车右移(&R)", "回车下移(&B)"};
        for (int tag = 0; tag < 2; ++tag) {
            QAction* item = menu->addAction(QString::fromUtf8(captions[tag]));
            item->setObjectName(names[tag]);
            item->setCheckable(true);
            item->setData(tag);
            group->addAction(item);
            items_[tag] = item;
        }
    }
    setMode(mode_);
}

void GridEnterKeys::moveOn() {
    const QModelIndex current = grid_->currentIndex();
    const QList<int> shown = grid_columns::shownColumns(grid_);
    const int at = int(shown.indexOf(current.column()));
    if (!current.isValid() || at < 0)
        return;
    std::function<bool(int)> enters;
    if (enters_)
        enters = [this, &shown](int column) { return enters_(shown[column]); };
    const GridCell next =
        cellAfterEnter({current.row(), at}, grid_->model()->rowCount(), int(shown.size()), mode(), wrapColumn_, enters);
    // The move may come inside an editor's close: what the change of cell checks shows its box after that event.
    runGuardedInEvent(grid_->window(),
                      [&] { grid_->setCurrentIndex(grid_->model()->index(next.row, shown[next.column])); });
}

void GridEnterKeys::setEditable(QTableView* grid, bool editable, bool doubleClick) {
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
    if (editable)
        triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    if (editable && doubleClick)
        triggers |= QAbstractItemView::DoubleClicked;
    grid->setEditTriggers(triggers);
}

bool GridEnterKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && isEnterKey(event)) {
        // Enter that an open editor let through ends that edit; the move follows its close.
        if (!grid_->indexWidget(grid_->currentIndex()))
            moveOn();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
