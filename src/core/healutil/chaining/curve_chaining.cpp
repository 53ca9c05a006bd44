/*
 * Orders curves that meet near an anchor by the direction in which they leave it, seen around the
 * surface normal. ChainCurveSegments finds the curves' ends, sets a plane frame where the anchor
 * falls on the surface and makes one item per curve, then runs up to three passes that compare the
 * items further and further out. These steps share one Chaining record, and the ends and the frame
 * must be ready before the items are made. A curve too short to show a direction leaves the whole
 * result undecided.
 */
#include "core/healutil/chaining/curve_chaining.h"

#include <algorithm>
#include <numeric>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/chaining/chain_items.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/util/params/periodic.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kLeastPassTolerance = 1e-7;
constexpr int kShortCurveSamples = 21;
constexpr int kLastPass = 3;

bool GivesClosedCurvesAPeriod(int version) { return IsVersionAtLeast(version, Release(26, 1, 0)); }
bool RemeasuresShortCurves(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }

// Items point into ends and into themselves, so neither vector may grow once they are made, and a
// copy of this record would still point into the old one. The three referenced lists belong to the
// caller and are read by the same index.
struct Chaining {
  int version;
  const std::vector<int>& curves;
  const std::vector<double>& precisions;
  const std::vector<bool>& senses;
  MX_SURF_t surf;
  std::vector<CurveEndRecord> ends;  // the start and the end of each curve, in turn
  ChainItems items;
  ChainAnchorFrame frame;
  double gap = 0.0;
  double passTolerance = 0.0;

  CurveEndRecord& StartOf(std::size_t i) { return ends[2 * i]; }
  CurveEndRecord& EndOf(std::size_t i) { return ends[2 * i + 1]; }
};

bool FindEnds(Chaining& chaining, const std::vector<MX_INTERVAL_t>& intervals) {
  for (std::size_t i = 0; i < chaining.curves.size(); ++i) {
    CurveEndRecord& start = chaining.StartOf(i);
    CurveEndRecord& end = chaining.EndOf(i);
    start = {chaining.curves[i], {}, intervals[i].low};
    end = {chaining.curves[i], {}, intervals[i].high};
    if (Curve::Eval(start.curve, start.param, start.point) != MX_ERROR_none ||
        Curve::Eval(end.curve, end.param, end.point) != MX_ERROR_none)
      return false;
  }
  return true;
}

bool SetUpFrame(Chaining& chaining, const MX_VECTOR_t& anchor, double tolerance, MX_SURF_t surf) {
  ChainAnchorFrame& frame = chaining.frame;
  double u = 0.0, v = 0.0;
  if (Surf::ClosestPointParams(surf, anchor, u, v, frame.origin) != MX_ERROR_none) return false;
  chaining.gap = Distance(anchor, frame.origin) + tolerance;
  // This is the length of the first step. It lies just above the gap, the least distance that
  // Measure accepts, so a straight curve starting at the origin passes at once.
  chaining.passTolerance = std::max(chaining.gap + kLinearResolution, kLeastPassTolerance);
  if (Surf::EvalNormalAt(surf, u, v, frame.normal) != MX_ERROR_none) return false;
  frame.xAxis = PerpendicularUnitVector(frame.normal);
  // With normal (0,0,1) and x axis (1,0,0) this gives y axis (0,-1,0), so turning from y towards x
  // is counterclockwise about the normal. CompareChainItems relies on that when it turns a left
  // side into kAfter.
  frame.yAxis = UnitVector(Cross(frame.xAxis, frame.normal));
  frame.referenceAngle = 0.0;
  return true;
}

// A closed periodic curve runs for one period from the parameter of its anchor end.
void GiveClosedCurveAPeriod(Chaining& chaining, std::size_t i) {
  ChainItem& item = chaining.items[i];
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (Curve::AskParam(item.anchorCopy.curve, range, periodic) != MX_ERROR_none || !periodic) return;
  double start = item.anchorCopy.param;
  WrapPeriodicParam(range.low, range.high, start);
  if (std::abs(start) < kParamResolution) start = 0.0;
  const double period = IntervalLength(range);
  // For a range of 0 to 2π and an anchor parameter of 7.0, start becomes about 0.717 and the end
  // 7.0. An item with sense false runs downwards, so its anchor takes the upper value.
  chaining.StartOf(i).param = start;
  chaining.EndOf(i).param = start + period;
  item.anchorCopy.param = item.sense ? start : start + period;
}

