// Runs a window command, showing and logging any error it does not handle itself; guarded connects.
#pragma once

#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QObject>
#include <QSet>
#include <QWidget>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Runs a window command. An error that the command does not handle itself (of the database, of a dataset, or any
// other exception) is shown in the application's standard error box and written to the error log with its cause,
// as an uncaught error would be, and the window goes on.
template <class Command> void runGuarded(QWidget* window, Command&& command) {
    try {
        command();
    } catch (const std::exception& e) {
        showApplicationError(window, e);
    } catch (...) {
        showApplicationError(window, QString::fromUtf8(error_log::kUnknownErrorText), error_log::kUnknownErrorCause);
    }
}

namespace command_guard {

template <class F, class Tuple, std::size_t... I> constexpr bool invocableWith(std::index_sequence<I...>) {
    return std::is_invocable_v<F, std::tuple_element_t<I, Tuple>...>;
}

// How many of the leading values of Tuple the callable takes: the most it can be called with.
template <class F, class Tuple, std::size_t N> constexpr std::size_t leadingCount() {
    if constexpr (invocableWith<F, Tuple>(std::make_index_sequence<N>{}))
        return N;
    else if constexpr (N > 0)
        return leadingCount<F, Tuple, N - 1>();
    else {
        static_assert(N != 0, "the handler cannot be called with the signal's arguments");
        return 0;
    }
}

template <class F, class Tuple, std::size_t... I> void callWith(F& f, Tuple& values, std::index_sequence<I...>) {
    std::invoke(f, std::get<I>(values)...);
}

// Calls a handler the way a connection calls its slot: a member function on the window, or a callable, with as
// many of the signal's arguments as it takes.
template <class Window, class Handler, class... Args>
void callHandler(Window* window, Handler& handler, Args&... args) {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        auto values = std::forward_as_tuple(window, args...);
        constexpr std::size_t n = leadingCount<Handler&, decltype(values), sizeof...(Args) + 1>();
        callWith(handler, values, std::make_index_sequence<n>{});
    } else {
        auto values = std::forward_as_tuple(args...);
        constexpr std::size_t n = leadingCount<Handler&, decltype(values), sizeof...(Args)>();
        callWith(handler, values, std::make_index_sequence<n>{});
    }
}

} // namespace command_guard

// Connects a signal to a handler of a window, guarded: an error the handler does not handle itself is caught at the
// handler's boundary as runGuarded catches it, and never passes through Qt's signal or event dispatch. The handler
// is a member function of the window or a callable; it gets as many of the signal's arguments as it takes. The
// connection ends with the window.
template <class Sender, class Signal, class Window, class Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Window* window, Handler handler) {
    static_assert(std::is_base_of_v<QWidget, Window>, "a guarded handler belongs to a window");
    return QObject::connect(sender, signal, window, [window, handler](auto&&... args) mutable -> void {
        runGuarded(window, [&] { command_guard::callHandler(window, handler, args...); });
    });
}

// Writes a dataset's changes to its table. When the database refuses them, the changes are dropped, so the window
// shows what the table holds, and the error goes on to the caller.
inline void applyOrCancel(DataSet& set, const QSqlDatabase& database, const QString& table, const QString& key) {
    try {
        set.ApplyUpdates(database, table, key);
    } catch (...) {
        set.CancelUpdates();
        throw;
    }
}

// Writes the rows a grid changed to its table, each on its own, as a paste into a column changes many: a row the
// database refuses is put back as the table holds it, so that the window shows what is stored, and the other rows
// are written. The first refusal then goes on to the caller as a DbError, and each further one to the error log.
// When the write cannot be made at all, every change is dropped, as applyOrCancel drops them. *written, when given,
// tells whether a row was written.
inline void applyRowsOrPutBack(DataSet& set, const QSqlDatabase& database, const QString& table, const QString& key,
                               bool* written = nullptr) {
    if (written)
        *written = false;
    QSet<DataSet::RowId> rows;
    for (const DataSet::Change& change : set.changes())
        rows.insert(change.row);
    QList<DataSet::RefusedRow> refused;
    try {
        refused = set.ApplyUpdatesRowByRow(database, table, key);
    } catch (...) {
        set.CancelUpdates();
        throw;
    }
    if (written)
        *written = rows.size() > refused.size();
    if (refused.isEmpty())
        return;
    for (qsizetype i = 1; i < refused.size(); ++i)
        error_log::write(&set, QStringLiteral("a row not written to ") + table,
                         error_log::causeOf(DbError(refused[i].error)));
    throw DbError(refused.front().error);
}
