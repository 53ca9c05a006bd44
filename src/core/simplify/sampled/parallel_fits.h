// Running independent fits on parallel tasks. The work items call no kernel function and write
// only their own results.
#pragma once

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "api/recovery.h"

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

}  // namespace mendrix
