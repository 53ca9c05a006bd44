// Marching along one curve to see on which side another leaves it.
#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "core/healutil/chaining/chain_items.h"
#include "core/healutil/queries/polyline_length.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kLeastFirstStep = 1e-7;
constexpr int kLengthSamples = 11;
constexpr int kLeastStepsTogether = 5;
constexpr double kLaterStepGrowth = 1.5;

using enum MarchAdvance;
using enum MarchCheck;

bool HasPeriod(const double period[2]) { return !IsUnset(period[0]) && !IsUnset(period[1]); }

void SetPeriod(double period[2], bool periodic, const MX_INTERVAL_t& range) {
  period[0] = periodic ? range.low : kUnsetParam;
  period[1] = periodic ? range.high : kUnsetParam;
}

// A failed check is reported as together, which CompareChainItems takes as no side found.
MarchCheck Fail(ChainSideRecord& record) {
  record.answer = Side::kTogether;
  return kCheckFailed;
}

// Half a step back from the previous point, which a march that ended on its first step lacks.
bool BackOff(CurveMarch& march) {
  if (march.count == 0 || march.step < kLinearResolution) return false;
  if (IsUnset(march.previous.param)) {
    march.previous = march.current;
    march.previousTangent = march.currentTangent;
  }
  const MX_VECTOR_t target =
      march.previous.point + (0.5 * march.step * march.sign) * march.previousTangent;
  march.walked -= march.step;
  CurveEndRecord place{march.curve};
  MX_VECTOR_t tangent{};
  if (Curve::RangeVector(march.curve, target, place.param, place.point) != MX_ERROR_none ||
      !ParamInPeriodicInterval(place.param, march.interval, march.period) ||
      Curve::EvalTangent(march.curve, place.param, tangent) != MX_ERROR_none)
    return false;
  march.current = place;
  march.currentTangent = tangent;
  march.step = Distance(march.previous.point, place.point);
  // Halved steps count too, so backing off stops once five are counted and the march cannot swing
  // to and fro forever.
  ++march.count;
  march.walked += march.step;
  march.ended = false;
  return true;
}

MarchAdvance AdvanceOnce(CurveMarch& march) {
  // The first call just places the march at its start, so counts 1 to 20 allow twenty more, less
  // the halved steps, which are counted as well.
  if (march.count > CurveMarch::kStepLimit) return kNoFurtherStep;
  if (march.count == 0) {
    CurveEndRecord& start = march.current;
    start.curve = march.curve;
    start.param = march.sign > 0 ? march.interval.low : march.interval.high;
    march.previous = {march.curve};
    march.previousTangent = {};
    return Curve::EvalWithTangent(march.curve, start.param, start.point, march.currentTangent) ==
                   MX_ERROR_none
               ? kAdvanced
               : kAdvanceFailed;
  }
  if (march.ended) return kNoFurtherStep;

  // The first step is taken as given, and a later one tries 1.5 times the last stride: 1, then
  // 1.5, then 2.25 on a straight curve.
  const double growth = march.count == 1 ? 1.0 : kLaterStepGrowth;
  const MX_VECTOR_t target =
      march.current.point + (growth * march.step * march.sign) * march.currentTangent;
  CurveEndRecord next{march.curve};
  if (Curve::RangeVector(march.curve, target, next.param, next.point) != MX_ERROR_none)
    return kAdvanceFailed;
  const double stride = Distance(march.current.point, next.point);
  const double behind =
      march.sign > 0 ? march.current.param - next.param : next.param - march.current.param;
  // RangeVector is given no interval, so the new place may have turned back, passed the far end or
  // left the stretch. Any of these signs ends the march, as does reaching the far point.
  const bool ends = behind > kParamResolution ||
                    stride + march.walked - march.curveLength > kLinearResolution ||
                    !ParamInPeriodicInterval(next.param, march.interval, march.period) ||
                    DistanceSquared(next.point, march.farPoint) < kLinearResolutionSquared;
  if (ends) {
    // The march is not moved to the far end: current stays where it was, and step holds the
    // distance left. The answer is still kAdvanced, so that one more check sees the ended flag and
    // chooses between stopping and backing off.
    march.step = Distance(march.current.point, march.farPoint);
    march.ended = true;
    march.walked += march.step;
    return kAdvanced;
  }
  MX_VECTOR_t tangent{};
  if (Curve::EvalTangent(march.curve, next.param, tangent) != MX_ERROR_none) return kAdvanceFailed;
  march.previous = march.current;
  march.previousTangent = march.currentTangent;
  march.current = next;
  march.currentTangent = tangent;
  march.step = stride;
  march.walked += stride;
  return kAdvanced;
}

}  // namespace

// Shifts the parameter by whole periods before testing it. With an interval of 5 to 7 and a period
// of 2π, 0.5 becomes about 6.78 and lies inside; with 1 to 2, 3.0 drops to about -3.28 and lies
// outside. A period near zero is skipped, since the loops would hardly move.
bool ParamInPeriodicInterval(double param, const MX_INTERVAL_t& interval, const double period[2]) {
  if (HasPeriod(period) && period[1] - period[0] > kParamResolution) {
    const double length = period[1] - period[0];
    while (param < interval.low - kParamResolution) param += length;
    while (param > interval.high + kParamResolution) param -= length;
  }
  return interval.low - param < kParamResolution && param - interval.high < kParamResolution;
}

