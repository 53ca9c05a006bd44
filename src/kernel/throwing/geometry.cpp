/*
 * Wraps calls that return codes so that callers get values, holders of new geometry, or an
 * exception. Most creation goes through Made, which joins ResultOf to a holder, so a failure
 * throws before there is anything to own. The work beyond plain forwarding lies in trimming, in
 * the search for the least radius, and in ranging between parts of curves, which is built on
 * trimmed copies. SurfAskUVBox turns its code into a bool instead of throwing.
 */
#include "kernel/throwing/geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>

#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/common/vectors.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/range_options.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/throwing/results.h"
#include "kernel/values/vector.h"

namespace mendrix::MXCall {
namespace {

namespace Common = ToMXApi::Common;
namespace Curve = ToMXApi::Curve;
namespace Surf = ToMXApi::Surf;

constexpr std::size_t kMostKnotsSearched = 200;

bool ThinsKnots() { return BehaviourAtLeast(Release(37, 0, 7)); }

// The holder of the geometry that make(arguments..., tag) makes.
template <class Make, class... Arguments>
ScopedGeomTag Made(Make make, const Arguments&... arguments) {
  return ScopedGeomTag(ResultOf<MX_GEOM_t>(make, arguments...));
}

// The knots that divide a B-curve for the search of its least radius.
std::vector<double> SearchedKnots(MX_BCURVE_t bcurve) {
  Common::ScopedBCurveForm form;
  // The form owns the knot array that `all` views, so the knots are copied into a vector before
  // the form goes out of scope.
  ThrowIfFailed(Common::AskBCurve(bcurve, form));
  const std::span<const double> all(form.knots, static_cast<std::size_t>(form.n_knots));
  if (all.size() <= kMostKnotsSearched || !ThinsKnots()) return {all.begin(), all.end()};

  // The division rounds up, to keep the count near the limit. With 450 knots the stride is 649 /
  // 200 = 3, which keeps indices 0, 3, ... 447, or 150 knots, and the last one makes 151. The most
  // that can come out is 201, as with 400 knots and a stride of 2.
  const std::size_t stride = (all.size() + kMostKnotsSearched - 1) / kMostKnotsSearched;
  std::vector<double> kept;
  for (std::size_t index = 0; index < all.size(); index += stride) kept.push_back(all[index]);
  // Without the last knot the end of the curve would not be searched. The comparison is by value,
  // so an end knot that is repeated is not added again.
  if (kept.back() != all.back()) kept.push_back(all.back());
  return kept;
}

}  // namespace

MX_VECTOR_t VectorNormalise(const MX_VECTOR_t& vector) {
  return ResultOf<MX_VECTOR_t>(Common::NormaliseVector, vector);
}

bool PointsWithin(MX_POINT_t first, MX_POINT_t second, double tolerance) {
  const MX_VECTOR_t from = ResultOf<MX_POINT_form_t>(Common::AskPoint, first).position;
  const MX_VECTOR_t to = ResultOf<MX_POINT_form_t>(Common::AskPoint, second).position;
  // The comparison is strict: points exactly the tolerance apart are not within it, and a
  // tolerance of zero accepts nothing, not even equal points.
  return DistanceSquared(from, to) < tolerance * tolerance;
}

ScopedGeomTag LineCreate(const MX_VECTOR_t& direction, const MX_VECTOR_t& location) {
  return Made(Common::CreateLine, location, UnitVector(direction));
}

ScopedGeomTag PlaneCreate(const MX_VECTOR_t& normal, const MX_VECTOR_t& location) {
  return Made(Common::CreatePlaneFromNormal, location, normal);
}

ScopedGeomTag EntityCopy(MX_ENTITY_t entity) { return Made(Common::CopyEntity, entity); }

MX_INTERVAL_t CurveAskInterval(MX_CURVE_t curve) {
  return ResultOf<MX_INTERVAL_t>(Curve::AskInterval, curve);
}

MX_VECTOR_t CurveEval(MX_CURVE_t curve, double param) {
  return ResultOf<MX_VECTOR_t>(Curve::Eval, curve, param);
}

ScopedGeomTag CurveMakeBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance) {
  return Made(Curve::MakeBCurve, curve, interval, tolerance);
}

ScopedGeomTag CurveMakeReversed(MX_CURVE_t curve) { return Made(Curve::MakeReversed, curve); }

ScopedSingleGeomTag CurveMakeTrimmed(MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  // The kernel call below takes internal parameters, so both ends are converted before they are
  // put in order. Ends that convert to 5 and 2 are passed as 2 and 5, whichever way the interval
  // ran.
  const auto start = ResultOf<double>(MX_CURVE_convert_parm_to_internal, curve, interval.low);
  const auto end = ResultOf<double>(MX_CURVE_convert_parm_to_internal, curve, interval.high);
  ScopedSingleGeomTag trimmed;
  MX_ERROR_t failure = MX_ERROR_none;
  const int code = MX_CURVE_make_trimmed(curve, std::min(start, end), std::max(start, end),
                                         &trimmed.Out(), &failure);
  // The separate failure output takes precedence over the returned code, and it throws even when
  // that code is MX_ERROR_none.
  ThrowIfFailed(failure != MX_ERROR_none ? failure : code);
  return trimmed;
}

