/*
 * Decides whether two surfaces of the same class are the same surface within tolerance, either as
 * a whole or only over a box. RelateByClass picks the test for the class, which reads both
 * standard forms and compares their data; given a box, most tests measure the gaps at its corners
 * instead of comparing positions and angles outright. Cylinders, spheres and tori that fail on
 * their data can still pass by sampling both surfaces in the box. The outputs `exact` and
 * `opposed` have a meaning only when the result is true, and `opposed` is not written otherwise.
 */
#include "core/asolver/relations/neighbours/neighbour_passes.h"

#include <array>
#include <cmath>
#include <numbers>

#include "api/version.h"
#include "core/asolver/relations/surface_forms.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/relations/comparators.h"
#include "core/util/topology/construction.h"
#include "kernel/common/entity.h"
#include "kernel/geom/range.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using enum RelationResult;

namespace {

namespace Geom = ToMXApi::Geom;
namespace Surf = ToMXApi::Surf;

// From here the box forms report exactness, and the cylinder's radii must be exact for it.
bool BoxFormsReportExact(int version) { return IsVersionAtLeast(version, Release(36, 1, 5)); }
bool SamplesWhereDataFail(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

// These tests move nothing, so kCorrectable counts simply as within tolerance but not exact.
bool Within(RelationResult result) { return result == kExact || result == kCorrectable; }

double LinearTolerance() { return ThreadRelationTolerances().linear; }

// In the order x from the low then the high corner, then y, then z.
std::array<MX_VECTOR_t, 8> Corners(const MX_BOX_t& box) {
  // Bits 0, 1 and 2 of the index choose the high side in x, y and z: corner 5, binary 101, is
  // (xmax, ymin, zmax).
  std::array<MX_VECTOR_t, 8> corners{};
  for (int i = 0; i < 8; ++i)
    corners[i] = {i & 1 ? box.xmax : box.xmin, i & 2 ? box.ymax : box.ymin,
                  i & 4 ? box.zmax : box.zmin};
  return corners;
}

// Parameters of a point on the surface, or of its closest point there.
bool ParamsOf(MX_SURF_t surf, const MX_VECTOR_t& point, MX_UV_t& uv) {
  // The second call serves points that do not lie on the surface, such as a point of the first
  // surface asked of the second.
  return Surf::ParameteriseVector(surf, point, uv) == MX_ERROR_none ||
         Surf::RangeParam(surf, point, uv) == MX_ERROR_none;
}

// Whether the normals of both surfaces at `point`, a point of the first, point opposite ways.
bool NormalsOpposedAt(MX_SURF_t first, MX_SURF_t second, const MX_VECTOR_t& point, bool& opposed) {
  MX_UV_t firstUV{}, secondUV{};
  if (!ParamsOf(first, point, firstUV) || !ParamsOf(second, point, secondUV)) return false;
  MX_VECTOR_t firstNormal{}, secondNormal{};
  Surf::EvalNormal(first, firstUV, firstNormal);
  Surf::EvalNormal(second, secondUV, secondNormal);
  // Normals at right angles count as not opposed.
  opposed = Dot(firstNormal, secondNormal) < 0.0;
  return true;
}

// Ranges the samples of `from` in the box to `to`; false unless all lie within the tolerance.
bool SamplesLieOn(int version, MX_SURF_t from, MX_SURF_t to, const MX_BOX_t& box, double& largest) {
  std::vector<MX_VECTOR_t> samples;
  if (!SampleSurfaceInBox(version, from, box, samples, false)) return false;
  // `largest` is read only after the ranging has succeeded, since && fixes the order.
  return Geom::RangeVectorMany(to, samples, largest) == MX_ERROR_none &&
         largest < LinearTolerance();
}

// The two surfaces coincide over the box, as their samples show.
bool CoincideBySampling(int version, MX_SURF_t first, MX_SURF_t second, const MX_BOX_t& box,
                        bool& exact) {
  exact = false;
  MX_VECTOR_t closest{};
  double distance = 0.0, toSecond = 0.0;
  // A cheap test before the sampling: the point of the first surface nearest the box's centre must
  // already lie on the second. The negated comparison also turns away a distance that is not a
  // number.
  if (Geom::ClosestPoint(first, BoxCentre(box), closest, distance) != MX_ERROR_none ||
      Geom::DistanceToPosition(second, closest, toSecond) != MX_ERROR_none ||
      !(toSecond < LinearTolerance()))
    return false;
  double firstLargest = 0.0, secondLargest = 0.0;
  // Ranged both ways, because the samples of one surface can all lie on the other while the other
  // has samples further off.
  if (!SamplesLieOn(version, first, second, box, firstLargest) ||
      !SamplesLieOn(version, second, first, box, secondLargest))
    return false;
  exact = firstLargest < kLinearResolution && secondLargest < kLinearResolution;
  return true;
}

// The data test failed: with a box, and from 160000, the samples decide.
bool FallBackToSampling(int version, MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                        bool& exact) {
  // Clears what the failed data test left in `exact`, so the callers can pass their own output
  // straight in.
  exact = false;
  return box && SamplesWhereDataFail(version) &&
         CoincideBySampling(version, first, second, *box, exact);
}

// Results of one data test; related while every one is within tolerance, exact while all are 1.
struct Verdict {
  // Both start true and can only fall, so one failed check cannot be made good by a later one.
  // kExact then kCorrectable leaves related true and exact false; any result outside those two
  // clears both.
  bool related = true;
  bool exact = true;

  void Add(RelationResult result) {
    related = related && Within(result);
    exact = exact && result == kExact;
  }
};

MX_VECTOR_t FootOnAxis(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                       const MX_VECTOR_t& axis) {
  return ProjectPointOnLine(point, origin, UnitVector(axis));
}

}  // namespace

// Drops each corner of the box onto both lines and measures from each foot to the other line, so
// the lines need agree only along the stretch that the box spans. Lines that cross with a tilt of
// 0.001 are about 0.001 apart at distance 1 from the crossing, but only 0.00001 at distance 0.01.
// Lines that run in opposite directions pass, as the feet do not depend on the sense.
bool LinesCoincideOverBox(int version, const MX_VECTOR_t& firstOrigin,
                          const MX_VECTOR_t& firstDirection, const MX_VECTOR_t& secondOrigin,
                          const MX_VECTOR_t& secondDirection, const MX_BOX_t& box, double tolerance,
                          bool& exact) {
  exact = BoxFormsReportExact(version);
  // The gaps are squared distances, so the tolerance is squared too: 0.00001 becomes 1e-10.
  const double limit = tolerance * tolerance;
  for (const MX_VECTOR_t& corner : Corners(box)) {
    const MX_VECTOR_t onFirst = ProjectPointOnLine(corner, firstOrigin, firstDirection);
    const MX_VECTOR_t onSecond = ProjectPointOnLine(corner, secondOrigin, secondDirection);
    const double firstGap =
        DistanceSquared(onFirst, ProjectPointOnLine(onFirst, secondOrigin, secondDirection));
    const double secondGap =
        DistanceSquared(onSecond, ProjectPointOnLine(onSecond, firstOrigin, firstDirection));
    if (!(firstGap < limit && secondGap < limit)) return false;
    exact = exact && firstGap < kLinearResolutionSquared && secondGap < kLinearResolutionSquared;
  }
  return true;
}

// Ranges 35 fixed positions in the box to the surface and collects the points found: a grid of 27
// over corners, edges, faces and centre, and 8 between them. For a box from 0 to 4 in x, `half` is
// 2, the grid stands at 0, 2 and 4 and the others at 1 and 3.
bool SampleSurfaceInBox(int, MX_SURF_t surf, const MX_BOX_t& box, std::vector<MX_VECTOR_t>& points,
                        bool append) {
  const MX_VECTOR_t low = MinCorner(box), half = (MaxCorner(box) - low) * 0.5;
  std::vector<MX_VECTOR_t> positions;
  positions.reserve(35);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        positions.push_back(low + MX_VECTOR_t{i * half.x, j * half.y, k * half.z});
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        positions.push_back(
            low + MX_VECTOR_t{(0.5 + i) * half.x, (0.5 + j) * half.y, (0.5 + k) * half.z});
  constexpr double kEveryPoint = -1.0;
  if (Geom::RangeVectorManyPointsWithin(surf, positions, points,
                                        append ? Existing::kKeep : Existing::kClear,
                                        kEveryPoint) == MX_ERROR_none)
    return true;
  // A failure empties the list even with `append`, so the caller also loses the points it had
  // before.
  points.clear();
  return false;
}

bool RelatePlaneToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                             bool& exact, const MX_BOX_t* box) {
  exact = false;
  MX_PLANE_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return false;
  Verdict verdict;
  if (!box) {
    // The distance from the first location to its foot on the second plane is the gap between the
    // planes there. The locations themselves may lie far apart within the same plane.
    const MX_VECTOR_t foot = ProjectPointOnPlane(Location(a), Location(b), Axis(b));
    verdict.Add(CheckDistanceRelation(Location(a), foot, 0.0));
    verdict.Add(CheckAngleRelation(Axis(a), Axis(b), 0.0));
  } else {
    const double limit = LinearTolerance() * LinearTolerance();
    // Before 36.1.5 this starts false and stays false, so planes compared over a box are never
    // reported exact.
    verdict.exact = BoxFormsReportExact(version);
    for (const MX_VECTOR_t& corner : Corners(*box)) {
      const MX_VECTOR_t onFirst = ProjectPointOnPlane(corner, Location(a), Axis(a));
      const MX_VECTOR_t onSecond = ProjectPointOnPlane(corner, Location(b), Axis(b));
      // Each corner is dropped onto both planes and each foot measured to the other plane, so a
      // slight tilt passes if it stays within tolerance across the box.
      const double firstGap =
          DistanceSquared(onFirst, ProjectPointOnPlane(onFirst, Location(b), Axis(b)));
      const double secondGap =
          DistanceSquared(onSecond, ProjectPointOnPlane(onSecond, Location(a), Axis(a)));
      verdict.related = verdict.related && firstGap < limit && secondGap < limit;
      verdict.exact = verdict.exact && firstGap < kLinearResolutionSquared &&
                      secondGap < kLinearResolutionSquared;
    }
  }
  if (!verdict.related) return false;
  exact = verdict.exact;
  // A plane's normal is the same everywhere, so the axes settle this without evaluating the
  // surfaces.
  opposed = Dot(Axis(a), Axis(b)) < 0.0;
  return true;
}

