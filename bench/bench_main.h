#pragma once
// Shared main for benchmark programs: runs the benchmarks as usual, then prints how each named pair
// compares, so a goal such as "at most 3x a plain hash map" is read off the output, not worked out by hand.
// Use: `int main(int argc, char** argv) { return engine::bench::runWithRatios(argc, argv, {{"a", "b", 3.0}}); }`
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::bench {

struct RatioGoal {
    std::string numerator;   // benchmark name as printed, e.g. "store_read" or "BM_write/64"
    std::string denominator;
    double goal = 0;         // highest acceptable ratio; 0 only reports
};

// Console output as usual, plus each run's real time per iteration in nanoseconds, by benchmark name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With --benchmark_repetitions aggregates carry their own name ("x_median"); plain runs of the
            // same name overwrite each other, the last one wins.
            nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
        }
    }

    const std::map<std::string, double>& nanoseconds() const { return nanoseconds_; }

private:
    static double toNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kSecond: return 1e9;
        }
        return 1;
    }

    std::map<std::string, double> nanoseconds_;
};

// Prints one line per pair, "ratio a/b: 1.40 (goal <= 3)"; returns how many goals were missed.
inline int printRatios(const std::map<std::string, double>& nanoseconds, const std::vector<RatioGoal>& pairs) {
    int missed = 0;
    // The console reporter ends on a colour reset with no newline; the ratios start on a line of their own.
    std::printf("\n");
    for (const RatioGoal& pair : pairs) {
        const auto top = nanoseconds.find(pair.numerator);
        const auto bottom = nanoseconds.find(pair.denominator);
        std::printf("ratio %s/%s: ", pair.numerator.c_str(), pair.denominator.c_str());
        if (top == nanoseconds.end() || bottom == nanoseconds.end() || bottom->second <= 0) {
            std::printf("not measured (benchmark filtered out or failed)\n");
            continue;
        }
        const double ratio = top->second / bottom->second;
        std::printf("%.2f", ratio);
        if (pair.goal > 0) {
            const bool met = ratio <= pair.goal;
            missed += met ? 0 : 1;
            std::printf(" (goal <= %g%s)", pair.goal, met ? "" : ", MISSED");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    return missed;
}

// Runs the benchmarks the command line asks for; each one's time per iteration in nanoseconds, by name, or
// nothing when the command line holds an argument it does not know.
inline std::optional<std::map<std::string, double>> runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.nanoseconds();
}

// A benchmark main that ends with the ratios. A missed goal is reported, not an exit failure: timings on a
// loaded machine are too noisy to fail a build on.
inline int runWithRatios(int argc, char** argv, std::vector<RatioGoal> pairs) {
    auto figures = runBenchmarks(argc, argv);
    if (!figures) return 1;
    printRatios(*figures, pairs);
    return 0;
}

using testing_support::TempDir;

} // namespace engine::bench
