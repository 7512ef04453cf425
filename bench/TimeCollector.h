#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// Prints the runs as the console does and keeps each benchmark's time per iteration, in milliseconds, for the
// summary lines. A benchmark run in several repetitions (--benchmark_repetitions) keeps the fastest of their mean
// times: on a shared machine a repetition runs now and then at half speed for a while, which adds time and never
// takes any away, so the fastest is the one nearest the work's own cost.
class TimeCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> millis;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                const double time = run.GetAdjustedRealTime() *
                                    benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
                const auto [kept, first] = millis.try_emplace(run.run_name.function_name, time);
                if (!first)
                    kept->second = std::min(kept->second, time);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};
