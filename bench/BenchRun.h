#pragma once

#include <QString>
#include <functional>

// Running the benchmarks of a program and printing their result lines.
namespace bench {

// Registers a benchmark that times one call of work per iteration (wall-clock time, so that work done on other
// threads counts) and keeps its fastest iteration under the name. iterations 0: as many as Google Benchmark
// chooses.
void addTimed(const char* name, std::function<void()> work, int iterations = 0);

// The wall-clock time of one call of work in milliseconds.
double elapsedMs(const std::function<void()>& work);

// Runs the registered benchmarks with Google Benchmark's table on standard output, without colours so that the
// result lines after it start their lines; the program's own arguments (--benchmark_filter=...) are honoured.
void run(int* argc, char** argv);

// The fastest iteration of a benchmark in milliseconds; 0 when it did not run (filtered out or skipped).
double fastestMs(const char* name);

// One result line: "bench NAME: VALUE UNIT, RATIO x baseline", where RATIO is value / baseline. When either is
// missing the figure fails (see fail), unless the benchmarks were filtered (--benchmark_filter), which may leave it
// out on purpose.
void printLine(const QString& name, double value, const QString& unit, double baseline);
// The line of a timed benchmark against its timed baseline.
void printTimed(const QString& name, const char* measured, const char* baseline);

// Records that a benchmark did not measure what it should (no rows, a result other than its baseline's, an error):
// prints "bench FAILED NAME: WHY", and the program's status() becomes 1. scripts/bench lists these lines at its end.
void fail(const QString& name, const QString& why);
// fail(name, why) unless ok; returns ok.
bool check(bool ok, const QString& name, const QString& why);
// The exit status of a benchmark program: 1 after any failure, else 0.
int status();

} // namespace bench
