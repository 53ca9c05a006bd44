// The passes that sort the items by angle, measuring undecided ones again further out.
#include <algorithm>
#include <cmath>
#include <set>

#include <vormel/errors.h>

#include "core/fit/curve_alignment.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/chaining/chain_items.h"
#include "core/util/vector/angles.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kQuarterTurn = 1.5707963267948966, kThreeQuarterTurns = 4.71238898038469;
// A retry hands on an explicit step, so the lower limit is the one that ends it. From depth 1
// there are at most 16 tries, the last with a step 1.5^15, about 438 times, the first.
constexpr int kDeepestWithStep = 16, kDeepest = 50;
constexpr int kMostAngleTurns = 20;
constexpr double kStepGrowth = 1.5;
constexpr int kOverlapSamplesPerSpan = 2;
constexpr int kRebasingPass = 2, kSideTestPass = 3;

int RepresentativeAt(const ChainItems& items, const std::vector<int>& order, std::size_t position) {
  return items[order[position]].representative;
}

// The angle from the frame's y axis towards its x axis, less the reference, in [0, 2π).
bool AngleInFrame(double x, double y, double reference, double& angle) {
  // With x given first, atan2 is 0 on the y axis and grows towards the x axis: x = 1, y = 0 gives
  // π/2. With a reference of 3.0, an atan2 of -2.0 becomes -5.0, and one added turn makes it about
  // 1.283.
  angle = std::atan2(x, y) - reference;
  for (int turns = 0; angle < 0.0; ++turns) {
    if (turns == kMostAngleTurns) return false;
    angle += kFullTurn;
  }
  for (int turns = 0; angle >= kFullTurn; ++turns) {
    if (turns == kMostAngleTurns) return false;
    angle -= kFullTurn;
  }
  return true;
}

void Relabel(ChainItems& items, int from, int to) {
  for (ChainItem& item : items)
    if (item.label == from) item.label = to;
}

// A tie is counted on both sides, and other's whole group takes kept's label. Relabel gets the
// labels by value, so overwriting other's own label inside its loop does not disturb the search.
void CountTie(ChainItems& items, int kept, int other) {
  ++items[kept].count;
  ++items[other].count;
  Relabel(items, items[other].label, items[kept].label);
}

// Starts the angles in the middle of the widest gap between them.
void RebaseAngles(ChainItems& items, ChainAnchorFrame& frame, std::vector<int>& order) {
  // The order must already be sorted by angles measured with a reference of zero. Angles 0.5, 1.0
  // and 5.0 leave gaps of 0.5, 4.0 and, across zero, about 1.78. The widest puts the reference at
  // 5.0 - 2.0 = 3.0, the order becomes 5.0, 0.5, 1.0, and the angles become 2.0, about 3.78 and
  // about 4.28.
  const std::size_t n = order.size();
  const auto angleAt = [&](std::size_t i) {
    return items[RepresentativeAt(items, order, i)].angle;
  };
  double widest = 0.0;
  std::size_t at = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (const double gap = angleAt(i) - angleAt(i - 1); gap > widest) {
      widest = gap;
      at = i;
    }
  }
  if (const double wrap = kFullTurn - angleAt(n - 1) + angleAt(0); wrap > widest) {
    widest = wrap;
    at = 0;
  }
  const double half = widest / 2;
  if (at != 0) {
    frame.referenceAngle = angleAt(at) - half;
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(at), order.end());
  } else {
    frame.referenceAngle = angleAt(0) - half;
    if (frame.referenceAngle < 0.0) frame.referenceAngle += kFullTurn;
  }
  // A representative of several items is turned once.
  std::set<int> turned;
  for (std::size_t i = 0; i < n; ++i) {
    const int representative = RepresentativeAt(items, order, i);
    if (!turned.insert(representative).second) continue;
    double& angle = items[representative].angle;
    angle -= frame.referenceAngle;
    if (angle < 0.0) angle += kFullTurn;
  }
}

