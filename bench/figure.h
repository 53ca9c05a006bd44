// A figure is the ratio of two costs measured side by side in one run, held against a target.
//
//   const bench::Figure kScaling("box tree, 10 times the boxes", bench::AtMost(15), [] {
//     return bench::Seconds([] { FillAndQuery(100'000); }) /
//            bench::Seconds([] { FillAndQuery(10'000); });
//   });
#pragma once

#include <functional>
#include <string>

namespace bench {

struct Target {
  double limit;
  bool isUpperLimit;

  bool IsMetBy(double ratio) const { return isUpperLimit ? ratio <= limit : ratio >= limit; }
};

constexpr Target AtMost(double limit) { return {limit, true}; }
constexpr Target AtLeast(double limit) { return {limit, false}; }

// Registers a figure; define one at namespace scope. `measure` runs only when the figure is
// selected, and starts and stops the kernel itself when it needs one.
struct Figure {
  Figure(std::string name, Target target, std::function<double()> measure);
};

// The wall time of one run of `work`, which is repeated until the timing is steady.
double Seconds(const std::function<void()>& work);

// The same for work that uses up its input: `prepare` runs, untimed, before each repetition.
double Seconds(const std::function<void()>& prepare, const std::function<void()>& work);

// The same with each repetition in a new kernel session, so that it finds nothing cached; `prepare`
// makes the input in that session. The kernel is stopped afterwards.
double SecondsInNewSessions(const std::function<void()>& prepare,
                            const std::function<void()>& work);

}  // namespace bench
