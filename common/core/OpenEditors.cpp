#include "common/core/OpenEditors.h"

#include "platform/DataSetModel.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace open_edits {

namespace {

// The mark of an editor whose text the clerk changed by typing, pasting or picking, and that does not hold the text
// it opened with.
constexpr char kTyped[] = "typedByClerk";

// True when the editor holds a value of the clerk's: marked, with a text other than the one it opened with.
bool holdsTypedValue(const QWidget* editor) {
    return editor && editor->property(kTyped).toBool() && !PickListDelegate::leftAsOpened(editor);
}

// Set while commit hands a value over: where a refusing check says so.
bool* handOverRefused = nullptr;

// The item views of a window, its own only.
QList<QAbstractItemView*> viewsOf(QWidget* window) {
    QList<QAbstractItemView*> views;
    if (!window)
        return views;
    if (auto* own = qobject_cast<QAbstractItemView*>(window))
        views << own;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->window() == window->window())
            views << view;
    return views;
}

// Watches the editors a grid opens: a text the clerk types, pastes or picks into one marks it, one that is the text it
// opened with again takes the mark back, and its close with a mark is told, each to the windows that show the grid's
// changes.
class TypingWatch : public QObject {
public:
    explicit TypingWatch(QAbstractItemView* grid) : QObject(grid) {
        setObjectName(name());
        grid->viewport()->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("OpenEditorTypingWatch"); }
    static TypingWatch* of(QAbstractItemView* grid) {
        auto* watch = static_cast<TypingWatch*>(grid->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
        return watch ? watch : new TypingWatch(grid);
    }

    void add(QObject* context, std::function<void()> shown) { listeners_.push_back({context, std::move(shown)}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watchEditor(editor);
        } else if (event->type() == QEvent::Hide && watched->property(kTyped).toBool()) {
            // The view hides an editor it closes once it has let go of it. The windows hear of it once the event in
            // hand has ended: a window that is going, its grid and editor with it, hears nothing.
            QMetaObject::invokeMethod(this, &TypingWatch::tell, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchEditor(QWidget* editor) {
        if (editor->property("typingWatched").toBool())
            return;
        editor->setProperty("typingWatched", true);
        editor->installEventFilter(this);
        auto typed = [this, editor] {
            const bool changed = !PickListDelegate::leftAsOpened(editor);
            if (editor->property(kTyped).toBool() == changed)
                return;
            editor->setProperty(kTyped, changed);
            tell();
        };
        if (QLineEdit* line = lineOf(editor))
            connect(line, &QLineEdit::textEdited, this, typed);
        if (auto* box = qobject_cast<QComboBox*>(editor))
            connect(box, &QComboBox::activated, this, typed);
    }

    void tell() {
        // A listener may add another; the ones whose window is gone are dropped.
        std::erase_if(listeners_, [](const Listener& l) { return !l.context; });
        const std::vector<Listener> now = listeners_;
        for (const Listener& l : now)
            if (l.context)
                l.shown();
    }

    struct Listener {
        QPointer<QObject> context;
        std::function<void()> shown;
    };
    std::vector<Listener> listeners_;
};

} // namespace

QModelIndex cellOf(const QAbstractItemView* grid, const QWidget* editor) {
    if (!grid || !editor)
        return {};
    // The editor lies over its cell: the current one, or the one under it (a list whose edit opens in another column
    // than the one clicked, such as a name double-clicked for the value beside it).
    for (const QModelIndex& cell : {grid->currentIndex(), grid->indexAt(editor->geometry().center())})
        if (cell.isValid() && grid->indexWidget(cell) == editor)
            return cell;
    return {};
}

namespace {
// The view's state, which tells an edit in progress (a widget set on a cell for good is none).
struct ViewState : QAbstractItemView {
    static bool editing(const QAbstractItemView* view) {
        const auto state = &ViewState::state;
        return (view->*state)() == EditingState;
    }
};
} // namespace

QWidget* editorOf(const QAbstractItemView* grid) {
    if (!grid || !ViewState::editing(grid))
        return nullptr;
    if (QWidget* atCurrent = grid->indexWidget(grid->currentIndex()))
        return atCurrent;
    // An editor elsewhere is a child of the viewport that the view knows as its cell's editor.
    for (QWidget* child : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (cellOf(grid, child).isValid())
            return child;
    return nullptr;
}

QLineEdit* lineOf(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line;
    return editor ? editor->findChild<QLineEdit*>() : nullptr;
}

void endEdit(QAbstractItemView* grid, const QModelIndex& cell, QWidget* editor, bool commit) {
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(cell);
    if (commit) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            spin->interpretText();
        emit delegate->commitData(editor);
    }
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool commit(QAbstractItemView* grid) {
    QWidget* editor = editorOf(grid);
    if (!editor)
        return true;
    if (!PickListDelegate::acceptsText(editor))
        return false;
    bool refused = false;
    bool* const outer = std::exchange(handOverRefused, &refused);
    endEdit(grid, cellOf(grid, editor), editor, true);
    handOverRefused = outer;
    return !refused;
}

bool commitAll(QWidget* window) {
    bool taken = true;
    for (QAbstractItemView* view : viewsOf(window))
        taken = commit(view) && taken;
    return taken;
}

bool dropAll(QWidget* window) {
    bool typed = false;
    for (QAbstractItemView* view : viewsOf(window))
        if (QWidget* editor = editorOf(view)) {
            typed = typed || holdsTypedValue(editor);
            endEdit(view, cellOf(view, editor), editor, false);
        }
    return typed;
}

bool typedValue(const QAbstractItemView* grid) {
    return holdsTypedValue(editorOf(grid));
}

bool typedValueIn(QWidget* window) {
    const QList<QAbstractItemView*> views = viewsOf(window);
    return std::any_of(views.begin(), views.end(), [](const QAbstractItemView* v) { return typedValue(v); });
}

void watchTyping(QAbstractItemView* grid, QObject* context, std::function<void()> shown) {
    TypingWatch::of(grid)->add(context, std::move(shown));
}

void refuseHandedValue() {
    if (handOverRefused)
        *handOverRefused = true;
}

} // namespace open_edits