void SortRun(ChainItems& items, std::vector<int>& order, RunRange run, int pass) {
  for (std::size_t q = run.first + 1; q <= run.last; ++q) {
    const int item = order[q];
    const std::size_t k = InsertChainItem(item, {run.first, q - 1}, items, order, pass);
    // The order is circular, so an item sent to the very front may still coincide with its
    // neighbour at q - 1. The second call covers q - 1 and the item's own place, and returns q
    // just when the item joined that neighbour, which leaves it where it is. Ties found by that
    // call stay counted even when its position is dropped.
    if (k == 0 && q >= 2 && InsertChainItem(item, {q - 1, q}, items, order, pass) == q) continue;
    if (k == q) continue;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(q));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(k), item);
  }
}

// Groups whose representatives tie with one on each side of a foreign stretch are closed over it.
void CloseGroups(ChainItems& items, const std::vector<int>& order) {
  // A run in the next pass is a stretch of neighbouring equal labels, so a foreign item inside a
  // group would split it. With labels 4, 7, 4 the middle one is tied to the group and becomes 4; a
  // foreign stretch with no member after it is left alone.
  const std::size_t n = order.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const int kept = RepresentativeAt(items, order, i);
    if (items[kept].count == 0) continue;
    std::vector<std::size_t> stretch;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (items[RepresentativeAt(items, order, j)].label != items[kept].label) {
        stretch.push_back(j);
        continue;
      }
      for (const std::size_t m : stretch) CountTie(items, kept, RepresentativeAt(items, order, m));
      stretch.clear();
    }
  }
}

// An item that joined another may keep an old count, so counts are read from items that stand for
// themselves. One open tie outweighs any joins.
PassOutcome PassAnswer(const ChainItems& items) {
  bool joined = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool representsItself = items[i].representative == static_cast<int>(i);
    if (representsItself && items[i].count != 0) return PassOutcome::kUndecided;
    joined = joined || !representsItself;
  }
  return joined ? PassOutcome::kJoined : PassOutcome::kSeparate;
}

enum class MeasureFailure { kNone, kParameter, kTangent, kPlace };

// Moves the anchor end a step out along the curve and takes its direction from the origin. The end
// may be overwritten even when the measure fails, so the caller must save and restore it.
MeasureFailure Measure(ChainItem& item, const ChainAnchorFrame& frame, double stepLength,
                       double minDistance) {
  CurveEndRecord& end = item.anchorEnd;
  if (IsUnset(end.param) &&
      Curve::ParameteriseVector(end.curve, end.point, end.param) != MX_ERROR_none)
    return MeasureFailure::kParameter;
  MX_VECTOR_t tangent{};
  if (Curve::EvalTanHanded(end.curve, end.param, !item.sense, tangent) != MX_ERROR_none)
    return MeasureFailure::kTangent;
  const MX_VECTOR_t target = end.point + (item.sense ? stepLength : -stepLength) * tangent;
  if (Curve::RangeToPosition(end.curve, item.Interval(), target, end.param, end.point) !=
          MX_ERROR_none ||
      DistanceSquared(end.point, frame.origin) < minDistance * minDistance)
    return MeasureFailure::kPlace;
  const MX_VECTOR_t offset = end.point - frame.origin;
  const double x = Dot(offset, frame.xAxis), y = Dot(offset, frame.yAxis);
  item.direction[0] = x;
  item.direction[1] = y;
  // A point can be far enough from the origin and still lie almost straight along the normal from
  // it. Its direction in the plane would be noise, and a zero length would be divided by below.
  if (std::abs(x) < kLinearResolution && std::abs(y) < kLinearResolution) {
    item.length = 0.0;
    item.angle = frame.referenceAngle;
    return MeasureFailure::kPlace;
  }
  item.length = std::hypot(x, y);
  item.direction[0] = x / item.length;
  item.direction[1] = y / item.length;
  return AngleInFrame(x, y, frame.referenceAngle, item.angle) ? MeasureFailure::kNone
                                                              : MeasureFailure::kPlace;
}

}  // namespace

