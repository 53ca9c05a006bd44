// Swept and spun candidates: a section of the sampled surface, extruded along the common direction
// of its straight grid lines or spun about its estimated axis, is kept when every fine sample lies
// near it.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "kernel/body/geometry.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/range.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/intersection.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Shares of the tolerance spent on approximating the section; a tolerance of 0.01 allows 0.002 or
// 0.005. The finished surface is still measured against the whole tolerance.
constexpr double kFineSectionShare = 0.2;
constexpr double kCoarseSectionShare = 0.5;

// The release decides four things separately: whether the cut is confined to the parameter box,
// whether the section and the profile are first tried at the fine share, and how the profile plane
// is chosen near a pole.
bool CutsSectionInBox(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool FineSection(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool FineProfile(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool TurnsProfilePlaneAtPoles(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }

// The direction shared by one family of grid lines, and the largest angle between two of them.
bool FamilyDirection(std::span<const MX_VECTOR_t> points, int n, bool rows, double tolerance,
                     double angleLimit, MX_VECTOR_t& direction, double& spread) {
  // Fits a line to each row or column and fails as soon as one is not straight or two are not
  // parallel enough. The result is the unit mean of the fitted directions.
  std::vector<MX_VECTOR_t> directions;
  std::vector<MX_VECTOR_t> run(n);
  spread = 0.0;
  for (int line = 0; line < n; ++line) {
    for (int k = 0; k < n; ++k) run[k] = points[rows ? line * n + k : k * n + line];
    LineShape fitted{};
    double largest = kFailedDeviation;
    if (!FitLine3D(run, fitted, &largest) || largest > 2.0 * tolerance) return false;
    // Along the run, so that parallel lines agree in sense.
    if (Dot(run.back() - run.front(), fitted.direction) < 0.0) fitted.direction = -fitted.direction;
    // Each line is compared with all earlier ones, not just its neighbour, so a slow turn across
    // the grid adds up and is noticed.
    for (const MX_VECTOR_t& earlier : directions) {
      const double angle = AngleBetween(earlier, fitted.direction);
      if (!(angle < angleLimit)) return false;
      spread = std::max(spread, angle);
    }
    directions.push_back(fitted.direction);
  }
  if (directions.empty()) return false;
  MX_VECTOR_t sum = directions.front();
  for (std::size_t i = 1; i < directions.size(); ++i) {
    sum += Dot(directions[i], sum) >= 0.0 ? directions[i] : -directions[i];
  }
  direction = UnitVector(sum);
  return true;
}

// The one curve in which the surface meets the plane, approximated by a B-curve.
bool SectionCurve(const VHL_SurfSimplifier& simplifier, MX_SURF_t surf, MX_SURF_t plane,
                  const MX_UVBOX_t* box, bool fine, ScopedEntity& section) {
  std::vector<MX_CURVE_t> curves;
  const int code = Surf::IntersectSurf(surf, plane, box, nullptr, curves);
  std::vector<ScopedEntity> owned;
  // Taken into ownership before the checks, so the curves are cleaned up on each way out. No curve
  // and several curves are both refused, because one section has to describe the whole surface.
  for (const MX_CURVE_t curve : curves) owned.emplace_back(curve);
  if (code != MX_ERROR_none || curves.size() != 1) return false;
  const double tolerance = simplifier.tolerance;
  // A failure at the fine share is not final; the coarse share is tried next.
  if (fine && Curve::MakeBCurve2OverInterval(curves.front(), kFineSectionShare * tolerance, true,
                                             section.Out()) == MX_ERROR_none) {
    return true;
  }
  return Curve::MakeBCurve2OverInterval(curves.front(), kCoarseSectionShare * tolerance, true,
                                        section.Out()) == MX_ERROR_none;
}

// A plane through the point, put in the surface's part when the surface has one.
bool MakeCuttingPlane(MX_SURF_t surf, const MX_VECTOR_t& point, const MX_VECTOR_t& normal,
                      const MX_VECTOR_t& refDirection, ScopedEntity& plane) {
  if (Common::CreatePlaneFromAxes(point, normal, refDirection, plane.Out()) != MX_ERROR_none) {
    return false;
  }
  MX_PART_t part = MX_ENTITY_null;
  if (Surf::AskPart(surf, part) != MX_ERROR_none) return false;
  // A surface without a part leaves the plane without one as well.
  return part == MX_ENTITY_null || Body::AddGeomToPart(part, plane.Get()) == MX_ERROR_none;
}

// The point of the curve nearest to the position, and the tangent there.
bool NearestTangent(MX_CURVE_t curve, const MX_VECTOR_t& position, MX_VECTOR_t& nearest,
                    MX_VECTOR_t& tangent) {
  MX_RANGE_record_t record{};
  if (Geom::RangeVector(curve, position, record) != MX_ERROR_none) return false;
  nearest = record.end.position;
  return Curve::EvalTangent(curve, record.end.parameters[0], tangent) == MX_ERROR_none;
}

// Keeps the surface when every fine sample lies within the tolerance of it.
bool KeepIfClose(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                 ScopedEntity& made, MX_SURF_t& surf, double& deviation) {
  double largest = kFailedDeviation;
  // The outputs are written only on success. Until the release below, `made` owns the surface, so
  // a rejected one does not outlive the caller's scope.
  if (Geom::RangeVectorMany(made.Get(), samples.finePoints, largest) != MX_ERROR_none ||
      largest > simplifier.tolerance) {
    return false;
  }
  deviation = largest;
  surf = made.Release();
  return true;
}

bool SurfMiddle(const SurfSampleSet& samples, MX_VECTOR_t& point, MX_VECTOR_t& normal) {
  const MX_UVBOX_t& box = samples.uvBox;
  // The middle is taken in parameters, so it need not be a grid sample or the middle in space.
  return Surf::EvalWithNormal(samples.surf, 0.5 * (box.umin + box.umax),
                              0.5 * (box.vmin + box.vmax), point, normal) == MX_ERROR_none;
}

}  // namespace

// Looks for straight parallel lines among the columns and then the rows of an n × n grid. Fails
// when neither family qualifies or when all points coincide.
bool ExtrusionDirection(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                        int n, MX_VECTOR_t& direction) {
  if (n <= 0 || points.size() < static_cast<std::size_t>(n) * n) return false;
  // The box starts inside out, so the first point sets both corners. This relies on coordinates
  // lying within ±kModelSize.
  MX_VECTOR_t low{kModelSize, kModelSize, kModelSize};
  MX_VECTOR_t high{-kModelSize, -kModelSize, -kModelSize};
  for (const MX_VECTOR_t& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const double diagonal = Distance(low, high);
  if (diagonal == 0.0) return false;
  // The first term is the angle at which a line as long as the diagonal drifts by twice the
  // tolerance: 0.01 over a diagonal of 10 gives 0.002 radians. The second keeps the limit from
  // vanishing for large samples.
  const double angleLimit =
      std::max(2.0 * simplifier.tolerance / diagonal, 10.0 * simplifier.fineTolerance);
  MX_VECTOR_t alongColumns{}, alongRows{};
  double columnSpread = 0.0, rowSpread = 0.0;
  const bool columns = FamilyDirection(points, n, false, simplifier.tolerance, angleLimit,
                                       alongColumns, columnSpread);
  const bool rows =
      FamilyDirection(points, n, true, simplifier.tolerance, angleLimit, alongRows, rowSpread);
  // On a plane both families can be straight; the more nearly parallel one wins, and columns win a
  // tie.
  if (columns && (!rows || columnSpread <= rowSpread)) {
    direction = alongColumns;
  } else if (rows) {
    direction = alongRows;
  } else {
    return false;
  }
  return true;
}

// Cuts the surface through its middle, square to the extrusion direction, and sweeps the section
// along that direction. The samples are measured only at the end, since straight grid lines alone
// do not prove that one section fits everywhere.
bool ExtrudedCandidate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n,
                       MX_SURF_t& surf, double& deviation) {
  surf = MX_ENTITY_null;
  deviation = 0.0;
  MX_VECTOR_t direction{}, point{}, normal{};
  if (!ExtrusionDirection(simplifier, samples.finePoints, n, direction) ||
      !SurfMiddle(samples, point, normal)) {
    return false;
  }
  ScopedEntity plane;
  ScopedEntity section;
  if (!MakeCuttingPlane(samples.surf, point, direction, PerpendicularUnitVector(direction),
                        plane) ||
      !SectionCurve(simplifier, samples.surf, plane.Get(),
                    CutsSectionInBox(simplifier.version) ? &samples.uvBox : nullptr,
                    FineSection(simplifier.version), section)) {
    return false;
  }
  MX_VECTOR_t nearest{}, tangent{};
  if (!NearestTangent(section.Get(), point, nearest, tangent)) return false;
  // Reversing the sweep turns the normal over, so the new surface faces the same way as the
  // sampled one. With tangent x and direction z the product is −y; for a normal of +y the
  // direction becomes −z.
  if (Dot(UnitVector(Cross(tangent, direction)), normal) < 0.0) direction = -direction;
  ScopedEntity swept;
  if (Common::CreateSwept(section.Get(), direction, swept.Out()) != MX_ERROR_none) return false;
  section.Release();  // the swept surface holds it now
  return KeepIfClose(simplifier, samples, swept, surf, deviation);
}

// Cuts the surface with a plane through its middle point that runs along the axis, and spins the
// resulting profile about that axis. It needs a known or estimated axis, and a rough one is caught
// by the closing distance test.
bool SpunCandidate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n,
                   MX_SURF_t& surf, double& deviation) {
  surf = MX_ENTITY_null;
  deviation = 0.0;
  if (!EnsureAxisEstimate(simplifier, samples, n) || !samples.axisValid) return false;
  const MX_VECTOR_t axisPoint = samples.axisPoint;
  MX_VECTOR_t axis = samples.axisDir;
  MX_VECTOR_t point{}, normal{};
  if (!SurfMiddle(samples, point, normal)) return false;
  const double tilt = AngleBetweenDirections(normal, axis);
  // Within one degree of the axis, the cross product of axis and normal is almost zero and its
  // direction is unreliable. The offset of the point from the axis then fixes the plane from
  // release 37.1.8.
  const bool nearPole = tilt < kOneDegree || tilt > std::numbers::pi - kOneDegree;
  const MX_VECTOR_t across =
      nearPole && TurnsProfilePlaneAtPoles(simplifier.version)
          ? UnitVector(Cross(axis, UnitVector(point - ProjectPointOnLine(point, axisPoint, axis))))
          : UnitVector(Cross(axis, normal));
  ScopedEntity plane;
  ScopedEntity profile;
  // No parameter box is passed, so the cut covers the whole surface, and a plane that meets it in
  // two curves ends the attempt.
  if (!MakeCuttingPlane(samples.surf, point, across, axis, plane) ||
      !SectionCurve(simplifier, samples.surf, plane.Get(), nullptr, FineProfile(simplifier.version),
                    profile)) {
    return false;
  }
  MX_VECTOR_t nearest{}, tangent{};
  if (!NearestTangent(profile.Get(), point, nearest, tangent)) return false;
  const MX_VECTOR_t radial = UnitVector(nearest - ProjectPointOnLine(nearest, axisPoint, axis));
  // The direction in which the nearest profile point moves when spun; crossed with the tangent it
  // gives the new surface's normal. With axis z, radial x and tangent z, circular is y and the
  // product −x, so for an outward normal of +x the axis is reversed.
  const MX_VECTOR_t circular = UnitVector(Cross(axis, radial));
  if (Dot(UnitVector(Cross(tangent, circular)), normal) < 0.0) axis = -axis;
  ScopedEntity spun;
  if (Common::CreateSpun(profile.Get(), axisPoint, axis, spun.Out()) != MX_ERROR_none) {
    return false;
  }
  // Given up only after the spun surface exists, as that surface now holds the profile; on the
  // failure path above the profile is still owned here.
  profile.Release();
  return KeepIfClose(simplifier, samples, spun, surf, deviation);
}

}  // namespace mendrix