bool RelateCylToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                           bool& exact, const MX_BOX_t* box) {
  exact = false;
  MX_CYL_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return false;
  const RelationResult radii = CheckRadiusRelation(a.radius, b.radius);
  Verdict verdict;
  if (!box) {
    verdict.Add(radii);
    // Measures from the first location to the second axis, not between the locations, as two equal
    // cylinders may have their locations anywhere along the common axis.
    verdict.Add(
        CheckDistanceRelation(Location(a), FootOnAxis(Location(a), Location(b), Axis(b)), 0.0));
    verdict.Add(CheckAngleRelation(Axis(a), Axis(b), 0.0));
  } else {
    bool linesExact = false;
    verdict.related =
        Within(radii) && LinesCoincideOverBox(version, Location(a), Axis(a), Location(b), Axis(b),
                                              *box, LinearTolerance(), linesExact);
    // From 36.1.5 exactness needs exact radii as well as exact lines. Before that linesExact is
    // already false, so nothing is exact.
    verdict.exact = linesExact && (radii == kExact || !BoxFormsReportExact(version));
  }
  exact = verdict.exact;
  // When the data agree, the sampling is not run and `exact` keeps the value just set. When they
  // do not, the sampling overwrites it.
  if (!verdict.related && !FallBackToSampling(version, first, second, box, exact)) return false;
  // The point lies on the first cylinder, one radius from the axis. Evaluated normals are compared
  // because the sense of the axes does not tell which way a cylinder's normals point.
  return NormalsOpposedAt(first, second, Location(a) + a.radius * a.placement.ref_direction,
                          opposed);
}