// Stretches of tied neighbours are measured again further out and sorted on their own. The pass
// number doubles as the starting depth of RemeasureChainRun, so pass 1 uses the fixed first step
// and later passes grow from the measured lengths.
PassOutcome OrderChainItemsPass(int version, ChainItems& items, double gap, double passTolerance,
                                ChainAnchorFrame& frame, int pass, std::vector<int>& order) {
  if (pass == kRebasingPass && !order.empty()) RebaseAngles(items, frame, order);
  const std::size_t n = order.size();
  for (std::size_t i = 0; i < n;) {
    const int first = RepresentativeAt(items, order, i);
    if (items[first].count == 0) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < n &&
           items[RepresentativeAt(items, order, last + 1)].label == items[first].label)
      ++last;
    if (last == i) {
      ++i;
      continue;
    }
    const RunRange run{i, last};
    if (!RemeasureChainRun(version, items, order, run, frame, pass, std::nullopt, gap,
                           passTolerance))
      return PassOutcome::kFailed;
    // Old ties are dropped and each representative gets its own index as label before the sort, so
    // the counts afterwards show which ties this distance still leaves open.
    for (std::size_t k = run.first; k <= run.last; ++k) {
      const int representative = RepresentativeAt(items, order, k);
      items[representative].count = 0;
      items[representative].label = representative;
    }
    SortRun(items, order, run, pass);
    i = last + 1;
  }
  const PassOutcome outcome = PassAnswer(items);
  if (outcome == PassOutcome::kUndecided) CloseGroups(items, order);
  return outcome;
}

bool RemeasureChainRun(int version, ChainItems& items, const std::vector<int>& order, RunRange run,
                       const ChainAnchorFrame& frame, int depth, std::optional<double> step,
                       double minDistance, double initialStep) {
  if ((step && depth > kDeepestWithStep) || depth > kDeepest) return false;
  std::vector<CurveEndRecord> saved;
  for (std::size_t k = run.first; k <= run.last; ++k) saved.push_back(items[order[k]].anchorEnd);

  MeasureFailure failure = MeasureFailure::kNone;
  double stepLength = 0.0;
  for (std::size_t k = run.first; k <= run.last && failure == MeasureFailure::kNone; ++k) {
    const int index = order[k];
    ChainItem& item = items[index];
    if (item.representative != index) continue;
    stepLength = step ? *step : depth == 1 ? initialStep : kStepGrowth * item.length;
    failure = Measure(item, frame, stepLength, minDistance);
  }
  if (failure == MeasureFailure::kNone) return true;
  // On the first try just a bad place is worth a longer step. Once a step is set, parameter and
  // tangent failures are retried too, until the depth limit ends it.
  if (!step && failure != MeasureFailure::kPlace) return false;
  for (std::size_t k = run.first; k <= run.last; ++k)
    items[order[k]].anchorEnd = saved[k - run.first];
  return RemeasureChainRun(version, items, order, run, frame, depth + 1, kStepGrowth * stepLength,
                           minDistance, initialStep);
}

// Walks the range until the item goes in front of something or joins it, and otherwise returns one
// past the range. A tie that leans after is counted and the walk goes on; one that leans before is
// counted and ends it.
std::size_t InsertChainItem(int item, RunRange range, ChainItems& items,
                            const std::vector<int>& order, int pass) {
  const int placed = items[item].representative;
  for (std::size_t k = range.first; k <= range.last; ++k) {
    const int there = RepresentativeAt(items, order, k);
    switch (CompareChainItems(items, there, placed, pass)) {
      case Placement::kBefore: return k;
      case Placement::kTieBefore: CountTie(items, placed, there); return k;
      case Placement::kTieAfter: CountTie(items, placed, there); break;
      case Placement::kJoin: {
        if (there == placed) break;
        Relabel(items, items[placed].label, items[there].label);
        items[there].count += items[placed].count;
        items[placed].count = items[there].count;
        // All items that followed the old representative are moved over directly, so a
        // representative stands for itself and a lookup never has to follow a chain.
        const int from = items[placed].representative, to = items[there].representative;
        for (ChainItem& other : items)
          if (other.representative == from) other.representative = to;
        return k + 1;
      }
      case Placement::kAfter: break;
    }
  }
  return range.last + 1;
}

