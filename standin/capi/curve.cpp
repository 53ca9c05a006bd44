#include <vormel/curve.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "geometry/bcurve.h"
#include "geometry/closest_point.h"
#include "geometry/extent.h"
#include "geometry/iso_line.h"
#include "geometry/least_radius.h"
#include "geometry/sampling.h"

using namespace standin;

namespace {

// A B-curve is closed as its maker claims, whatever its shape.
ParamRange ReportedParam(const Curve& curve) {
  const auto* bcurve = curve.As<BCurve>();
  if (!bcurve || bcurve->form.periodic) return curve.Param();
  const Bound bound = bcurve->form.closed ? Bound::kJoined : Bound::kOpen;
  return {curve.Range(), bound, bound};
}

// The density of a polyline for which the caller sets no limits.
constexpr double kDefaultTurn = 0.2;
constexpr double kDefaultSteps = 8;

void Evaluate(Tag curve, double t, int order, Side side, MX_VECTOR_t* values) {
  Require(order >= 0 && values != nullptr, MX_ERROR_bad_argument);
  Require(order <= kMaxDerivative, MX_ERROR_not_supported);
  const CurveJet jet = CurveOf(curve)->Eval(InParam(t), order, side);
  for (int k = 0; k <= order; ++k) values[k] = OutVector(jet[k]);
}

void EvaluateWithTangent(Tag curve, double t, int order, Side side, MX_VECTOR_t* values,
                         MX_VECTOR_t* tangent) {
  Evaluate(curve, t, order, side, values);
  const Vec3 direction = CurveOf(curve)->Tangent(t, side);
  Require(direction != Vec3{}, MX_ERROR_no_unique_answer, curve);
  Out(tangent) = OutVector(direction);
}

// An interval along which a length means something.
Interval InMeasurableInterval(MX_INTERVAL_t given, const Curve& curve) {
  const Interval interval = InInterval(given, curve.Param());
  Require(interval.Length() >= kLengthResolution, MX_ERROR_interval_too_short);
  return interval;
}

// An interval that stops short of the ends of unbounded geometry: the range that it reports is no
// end, so a stretch that reaches it can be neither measured nor cut into chords.
Interval InFiniteStretch(MX_INTERVAL_t given, const Curve& curve, Tag tag) {
  const Interval stretch = InMeasurableInterval(given, curve);
  Require(curve.Param().IsBounded() ||
              (stretch.low > curve.Range().low && stretch.high < curve.Range().high),
          MX_ERROR_parameter_out_of_range, tag);
  return stretch;
}

double FiniteLength(const Curve& curve, Interval interval) {
  const double length = ArcLength(curve, interval);
  Require(std::isfinite(length), MX_ERROR_parameter_out_of_range);
  return length;
}

double InLimit(double limit) {
  Require(limit >= 0, MX_ERROR_bad_tolerance);
  return limit == 0 ? kInfinity : limit;
}

std::vector<MX_VECTOR_t> PositionsAt(const Curve& curve, const std::vector<double>& params) {
  std::vector<MX_VECTOR_t> positions;
  for (double t : params) positions.push_back(OutVector(curve.Point(t)));
  return positions;
}

}  // namespace

MX_ERROR_t MX_CURVE_ask_interval(MX_CURVE_t curve, MX_INTERVAL_t* interval) {
  return Call(__func__, [&] { Out(interval) = ToC(CurveOf(curve)->Range()); });
}

MX_ERROR_t MX_CURVE_ask_param(MX_CURVE_t curve, MX_PARAM_RANGE_t* param) {
  return Call(__func__,
              [&] { Out(param) = ToC(ReportedParam(*CurveOf(curve)), MX_PERIODICITY_closed); });
}

MX_ERROR_t MX_CURVE_eval(MX_CURVE_t curve, double t, int n_derivatives, MX_VECTOR_t* values) {
  return Call(__func__, [&] { Evaluate(curve, t, n_derivatives, Side::kAbove, values); });
}

MX_ERROR_t MX_CURVE_eval_with_tangent(MX_CURVE_t curve, double t, int n_derivatives,
                                      MX_VECTOR_t* values, MX_VECTOR_t* tangent) {
  return Call(__func__,
              [&] { EvaluateWithTangent(curve, t, n_derivatives, Side::kAbove, values, tangent); });
}

MX_ERROR_t MX_CURVE_eval_with_tan_handed(MX_CURVE_t curve, double t, int n_derivatives,
                                         MX_HAND_t hand, MX_VECTOR_t* values,
                                         MX_VECTOR_t* tangent) {
  return Call(__func__, [&] {
    Require(hand == MX_HAND_left || hand == MX_HAND_right, MX_ERROR_bad_token);
    const Side side = hand == MX_HAND_left ? Side::kBelow : Side::kAbove;
    // Beyond one end of a periodic curve lies the other.
    const ParamRange& param = CurveOf(curve)->Param();
    if (side == Side::kBelow && t == param.range.low && param.periodic) t = param.range.high;
    if (side == Side::kAbove && t == param.range.high && param.periodic) t = param.range.low;
    EvaluateWithTangent(curve, t, n_derivatives, side, values, tangent);
  });
}

MX_ERROR_t MX_CURVE_parameterise_vector(MX_CURVE_t curve, MX_VECTOR_t position, double* t) {
  return Call(__func__, [&] {
    const CurvePoint nearest = ClosestPoint(*CurveOf(curve), InVector(position));
    Require(nearest.distance <= kLengthResolution, MX_ERROR_not_on_curve, curve);
    Out(t) = nearest.t;
  });
}

