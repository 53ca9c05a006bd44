/*
 * Edits the parameter-space curve of an SP-curve, mostly by lending it to the B-curve code. The
 * cache is copied into a B-curve cache in the plane z = 0, edited there and copied back, so points
 * and knots return together and stay matched. Removing a control point works on the cache itself,
 * and separating points copies back u and v alone. Nothing here touches the kernel's curve: a
 * changed cache takes effect once a new entity is made from it.
 */
#include "core/kw/spcurve/spcurve_cache.h"

#include <utility>

#include "core/kw/bcurve/bcurve.h"
#include "core/kw/bcurve/bcurve_cache.h"
#include "core/kw/spline/control_point.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// The parameter-space curve as a B-curve's cache in the plane z = 0, so that the B-curve's edits
// serve it.
BCurveCache AsBCurveCache(const SPCurveCache& cache) {
  ControlPointArray points;
  points.reserve(cache.points.size());
  // The coordinates go over as they are held, weighted for a rational curve, and z stays 0 under
  // any linear blend of the points.
  for (const auto& [u, v, w] : cache.points) points.emplace_back(MX_VECTOR_t{u, v, 0.0}, w);
  return BCurveCache(std::move(points), cache.knots, cache.closed, cache.periodic, cache.rational);
}

void TakeBack(const BCurveCache& curve, SPCurveCache& cache) {
  cache.points.clear();
  for (const ControlPoint& point : curve.points)
    cache.points.push_back({point.x, point.y, point.w});
  // The rational flag is not copied back, so an edit leaves the cache's own flag as it was.
  cache.knots = curve.knots;
  cache.closed = curve.closed;
  cache.periodic = curve.periodic;
}

template <class Edit>
auto EditAsBCurve(SPCurveCache& cache, Edit edit) {
  BCurveCache curve = AsBCurveCache(cache);
  const auto result = edit(curve);
  TakeBack(curve, cache);
  return result;
}

}  // namespace

void SPCurveCache::RemoveControlPointAt(const MX_UV_t& uv) {
  int index = -1;
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    const double du = points[i].u - uv.u;
    const double dv = points[i].v - uv.v;
    if (du * du + dv * dv <= kLinearResolutionSquared) {
      index = i;
      break;
    }
  }
  // The point and the knot must go together, so without knots the point stays too.
  if (index < 0 || knots.knots.empty()) return;
  // The knot at which the multiplicities, summed from -1, reach the point's index plus the degree.
  const int reach = index + static_cast<int>(knots.degree);
  int sum = -1;
  // For a cubic with multiplicities 4, 1, 1, 4 and the point at index 2, reach is 5 and the sums
  // run 3, 4, 5, so k stops at 2. If no sum reaches it, the loop bound leaves k at the last knot.
  int k = 0;
  for (; k + 1 < static_cast<int>(knots.knots.size()); ++k) {
    sum += knots.knots[k].multiplicity;
    if (sum >= reach) break;
  }
  points.erase(points.begin() + index);
  knots.ReduceMultiplicity(k, 1);
}

bool SPCurveCache::SeparateCoincidentControlPoints(const MX_UV_t& uv) {
  ControlPointArray plane;
  plane.reserve(points.size());
  for (const auto& [u, v, w] : points) plane.emplace_back(MX_VECTOR_t{u, v, 0.0}, w);
  const bool separated = mendrix::SeparateCoincidentControlPoints(plane, {uv.u, uv.v, 0.0});
  // The weights are left out, and the copy goes by index, so the separation must keep the count
  // and order of the points.
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].u = plane[i].x;
    points[i].v = plane[i].y;
  }
  return separated;
}

bool SPCurveCache::InsertKnot(double t, int multiplicity) {
  return EditAsBCurve(*this, [&](BCurveCache& curve) {
    const std::size_t count = curve.points.size();
    curve.InsertKnot(t, multiplicity);
    // Success is read from the number of points, so an insertion that adds none gives false.
    return curve.points.size() != count;
  });
}

double SPCurveCache::TangentAngleAtKnot(double t) const {
  return KW_BCurve::TangentAngleAtKnot(AsBCurveCache(*this), t);
}

bool SPCurveCache::RemoveKnotPoint(double t) {
  return EditAsBCurve(*this,
                      [&](BCurveCache& curve) { return KW_BCurve::RemoveKnotPoint(curve, t); });
}

bool SPCurveCache::CutCornerAtKnot(double t, double angleLimit) {
  return EditAsBCurve(*this,
                      [&](BCurveCache& curve) { return curve.CutCornerAtKnot(t, angleLimit); });
}

void SPCurveCache::ClosePolygon() {
  // An empty polygon has no first point to close onto, so it is not flagged closed either.
  if (points.empty()) return;
  EditAsBCurve(*this, [](BCurveCache& curve) { return curve.ClosePolygon(); });
}

bool SPCurveCache::UnclampToPeriodic() {
  const int degree = static_cast<int>(knots.degree);
  // A clamped cubic needs at least 6 points here; with fewer, the cache is not even copied.
  if (degree < 1 || !knots.IsClamped() || static_cast<int>(points.size()) < 2 * degree)
    return false;
  return EditAsBCurve(*this, [](BCurveCache& curve) { return curve.UnclampToPeriodic(); });
}

bool SPCurveCache::InsertEndKnots(int divisor) {
  return EditAsBCurve(*this, [&](BCurveCache& curve) { return curve.InsertEndKnots(divisor); });
}

}  // namespace mendrix