// Pass 1 may join curves that overlap, pass 2 goes by angle and leaves ties, and pass 3 returns no
// ties: it ends in a side or a join.
Placement CompareChainItems(ChainItems& items, int a, int b, int pass) {
  const ChainItem& first = items[a];
  const ChainItem& second = items[b];
  if (first.representative == second.representative) return Placement::kJoin;
  const double turn = second.angle - first.angle;
  // Opposite directions must be settled here. Their cross product is near zero, so the spread
  // below would take them for the same direction.
  if (turn >= kQuarterTurn && turn <= kThreeQuarterTurns) return Placement::kAfter;
  if (turn >= -kThreeQuarterTurns && turn <= -kQuarterTurn) return Placement::kBefore;

  const Placement apart = turn <= 0.0 ? Placement::kBefore : Placement::kAfter;
  const Placement tie = turn >= 0.0 ? Placement::kTieAfter : Placement::kTieBefore;
  // The sine of the angle between the directions times the shorter length tells how far apart they
  // are at that distance. At 0.1 rad with lengths 2 and 3 it is about 0.2, which exceeds two
  // precisions of 0.05.
  const double spread = std::abs(second.direction[1] * first.direction[0] -
                                 second.direction[0] * first.direction[1]) *
                        std::min(first.length, second.length);
  if (spread > first.precision + second.precision) return apart;
  if (pass == kRebasingPass) return tie;
  const Overlap overlap = ChainItemsOverlap(items, a, b);
  if (pass != kSideTestPass) return overlap == Overlap::kAlong ? Placement::kJoin : tie;
  if (overlap == Overlap::kCrosswise) return apart;

  // March along the curve that the kernel follows best.
  MX_CLASS_t firstClass = MX_CLASS_none, secondClass = MX_CLASS_none;
  const bool known = Common::AskEntityClass(first.anchorEnd.curve, firstClass) == MX_ERROR_none &&
                     Common::AskEntityClass(second.anchorEnd.curve, secondClass) == MX_ERROR_none;
  bool swapped = known && ((firstClass != MX_CLASS_icurve && secondClass == MX_CLASS_icurve) ||
                           ((secondClass == MX_CLASS_bcurve || secondClass == MX_CLASS_spcurve) &&
                            firstClass != MX_CLASS_spcurve));
  Side side = swapped ? ChainSideTest(items, b, a) : ChainSideTest(items, a, b);
  // A march can reach the end of its curve with both still together, so the other curve is tried
  // before the two are joined.
  if (side == Side::kTogether) {
    swapped = !swapped;
    side = swapped ? ChainSideTest(items, b, a) : ChainSideTest(items, a, b);
  }
  if (side == Side::kTogether) return Placement::kJoin;
  // The side was told as seen from the other curve, so it is mirrored. Left is counterclockwise
  // about the normal, the way the frame's angle grows, hence left means after.
  if (swapped) side = side == Side::kLeft ? Side::kRight : Side::kLeft;
  return side == Side::kLeft ? Placement::kAfter : Placement::kBefore;
}

Overlap ChainItemsOverlap(const ChainItems& items, int a, int b) {
  const ChainItem& first = items[a];
  const ChainItem& second = items[b];
  const double reach = first.precision + second.precision;
  const auto within = [&](const ChainItem& one, const ChainItem& other) {
    return MaxDeviationFromGeom(one.anchorEnd.curve, one.Interval(), other.anchorEnd.curve,
                                kOverlapSamplesPerSpan, true, 0) -
               reach <
           kLinearResolution;
  };
  bool aligned = false, sameSense = false;
  bool measured = false;
  if (within(first, second))
    measured = CurveSamplesDeviation(first.anchorEnd.curve, second.anchorEnd.curve,
                                     first.Interval(), aligned, sameSense);
  else if (within(second, first))
    measured = CurveSamplesDeviation(second.anchorEnd.curve, first.anchorEnd.curve,
                                     second.Interval(), aligned, sameSense);
  else
    return Overlap::kApart;
  if (!measured) return Overlap::kUnmeasured;
  if (!aligned) return Overlap::kUnaligned;
  // Both items run out from the anchor. If one has sense true and the other false, their curves
  // must run opposite ways, so sameSense false gives kAlong and sameSense true gives kCrosswise.
  return sameSense != (first.sense == second.sense) ? Overlap::kCrosswise : Overlap::kAlong;
}

}  // namespace mendrix