MX_ERROR_t MX_CURVE_make_curve_reversed(MX_CURVE_t curve, MX_CURVE_t* reversed) {
  return Call(__func__, [&] { Out(reversed) = CreateReversedCurve(curve); });
}

MX_ERROR_t MX_CURVE_find_box(MX_CURVE_t curve, const MX_CURVE_find_box_o_t* options,
                             MX_BOX_t* box) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    Require(In(options).has_interval || value.Param().IsBounded(), MX_ERROR_parameter_out_of_range,
            curve);
    const Box found =
        TightBox(value, options->has_interval ? InInterval(options->interval, value.Param())
                                              : value.Range());
    Require(IsFinite(found.low) && IsFinite(found.high), MX_ERROR_parameter_out_of_range, curve);
    Out(box) = ToC(found);
  });
}

MX_ERROR_t MX_CURVE_find_length(MX_CURVE_t curve, MX_INTERVAL_t interval, double* length,
                                MX_INTERVAL_t* bounds) {
  return Call(__func__, [&] {
    constexpr double kRelativeError = 1e-9;
    const Curve& value = *CurveOf(curve);
    const Interval stretch = InFiniteStretch(interval, value, curve);
    Out(length) = FiniteLength(value, stretch);
    SetOptional(bounds, {*length * (1 - kRelativeError), *length * (1 + kRelativeError)});
  });
}

MX_ERROR_t MX_CURVE_find_vectors(MX_CURVE_t curve, MX_INTERVAL_t interval, double accuracy,
                                 const MX_CURVE_find_vectors_o_t* options,
                                 MX_CURVE_find_vectors_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    InTolerance(accuracy);
    std::vector<double> fractions;
    for (double fraction : InArray(In(options).n_fractions, In(options).fractions)) {
      Require(Interval{0, 1}.Contains(fraction, kAngleResolution), MX_ERROR_bad_argument);
      fractions.push_back(fraction);
    }
    const Curve& value = *CurveOf(curve);
    const std::vector<double> params =
        ParamsAtLengthFractions(value, InInterval(interval, value.Param()), fractions);
    HandOut(PositionsAt(value, params), &result->n_positions, &result->positions);
  });
}

MX_ERROR_t MX_CURVE_find_vectors_r_f(MX_CURVE_find_vectors_r_t* result) {
  return Call(__func__, [&] {
    Release(Out(result).positions);
    result->n_positions = 0;
  });
}

MX_ERROR_t MX_CURVE_output_vectors(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   MX_LOGICAL_t want_parameters, double chord_tolerance,
                                   double angle_tolerance, double longest_chord, int* n_positions,
                                   MX_VECTOR_t** positions, double** parameters) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    const Interval stretch = InFiniteStretch(interval, value, curve);
    ChordLimits limits{InLimit(chord_tolerance), InLimit(angle_tolerance), InLimit(longest_chord)};
    if (chord_tolerance == 0 && angle_tolerance == 0 && longest_chord == 0) {
      limits.angle = kDefaultTurn;
      limits.length = std::max(FiniteLength(value, stretch) / kDefaultSteps, kLengthResolution);
    }
    std::vector<Vec3> points;
    const std::vector<double> params = SampleByChords(value, stretch, limits, &points);
    std::vector<MX_VECTOR_t> found;
    found.reserve(points.size());
    for (const Vec3& point : points) found.push_back(OutVector(point));
    HandOut(found, n_positions, positions);
    if (want_parameters) HandOut(params, parameters);
  });
}

MX_ERROR_t MX_CURVE_find_min_radius(MX_CURVE_t curve, MX_INTERVAL_t interval, int* n_radii,
                                    double* radius, MX_VECTOR_t* position, double* t) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    const std::optional<CurveRadius> least =
        LeastRadius(value, InInterval(interval, value.Param()));
    Out(n_radii) = least ? 1 : 0;
    if (!least) return;
    SetOptional(radius, least->radius);
    SetOptional(position, OutVector(value.Point(least->t)));
    SetOptional(t, least->t);
  });
}

MX_ERROR_t MX_CURVE_find_discontinuity(MX_CURVE_t curve,
                                       const MX_CURVE_find_discontinuity_o_t* options,
                                       int* n_breaks, double** parameters,
                                       MX_CONTINUITY_t** kinds) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    const Interval interval =
        In(options).has_interval ? InInterval(options->interval, value.Param()) : value.Range();
    const auto find = [&](Continuity level) { return FindDiscontinuities(value, interval, level); };
    std::vector<double> params;
    std::vector<MX_CONTINUITY_t> levels;
    for (const GradedBreak& found : GradedBreaks(InContinuity(options->level), find)) {
      params.push_back(found.param);
      levels.push_back(found.kind);
    }
    HandOut(params, n_breaks, parameters);
    HandOut(levels, kinds);
  });
}

MX_ERROR_t MX_CURVE_is_isoparam(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                const MX_CURVE_is_isoparam_o_t*, MX_ISOPARAM_t* status,
                                double* parameter, MX_DIRECTION_t* direction,
                                MX_INTERVAL_t* covered, MX_ISOPARAM_SENSE_t* sense) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    const std::optional<IsoLine> line =
        FindIsoLine(value, InInterval(interval, value.Param()), SmoothSurfaceOf(surf));
    Out(status) = line ? MX_ISOPARAM_yes : MX_ISOPARAM_no;
    if (!line) return;
    SetOptional(parameter, line->value);
    SetOptional(direction, ToC(line->fixed));
    SetOptional(covered, ToC(Interval::Between(line->start, line->end)));
    SetOptional(sense,
                line->start < line->end ? MX_ISOPARAM_SENSE_along : MX_ISOPARAM_SENSE_against);
  });
}
