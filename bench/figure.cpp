/*
 * Keeps a registry of figures, times their work with Google Benchmark and prints each ratio beside
 * its target. The constructors of Figure fill the registry before main sorts it and calls the
 * selected measures. Each timing a measure asks for registers one benchmark, runs it and clears it
 * again.
 */
#include "figure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

#include <benchmark/benchmark.h>

#include <vormel/standin.h>

namespace bench {
namespace {

constexpr int kRepetitions = 3;
constexpr double kSecondsPerRepetition = 0.1;

struct Entry {
  std::string name;
  Target target;
  std::function<double()> measure;
};

// Figures in other files are constructed in no fixed order before main, so the vector is made on
// first use.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

// Keeps the best repetition: other load on the machine only ever adds time.
class FastestRun : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Repetitions also yield aggregates such as the standard deviation, which could pass for a
      // very fast run.
      if (run.run_type != Run::RT_Iteration) continue;
      // The accumulated time covers all iterations of a run: 0.1 s over 50 of them is 0.002 s
      // each.
      seconds = std::min(seconds, run.real_accumulated_time / static_cast<double>(run.iterations));
    }
  }

  double seconds = std::numeric_limits<double>::infinity();
};

double RunRegistered(benchmark::internal::Benchmark* registered) {
  registered->Repetitions(kRepetitions)->MinTime(kSecondsPerRepetition);
  FastestRun fastest;
  benchmark::RunSpecifiedBenchmarks(&fastest);
  // Without this the next measurement would run this benchmark again, after the work it refers to
  // has gone.
  benchmark::ClearRegisteredBenchmarks();
  return fastest.seconds;
}

}  // namespace

Figure::Figure(std::string name, Target target, std::function<double()> measure) {
  Entries().push_back({std::move(name), target, std::move(measure)});
}

double Seconds(const std::function<void()>& work) {
  const auto repeat = [&](benchmark::State& state) {
    for (auto _ : state) work();
  };
  return RunRegistered(benchmark::RegisterBenchmark("work", repeat)->UseRealTime());
}

double Seconds(const std::function<void()>& prepare, const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto repeat = [&](benchmark::State& state) {
    for (auto _ : state) {
      prepare();
      const Clock::time_point start = Clock::now();
      work();
      // With manual time only what is set here counts, so `prepare` stays out of the result.
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
  };
  return RunRegistered(benchmark::RegisterBenchmark("work", repeat)->UseManualTime());
}

double SecondsInNewSessions(const std::function<void()>& prepare,
                            const std::function<void()>& work) {
  // The first preparation begins by stopping a session, so one must be running already.
  MX_STANDIN_start();
  const double seconds = Seconds(
      [&] {
        MX_STANDIN_stop();
        MX_STANDIN_start();
        prepare();
      },
      work);
  MX_STANDIN_stop();
  return seconds;
}

}  // namespace bench

// Prints each figure whose name contains the first argument.
int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  // Sorted, since the order of registration across files is not fixed.
  std::ranges::sort(bench::Entries(), {}, &bench::Entry::name);
  for (const auto& [name, target, measure] : bench::Entries()) {
    if (name.find(filter) == std::string::npos) continue;
    const double ratio = measure();
    std::printf("%-72s %8.2f  %s %-4g %s\n", name.c_str(), ratio,
                target.isUpperLimit ? "<=" : ">=", target.limit,
                target.IsMetBy(ratio) ? "ok" : "MISS");
    // Shows each line before the next measurement, which may take long.
    std::fflush(stdout);
  }
}
