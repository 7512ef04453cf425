// Rollkeep's start-up: its title, splash, data module and main window.
#pragma once

#include "common/startup/Startup.h"

// Rollkeep's start-up: its title, splash, data module and main window.
startup::Program rollkeepProgram();
