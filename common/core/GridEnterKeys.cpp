#include "common/core/GridEnterKeys.h"

#include "common/core/AfterEvent.h"
#include "common/core/GridColumns.h"
#include "common/core/OpenEditors.h"
#include "platform/DataSetModel.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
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

// The rows Up (-1) or Down (1) moves by, unmodified; 0 for any other key.
int rowStep(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return 0;
    return key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
}

// Watches a cell editor of a grid, with the widgets it is made of (the line of a combo box takes the keys itself),
// once it is ready to be shown: event is one the grid's viewport had. True when it was an editor's polish.
bool watchEditorsOf(const QAbstractItemView* grid, QObject* watched, QEvent* event, QObject* watcher) {
    if (event->type() != QEvent::ChildPolished || watched != grid->viewport())
        return false;
    if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
        editor->installEventFilter(watcher);
        for (QWidget* part : editor->findChildren<QWidget*>())
            part->installEventFilter(watcher);
    }
    return true;
}

// Ctrl+V in an editing grid, on the grid or in a cell editor.
class PasteKeys : public QObject {
public:
    explicit PasteKeys(QTableView* grid) : QObject(grid), grid_(grid) {
        setObjectName(name());
        grid_->installEventFilter(this);
        grid_->viewport()->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("GridPasteKeys"); }
    // The paste keys of a grid, or null before they are set up.
    static PasteKeys* of(const QTableView* grid) {
        return static_cast<PasteKeys*>(grid->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }

    // The grid's test of each value of a paste of several values (none: every value goes in).
    std::function<bool(const QModelIndex&, const QString&)> check;
    // The grid's cells are widgets set on them for good, not editors of its delegate.
    bool cellWidgets = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watchEditorsOf(grid_, watched, event, this))
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            if (pasteIntoGrid(grid_, QGuiApplication::clipboard()->text()))
                return true;
        }
        if (event->type() == QEvent::InputMethod && watched == grid_ &&
            typeOntoCell(static_cast<QInputMethodEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

    // The text an input method gives a cell without an editor (a digit of its full-width mode, or the start of a word
    // it composes) opens the cell's editor and goes into it in place of the cell's value, as a key typed on the cell
    // does: the view itself opens the editor but leaves the text out.
    bool typeOntoCell(QInputMethodEvent* typed) {
        if ((typed->commitString().isEmpty() && typed->preeditString().isEmpty()) || GridEnterKeys::openEditor(grid_) ||
            !(grid_->editTriggers() & QAbstractItemView::AnyKeyPressed))
            return false;
        const QModelIndex cell = grid_->currentIndex();
        if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable))
            return false;
        grid_->edit(cell);
        QWidget* editor = GridEnterKeys::openEditor(grid_);
        if (!editor)
            return false;
        // The editor opens with its value selected: the text takes its place.
        QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, typed);
        return true;
    }

private:
    QTableView* grid_;
};

// The values of a pasted text, line by line, each line's parted by tabs: a spreadsheet's block, its rows ended by
// "\n" or "\r\n". The end of the last row makes no row of its own.
QList<QStringList> pastedRows(const QString& text) {
    QStringList lines = text.split('\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    for (QString& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        rows << line.split('\t');
    }
    return rows;
}

} // namespace

