// Threads that help one least-squares solve with its blocks of rows. The blocks are fixed by the
// solve, not by the team, so a result never depends on how many threads helped or which one took
// which block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mendrix {

// How many helpers a solve of `blocks` blocks may ask for on a machine of `hardwareThreads`
// threads (0 when the platform cannot tell), while `solves` solves that have asked for helpers run
// in the process, itself among them: none for one block, never more than one less than half the
// threads, since other fits run beside it, and no more than one less than its share of the threads,
// so that solves side by side end at about the same time and their threads do not outnumber the
// machine's.
int RowHelperCount(int blocks, unsigned hardwareThreads, int solves = 1);

// What std::thread::hardware_concurrency tells, asked once, since the system may read a file for
// it.
unsigned HardwareThreads();

class RowTeam {
 public:
  RowTeam() = default;
  RowTeam(const RowTeam&) = delete;
  RowTeam& operator=(const RowTeam&) = delete;
  ~RowTeam();

  // Brings the team up to `helpers` threads, or as near as the threads that other teams of the
  // process leave allow; never between the start and the end of a Run.
  void Start(int helpers);
  int Helpers() const { return static_cast<int>(threads_.size()); }

  // Runs work(i) once for every i below `count`, on this thread and the helpers, and returns when
  // all have run. The work must not throw.
  template <class Work>
  void Run(int count, const Work& work) {
    if (threads_.empty() || count < 2) {
      for (int i = 0; i < count; ++i) work(i);
      return;
    }
    RunShared(count, CallOf<Work>, &work);
  }

  // The same, and then(i) on this thread for every i in order, each as soon as work(i) has run,
  // while the helpers go on with the later items. Neither may throw.
  template <class Work, class Then>
  void RunInOrder(int count, const Work& work, const Then& then) {
    if (threads_.empty() || count < 2) {
      for (int i = 0; i < count; ++i) work(i);
      for (int i = 0; i < count; ++i) then(i);
      return;
    }
    RunShared(count, CallOf<Work>, &work, CallOf<Then>, &then);
  }

 private:
  using Call = void (*)(const void* work, int item);
  template <class Work>
  static void CallOf(const void* work, int item) {
    (*static_cast<const Work*>(work))(item);
  }

  void RunShared(int count, Call call, const void* work, Call then = nullptr,
                 const void* thenWork = nullptr);
  // Serves the rounds after the `seen`th wake.
  void Serve(int seen);
  // Takes the next item of the current round, if there is one.
  bool Claim(int& item);
  // Runs an item taken, and counts it as done.
  void RunItem(int item);
  void RunClaimed();
  void WakeSleepers();

  // The round (high bits), its item count and the next item to take, changed together.
  std::atomic<std::uint64_t> round_{0};
  std::atomic<int> wakes_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepers_{0};
  std::mutex sleep_;
  std::condition_variable wake_;
  Call call_ = nullptr;
  const void* work_ = nullptr;
  // The number of the round, never reused, to which each item last belonged when it had run.
  std::atomic<std::uint64_t> stamp_{0};
  std::unique_ptr<std::atomic<std::uint64_t>[]> itemStamps_;
  int stampedItems_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace mendrix
