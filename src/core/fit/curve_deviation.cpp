/*
 * Measures how far a curve strays from other geometry, mainly by sampling it and asking the kernel
 * for the samples' distances. Functions that return a distance report a failed step as
 * kFailedDeviation, so a comparison with any smaller tolerance rejects the failure too. Those that
 * return a code put the distance in a reference argument, and the yes-or-no tests answer false on
 * failure. A measure runs one way, from samples to target, unless a function swaps the curves and
 * measures again. FitKeepsToCurve is the strictest check, as it adds samples at and between knots
 * to those taken along the polylines.
 */
#include "core/fit/curve_deviation.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include <vormel/curve.h>
#include <vormel/errors.h>

#include "core/fit/deviation.h"
#include "core/fit/sampling/curve_points.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The samples with which a fit is held to its curve: two inside each chord of either polyline, at
// least 50 over each curve, and each knot of a B-curve with three inside each of its spans.
constexpr int kFitSamplesPerChord = 2;
constexpr int kLeastFitSamples = 50;
constexpr int kFitSamplesPerSpan = 3;

// Drops the samples whose closest parameter lies at or beyond an end of the interval, within
// kParamResolution, because they would count overhang as deviation. Over [0, 1] a sample that
// projects to 0.5 counts, and one that projects to 1 does not. No value means that the kernel call
// failed, while 0 can also mean that no sample projected inside, so callers must keep the two
// apart.
std::optional<double> LargestInside(const std::vector<MX_VECTOR_t>& samples, MX_CURVE_t curve,
                                    const MX_INTERVAL_t& interval) {
  std::vector<double> distances;
  std::vector<double> params;
  if (Curve::RangeVectorManyFull(curve, samples, &distances, nullptr, &params)) return {};
  double largest = 0.0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i] - interval.low > kParamResolution &&
        interval.high - params[i] > kParamResolution) {
      largest = std::max(largest, distances[i]);
    }
  }
  return largest;
}

// The geometries are not alternatives: distances of 0.1 from one and 0.4 from another give 0.4.
// One failed query fails the whole measure, because a maximum over the rest could pass for a good
// fit.
double LargestFromGeoms(const std::vector<MX_VECTOR_t>& samples, std::span<const MX_GEOM_t> geoms) {
  double largest = 0.0;
  for (const MX_GEOM_t geom : geoms) {
    double distance = 0.0;
    if (Geom::RangeVectorMany(geom, samples, distance)) return kFailedDeviation;
    largest = std::max(largest, distance);
  }
  return largest;
}

// The knots of a B-curve inside the interval, with `perSpan` points evenly inside each span; none
// for another curve. False when the curve cannot be asked.
bool SampleKnotSpans(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int perSpan,
                     std::vector<MX_VECTOR_t>& samples) {
  samples.clear();
  if (Common::AskEntityClass(curve) != MX_CLASS_bcurve) return true;
  std::vector<double> knots;
  std::vector<int> multiplicities;
  if (Common::AskBCurveKnots(curve, knots, multiplicities) != MX_ERROR_none) return false;
  std::vector<double> params;
  // Each span is clipped to the interval, and one that lies outside gives low >= high and is
  // skipped. For the interval [0.5, 2] and the knots 0 and 1, three points per span give 0.5,
  // 0.625, 0.75 and 0.875, then 1. A knot between two spans is pushed twice, which does not alter
  // a maximum.
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    const double low = std::max(interval.low, knots[k]);
    const double high = std::min(interval.high, knots[k + 1]);
    if (low >= high) continue;
    for (int i = 0; i <= perSpan; ++i) params.push_back(low + (high - low) * i / (perSpan + 1.0));
    params.push_back(high);
  }
  for (const double t : params) {
    MX_VECTOR_t point{};
    if (Curve::Eval(curve, t, point) != MX_ERROR_none) return false;
    samples.push_back(point);
  }
  return true;
}

}  // namespace

double MaxDeviationFromGeom(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_GEOM_t geom,
                            int count, bool perSpan, int minimumCount) {
  std::vector<MX_VECTOR_t> samples;
  if (!SampleCurvePoints(curve, interval, samples, count, perSpan, minimumCount)) {
    return kFailedDeviation;
  }
  return LargestFromGeoms(samples, {&geom, 1});
}

