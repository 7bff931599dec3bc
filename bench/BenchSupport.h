#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

// Pieces several benchmarks share: the run of the benchmarks the flags
// select, the reporter their ratios are read from and the line a ratio is
// printed in, the main() of benchmarks of a pair and of benchmarks that need
// widgets, a wait that runs the event loop, and a scratch home for
// benchmarks that run the program's session.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as usual and keeps each benchmark's throughput and real time per
// iteration for the ratios; with repetitions the median stands for the
// benchmark. A failed run counts for nothing.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    double bytesPerSecond(const std::string& name) const { return figureOf(m_throughputs, name); }
    // In the benchmark's own time unit.
    double timeOf(const std::string& name) const { return figureOf(m_times, name); }

    // How many times the throughput of a is b's; 0 when either has none.
    double throughputRatio(const std::string& a, const std::string& b) const
    {
        return ratio(bytesPerSecond(a), bytesPerSecond(b));
    }

    // How many times longer an iteration of a took than one of b; 0 when
    // either did not run.
    double timeRatio(const std::string& a, const std::string& b) const { return ratio(timeOf(a), timeOf(b)); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            Figures& throughput = m_throughputs[run.run_name.function_name];
            Figures& time = m_times[run.run_name.function_name];
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end())
                (median ? throughput.median : throughput.last) = bytes->second.value;
            (median ? time.median : time.last) = run.GetAdjustedRealTime();
        }
    }

private:
    struct Figures
    {
        double median = 0;
        double last = 0;
    };

    static double figureOf(const std::map<std::string, Figures>& figures, const std::string& name)
    {
        const auto it = figures.find(name);
        if (it == figures.end())
            return 0.0;
        return it->second.median > 0 ? it->second.median : it->second.last;
    }

    static double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; }

    std::map<std::string, Figures> m_throughputs;
    std::map<std::string, Figures> m_times;
};

// Prints "what: ratio (target ...)"; nothing for a ratio of 0, where a
// benchmark of the pair was filtered out or failed.
inline void printRatio(const char* what, double ratio, const char* target = nullptr)
{
    if (ratio <= 0)
        return;
    if (target)
        std::printf("%s: %.2f (target %s)\n", what, ratio, target);
    else
        std::printf("%s: %.2f\n", what, ratio);
}

// Takes the benchmark flags out of the arguments, runs the benchmarks they
// select (reported by the reporter, the console's when null) and shuts the
// library down. False, having run nothing, on a flag it does not know. The
// Qt application, and whatever the benchmarks share, are made before.
inline bool runBenchmarks(int* argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return true;
}

// The main() of benchmarks that measure a pair: runs them under a
// QCoreApplication, then prints how many times the throughput of a is b's
// (where both handle the same bytes, how many times longer b took).
inline int runPairBenchmarks(int argc, char** argv, const char* what, const char* a, const char* b,
                             const char* target)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    if (!runBenchmarks(&argc, argv, &reporter))
        return 1;
    printRatio(what, reporter.throughputRatio(a, b), target);
    return 0;
}

// Runs the benchmarks under an offscreen QApplication, so that models and
// views can be built without a display.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(&argc, argv) ? 0 : 1;
}

// Runs the event loop until done() holds; false when timeoutMs pass first.
// It never sleeps: what is measured around it is not stretched by a wake-up.
template<class Condition>
bool waitFor(Condition done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// For a benchmark that runs the program's session: offscreen unless a
// platform is asked for, with HOME and the settings in the fresh folder,
// so that no user's settings or saved logins are read or written.
inline void useScratchHome(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
}

#endif // BENCHSUPPORT_H