MarchAdvance AdvanceCurveMarch(CurveMarch& march) {
  const MarchAdvance outcome = AdvanceOnce(march);
  // Counted after the step, so that AdvanceOnce sees 0 for the start and 1 for the first real
  // step.
  ++march.count;
  return outcome;
}

MarchCheck CheckMarchAgainstCurve(CurveMarch& march, ChainSideRecord& record) {
  CurveEndRecord& working = record.working;
  if (Curve::RangeVector(working.curve, march.current.point, working.param, working.point) !=
      MX_ERROR_none)
    return Fail(record);
  MX_VECTOR_t onFirst = march.current.point, tangent = march.currentTangent;
  MX_VECTOR_t onSecond = working.point;
  const MX_INTERVAL_t secondInterval{record.startSide->param, record.endSide->param};
  // Beyond the second curve's end its nearest point says nothing about sides. The test is turned
  // round there: the far end is put on the first curve, and the two are compared at that place.
  if (DistanceSquared(working.point, record.farEnd->point) < kLinearResolutionSquared ||
      !ParamInPeriodicInterval(working.param, secondInterval, record.period)) {
    onSecond = record.farEnd->point;
    double param = 0.0;
    if (Curve::RangeVector(march.curve, onSecond, param, onFirst) != MX_ERROR_none ||
        Curve::EvalTangent(march.curve, param, tangent) != MX_ERROR_none)
      return Fail(record);
  }
  if (DistanceSquared(onFirst, onSecond) < record.precision * record.precision) {
    record.answer = Side::kTogether;
    if (!march.ended) return kGoOn;
    // Reaching the end together in fewer than five counts may just mean that the steps were too
    // coarse, so shorter ones are tried first.
    return march.count < kLeastStepsTogether ? kBackOff : kStop;
  }
  double u = 0.0, v = 0.0;
  MX_VECTOR_t closest{}, normal{};
  if (Surf::ClosestPointParams(record.surf, onFirst, u, v, closest) != MX_ERROR_none ||
      Surf::EvalNormalAt(record.surf, u, v, normal) != MX_ERROR_none)
    return Fail(record);
  // The sign makes the tangent point the way the march goes. With normal (0,0,1), direction
  // (1,0,0) and offset (0,1,0) the product is 1, which is left; a zero product counts as right.
  const double turn = Dot(normal, Cross(march.sign * tangent, onSecond - onFirst));
  record.answer = turn <= 0.0 ? Side::kRight : Side::kLeft;
  return kStop;
}

void MarchSideTest(ChainSideRecord& record, MX_CURVE_t curve, double firstStep, bool sense,
                   const MX_INTERVAL_t& interval) {
  CurveMarch march{
      .curve = curve, .step = firstStep, .sign = sense ? 1.0 : -1.0, .interval = interval};
  MX_INTERVAL_t range{};
  // The length is taken over the curve's full range, not just the interval, so it is a loose bound
  // on the walk.
  if (Curve::AskParam(curve, range, march.periodic) != MX_ERROR_none ||
      !CurvePolylineLength(curve, range, march.curveLength, kLengthSamples) ||
      Curve::Eval(curve, sense ? interval.high : interval.low, march.farPoint) != MX_ERROR_none)
    return;
  SetPeriod(march.period, march.periodic, range);
  if (AdvanceCurveMarch(march) != kAdvanced) return;
  for (;;) {
    const MarchCheck check = CheckMarchAgainstCurve(march, record);
    if (check == kGoOn) {
      // Giving up here leaves the answer at kTogether, which the check before it has set.
      if (AdvanceCurveMarch(march) != kAdvanced) return;
    } else if (check != kBackOff || !BackOff(march)) {
      return;
    }
  }
}

Side ChainSideTest(const ChainItems& items, int first, int second) {
  const ChainItem& along = items[first];
  const ChainItem& other = items[second];
  ChainSideRecord record{.startSide = other.startSide,
                         .endSide = other.endSide,
                         .working = other.anchorEnd,
                         .farEnd = other.farEnd,
                         .precision = along.precision + other.precision,
                         .surf = along.surf};
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (Curve::AskParam(other.anchorEnd.curve, range, periodic) != MX_ERROR_none)
    return Side::kTogether;
  SetPeriod(record.period, periodic, range);
  // The march starts where the item was last measured, not at the anchor, and runs to the far end.
  // The bounds are swapped for a reversed item so that they follow the parameter.
  const MX_INTERVAL_t interval = along.sense
                                     ? MX_INTERVAL_t{along.anchorEnd.param, along.farEnd->param}
                                     : MX_INTERVAL_t{along.farEnd->param, along.anchorEnd.param};
  // The first step has the size of the measured distance from the origin, with a floor for a
  // length of zero.
  MarchSideTest(record, along.anchorEnd.curve, std::max(kLeastFirstStep, along.length), along.sense,
                interval);
  return record.answer;
}

}  // namespace mendrix