bool RelateConeToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                            bool& exact, const MX_BOX_t* box) {
  exact = false;
  MX_CONE_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return false;
  const MX_VECTOR_t axisA = UnitVector(Axis(a)), axisB = UnitVector(Axis(b));
  constexpr double kRightAngle = std::numbers::pi / 2;
  // Heights are measured from each apex along its own axis, so the axes must run the same way.
  // Near a right angle the tangent grows without bound and the slopes could not be compared.
  if (Dot(axisA, axisB) < 0.0 || std::abs(a.half_angle - kRightAngle) < kAngularResolution ||
      std::abs(b.half_angle - kRightAngle) < kAngularResolution)
    return false;
  // The slope is the radius gained per unit of height from the apex: a half angle of 45 degrees
  // gives slope 1 and radius 2 at height 2.
  const double slopeA = std::tan(a.half_angle), slopeB = std::tan(b.half_angle);
  const MX_VECTOR_t apexA = ConeApex(a), apexB = ConeApex(b);
  Verdict verdict;
  if (!box) {
    verdict.Add(CheckRadiusRelation(slopeA, slopeB));
    verdict.Add(CheckDistanceRelation(Location(a),
                                      ProjectPointOnLine(Location(a), Location(b), axisB), 0.0));
    verdict.Add(CheckAngleRelation(axisA, axisB, 0.0));
    verdict.Add(CheckDistanceRelation(apexA, apexB, 0.0));
  } else {
    bool linesExact = false;
    if (!LinesCoincideOverBox(version, Location(a), axisA, Location(b), axisB, *box,
                              LinearTolerance(), linesExact))
      return false;
    for (const MX_VECTOR_t& corner : Corners(*box)) {
      const double heightA = Dot(corner - apexA, axisA), heightB = Dot(corner - apexB, axisB);
      // The corner is skipped if it is behind either apex, where a height times a slope would give
      // a negative radius.
      if (heightA < 0.0 || heightB < 0.0) continue;  // behind an apex
      const MX_VECTOR_t footA = ProjectPointOnLine(corner, apexA, axisA);
      const MX_VECTOR_t footB = ProjectPointOnLine(corner, apexB, axisB);
      const double alongB = Dot(footA - apexB, axisB), alongA = Dot(footB - apexA, axisA);
      // Compares the two cones' radii at the same place on the axis, the corner's foot. With both
      // slopes 0.5, the second apex 0.2 further along and the corner 3 above the first, the radii
      // are 1.5 and 2.8 * 0.5 = 1.4.
      verdict.Add(CheckScaleRelation(heightA * slopeA, alongB * slopeB));
      if (!verdict.related) break;
      // Compares the apexes' places along the axis, scaled by the first slope.
      verdict.Add(CheckScaleRelation(heightB * slopeA, alongA * slopeA));
      if (!verdict.related) break;
    }
  }
  // Cones have no sampling to fall back on, so a failure on the data is final, with or without a
  // box.
  if (!verdict.related) return false;
  exact = verdict.exact;
  // The point is at height 1 from the apex, where the radius equals the slope. The apex itself
  // would not do, as a cone has no normal there.
  return NormalsOpposedAt(first, second, apexA + axisA + slopeA * a.placement.ref_direction,
                          opposed);
}

