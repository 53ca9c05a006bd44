#include "core/fit/solver/row_team.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace mendrix {
namespace {

// A round's word: the round in the high bits, then whether its items run in two steps, the places
// that may take its items and the item count, all changed together.
constexpr int kItemBits = 20;
constexpr int kPlaceBits = 8;
constexpr int kRoundShift = kItemBits + kPlaceBits + 1;
constexpr std::uint64_t kItemMask = (std::uint64_t{1} << kItemBits) - 1;
constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
constexpr std::uint64_t kTwoSteps = std::uint64_t{1} << (kItemBits + kPlaceBits);
constexpr int kMostPlaces = static_cast<int>(kPlaceMask);
// Teams that may have helpers at once; a team beyond them works alone.
constexpr int kMostTeams = 256;
// How long a helper looks for the next round before it sleeps: about as long as a solve takes
// between two rounds.
constexpr std::chrono::microseconds kWatchTime{50};
constexpr int kSpinsBetweenYields = 64;

std::uint64_t RoundOf(std::uint64_t word) { return word >> kRoundShift; }
bool InTwoSteps(std::uint64_t word) { return (word & kTwoSteps) != 0; }
int PlacesOf(std::uint64_t word) { return static_cast<int>((word >> kItemBits) & kPlaceMask); }
int CountOf(std::uint64_t word) { return static_cast<int>(word & kItemMask); }

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

int MachineThreads() {
  const unsigned threads = HardwareThreads();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

}  // namespace

class RowTeam::Rounds {
 public:
  // Publishes a round of `count` items, to be taken by the places below `places`, each run as
  // `call` and then, if there is one, as `second`.
  void Open(int count, int places, Call call, const void* work, Call second,
            const void* secondWork);
  // Takes and runs steps of the current round, on the thread of the given place, until none is
  // left to take. False when it took none; `ended` is then the round that it found taken up.
  bool RunClaimed(int place, std::uint64_t& ended);
  void RunInOrder(Call then, const void* thenWork);
  void RunInTwoSteps(Call firstThen, const void* firstThenWork, Call secondThen,
                     const void* secondThenWork);
  void AwaitDone() const;

 private:
  // Takes an item of the current round that no thread has taken yet, if there is one: first the
  // items of the thread's own place, so that an item runs where it ran in the rounds before, with
  // its rows still in that processor's cache, then any other.
  struct Claimer {
    explicit Claimer(int threadPlace) : place(threadPlace) {}

    int place;
    std::uint64_t round = 0;  // of the items below
    bool twoSteps = false;
    int own = 0;  // the next item of its own place to try
    int any = 0;  // the next item to try of all
  };
  bool Claim(Claimer& claimer, int& item);
  bool TryClaim(std::uint64_t round, int item);
  // Runs an item taken on the thread of the given place, both its steps if it has two, and counts
  // it as done.
  void RunItem(const Claimer& claimer, int item);
  void RunFirstStep(const Claimer& claimer, int item);
  void RunSecondStep(const Claimer& claimer, int item);

  std::atomic<std::uint64_t> round_{0};
  std::atomic<int> done_{0};
  Call call_ = nullptr;
  const void* work_ = nullptr;
  Call second_ = nullptr;
  const void* secondWork_ = nullptr;
  // The last round in which each item was taken; rounds are never reused, also when the rounds
  // pass on to another team. A helper may still look at the claims of a round that has ended when
  // the next one needs more items, so those of every size stay.
  using Stamps = std::unique_ptr<std::atomic<std::uint64_t>[]>;
  std::vector<Stamps> claimsKept_;
  std::atomic<std::atomic<std::uint64_t>*> itemClaims_{nullptr};
  // The last round in which each item had run, and had run its first step; no helper looks at these
  // between rounds, only at those of the items that it takes.
  Stamps itemStamps_;
  Stamps firstStamps_;
  int stampedItems_ = 0;
};

namespace {

// The helpers of the process. Helper k holds place k + 1 in every team; those from 1 to the
// helpers granted are at work, the others set aside.
class RowHelpers {
 public:
  using Rounds = RowTeam::Rounds;

  static RowHelpers& Get();

  ~RowHelpers() {
    stopping_.store(true);
    wakes_.fetch_add(1);
    { const std::lock_guard<std::mutex> lock(sleep_); }
    wake_.notify_all();
    for (std::condition_variable& wake : setAsideWake_) wake.notify_one();
    for (std::thread& thread : threads_) thread.join();
  }

