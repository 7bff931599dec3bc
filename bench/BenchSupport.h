#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

// Pieces several benchmarks share: the reporter their throughput ratios are
// read from, and the main() of benchmarks that need widgets.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as usual and keeps each benchmark's throughput for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    double bytesPerSecond(const std::string& name) const
    {
        const auto median = medians.find(name);
        if (median != medians.end())
            return median->second;
        const auto it = last.find(name);
        return it != last.end() ? it->second : 0.0;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = it->second.value;
            else if (run.run_type == Run::RT_Iteration)
                last[name] = it->second.value;
        }
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> last;
};

// Runs the benchmarks under an offscreen QApplication, so that models and
// views can be built without a display.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#endif // BENCHSUPPORT_H