// Compares radii and centres in the same way with or without a box; the box serves only the
// sampling when they disagree.
bool RelateSphereToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                              bool& exact, const MX_BOX_t* box) {
  exact = false;
  MX_SPHERE_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return false;
  Verdict verdict;
  verdict.Add(CheckRadiusRelation(a.radius, b.radius));
  verdict.Add(CheckDistanceRelation(Location(a), Location(b), 0.0));
  exact = verdict.exact;
  if (!verdict.related && !FallBackToSampling(version, first, second, box, exact)) return false;
  return NormalsOpposedAt(first, second, Location(a) + a.radius * a.placement.ref_direction,
                          opposed);
}

bool RelateTorusToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                             bool& exact, const MX_BOX_t* box) {
  exact = false;
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return false;
  // Majors of opposite sign are unrelated outright: 5 and -5 give -25. A zero major passes here
  // and is left to the radius check.
  const bool majorsAgree = a.major_radius * b.major_radius >= 0.0;
  Verdict verdict;
  if (!box) {
    verdict.Add(majorsAgree ? CheckRadiusRelation(a.major_radius, b.major_radius) : kUnrelated);
    verdict.Add(CheckRadiusRelation(a.minor_radius, b.minor_radius));
    verdict.Add(CheckDistanceRelation(Location(a), Location(b), 0.0));
    verdict.Add(CheckAngleRelation(Axis(a), Axis(b), 0.0));
  } else {
    verdict.Add(majorsAgree ? CheckScaleRelation(a.major_radius, b.major_radius) : kUnrelated);
    verdict.Add(CheckScaleRelation(a.minor_radius, b.minor_radius));
    verdict.Add(CheckDistanceRelation(Location(a), Location(b), 0.0));
    bool linesExact = false;
    // The lines are measured only if radii and centres agree; otherwise linesExact stays false.
    // This replaces the angle check used without a box, so the axes are judged over the box's
    // extent.
    verdict.related =
        verdict.related && LinesCoincideOverBox(version, Location(a), Axis(a), Location(b), Axis(b),
                                                *box, LinearTolerance(), linesExact);
    verdict.exact = verdict.exact && linesExact;
  }
  exact = verdict.related && verdict.exact;
  if (!verdict.related && !FallBackToSampling(version, first, second, box, exact)) return false;
  // The outermost point of the tube in the direction of ref_direction: with major radius 5 and
  // minor radius 2 it is 7 from the centre.
  const MX_VECTOR_t point =
      Location(a) + (a.major_radius + a.minor_radius) * a.placement.ref_direction;
  return NormalsOpposedAt(first, second, point, opposed);
}

