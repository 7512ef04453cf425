#pragma once

#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

class QWidget;

// Runs a window command. An error of the database or of a dataset that the command does not handle itself is
// shown in the application's standard error box, as an uncaught error would be, and the window goes on.
template <class Command> void runGuarded(QWidget* window, Command&& command) {
    try {
        command();
    } catch (const DbError& e) {
        showApplicationError(window, e.message());
    } catch (const DataSetError& e) {
        showApplicationError(window, e.message());
    }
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