ScopedGeomTag CurveMakeTrimmedCopy(MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  // The trimmed curve lies on this copy, so the copy's holder must not let go until the trim has
  // succeeded. If the trim throws, the holder still deletes the copy.
  ScopedGeomTag basis = EntityCopy(curve);
  ScopedGeomTag trimmed(CurveMakeTrimmed(basis.Get(), interval).Release());
  basis.Release();
  return trimmed;
}

double CurveFindMinRadius(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int& count,
                          double& param) {
  double radius = 0.0;
  ThrowIfFailed(Curve::FindMinRadius(curve, interval, count, radius, param));
  // With nothing found, the radius could still be the 0 it started with, which would pass for the
  // tightest bend of all. The huge value loses every comparison for the least instead.
  if (count == 0) radius = param = kHugeValue;
  return radius;
}

double BCurveFindMinRadius(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval, double* param) {
  const std::vector<double> knots = SearchedKnots(bcurve);
  double least = kHugeValue;
  double leastAt = kHugeValue;
  for (std::size_t index = 1; index < knots.size(); ++index) {
    // Each knot span is cut down to the interval. Knots 0, 1, 2 with the interval 0.5 to 1.5 give
    // the spans 0.5 to 1 and 1 to 1.5.
    const MX_INTERVAL_t span{std::max(knots[index - 1], interval.low),
                             std::min(knots[index], interval.high)};
    // Drops the empty spans between repeated knots and also those outside the interval, whose
    // length comes out negative: the span 2 to 3 against 0.5 to 1.5 becomes 2 to 1.5.
    if (span.high - span.low < kLinearResolution) continue;
    int count = 0;
    double at = 0.0;
    const std::optional<double> radius = TryOrElse(
        [&]() -> std::optional<double> {
          // The size alone matters for the least, so the sign of the radius is dropped before
          // spans are compared.
          return std::abs(CurveFindMinRadius(bcurve, span, count, at));
        },
        []() -> std::optional<double> {
          // A bare throw passes on the exception being handled, so TryOrElse has to call this from
          // within its catch block.
          if (HandledAs<CClientEndogenousException>()) throw;
          return std::nullopt;
        });
    if (!radius) break;  // the best so far stands
    // Of equal radii the first one found is kept. Straight spans give kHugeValue and never win, so
    // a curve that is straight throughout leaves both outputs at kHugeValue.
    if (*radius < least) {
      least = *radius;
      leastAt = at;
    }
  }
  if (param) *param = leastAt;
  return least;
}

void CurveRangeOnIntervals(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                           const MX_INTERVAL_t& secondInterval, MX_RANGE_pair_record_t& nearest) {
  // Trimming copies confines the search to the intervals without touching the given curves. The
  // holders keep both parts alive until the range has been found.
  const ScopedGeomTag firstPart = CurveMakeTrimmedCopy(first, firstInterval);
  const ScopedGeomTag secondPart = CurveMakeTrimmedCopy(second, secondInterval);
  const MX_GEOM_range_o_t options{.o_t_version = 3,
                                  .guesses = {kNoGuess, kNoGuess},
                                  .kind = MX_RANGE_kind_usual,
                                  .extents = {kWholeExtent, kWholeExtent},
                                  .effort = MX_RANGE_effort_usual};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  ThrowIfFailed(MX_GEOM_range(firstPart.Get(), secondPart.Get(), &options, &result, &nearest));
  // These are references into `nearest`, so the calls below overwrite the parameters that refer to
  // the trimmed parts with those of the same positions on the original curves.
  auto& [onFirst, onSecond] = nearest.ends;
  ThrowIfFailed(Curve::ParameteriseVector(first, onFirst.position, onFirst.parameters[0]));
  ThrowIfFailed(Curve::ParameteriseVector(second, onSecond.position, onSecond.parameters[0]));
}

void GeomRangeVector(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest) {
  const MX_GEOM_range_vector_o_t options{
      .o_t_version = 2, .guess = kNoGuess, .effort = MX_RANGE_effort_usual};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  ThrowIfFailed(MX_GEOM_range_vector(geom, position, &options, &result, &nearest));
}

bool GeomIsCoincident(MX_GEOM_t first, MX_GEOM_t second) {
  return ResultOf<bool>(ToMXApi::Geom::IsCoincident, first, second);
}

MX_VECTOR_t SurfEval(MX_SURF_t surf, const MX_UV_t& uv) {
  return ResultOf<MX_VECTOR_t>(Surf::Eval, surf, uv);
}

KernelIntArray SurfAskFaces(MX_SURF_t surf) { return ArrayOf(MX_SURF_ask_faces, surf); }

ScopedGeomTag BSurfMakeBCurveUIsoparam(MX_BSURF_t bsurf, double u) {
  return Made(Common::MakeBSurfUIsoparam, bsurf, u);
}

ScopedGeomTag BSurfMakeBCurveVIsoparam(MX_BSURF_t bsurf, double v) {
  return Made(Common::MakeBSurfVIsoparam, bsurf, v);
}

bool SurfAskUVBox(MX_SURF_t surf, MX_UVBOX_t& box) {
  box = {};
  return Surf::AskUVBox(surf, box) == MX_ERROR_none;
}

void GeomDeleteSingleIfSet(MX_GEOM_t geom) {
  // Null is filtered out here, so callers can pass a tag that was never set.
  if (geom != MX_ENTITY_null) ScopedSingleGeomTag(geom).DeleteNow(ToMXApi::Geom::DeleteSingle);
}

void FreeBCurveSf(const MX_BCURVE_form_t& form) { Common::FreeBCurveSf(form); }

}  // namespace mendrix::MXCall
