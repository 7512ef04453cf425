// Creates the sign-up, health and record tables and their views at start-up when they are missing.
#pragma once

#include "platform/Database.h"

// Creates the sign-up, health and record tables and their views when they are missing. Does nothing when
// either argument is missing or the connection is not open. Throws DbError on a failing statement; the objects
// made before it stay, the failing one is left out whole.
void EnsureExtraTables(DbQuery* command, const QSqlDatabase& connection);
