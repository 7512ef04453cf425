#pragma once

// The benchmarks' side of the district generator (which lives with the setup program): a fresh install folder
// filled with a large district, and the benchmarks' result lines.
#include "setup/DistrictGenerator.h"

#include <QString>

// Makes a fresh install folder at dir (administrator password "bench") and fills it; returns the data database
// path.
QString makeBenchInstall(const QString& dir, const DistrictSize& size = {});
