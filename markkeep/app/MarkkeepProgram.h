// Markkeep's start-up: its title, splash, data module and main window, and where its shared windows differ.
#pragma once

#include "common/startup/Startup.h"

namespace markkeep {

// Where Markkeep's shared windows differ from Rollkeep's: the registration and password windows' help buttons do
// nothing, a backup never replaces an existing file and the restore check does not ask for the top node, and the
// report generator fits its columns to the first 1001 rows.
void applyMarkkeepRules();

// Markkeep's start-up: its title, splash, data module and main window. Applies Markkeep's rules.
startup::Program markkeepProgram();

} // namespace markkeep
