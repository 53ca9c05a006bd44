/*
 * Finds an analytic surface for a cloud of points by taking starting shapes from its oriented box
 * and letting a numeric fit improve them. A Candidate carries the best shape, its deviation and
 * its frame directions from these trials through ChooseShape to SurfMaker, which creates the
 * kernel surface. The frame directions are set on the coarse points and not renewed by the later
 * refit, so they have to be squared against the final axis before use. The behaviour number
 * decides which points shape the box and whether the winner is refitted.
 */
#include "core/fit/analytic_surface_fit.h"

#include <algorithm>
#include <array>
#include <variant>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/deviation.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/analytic.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Box = VHL_NonAlignedBox;

// ChooseShape stops as soon as the best deviation is at or below this, so the shapes after that
// are not tried.
constexpr double kExactDeviation = 5e-8;

bool UsesFinePoints(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool StartsSphereBothSides(int behaviour) { return IsVersionAtLeast(behaviour, Release(30, 1, 0)); }

bool Fit(PointSpan points, PlaneShape& s, Deviation& d) { return FitPlane(points, s, d); }
bool Fit(PointSpan points, CylinderShape& s, Deviation& d) { return FitCylinder(points, s, d); }
bool Fit(PointSpan points, SphereShape& s, Deviation& d) { return FitSphere(points, s, d); }
bool Fit(PointSpan points, TorusShape& s, Deviation& d) { return FitTorus(points, s, d); }

// The best fit so far.
struct Candidate {
  // The start is a copy for the fit to work on, so a failed or worse trial leaves the candidate
  // untouched. The negated comparison also turns away a deviation that is not a number, and on a
  // tie the earlier shape stays.
  template <typename Shape>
  void Try(PointSpan points, Shape start) {
    Deviation measured{};
    if (!Fit(points, start, measured) || !(measured.largest < deviation)) return;
    shape = start;
    deviation = measured.largest;
  }
  bool Found() const { return deviation < kFailedDeviation; }

  // Holds a plane until another shape succeeds, so asking for a cylinder, sphere or torus doubles
  // as a test for success.
  std::variant<PlaneShape, CylinderShape, SphereShape, TorusShape> shape{};
  double deviation = kFailedDeviation;
  MX_VECTOR_t reference{};  // the direction of the seam, away from the points
  MX_VECTOR_t sphereAxis{};
};

MX_VECTOR_t Axis(const Box& box, int i) { return UnitVector(box.axes[i] * box.halfExtents[i]); }

// The two axes other than `axis`, the longer first.
std::pair<int, int> CrossAxes(const Box& box, int axis) {
  // For axis 1 these are 2 and 0. On equal extents the next axis counts as the longer.
  const int next = (axis + 1) % 3, last = (axis + 2) % 3;
  return box.halfExtents[last] > box.halfExtents[next] ? std::pair(last, next)
                                                       : std::pair(next, last);
}

// The two centres from which a round shape of this radius touches a side of the box.
std::array<MX_VECTOR_t, 2> Starts(const Box& box, int across, double radius) {
  // With radius 5 and a half extent of 2 the centres lie 3 to either side of the box centre; the
  // one at +3 reaches back to -2, which is a side of the box.
  const MX_VECTOR_t shift = Axis(box, across) * (radius - box.halfExtents[across]);
  return {box.centre + shift, box.centre - shift};
}

MX_VECTOR_t AwayFromBox(const Box& box, const MX_VECTOR_t& origin, const MX_VECTOR_t& axis) {
  // A box centre that lies on the axis gives no direction to normalise, hence the perpendicular in
  // its place.
  const MX_VECTOR_t away = ProjectPointOnLine(box.centre, origin, axis) - box.centre;
  return LengthSquared(away) < kLinearResolutionSquared ? PerpendicularUnitVector(axis)
                                                        : UnitVector(away);
}

Candidate FitPlaneToPoints(PointSpan points) {
  Candidate best;
  best.Try(points, PlaneShape{});
  return best;
}

Candidate FitCylinderToBox(PointSpan points, const Box& box) {
  Candidate best;
  for (int axis = 0; axis < 3; ++axis) {
    const auto [longer, shorter] = CrossAxes(box, axis);
    const double radius = box.halfExtents[longer];
    for (const MX_VECTOR_t& start : Starts(box, shorter, radius)) {
      best.Try(points, CylinderShape{start, Axis(box, axis), radius});
    }
  }
  if (auto* cylinder = std::get_if<CylinderShape>(&best.shape)) {
    cylinder->point = ProjectPointOnLine(box.centre, cylinder->point, cylinder->direction);
    best.reference = AwayFromBox(box, cylinder->point, cylinder->direction);
  }
  return best;
}

Candidate FitSphereToBox(PointSpan points, const Box& box, int behaviour) {
  Candidate best;
  const double radius = box.halfExtents[0];
  const auto [above, below] = Starts(box, 2, radius);
  best.Try(points, SphereShape{above, radius});
  if (StartsSphereBothSides(behaviour)) best.Try(points, SphereShape{below, radius});
  if (const auto* sphere = std::get_if<SphereShape>(&best.shape)) {
    const MX_VECTOR_t toBox = box.centre - sphere->centre;
    const bool centred = LengthSquared(toBox) < kLinearResolutionSquared;
    best.reference = centred ? Axis(box, 1) : UnitVector(toBox);
    // The cross product makes the axis perpendicular to the reference, as the frame needs.
    best.sphereAxis = centred ? Axis(box, 2) : UnitVector(Cross(best.reference, Axis(box, 0)));
  }
  return best;
}

Candidate FitTorusToBox(PointSpan points, const Box& box) {
  Candidate best;
  for (int axis = 0; axis < 3; ++axis) {
    const auto [longer, shorter] = CrossAxes(box, axis);
    const double minorRadius = box.halfExtents[axis];
    // Half extents 10, 6 and 1 about axis 2 give a minor radius of 1 and a major one of 10; with 3
    // in place of 1 the factor wins and gives 12.
    const double majorRadius = std::max(4.0 * minorRadius, box.halfExtents[longer]);
    for (const MX_VECTOR_t& start : Starts(box, shorter, majorRadius)) {
      best.Try(points, TorusShape{start, Axis(box, axis), majorRadius, minorRadius});
    }
  }
  const auto* torus = std::get_if<TorusShape>(&best.shape);
  // An empty candidate has the failed deviation, so it cannot displace what ChooseShape already
  // holds. Equal radii still pass.
  if (!torus || torus->minorRadius > torus->majorRadius) return {};
  best.reference = AwayFromBox(box, torus->centre, torus->axis);
  return best;
}

Candidate ChooseShape(PointSpan points, const Box& box, int behaviour) {
  Candidate best;
  const auto isExact = [&best](const Candidate& candidate) {
    if (candidate.deviation < best.deviation) best = candidate;
    return best.deviation <= kExactDeviation;
  };
  if (!isExact(FitPlaneToPoints(points)) && !isExact(FitCylinderToBox(points, box)) &&
      !isExact(FitSphereToBox(points, box, behaviour))) {
    isExact(FitTorusToBox(points, box));
  }
  return best;
}

struct SurfMaker {
  // A refit may have tilted the axis against the reference direction.
  MX_PLACEMENT_t Frame(const MX_VECTOR_t& origin, const MX_VECTOR_t& axis) const {
    // For axis (0, 0, 1) and reference (0.6, 0, 0.8) the part along the axis goes, leaving (0.6,
    // 0, 0), which becomes (1, 0, 0).
    return {origin, axis, UnitVector(candidate.reference - axis * Dot(candidate.reference, axis))};
  }
  int operator()(const PlaneShape& s) const {
    return Common::CreatePlane({{s.point, s.normal, PerpendicularUnitVector(s.normal)}}, surf);
  }
  int operator()(const CylinderShape& s) const {
    return Common::CreateCyl({Frame(s.point, s.direction), s.radius}, surf);
  }
  int operator()(const SphereShape& s) const {
    return Common::CreateSphere({Frame(s.centre, candidate.sphereAxis), s.radius}, surf);
  }
  int operator()(const TorusShape& s) const {
    return Common::CreateTorus({Frame(s.centre, s.axis), s.majorRadius, s.minorRadius}, surf);
  }

  const Candidate& candidate;
  MX_SURF_t& surf;
};

}  // namespace

bool FitAnalyticSurface(const std::vector<MX_VECTOR_t>& coarse,
                        const std::vector<MX_VECTOR_t>& fine, double tolerance, MX_SURF_t& surf,
                        double& deviation, int behaviour) {
  surf = MX_ENTITY_null;
  deviation = kFailedDeviation;
  Box box;
  if (!box.Fit(UsesFinePoints(behaviour) ? fine : coarse)) return false;
  Candidate best = ChooseShape(coarse, box, behaviour);
  if (best.deviation < tolerance && UsesFinePoints(behaviour)) {
    // Try accepts only a smaller deviation, so the coarse one must not stand in the way of the
    // fine result. If the refit fails, Found is false and no surface is made.
    best.deviation = kFailedDeviation;
    std::visit([&](auto start) { best.Try(fine, start); }, best.shape);
  }
  if (!best.Found() || std::visit(SurfMaker{best, surf}, best.shape) != MX_ERROR_none) return false;
  deviation = best.deviation;
  return true;
}

}  // namespace mendrix