void MakeItem(Chaining& chaining, std::size_t i) {
  ChainItem& item = chaining.items[i];
  const int n = static_cast<int>(chaining.curves.size());
  item.representative = static_cast<int>(i);
  // One shared label and a count above zero make the first pass take the whole order as a single
  // run.
  item.label = 1;
  item.count = n;
  item.sense = chaining.senses[i];
  item.precision = chaining.precisions[i];
  item.surf = chaining.surf;
  CurveEndRecord& start = chaining.StartOf(i);
  CurveEndRecord& end = chaining.EndOf(i);
  const CurveEndRecord& first = item.sense ? start : end;
  const MX_VECTOR_t& origin = chaining.frame.origin;

  item.anchorEnd = first;
  // A curve whose end misses the origin is measured from its nearest point instead, or from the
  // end if that search fails. An end on the origin has its parameter unset, so Measure finds it
  // again from the point.
  if (DistanceSquared(first.point, origin) >= kLinearResolutionSquared) {
    CurveEndRecord nearest{first.curve};
    if (Curve::RangeToPosition(first.curve, {start.param, end.param}, origin, nearest.param,
                               nearest.point) == MX_ERROR_none)
      item.anchorEnd = nearest;
    item.anchorCopy = item.anchorEnd;
  } else {
    item.anchorCopy = first;
    item.anchorEnd.param = kUnsetParam;
  }

  item.farEnd = item.sense ? &end : &start;
  if (DistanceSquared(start.point, end.point) < kLinearResolutionSquared) {
    // This has to follow the lines that fill anchorCopy, since the period starts from its
    // parameter.
    if (GivesClosedCurvesAPeriod(chaining.version))
      GiveClosedCurveAPeriod(chaining, i);
    else
      item.farEnd = &item.anchorCopy;
  }
  item.startSide = item.sense ? &item.anchorCopy : item.farEnd;
  item.endSide = item.sense ? item.farEnd : &item.anchorCopy;
}

bool IsTooShort(const Chaining& chaining, const ChainItem& item) {
  const double reach = item.precision + chaining.gap;
  // The cheap test comes first: ends apart and a far end beyond reach are enough. A closed curve
  // has both ends at one place, so its measured length has to tell, and a length that cannot be
  // measured counts as too short.
  if (DistanceSquared(item.startSide->point, item.endSide->point) >= kLinearResolutionSquared &&
      Distance(item.farEnd->point, chaining.frame.origin) > reach)
    return false;
  double length = 0.0;
  return !CurvePolylineLength(item.anchorCopy.curve, item.Interval(), length, kShortCurveSamples) ||
         length < reach;
}

// Tries once more from the curve's point nearest the origin around its first end.
bool RemeasureShortItem(Chaining& chaining, std::size_t i) {
  ChainItem& item = chaining.items[i];
  const CurveEndRecord& start = chaining.StartOf(i);
  const CurveEndRecord& end = chaining.EndOf(i);
  const CurveEndRecord& first = item.sense ? start : end;
  CurveEndRecord nearest{first.curve};
  if (Curve::RangeToPositionWithin(first.curve, {start.param, end.param}, first.param,
                                   chaining.frame.origin, nearest.param,
                                   nearest.point) != MX_ERROR_none)
    return false;
  item.anchorEnd = nearest;
  item.anchorCopy = nearest;
  (item.sense ? item.startSide : item.endSide) = &item.anchorCopy;
  return !IsTooShort(chaining, item);
}

bool AllLongEnough(Chaining& chaining) {
  for (std::size_t i = 0; i < chaining.items.size(); ++i) {
    if (!IsTooShort(chaining, chaining.items[i])) continue;
    if (!RemeasuresShortCurves(chaining.version) || !RemeasureShortItem(chaining, i)) return false;
  }
  return true;
}

// Steps 4 to 6: the items, and the passes that order them.
PassOutcome ChainCurvesAroundAnchor(Chaining& chaining, std::vector<int>& order) {
  for (std::size_t i = 0; i < chaining.curves.size(); ++i) MakeItem(chaining, i);
  if (!AllLongEnough(chaining)) return PassOutcome::kUndecided;
  PassOutcome outcome = PassOutcome::kUndecided;
  // kFailed ends the passes as well; just kUndecided moves on to the next.
  for (int pass = 1; pass <= kLastPass && outcome == PassOutcome::kUndecided; ++pass)
    outcome = OrderChainItemsPass(chaining.version, chaining.items, chaining.gap,
                                  chaining.passTolerance, chaining.frame, pass, order);
  return outcome;
}

}  // namespace

ChainOutcome ChainCurveSegments(int version, const std::vector<int>& curves,
                                const std::vector<MX_INTERVAL_t>& intervals,
                                const std::vector<double>& precisions,
                                const std::vector<bool>& senses, const MX_VECTOR_t& anchor,
                                double tolerance, MX_SURF_t surf, std::vector<int>& order,
                                std::vector<int>* representatives) {
  const std::size_t n = curves.size();
  Chaining chaining{.version = version,
                    .curves = curves,
                    .precisions = precisions,
                    .senses = senses,
                    .surf = surf,
                    .ends = std::vector<CurveEndRecord>(2 * n),
                    .items = ChainItems(n)};
  order.resize(n);
  std::iota(order.begin(), order.end(), 0);
  // Filled before anything can fail, so that each curve stands for itself on the early returns.
  if (representatives) {
    representatives->resize(n);
    std::iota(representatives->begin(), representatives->end(), 0);
  }
  if (!FindEnds(chaining, intervals) || !SetUpFrame(chaining, anchor, tolerance, surf))
    return kChainUndecided;

  const PassOutcome outcome = ChainCurvesAroundAnchor(chaining, order);
  // The order is circular, so turning it changes no neighbours: 2, 0, 1 becomes 0, 1, 2.
  const auto zero = std::find(order.begin(), order.end(), 0);
  std::rotate(order.begin(), zero, order.end());

  // Without a list to report the joins in, a joined result goes out as undecided.
  if (outcome == PassOutcome::kJoined && representatives) {
    for (std::size_t i = 0; i < n; ++i) (*representatives)[i] = chaining.items[i].representative;
    return kChainWithJoins;
  }
  return outcome == PassOutcome::kSeparate ? kChainOrdered : kChainUndecided;
}

}  // namespace mendrix
