#pragma once

#include <QString>
#include <functional>

// Running the benchmarks of a program and printing their result lines.
namespace bench {

// Registers a benchmark that times one call of work per iteration (wall-clock time, so that work done on other
// threads counts) and keeps its fastest iteration under the name. iterations 0: as many as Google Benchmark
// chooses.
void addTimed(const char* name, std::function<void()> work, int iterations = 0);

// Runs the registered benchmarks with Google Benchmark's table on standard output, without colours so that the
// result lines after it start their lines; the program's own arguments (--benchmark_filter=...) are honoured.
void run(int* argc, char** argv);

// The fastest iteration of a benchmark in milliseconds; 0 when it did not run (filtered out or skipped).
double fastestMs(const char* name);

// One result line: "bench NAME: VALUE UNIT, RATIO x baseline", where RATIO is value / baseline. Nothing when
// either is missing.
void printLine(const QString& name, double value, const QString& unit, double baseline);
// The line of a timed benchmark against its timed baseline.
void printTimed(const QString& name, const char* measured, const char* baseline);

} // namespace bench