  // At most `wanted`, as far as the grants to other teams leave helpers for them, with no more than
  // `most` granted in all; started or woken.
  int Grant(int wanted, int most = kMostPlaces) {
    const int limit = std::min({kMostPlaces - 1, MachineThreads() - 1, most});
    int live = granted_.load(std::memory_order_relaxed);
    int granted = 0;
    do {
      granted = std::min(wanted, limit - live);
      if (granted < 1) return 0;
    } while (!granted_.compare_exchange_weak(live, live + granted));
    StartThreads(live + granted);
    // Only the helpers of the places granted, each of which may be asleep, set aside: waking every
    // sleeper would have them all take the lock in turn, and the call wait for them.
    { const std::lock_guard<std::mutex> lock(sleep_); }
    for (int place = live + 1; place <= live + granted; ++place) setAsideWake_[place].notify_one();
    return granted;
  }
  // Seen by a helper before it takes an item of a later round.
  void GiveBack(int helpers) { granted_.fetch_sub(helpers); }
  int Granted() const { return granted_.load(std::memory_order_relaxed); }
  bool SetAside(int place) const { return place > granted_.load(std::memory_order_relaxed); }
  // The places that threads hold, the caller's among them.
  int Places() const { return threadCount_.load(std::memory_order_acquire) + 1; }

  Rounds* Acquire() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      Rounds* const rounds = free_.back();
      free_.pop_back();
      return rounds;
    }
    const int made = roundsMade_.load(std::memory_order_relaxed);
    if (made == kMostTeams) return nullptr;
    rounds_[made] = std::make_unique<Rounds>();
    roundsMade_.store(made + 1, std::memory_order_release);
    return rounds_[made].get();
  }
  void Release(Rounds* rounds) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(rounds);
  }

  // A sleeper counts itself before it looks at the wakes, and a waker looks at the sleepers after
  // it has counted a wake, so that one of them always sees the other.
  void Wake() {
    wakes_.fetch_add(1);
    if (sleepers_.load() == 0) return;
    { const std::lock_guard<std::mutex> lock(sleep_); }
    wake_.notify_all();
  }

 private:
  RowHelpers() = default;

  friend class HeldHelpers;

  void StartThreads(int count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    while (std::ssize(threads_) < count) {
      const int place = static_cast<int>(threads_.size()) + 1;
      try {
        threads_.emplace_back([this, place] { Serve(place); });
      } catch (const std::system_error&) {
        return;  // the system has no thread to give: the teams work with those there are
      }
      threadCount_.store(static_cast<int>(threads_.size()), std::memory_order_release);
    }
  }

  void Serve(int place) {
    // Of each team's rounds, the last that this helper found with no item left to take; on the
    // thread's stack, so that in the child of a fork, which has none of this thread, nothing of it
    // is left on the heap.
    std::array<std::uint64_t, kMostTeams> ended{};
    auto watchUntil = std::chrono::steady_clock::now() + kWatchTime;
    while (!stopping_.load()) {
      if (SetAside(place)) {
        std::unique_lock<std::mutex> lock(sleep_);
        setAsideWake_[place].wait(lock, [&] { return stopping_.load() || !SetAside(place); });
        watchUntil = std::chrono::steady_clock::now() + kWatchTime;
        continue;
      }
      const int seen = wakes_.load();
      // Each helper looks at the teams from a place of its own, so that rounds under way at once
      // share the helpers.
      const int made = roundsMade_.load(std::memory_order_acquire);
      bool worked = false;
      for (int i = 0; i < made; ++i) {
        const int team = (place + i) % made;
        Rounds& rounds = *rounds_[team];
        if (rounds.RunClaimed(place, ended[team])) worked = true;
      }
      if (worked) {
        watchUntil = std::chrono::steady_clock::now() + kWatchTime;
        continue;
      }
      for (int spins = 1; wakes_.load() == seen && !SetAside(place); ++spins) {
        if (spins % kSpinsBetweenYields != 0) {
          Pause();
          continue;
        }
        if (std::chrono::steady_clock::now() < watchUntil) {
          std::this_thread::yield();
          continue;
        }
        std::unique_lock<std::mutex> lock(sleep_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return wakes_.load() != seen || SetAside(place); });
        sleepers_.fetch_sub(1);
        watchUntil = std::chrono::steady_clock::now() + kWatchTime;
      }
    }
  }

  std::atomic<int> granted_{0};
  std::atomic<int> wakes_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::mutex sleep_;
  std::condition_variable wake_;  // of the helpers at work that found nothing to do
  // Of the helper of each place while it is set aside.
  std::condition_variable setAsideWake_[kMostPlaces];
  // Guards the threads and the rounds handed out.
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::atomic<int> threadCount_{0};
  std::unique_ptr<Rounds> rounds_[kMostTeams];
  std::atomic<int> roundsMade_{0};
  std::vector<Rounds*> free_;
  RowHelpers* parents_ = nullptr;  // those of the processes that forked this one
};

// The child of a fork has only the thread that forked, and the parent's helpers, their locks and
// their grants are left as the fork found them: the child never joins nor wakes them, and takes
// helpers of its own. Those of the parent stay, never freed, as their threads' objects cannot be
// destroyed.
class HeldHelpers {
 public:
  static HeldHelpers& Get() {
    static HeldHelpers held;
    return held;
  }
  ~HeldHelpers() { delete helpers_.load(); }