double MaxDeviationBetweenCurves(MX_CURVE_t curve, MX_CURVE_t other, int count, int minimumCount) {
  MX_INTERVAL_t interval{}, otherInterval{};
  if (Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      Curve::AskInterval(other, otherInterval) != MX_ERROR_none)
    return kFailedDeviation;
  // One direction is not enough: if one curve covers just half of the other, its own samples all
  // lie close, and only the samples of the longer curve show the gap.
  return std::max(MaxDeviationFromGeom(curve, interval, other, count, true, minimumCount),
                  MaxDeviationFromGeom(other, otherInterval, curve, count, true, minimumCount));
}

bool FitKeepsToCurve(MX_CURVE_t curve, MX_CURVE_t fit, double tolerance) {
  if (MaxDeviationBetweenCurves(curve, fit, kFitSamplesPerChord, kLeastFitSamples) > tolerance)
    return false;
  // A polyline of few chords, or one whose chords pass a corner rounded off within a few of the
  // fit's spans, is no guide to where the two part; the knots are.
  for (const auto& [from, to] : {std::pair{curve, fit}, {fit, curve}}) {
    MX_INTERVAL_t interval{};
    std::vector<MX_VECTOR_t> samples;
    if (Curve::AskInterval(from, interval) != MX_ERROR_none ||
        !SampleKnotSpans(from, interval, kFitSamplesPerSpan, samples) ||
        (!samples.empty() && LargestFromGeoms(samples, {&to, 1}) > tolerance))
      return false;
  }
  return true;
}

double MaxDeviationFromGeomOrVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                     MX_GEOM_t geom, int count, bool perSpan,
                                     std::vector<MX_UV_t>* uvs) {
  // Without `uvs` the plain measure serves, with no minimum count. With them, one kernel call
  // gives both the largest distance and the parameters; they are left as they were if the sampling
  // fails.
  if (!uvs) return MaxDeviationFromGeom(curve, interval, geom, count, perSpan, 0);
  std::vector<MX_VECTOR_t> samples;
  if (!SampleCurvePoints(curve, interval, samples, count, perSpan)) return kFailedDeviation;
  double largest = 0.0;
  return Geom::RangeVectorManyMax(geom, samples, largest, *uvs) ? kFailedDeviation : largest;
}

// The returned code covers only the query for the surface. A failed measure comes back as
// kFailedDeviation in `deviation` with MX_ERROR_none, so a caller has to look at both.
int MaxDeviationFromFaceSurf(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_FACE_t face,
                             int count, double& deviation) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = Face::AskSurf(face, surf)) return code;
  if (surf != MX_ENTITY_null) {
    deviation = MaxDeviationFromGeomOrVectors(curve, interval, surf, count, false, nullptr);
  }
  return MX_ERROR_none;
}

double MaxDeviationFromGeoms(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                             const std::vector<MX_GEOM_t>& geoms, int count, bool perSpan) {
  std::vector<MX_VECTOR_t> samples;
  if (!SampleCurvePoints(curve, interval, samples, count, perSpan)) return kFailedDeviation;
  return LargestFromGeoms(samples, geoms);
}

double MaxDeviationFromOtherGeoms(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                  const std::vector<MX_GEOM_t>& geoms, int count, bool perSpan) {
  // Every entry equal to the curve is removed, from a copy of the list. If nothing is left, the
  // result is 0, provided the sampling succeeds.
  std::vector<MX_GEOM_t> others = geoms;
  std::erase(others, curve);
  return MaxDeviationFromGeoms(curve, interval, others, count, perSpan);
}

double MaxDeviationFromGeomsCounted(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                    const std::vector<MX_GEOM_t>& geoms, double tolerance,
                                    MX_GEOM_t& chosen, int count, bool perSpan) {
  chosen = MX_ENTITY_null;
  std::vector<MX_VECTOR_t> samples;
  if (!SampleCurvePoints(curve, interval, samples, count, perSpan)) return kFailedDeviation;
  // The largest starts at 0 so that no match returns 0, while the mean keeps its default of
  // kFailedDeviation so that a first qualifying geometry can beat it.
  Deviation best{.largest = 0.0};
  MX_GEOM_t nearest = MX_ENTITY_null;
  for (const MX_GEOM_t geom : geoms) {
    Deviation found;
    if (Geom::RangeVectorMany(geom, samples, found.largest, &found.mean)) return kFailedDeviation;
    // The largest distance decides only whether a geometry qualifies; the mean makes the choice.
    // At a tolerance of 0.1, a geometry with largest 0.05 and mean 0.02 loses to one with largest
    // 0.08 and mean 0.01, and 0.08 is returned. The strict comparison keeps the earlier of two
    // equal means.
    if (found.largest < tolerance && found.mean < best.mean) {
      best = found;
      nearest = geom;
    }
  }
  // Set only once every geometry has been measured, so a failure part way leaves `chosen` null.
  chosen = nearest;
  return best.largest;
}

