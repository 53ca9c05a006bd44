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

std::uint64_t RoundOf(std::uint64_t word) { return word >> (2 * kItemBits); }
int CountOf(std::uint64_t word) { return static_cast<int>((word >> kItemBits) & kItemMask); }
int NextOf(std::uint64_t word) { return static_cast<int>(word & kItemMask); }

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
  WakeSleepers();
  for (std::thread& thread : threads_) thread.join();
  LiveHelpers().fetch_sub(static_cast<int>(threads_.size()), std::memory_order_relaxed);
}

void RowTeam::Start(int helpers) {
  const int wanted = helpers - Helpers();
  if (wanted < 1) return;
  const int limit = MachineThreads() - 1;
  int live = LiveHelpers().load(std::memory_order_relaxed);
  int granted = 0;
  do {
    granted = std::min(wanted, limit - live);
    if (granted < 1) return;
  } while (!LiveHelpers().compare_exchange_weak(live, live + granted, std::memory_order_relaxed));
  // Counted here, not when a thread starts, which may be after the team has been told to stop.
  const int seen = wakes_.load();
  for (int i = 0; i < granted; ++i) {
    try {
      threads_.emplace_back([this, seen] { Serve(seen); });
    } catch (const std::system_error&) {
      // The system has no thread to give: the team works with those it has.
      LiveHelpers().fetch_sub(granted - i, std::memory_order_relaxed);
      return;
    }
  }
}

void RowTeam::RunShared(int count, Call call, const void* work, Call then, const void* thenWork) {
  call_ = call;
  work_ = work;
  // No helper touches the stamps between rounds: only the items that it takes.
  if (count > stampedItems_) {
    itemStamps_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
    stampedItems_ = count;
  }
  const std::uint64_t stamp = stamp_.load(std::memory_order_relaxed) + 1;
  stamp_.store(stamp, std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(round_.load(std::memory_order_relaxed)) + 1;
  round_.store((round << (2 * kItemBits)) | (static_cast<std::uint64_t>(count) << kItemBits),
               std::memory_order_release);
  wakes_.fetch_add(1);
  WakeSleepers();
  if (then) {
    // Whatever has run is handed on in order; else an item is taken; else the next one is awaited.
    int item = 0;
    for (int next = 0, spins = 1; next < count;) {
      if (itemStamps_[next].load(std::memory_order_acquire) == stamp) {
        then(thenWork, next++);
      } else if (Claim(item)) {
        RunItem(item);
      } else if (spins++ % kSpinsBetweenYields == 0) {
        std::this_thread::yield();
      } else {
        Pause();
      }
    }
  } else {
    RunClaimed();
  }
  for (int spins = 1; done_.load(std::memory_order_acquire) != count; ++spins) {
    if (spins % kSpinsBetweenYields == 0) {
      std::this_thread::yield();
    } else {
      Pause();
    }
  }
}

bool RowTeam::Claim(int& item) {
  std::uint64_t word = round_.load(std::memory_order_acquire);
  while (NextOf(word) < CountOf(word)) {
    if (round_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) {
      item = NextOf(word);
      return true;
    }
  }
  return false;
}

// The round's call and work stay as they are until every item taken has been counted as done.
void RowTeam::RunItem(int item) {
  call_(work_, item);
  itemStamps_[item].store(stamp_.load(std::memory_order_relaxed), std::memory_order_release);
  done_.fetch_add(1, std::memory_order_release);
}

void RowTeam::RunClaimed() {
  int item = 0;
  while (Claim(item)) RunItem(item);
}

// A sleeper counts itself before it looks at the wakes, and a waker looks at the sleepers after
// it has counted a wake, so that one of them always sees the other.
void RowTeam::WakeSleepers() {
  if (sleepers_.load() == 0) return;
  { const std::lock_guard<std::mutex> lock(sleep_); }
  wake_.notify_all();
}

void RowTeam::Serve(int seen) {
  while (true) {
    const auto watchUntil = std::chrono::steady_clock::now() + kWatchTime;
    for (int spins = 1; wakes_.load() == seen; ++spins) {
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
    RunClaimed();
  }
}

}  // namespace mendrix