  RowHelpers& Helpers() const { return *helpers_.load(std::memory_order_acquire); }

 private:
  HeldHelpers() {
    pthread_atfork(nullptr, nullptr, [] { Get().Renew(); });
  }

  void Renew() {
    RowHelpers* const own = new RowHelpers;
    own->parents_ = helpers_.load();
    helpers_.store(own);
  }

  std::atomic<RowHelpers*> helpers_{new RowHelpers};
};

RowHelpers& RowHelpers::Get() { return HeldHelpers::Get().Helpers(); }

}  // namespace

int RowHelperCount(int blocks, unsigned hardwareThreads, int solves) {
  const int share = static_cast<int>(hardwareThreads) / std::max(1, solves);
  return std::max(0, std::min(blocks, share) - 1);
}

int SpareThreads(unsigned hardwareThreads, int solves) {
  return std::max(0, static_cast<int>(hardwareThreads) - std::max(1, solves));
}

unsigned HardwareThreads() {
  static const unsigned threads = std::thread::hardware_concurrency();
  return threads;
}

RowTeam::~RowTeam() {
  if (granted_ > 0) RowHelpers::Get().GiveBack(granted_);
  if (rounds_) RowHelpers::Get().Release(rounds_);
}

void RowTeam::Start(int helpers, int spare) {
  RowHelpers& pool = RowHelpers::Get();
  helpers = std::max(0, helpers);
  // The one more is kept while it stays within the spare threads; the share comes first, whatever
  // other teams hold beyond theirs.
  const bool holdsOneMore = granted_ == helpers + 1 && spare > 0;
  if (holdsOneMore) {
    if (pool.Granted() > spare) {
      pool.GiveBack(1);
      granted_ = helpers;
    }
  } else if (helpers < granted_) {
    pool.GiveBack(granted_ - helpers);
    granted_ = helpers;
  } else if (helpers > granted_) {
    if (!rounds_) rounds_ = pool.Acquire();
    const int granted = rounds_ ? pool.Grant(helpers - granted_) : 0;
    granted_ += granted;
  }
  if (!holdsOneMore && granted_ == helpers && spare > 0) {
    if (!rounds_) rounds_ = pool.Acquire();
    if (rounds_) granted_ += pool.Grant(1, spare);
  }
  places_ = granted_ > 0 ? std::min(kMostPlaces, pool.Places()) : 1;
}

void RowTeam::RunShared(int count, Call call, const void* work, Call then, const void* thenWork,
                        Call second, const void* secondWork, Call secondThen,
                        const void* secondThenWork) {
  rounds_->Open(count, places_, call, work, second, secondWork);
  RowHelpers::Get().Wake();
  if (second) {
    rounds_->RunInTwoSteps(then, thenWork, secondThen, secondThenWork);
  } else if (then) {
    rounds_->RunInOrder(then, thenWork);
  } else {
    std::uint64_t ended = 0;
    rounds_->RunClaimed(0, ended);
  }
  rounds_->AwaitDone();
}

void RowTeam::Rounds::Open(int count, int places, Call call, const void* work, Call second,
                           const void* secondWork) {
  call_ = call;
  work_ = work;
  second_ = second;
  secondWork_ = secondWork;
  const std::uint64_t round = RoundOf(round_.load(std::memory_order_relaxed)) + 1;
  if (count > stampedItems_) {
    // Taken already in the rounds before, so that a helper that looks late takes none of them.
    claimsKept_.push_back(std::make_unique<std::atomic<std::uint64_t>[]>(count));
    for (int i = 0; i < count; ++i)
      claimsKept_.back()[i].store(round - 1, std::memory_order_relaxed);
    itemClaims_.store(claimsKept_.back().get(), std::memory_order_release);
    itemStamps_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
    firstStamps_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
    stampedItems_ = count;
  }
  done_.store(0, std::memory_order_relaxed);
  round_.store((round << kRoundShift) | (second ? kTwoSteps : 0) |
                   (static_cast<std::uint64_t>(places) << kItemBits) |
                   static_cast<std::uint64_t>(count),
               std::memory_order_release);
}