bool pasteIntoGrid(QTableView* grid, const QString& text) {
    const QModelIndex current = grid->currentIndex();
    QWidget* open = GridEnterKeys::openEditor(grid);
    if (text.isEmpty() || !current.isValid() || (!open && !(grid->editTriggers() & QAbstractItemView::EditKeyPressed)))
        return false;
    const QList<QStringList> rows = pastedRows(text);
    const QList<int> shown = grid_columns::shownColumns(grid);
    const int at = int(shown.indexOf(current.column()));
    if (at < 0)
        return false;
    const PasteKeys* keys = PasteKeys::of(grid);
    const auto check = keys ? keys->check : nullptr;
    // A widget set on a cell for good holds the value itself: it takes it where it stands, through its own checks, with
    // nothing to commit or close and the focus left where it is.
    const bool standing = keys && keys->cellWidgets;
    const bool several = rows.size() > 1 || rows.front().size() > 1;
    const int lastRow = grid->model()->rowCount(current.parent()) - 1;
    bool taken = false;
    for (int r = 0; r < rows.size() && current.row() + r <= lastRow; ++r) {
        const QStringList& values = rows[r];
        const QModelIndex rowStart = current.siblingAtRow(current.row() + r);
        for (int i = 0; i < values.size() && at + i < shown.size(); ++i) {
            const QModelIndex cell = rowStart.siblingAtColumn(shown[at + i]);
            QWidget* editor = r == 0 && i == 0 ? open : nullptr;
            const bool opened = !editor;
            if (opened) {
                if (!(cell.flags() & Qt::ItemIsEditable))
                    continue;
                if (!standing)
                    grid->edit(cell);
                editor = grid->indexWidget(cell);
            }
            QLineEdit* input = open_edits::lineOf(editor);
            if (input) {
                // In an editor opened for it the value takes the place of the cell's text.
                if (opened)
                    input->selectAll();
                input->insert(values[i]);
            }
            if (editor && several && !standing)
                open_edits::endEdit(grid, cell, editor, !input || !check || check(cell, input->text()));
            taken = taken || editor;
        }
    }
    return taken;
}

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
    // The editors the grid opens: Up and Down in them.
    grid_->viewport()->installEventFilter(this);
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

void GridEnterKeys::moveRow(int step) {
    QWidget* editor = openEditor(grid_);
    // A text its validator refuses keeps the editor open, as on Enter.
    if (!editor || !PickListDelegate::acceptsText(editor))
        return;
    const QModelIndex cell = grid_->currentIndex();
    open_edits::endEdit(grid_, cell, editor, true);
    const int row = cell.row() + step;
    // No row above the first or below the last: the value is taken and the cell stays.
    if (row < 0 || row >= grid_->model()->rowCount(cell.parent()))
        return;
    // What the change of row checks shows its box after the key's event.
    runGuardedInEvent(grid_->window(), [&] { grid_->setCurrentIndex(cell.siblingAtRow(row)); });
}

void GridEnterKeys::setEditable(QTableView* grid, bool editable) {
    grid->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    if (editable)
        setPasteKeys(grid);
}

void GridEnterKeys::setPasteKeys(QTableView* grid) {
    if (!PasteKeys::of(grid))
        new PasteKeys(grid);
}

void GridEnterKeys::setPasteIntoCellWidgets(QTableView* grid) {
    setPasteKeys(grid);
    PasteKeys::of(grid)->cellWidgets = true;
}

void GridEnterKeys::setPasteCheck(QTableView* grid, std::function<bool(const QModelIndex&, const QString&)> check) {
    setPasteKeys(grid);
    PasteKeys::of(grid)->check = std::move(check);
}

QWidget* GridEnterKeys::openEditor(const QAbstractItemView* grid) {
    return grid->indexWidget(grid->currentIndex());
}

bool GridEnterKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watchEditorsOf(grid_, watched, event, this))
        return QObject::eventFilter(watched, event);
    // A combo box's list, open in a window of its own, keeps its keys.
    if (const int step = rowStep(event);
        step && watched != grid_ && openEditor(grid_) && static_cast<QWidget*>(watched)->window() == grid_->window()) {
        // Up and Down in a cell editor move to the row above or below with the value typed, handed to the row
        // through the cell's check as Enter hands it; no editor steps its value with them.
        moveRow(step);
        return true;
    }
    if (watched == grid_ && isEnterKey(event)) {
        // Enter that an open editor let through ends that edit; the move follows its close.
        if (!openEditor(grid_))
            moveOn();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
