#include "core/fit/solver/row_team.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace mendrix {
namespace {

constexpr int kItemBits = 20;
constexpr std::uint64_t kItemMask = (std::uint64_t{1} << kItemBits) - 1;
// How long a helper looks for the next round before it sleeps: about as long as a solve takes
// between two rounds.
constexpr std::chrono::microseconds kWatchTime{50};
constexpr int kSpinsBetweenYields = 64;

std::uint64_t RoundOf(std::uint64_t word) { return word >> kItemBits; }
int CountOf(std::uint64_t word) { return static_cast<int>(word & kItemMask); }

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The helpers alive in the process, of every team, so that fits running side by side do not ask
// for more threads than the machine has.
std::atomic<int>& LiveHelpers() {
  static std::atomic<int> live{0};
  return live;
}

int MachineThreads() {
  const unsigned threads = HardwareThreads();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

}  // namespace

int RowHelperCount(int blocks, unsigned hardwareThreads, int solves) {
  const int half = static_cast<int>(hardwareThreads / 2);
  const int share = static_cast<int>(hardwareThreads) / std::max(1, solves);
  return std::max(0, std::min({blocks, half, share}) - 1);
}

unsigned HardwareThreads() {
  static const unsigned threads = std::thread::hardware_concurrency();
  return threads;
}

RowTeam::~RowTeam() {
  if (threads_.empty()) return;
  stopping_.store(true, std::memory_order_release);
  wakes_.fetch_add(1);
  // Also those set aside, which do not wait for rounds.
  { const std::lock_guard<std::mutex> lock(sleep_); }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  LiveHelpers().fetch_sub(Helpers(), std::memory_order_relaxed);
}

int RowTeam::Grant(int wanted) {
  const int limit = MachineThreads() - 1;
  int live = LiveHelpers().load(std::memory_order_relaxed);
  int granted = 0;
  do {
    granted = std::min(wanted, limit - live);
    if (granted < 1) return 0;
  } while (!LiveHelpers().compare_exchange_weak(live, live + granted, std::memory_order_relaxed));
  return granted;
}

void RowTeam::Start(int helpers) {
  const int working = Helpers();
  if (helpers < working) {
    // Seen by a helper before it takes an item of a later round.
    working_.store(std::max(0, helpers), std::memory_order_relaxed);
    LiveHelpers().fetch_sub(working - std::max(0, helpers), std::memory_order_relaxed);
    return;
  }
  const int granted = Grant(helpers - working);
  if (granted < 1) return;
  const int woken = std::min(granted, static_cast<int>(threads_.size()) - working);
  if (woken > 0) {
    working_.store(working + woken, std::memory_order_relaxed);
    { const std::lock_guard<std::mutex> lock(sleep_); }
    wake_.notify_all();
  }
  // Counted here, not when a thread starts, which may be after the team has been told to stop.
  const int seen = wakes_.load();
  for (int i = woken; i < granted; ++i) {
    // At work before it starts, so that it does not set itself aside.
    const int place = Places();
    working_.store(place, std::memory_order_relaxed);
    try {
      threads_.emplace_back([this, seen, place] { Serve(seen, place); });
    } catch (const std::system_error&) {
      // The system has no thread to give: the team works with those it has.
      working_.store(place - 1, std::memory_order_relaxed);
      LiveHelpers().fetch_sub(granted - i, std::memory_order_relaxed);
      return;
    }
  }
}

void RowTeam::RunShared(int count, Call call, const void* work, Call then, const void* thenWork) {
  call_ = call;
  work_ = work;
  const std::uint64_t round = RoundOf(round_.load(std::memory_order_relaxed)) + 1;
  if (count > stampedItems_) {
    // Taken already in the rounds before, so that a helper that looks late takes none of them.
    claimsKept_.push_back(std::make_unique<std::atomic<std::uint64_t>[]>(count));
    for (int i = 0; i < count; ++i)
      claimsKept_.back()[i].store(round - 1, std::memory_order_relaxed);
    itemClaims_.store(claimsKept_.back().get(), std::memory_order_release);
    // No helper touches these between rounds: only the items that it takes.
    itemStamps_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
    stampedItems_ = count;
  }
  done_.store(0, std::memory_order_relaxed);
  places_.store(Helpers() + 1, std::memory_order_relaxed);
  round_.store((round << kItemBits) | static_cast<std::uint64_t>(count), std::memory_order_release);
  wakes_.fetch_add(1);
  WakeSleepers();
  if (then) {
    // Whatever has run is handed on in order; else an item is taken; else the next one is awaited.
    Claimer claimer(0);
    int item = 0;
    for (int next = 0, spins = 1; next < count;) {
      if (itemStamps_[next].load(std::memory_order_acquire) == round) {
        then(thenWork, next++, 0);
      } else if (Claim(claimer, item)) {
        RunItem(item, 0);
      } else if (spins++ % kSpinsBetweenYields == 0) {
        std::this_thread::yield();
      } else {
        Pause();
      }
    }
  } else {
    RunClaimed(0);
  }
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
bool RowTeam::TryClaim(std::uint64_t round, int item) {
  std::atomic<std::uint64_t>& claim = itemClaims_.load(std::memory_order_acquire)[item];
  std::uint64_t last = claim.load(std::memory_order_relaxed);
  return last < round && claim.compare_exchange_strong(last, round, std::memory_order_acq_rel);
}

bool RowTeam::Claim(Claimer& claimer, int& item) {
  const std::uint64_t word = round_.load(std::memory_order_acquire);
  if (claimer.place > working_.load(std::memory_order_relaxed)) return false;  // set aside
  const std::uint64_t round = RoundOf(word);
  const int count = CountOf(word);
  const int places = places_.load(std::memory_order_relaxed);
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

// The round's call and work stay as they are until every item taken has been counted as done.
void RowTeam::RunItem(int item, int place) {
  call_(work_, item, place);
  itemStamps_[item].store(RoundOf(round_.load(std::memory_order_relaxed)),
                          std::memory_order_release);
  done_.fetch_add(1, std::memory_order_release);
}

void RowTeam::RunClaimed(int place) {
  Claimer claimer(place);
  int item = 0;
  while (Claim(claimer, item)) RunItem(item, place);
}

// A sleeper counts itself before it looks at the wakes, and a waker looks at the sleepers after
// it has counted a wake, so that one of them always sees the other.
void RowTeam::WakeSleepers() {
  if (sleepers_.load() == 0) return;
  { const std::lock_guard<std::mutex> lock(sleep_); }
  wake_.notify_all();
}

void RowTeam::Serve(int seen, int place) {
  const auto setAside = [&] { return place > working_.load(std::memory_order_relaxed); };
  while (true) {
    if (setAside()) {
      std::unique_lock<std::mutex> lock(sleep_);
      wake_.wait(lock, [&] { return stopping_.load() || !setAside(); });
      if (stopping_.load()) return;
    }
    const auto watchUntil = std::chrono::steady_clock::now() + kWatchTime;
    for (int spins = 1; wakes_.load() == seen && !setAside(); ++spins) {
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
      wake_.wait(lock, [&] { return wakes_.load() != seen; });
      sleepers_.fetch_sub(1);
    }
    seen = wakes_.load();
    if (stopping_.load()) return;
    RunClaimed(place);
  }
}

}  // namespace mendrix
