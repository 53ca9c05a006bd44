// The classes by which the phase tables choose a test.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

#include <vormel/errors.h>

#include "core/asolver/relations/relation_context.h"
#include "core/asolver/relations/relation_steps.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/entity.h"

namespace mendrix::tables {

// A moving surface and up to three related ones, with their classes.
struct Classed {
  MX_SURF_t moving = MX_ENTITY_null;
  MX_CLASS_t movingClass = MX_CLASS_none;
  std::array<MX_SURF_t, 3> related{};
  std::array<MX_CLASS_t, 3> classes{};
  int count = 0;

  // The first related surface of the class, in the order given; 0 for none.
  MX_SURF_t First(MX_CLASS_t wanted) const {
    for (int i = 0; i < count; ++i)
      if (classes[i] == wanted) return related[i];
    return MX_ENTITY_null;
  }
  // The same, looking from the last.
  MX_SURF_t Last(MX_CLASS_t wanted) const {
    for (int i = count - 1; i >= 0; --i)
      if (classes[i] == wanted) return related[i];
    return MX_ENTITY_null;
  }
  // Whether related surfaces i and j are of these classes, in this order.
  bool Are(int i, int j, MX_CLASS_t x, MX_CLASS_t y) const {
    return classes[i] == x && classes[j] == y;
  }
  // Of the two related surfaces, in either order, those of classes x and y.
  std::optional<std::pair<MX_SURF_t, MX_SURF_t>> Pair(MX_CLASS_t x, MX_CLASS_t y) const {
    if (Are(0, 1, x, y)) return std::pair{related[0], related[1]};
    if (Are(0, 1, y, x)) return std::pair{related[1], related[0]};
    return std::nullopt;
  }
  // The first of the ordered pairs (i, j) of related surfaces that are of classes x and y.
  std::optional<std::pair<MX_SURF_t, MX_SURF_t>> FirstPair(
      MX_CLASS_t x, MX_CLASS_t y, std::initializer_list<std::pair<int, int>> pairs) const {
    for (const auto& [i, j] : pairs)
      if (Are(i, j, x, y)) return std::pair{related[i], related[j]};
    return std::nullopt;
  }
};

// Asks the classes. A class that cannot be asked is MX_CLASS_none, and the answer false.
inline bool Classify(MX_SURF_t moving, std::initializer_list<MX_SURF_t> related, Classed& classed) {
  bool asked = true;
  const auto ask = [&asked](MX_SURF_t surf) {
    MX_CLASS_t surfClass = MX_CLASS_none;
    if (ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) {
      asked = false;
      surfClass = MX_CLASS_none;
    }
    return surfClass;
  };
  classed.moving = moving;
  classed.movingClass = ask(moving);
  classed.count = 0;
  for (const MX_SURF_t surf : related) {
    classed.related[classed.count] = surf;
    classed.classes[classed.count++] = ask(surf);
  }
  return asked;
}

// Runs the tests of a phase with its test set, the point that they take if any, and the move to
// fill.
template <class... Point>
class PhaseRunner {
 public:
  PhaseRunner(const RelationTestSet& tests, MX_SURF_t moving, RigidTransform& move,
              const Point&... point)
      : tests_(tests), moving_(moving), move_(move), point_(point...) {}

  template <class Test, class... Surfaces>
  RelationResult operator()(Test* test, Surfaces... surfaces) const {
    return std::apply(
        [&](const Point&... point) { return test(tests_, surfaces..., point..., move_); }, point_);
  }
  // The test run with the related surface first, its move turned round.
  template <class Test>
  RelationResult Inverted(Test* test, MX_SURF_t related) const {
    return relation_steps::Inverted((*this)(test, related, moving_), move_);
  }

  const RelationTestSet& Tests() const { return tests_; }
  RigidTransform& Move() const { return move_; }

 private:
  const RelationTestSet& tests_;
  MX_SURF_t moving_;
  RigidTransform& move_;
  std::tuple<Point...> point_;
};

}  // namespace mendrix::tables