void RowTeam::Rounds::RunInOrder(Call then, const void* thenWork) {
  const std::uint64_t word = round_.load(std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(word);
  const int count = CountOf(word);
  // Whatever has run is handed on in order; else an item is taken; else the next one is awaited.
  Claimer claimer(0);
  int item = 0;
  for (int next = 0, spins = 1; next < count;) {
    if (itemStamps_[next].load(std::memory_order_acquire) == round) {
      then(thenWork, next++, 0);
    } else if (Claim(claimer, item)) {
      RunItem(claimer, item);
    } else if (spins++ % kSpinsBetweenYields == 0) {
      std::this_thread::yield();
    } else {
      Pause();
    }
  }
}

void RowTeam::Rounds::RunInTwoSteps(Call firstThen, const void* firstThenWork, Call secondThen,
                                    const void* secondThenWork) {
  const std::uint64_t word = round_.load(std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(word);
  const int count = CountOf(word);
  // As RunInOrder, each step handed on in its own order, the first ones before all else. An item
  // that this thread takes runs its first step, and its second only once nothing can be handed on,
  // so that the first steps that the helpers finish meanwhile are handed on without waiting.
  Claimer claimer(0);
  int item = 0;
  int unfinished = -1;  // an item whose second step this thread has still to run
  for (int nextFirst = 0, nextSecond = 0, spins = 1; nextSecond < count;) {
    if (nextFirst < count && firstStamps_[nextFirst].load(std::memory_order_acquire) == round) {
      firstThen(firstThenWork, nextFirst++, 0);
    } else if (nextSecond < nextFirst &&
               itemStamps_[nextSecond].load(std::memory_order_acquire) == round) {
      secondThen(secondThenWork, nextSecond++, 0);
    } else if (unfinished >= 0) {
      RunSecondStep(claimer, unfinished);
      unfinished = -1;
    } else if (Claim(claimer, item)) {
      RunFirstStep(claimer, item);
      unfinished = item;
    } else if (spins++ % kSpinsBetweenYields == 0) {
      std::this_thread::yield();
    } else {
      Pause();
    }
  }
}

void RowTeam::Rounds::AwaitDone() const {
  const int count = CountOf(round_.load(std::memory_order_relaxed));
  for (int spins = 1; done_.load(std::memory_order_acquire) != count; ++spins) {
    if (spins % kSpinsBetweenYields == 0) {
      std::this_thread::yield();
    } else {
      Pause();
    }
  }
}

// A helper that looks late, at a round that has ended, finds every item of it taken, since items
// are only ever taken for a later round than the one before.
bool RowTeam::Rounds::TryClaim(std::uint64_t round, int item) {
  std::atomic<std::uint64_t>& claim = itemClaims_.load(std::memory_order_acquire)[item];
  std::uint64_t last = claim.load(std::memory_order_relaxed);
  return last < round && claim.compare_exchange_strong(last, round, std::memory_order_acq_rel);
}

bool RowTeam::Rounds::Claim(Claimer& claimer, int& item) {
  const std::uint64_t word = round_.load(std::memory_order_acquire);
  const std::uint64_t round = RoundOf(word);
  const int count = CountOf(word);
  const int places = PlacesOf(word);
  if (claimer.round != round) {
    claimer = Claimer(claimer.place);
    claimer.round = round;
    claimer.twoSteps = InTwoSteps(word);
    claimer.own = claimer.place;
  }
  // A helper of a later place than the round's has no memory of its own in it; one set aside takes
  // nothing.
  if (claimer.place > 0 && (claimer.place >= places || RowHelpers::Get().SetAside(claimer.place))) {
    return false;
  }
  for (; claimer.own < count; claimer.own += places) {
    if (TryClaim(round, claimer.own)) {
      item = claimer.own;
      claimer.own += places;
      return true;
    }
  }
  for (; claimer.any < count; ++claimer.any) {
    if (TryClaim(round, claimer.any)) {
      item = claimer.any++;
      return true;
    }
  }
  return false;
}

// The round's calls and work stay as they are until every item taken has been counted as done.
void RowTeam::Rounds::RunItem(const Claimer& claimer, int item) {
  if (claimer.twoSteps) {
    RunFirstStep(claimer, item);
    RunSecondStep(claimer, item);
  } else {
    call_(work_, item, claimer.place);
    itemStamps_[item].store(claimer.round, std::memory_order_release);
    done_.fetch_add(1, std::memory_order_release);
  }
}

void RowTeam::Rounds::RunFirstStep(const Claimer& claimer, int item) {
  call_(work_, item, claimer.place);
  firstStamps_[item].store(claimer.round, std::memory_order_release);
}

void RowTeam::Rounds::RunSecondStep(const Claimer& claimer, int item) {
  second_(secondWork_, item, claimer.place);
  itemStamps_[item].store(claimer.round, std::memory_order_release);
  done_.fetch_add(1, std::memory_order_release);
}

bool RowTeam::Rounds::RunClaimed(int place, std::uint64_t& ended) {
  if (RoundOf(round_.load(std::memory_order_acquire)) == ended) return false;
  Claimer claimer(place);
  int item = 0;
  bool ran = false;
  while (Claim(claimer, item)) {
    RunItem(claimer, item);
    ran = true;
  }
  if (!ran) ended = claimer.round;
  return ran;
}

}  // namespace mendrix
