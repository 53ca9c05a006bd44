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
#include <type_traits>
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

  // Brings the team to `helpers` threads at work: down by setting the last ones aside, asleep, so
  // that other teams may take on their share of the machine, or up, as near as the threads that
  // other teams of the process leave allow, first by waking those set aside; never between the
  // start and the end of a Run.
  void Start(int helpers);
  int Helpers() const { return working_.load(std::memory_order_relaxed); }
  // The places that threads of the team have ever held, this thread's among them.
  int Places() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs work(i) once for every i below `count`, on this thread and the helpers, and returns when
  // all have run. The work must not throw. Work that takes a second argument, work(i, place), is
  // told which thread runs it: 0 for this one, 1 to Helpers() for the helpers, so that each thread
  // may work in memory of its own.
  template <class Work>
  void Run(int count, const Work& work) {
    if (Helpers() == 0 || count < 2) {
      for (int i = 0; i < count; ++i) CallOf<Work>(&work, i, 0);
      return;
    }
    RunShared(count, CallOf<Work>, &work);
  }

  // The same, and then(i) on this thread for every i in order, each as soon as work(i) has run,
  // while the helpers go on with the later items. Neither may throw.
  template <class Work, class Then>
  void RunInOrder(int count, const Work& work, const Then& then) {
    if (Helpers() == 0 || count < 2) {
      for (int i = 0; i < count; ++i) CallOf<Work>(&work, i, 0);
      for (int i = 0; i < count; ++i) then(i);
      return;
    }
    RunShared(count, CallOf<Work>, &work, CallOf<Then>, &then);
  }

 private:
  using Call = void (*)(const void* work, int item, int place);
  template <class Work>
  static void CallOf(const void* work, int item, int place) {
    const Work& call = *static_cast<const Work*>(work);
    if constexpr (std::is_invocable_v<const Work&, int, int>) {
      call(item, place);
    } else {
      call(item);
    }
  }

  void RunShared(int count, Call call, const void* work, Call then = nullptr,
                 const void* thenWork = nullptr);
  // Serves the rounds after the `seen`th wake, in the given place among the team's threads.
  void Serve(int seen, int place);
  // Takes an item of the current round that no thread has taken yet, if there is one: first the
  // items of the thread's own place, so that an item runs where it ran in the rounds before, with
  // its rows still in that processor's cache, then any other.
  struct Claimer {
    explicit Claimer(int threadPlace) : place(threadPlace), own(threadPlace) {}

    int place;
    int own;      // the next item of its own place to try
    int any = 0;  // the next item to try of all
  };
  bool Claim(Claimer& claimer, int& item);
  bool TryClaim(std::uint64_t round, int item);
  // Runs an item taken on the thread of the given place, and counts it as done.
  void RunItem(int item, int place);
  void RunClaimed(int place);
  void WakeSleepers();
  // Of the helpers that the team may add, as far as other teams leave threads for them.
  static int Grant(int wanted);

  // The round (high bits) and its item count, changed together.
  std::atomic<std::uint64_t> round_{0};
  std::atomic<int> places_{1};  // the threads of the current round, this one included
  // The helpers at work hold the places from 1 to this; those after it are set aside.
  std::atomic<int> working_{0};
  std::atomic<int> wakes_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepers_{0};
  std::mutex sleep_;
  std::condition_variable wake_;
  Call call_ = nullptr;
  const void* work_ = nullptr;
  // The last round in which each item was taken, and in which it had run; rounds are never reused.
  // A helper may still look at the claims of a round that has ended when the next one needs more
  // items, so those of every size stay until the team ends.
  using Stamps = std::unique_ptr<std::atomic<std::uint64_t>[]>;
  std::vector<Stamps> claimsKept_;
  std::atomic<std::atomic<std::uint64_t>*> itemClaims_{nullptr};
  Stamps itemStamps_;
  int stampedItems_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace mendrix