int FinCurveDeviationFromOtherSurfs(MX_FIN_t fin, int count, double& deviation) {
  deviation = 0.0;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_SURF_t ownSurf = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  std::set<int> surfs;
  if (const int code = Fin::AskGeometryCurve(fin, curve, interval)) return code;
  if (const int code = Fin::AskSurf(fin, ownSurf)) return code;
  if (const int code = Fin::AskEdge(fin, edge)) return code;
  if (const int code = Edge::AskFaceSurfsSet(edge, surfs)) return code;
  // The set holds a surface once however many faces share it, so if the faces at the edge all lie
  // on the fin's own surface, nothing is left and the deviation is 0.
  surfs.erase(ownSurf);
  deviation = MaxDeviationFromGeoms(curve, interval, {surfs.begin(), surfs.end()}, count, true);
  return MX_ERROR_none;
}

// The two lists run in parallel and must be equally long, since only `others` bounds the loop. The
// curve is sampled once and its samples serve for each of the others. Pairs with no samples
// projecting inside each other add 0, so a result of 0 does not prove that the curves meet.
double CurveDeviationFromGeomSets(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                  const std::vector<MX_CURVE_t>& others,
                                  const std::vector<MX_INTERVAL_t>& otherIntervals, int count,
                                  bool perSpan, int minimumCount) {
  std::vector<MX_VECTOR_t> samples;
  if (!SampleCurvePoints(curve, interval, samples, count, perSpan, minimumCount)) {
    return kFailedDeviation;
  }
  double largest = 0.0;
  std::vector<MX_VECTOR_t> otherSamples;
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (others[i] == curve) continue;
    const std::optional<double> there = LargestInside(samples, others[i], otherIntervals[i]);
    if (!there || !SampleCurvePoints(others[i], otherIntervals[i], otherSamples, count, perSpan,
                                     minimumCount)) {
      return kFailedDeviation;
    }
    const std::optional<double> back = LargestInside(otherSamples, curve, interval);
    if (!back) return kFailedDeviation;
    largest = std::max({largest, *there, *back});
  }
  return largest;
}

bool CurveEndsDeviationFromGeom(MX_CURVE_t curve, MX_GEOM_t geom, double tolerance) {
  MX_INTERVAL_t interval{};
  std::vector<MX_VECTOR_t> points;
  if (Curve::AskInterval(curve, interval)) return false;
  if (Curve::OutputVectorsWithin(curve, interval, tolerance, points) != MX_ERROR_none) return false;
  // The limit is the tolerance plus kLinearResolution, so that rounding does not reject a point
  // lying right on it. A failed distance query counts as too far.
  return std::all_of(points.begin(), points.end(), [&](const MX_VECTOR_t& point) {
    double distance = 0.0;
    return Geom::DistanceToPosition(geom, point, distance) == MX_ERROR_none &&
           distance - tolerance <= kLinearResolution;
  });
}

bool CurveCopyDeviationFromGeom(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_CURVE_t other,
                                const MX_INTERVAL_t& otherInterval, double tolerance) {
  std::vector<MX_VECTOR_t> points;
  if (Curve::OutputVectorsWithin(curve, interval, tolerance, points) != MX_ERROR_none) return false;
  // The distance is taken to a wire body and not to the curve, so that only the part inside
  // `otherInterval` counts. The wire is made from a copy, which keeps `other` itself out of the
  // body. It is declared after the copy and so is destroyed before it.
  ScopedGeomTag copy;
  ScopedEntity wire;
  if (Common::CopyEntity(other, copy.Out())) return false;
  Curve::MakeWireBody(copy.Get(), otherInterval, wire.Out());
  if (!wire) return false;
  return std::all_of(points.begin(), points.end(), [&](const MX_VECTOR_t& point) {
    double distance = 0.0;
    return Topol::RangeVectorDistance(wire.Get(), point, distance) == MX_ERROR_none &&
           distance <= tolerance;
  });
}

int CurveMidpoint(MX_CURVE_t curve, double& distance) {
  MX_INTERVAL_t interval{};
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  Curve::AskInterval(curve, interval);
  Curve::Eval(curve, interval.low, start);
  const int code = Curve::Eval(curve, interval.high, end);
  // This is the straight chord and not the arc length, so a closed curve gives about 0 however
  // long it is.
  distance = Distance(start, end);
  return code;
}

}  // namespace mendrix
