// Threads that help least-squares solves with their blocks of rows. The blocks are fixed by the
// solve, not by the team, so a result never depends on how many threads helped or which one took
// which block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace mendrix {

// How many helpers a solve of `blocks` blocks may ask for on a machine of `hardwareThreads`
// threads (0 when the platform cannot tell), while `solves` solves run in the process, each on a
// thread of its own, itself among them: none for one block, and no more than one less than its
// share of the threads, so that solves side by side end at about the same time and their threads do
// not outnumber the machine's. A solve left alone may so take every thread.
int RowHelperCount(int blocks, unsigned hardwareThreads, int solves = 1);

// The threads that the solves leave to the helpers: those of the machine beyond the solves' own.
int SpareThreads(unsigned hardwareThreads, int solves = 1);

// What std::thread::hardware_concurrency tells, asked once, since the system may read a file for
// it.
unsigned HardwareThreads();

// The helpers are the process's, shared by every team: the helpers that the teams have been granted
// are at work, and each takes the items of whichever team has a round under way, so that a helper
// whose team works alone between its rounds helps another team meanwhile. The rest are set aside,
// asleep.
class RowTeam {
 public:
  RowTeam() = default;
  RowTeam(const RowTeam&) = delete;
  RowTeam& operator=(const RowTeam&) = delete;
  ~RowTeam();

  // Brings the helpers granted to this team to `helpers`: down by giving them back, so that other
  // teams may be granted them, or up, as near as the helpers granted to other teams of the process
  // leave allow, first by waking helpers set aside; never between the start and the end of a Run.
  // Given the threads that are `spare`, it then takes one helper more while those granted in the
  // process in all stay within them, and gives it back once they do not, so that the threads that
  // the solves' shares leave over where they do not divide evenly help too.
  void Start(int helpers, int spare = 0);
  int Helpers() const { return granted_; }
  // The places that threads may hold in the runs until the next Start, this thread's among them.
  int Places() const { return places_; }

  // Runs work(i) once for every i below `count`, on this thread and the helpers, and returns when
  // all have run. The work must not throw. Work that takes a second argument, work(i, place), is
  // told which thread runs it: 0 for this one, 1 to Places() - 1 for the helpers, so that each
  // thread may work in memory of its own.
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

  // The same with work in two steps, first(i) and then second(i) on the same thread, each followed
  // in order on this thread by its own: firstThen(i) as soon as first(i) has run, and secondThen(i)
  // as soon as second(i) has run, so that what needs only the first steps is not held back by the
  // second ones. None of them may throw.
  template <class First, class Second, class FirstThen, class SecondThen>
  void RunInTwoSteps(int count, const First& first, const Second& second,
                     const FirstThen& firstThen, const SecondThen& secondThen) {
    if (Helpers() == 0 || count < 2) {
      for (int i = 0; i < count; ++i) {
        CallOf<First>(&first, i, 0);
        CallOf<Second>(&second, i, 0);
      }
      for (int i = 0; i < count; ++i) {
        firstThen(i);
        secondThen(i);
      }
      return;
    }
    RunShared(count, CallOf<First>, &first, CallOf<FirstThen>, &firstThen, CallOf<Second>, &second,
              CallOf<SecondThen>, &secondThen);
  }

  using Call = void (*)(const void* work, int item, int place);
  // The rounds of one team as the helpers see them. A team holds one from the first helpers that it
  // is granted until it ends; then it is handed on to a later team, never freed, so that a helper
  // may look at it at any time.
  class Rounds;

 private:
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
                 const void* thenWork = nullptr, Call second = nullptr,
                 const void* secondWork = nullptr, Call secondThen = nullptr,
                 const void* secondThenWork = nullptr);

  Rounds* rounds_ = nullptr;
  int granted_ = 0;
  int places_ = 1;
};

}  // namespace mendrix
