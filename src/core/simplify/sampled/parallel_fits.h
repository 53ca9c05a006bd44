// Running independent fits on parallel tasks. The work items call no kernel function and write
// only their own results.
#pragma once

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "api/recovery.h"
#include "core/simplify/surf_simplifier.h"

namespace mendrix {

// How many tasks share `items` work items: at least four where the platform has fewer threads or
// cannot tell, and never more than 64.
inline int FittingTaskCount(int items, unsigned hardwareThreads) {
  const int limit = hardwareThreads < 4 ? 4 : static_cast<int>(std::min(hardwareThreads, 64u));
  return std::min(items, limit);
}

// Runs work(i) for every i below `items`, task t taking t, t + T, t + 2T and so on. Every task has
// ended when it returns; false when one of them threw.
template <class Work>
bool RunFittingTasks(int items, const Work& work) {
  const int taskCount = FittingTaskCount(items, std::thread::hardware_concurrency());
  std::vector<std::future<void>> tasks;
  tasks.reserve(taskCount);
  for (int t = 0; t < taskCount; ++t) {
    tasks.push_back(std::async(std::launch::async, [&work, t, taskCount, items] {
      for (int i = t; i < items; i += taskCount) work(i);
    }));
  }
  for (std::future<void>& task : tasks) {
    const bool finished = TryOrElse(
        [&task] {
          task.get();
          return true;
        },
        [] { return false; });
    if (!finished) return false;  // the futures still wait for their tasks as they go
  }
  return true;
}

// What became of a refit begun early, when the next pass asks for it.
enum class EarlyRefit { kNotBegun, kTaken, kThrew };

// Refits on the next sample set of a refinement, begun while the pass on the current set still
// runs: each candidate that a task brings within the tolerance starts its next refit at once, on a
// task of its own, rather than waiting for the slowest of the pass. The next pass takes the result
// of a refit begun from the very same record, bit for bit, which is the result it would have worked
// out itself, and fails, as it would have, when that refit threw. A candidate that the pass then
// drops as a near-duplicate wastes its refit, so none is begun for a record that nearly repeats one
// begun before it in the pass's order.
class EarlyRefits {
 public:
  using RefitWork = bool (*)(std::span<const MX_VECTOR_t>, VHL_SurfSimplifier::analytic_su_t&);

  EarlyRefits(const SamplePoints& points, double tolerance, RefitWork refit = RefitCandidate);
  EarlyRefits(const EarlyRefits&) = delete;
  EarlyRefits& operator=(const EarlyRefits&) = delete;
  ~EarlyRefits();  // waits for every refit begun

  // From the tasks of the current pass, with a candidate as its refit left it and its position in
  // the pass.
  void Offer(const VHL_SurfSimplifier::analytic_su_t& candidate, int position);
  // Once the current pass has ended: whether a refit was begun from this record.
  bool Begun(const VHL_SurfSimplifier::analytic_su_t& candidate) const;
  // Waits for the refit begun from this record and gives its result. The candidate is unchanged
  // when none was begun, or it was taken already, or it failed with an exception.
  EarlyRefit Take(VHL_SurfSimplifier::analytic_su_t& candidate);

 private:
  struct Refit {
    VHL_SurfSimplifier::analytic_su_t start;
    int position;
    std::future<VHL_SurfSimplifier::analytic_su_t> refitted;
  };

  const SamplePoints& points_;
  double tolerance_;
  RefitWork refit_;
  mutable std::mutex mutex_;
  std::deque<Refit> refits_;
};

}  // namespace mendrix
