/*
 * Wraps Google Benchmark for the benchmark programs. addTimed registers lambdas that time each
 * call on the wall clock and store their fastest iteration in g_fastest under the benchmark's
 * name. run executes them, and printLine and printTimed then read those minimums back as ratios
 * against a baseline. fail sets the shared g_status returned by status(). All registrations must
 * come before run, and all printing after it.
 */
#include "bench/BenchRun.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {
// Holds only benchmarks that ran without error. fastestMs reports 0 for every other name.
std::map<std::string, double> g_fastest;
int g_status = 0;

// Whether the program was asked to run some of its benchmarks only.
bool filtered() {
    // Reads the process's own command line, so a filter flag anywhere in the arguments counts. If
    // the file cannot be opened, the run counts as unfiltered.
    QFile f("/proc/self/cmdline");
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("--benchmark_filter");
}
} // namespace

double elapsedMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void addTimed(const char* name, std::function<void()> work, int iterations) {
    const std::string key = name;
    // The name is captured as a std::string copy, so the caller's pointer need not outlive
    // registration.
    auto* b = benchmark::RegisterBenchmark(name, [key, work](benchmark::State& state) {
        double best = 1e300;
        for (auto _ : state) {
            const double ms = elapsedMs(work);
            state.SetIterationTime(ms / 1000);
            best = std::min(best, ms);
        }
        // An errored run is not recorded, so printLine later reports it as not measured.
        if (!state.error_occurred())
            g_fastest[key] = best;
    });
    // With manual time, the reported figures are the SetIterationTime values rather than Google
    // Benchmark's own clock.
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    if (iterations > 0)
        b->Iterations(iterations);
}

void run(int* argc, char** argv) {
    // Colours off unless asked for: given first, so that an argument of the caller overrides it.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_color=false")};
    // The caller's arguments follow the default colour flag, so a later --benchmark_color wins.
    args.insert(args.end(), argv + 1, argv + *argc);
    int count = int(args.size());
    // argv is conventionally null-terminated. count excludes the terminator.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
}

double fastestMs(const char* name) {
    const auto it = g_fastest.find(name);
    return it == g_fastest.end() ? 0 : it->second;
}

void printLine(const QString& name, double value, const QString& unit, double baseline) {
    // A zero means the benchmark never ran. This is not reported when a filter may have left it
    // out on purpose.
    if (value <= 0 || baseline <= 0) {
        if (!filtered())
            fail(name, value <= 0 ? "not measured" : "its baseline was not measured");
        return;
    }
    // For example, value 12 against a baseline of 4 prints "12.000 ms, 3.00 x baseline".
    std::printf("bench %s: %.3f %s, %.2f x baseline\n", name.toUtf8().constData(), value, unit.toUtf8().constData(),
                value / baseline);
    std::fflush(stdout);
}

void fail(const QString& name, const QString& why) {
    // Flushing stderr first makes earlier error text appear before the FAILED line when both
    // streams share one output.
    std::fflush(stderr);
    std::printf("bench FAILED %s: %s\n", name.toUtf8().constData(), why.toUtf8().constData());
    std::fflush(stdout);
    g_status = 1;
}

bool check(bool ok, const QString& name, const QString& why) {
    if (!ok)
        fail(name, why);
    return ok;
}

int status() {
    return g_status;
}

void printTimed(const QString& name, const char* measured, const char* baseline) {
    printLine(name, fastestMs(measured), "ms", fastestMs(baseline));
}

} // namespace bench