bool RelateByClass(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed, bool& exact,
                   MX_CLASS_t surfClass, const MX_BOX_t* box) {
  exact = false;
  // With MX_CLASS_none the class is read from the surfaces, and two different classes or a
  // B-surface give false. A caller that names a class vouches for both surfaces, as no classes are
  // compared then.
  if (surfClass == MX_CLASS_none) {
    surfClass = ToMXApi::Common::AskEntityClass(first);
    if (surfClass == MX_CLASS_bsurf || ToMXApi::Common::AskEntityClass(second) != surfClass)
      return false;
  }
  switch (surfClass) {
    case MX_CLASS_plane:
      return RelatePlaneToNeighbours(version, first, second, opposed, exact, box);
    case MX_CLASS_cyl: return RelateCylToNeighbours(version, first, second, opposed, exact, box);
    case MX_CLASS_cone: return RelateConeToNeighbours(version, first, second, opposed, exact, box);
    case MX_CLASS_sphere:
      return RelateSphereToNeighbours(version, first, second, opposed, exact, box);
    case MX_CLASS_torus:
      return RelateTorusToNeighbours(version, first, second, opposed, exact, box);
    // Any other class, such as a B-surface named by the caller, is never related, and `exact`
    // stays false.
    default: return false;
  }
}

}  // namespace mendrix
