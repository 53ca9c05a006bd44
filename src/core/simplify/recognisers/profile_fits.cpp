// Analytic surfaces for a surface whose cross-section is known: a profile curve and the direction
// it is swept along, or the axis it is spun about. The profile decides between a line and a
// circle; the candidate surfaces are fitted to a grid of the surface itself, the better kept.

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/deviation.h"
#include "core/fit/sampling/curve_points.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/cone_fit.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/healutil/queries/point_set.h"
#include "core/simplify/cone_anchor.h"
#include "core/simplify/geom_simplifier.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/analytic.h"
#include "kernel/curve/queries.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The fits are judged on a 20 by 20 grid of the surface, not on the profile, so a candidate must
// hold over the whole parameter box.
constexpr int kGridSize = 20;
constexpr int kProfileSteps = 20;
// Twenty steps give 21 samples, 0 to 20, and sample 10 is the middle one. A change to
// kProfileSteps has to keep this index within the samples.
constexpr int kReferenceSample = 10;
constexpr double kCheckFraction = 0.7;
// The two margins meet at a deviation of 6.25e-8: below it the fixed 2.5e-7 counts, above it four
// times the deviation.
constexpr double kLeastMargin = 2.5e-7;
constexpr double kMarginFactor = 4.0;
constexpr double kRefitAllowance = 3.0;
constexpr double kSmallestBigCircle = 1.0;
constexpr double kCircleToSpread = 200.0;
constexpr double kConeNearAxis = 0.1;
// Both ends, in radians, keep out degenerate cones: near zero a cone is hardly different from a
// cylinder, near pi/2 from a plane.
constexpr double kLeastHalfAngle = 0.0001;
constexpr double kGreatestHalfAngle = 1.5706963267948966;  // pi/2 - 0.0001
// Ten times the least half angle, and asked for only where a cylinder fits too and neither is
// clearly closer. A cone of half angle 0.0005 can thus still be chosen when no cylinder fits.
constexpr double kThinnestCone = 0.001;
constexpr double kSphereRatio = 0.01;

// A version below the release takes the older path in the code that asks, so a change on either
// side of this gate or the two after it alters results for the versions on that side.
bool ReferencesPerpendicularOnAxis(int version) {
  return IsVersionAtLeast(version, Release(33, 1, 4));
}
bool ComparesTorusRadiiByRatio(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
bool RefitsTorusFromProjection(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }

// What both operations start from.
struct ProfileWork {
  // The shapes are fitted to the grid. The samples of the profile classify it and supply the
  // reference direction.
  std::vector<MX_VECTOR_t> grid;
  std::vector<MX_VECTOR_t> samples;
  // One point of the surface with its normal, which settles whether the simpler surface's outward
  // side agrees with the original's.
  MX_VECTOR_t checkPoint{};
  MX_VECTOR_t checkNormal{};

  // Has to return true before the other members are used: a failure part way leaves some of them
  // unfilled.
  bool Prepare(MX_SURF_t surf, const MX_UVBOX_t& box, MX_CURVE_t profile) {
    MX_INTERVAL_t interval{};
    // The count is checked as well as the result, because ReferenceSample reads its index without
    // a check.
    if (ToMXApi::Surf::EvalGrid(surf, kGridSize, kGridSize, box, grid) != MX_ERROR_none ||
        ToMXApi::Curve::AskInterval(profile, interval) != MX_ERROR_none ||
        !SampleCurveEvenly(profile, interval, kProfileSteps, samples) ||
        static_cast<int>(samples.size()) != kProfileSteps + 1) {
      return false;
    }
    // The point lies off the middle and off the edges of the box: with u from 0 to 10 it is 0.3 *
    // 0 + 0.7 * 10 = 7.
    const double u = (1.0 - kCheckFraction) * box.umin + kCheckFraction * box.umax;
    const double v = (1.0 - kCheckFraction) * box.vmin + kCheckFraction * box.vmax;
    return ToMXApi::Surf::EvalWithNormal(surf, u, v, checkPoint, checkNormal) == MX_ERROR_none;
  }
  const MX_VECTOR_t& ReferenceSample() const { return samples[kReferenceSample]; }
};

// kNone means that neither shape fits within the tolerance; both operations then return false.
enum class ProfileShape { kNone, kLine, kCircle };

// Whether the second candidate needs a margin over the first to win, and has it.
bool WinsByMargin(double deviation, double rival) {
  // The deviation has to be at most a fifth of the rival's, or better by 2.5e-7 when it is tiny.
  // At 1e-6 the rival must reach 5e-6; at 1e-8 it must reach 2.6e-7.
  return deviation + std::max(kMarginFactor * deviation, kLeastMargin) <= rival;
}

// Both shapes may be written whatever the answer, so a caller should read just the one that the
// returned value names. The line is the simpler reading and is kept unless the circle is clearly
// better.
ProfileShape ClassifyProfile(const ProfileWork& work, double tolerance, LineShape& line,
                             SpaceCircle& circle) {
  double lineDeviation = kFailedDeviation, circleDeviation = kFailedDeviation;
  const bool lineValid = FitLine3D(work.samples, line, &lineDeviation) && lineDeviation < tolerance;
  const bool circleValid =
      FitCircle3D(work.samples, circle, circleDeviation) && circleDeviation < tolerance;
  // A shallow arc can pass as a line and a nearly straight profile as a huge circle, so both may
  // fit and the choice needs more than the tolerance.
  if (lineValid && circleValid) {
    const double half = tolerance * 0.5;
    const bool lineClose = lineDeviation < half, circleClose = circleDeviation < half;
    // One fit within half the tolerance beats one outside it with no margin. With a tolerance of
    // 1e-5, a circle at 4e-6 wins over a line at 8e-6, though it would fail WinsByMargin.
    if (lineClose != circleClose) return lineClose ? ProfileShape::kLine : ProfileShape::kCircle;
    MX_VECTOR_t centre{};
    double spread = 0.0;
    PointSetCentroidAxis(work.samples, centre, spread);
    // The circle must also not be huge for the extent of the samples: a spread of 0.01 allows a
    // radius up to 2, while a spread of 0.001 gives 0.2 and the floor of 1 applies. This cap is
    // not applied where just one shape fits or one is clearly closer.
    const bool circleWins = WinsByMargin(circleDeviation, lineDeviation) &&
                            circle.radius <= std::max(kSmallestBigCircle, kCircleToSpread * spread);
    return circleWins ? ProfileShape::kCircle : ProfileShape::kLine;
  }
  if (lineValid) return ProfileShape::kLine;
  if (circleValid) return ProfileShape::kCircle;
  return ProfileShape::kNone;
}

// The unit vector from the axis towards the sample, square to the axis because the foot is the
// sample's projection on it. It puts the zero angle of the new surface at the middle of the
// profile.
MX_VECTOR_t ReferenceDirection(const MX_VECTOR_t& sample, const MX_VECTOR_t& point,
                               const MX_VECTOR_t& axis, int version) {
  const MX_VECTOR_t foot = ProjectPointOnLine(sample, point, axis);
  // A sample on the axis, such as the pole of a sphere, gives an offset too short to carry a
  // direction. From the gated release on, a perpendicular of the axis replaces it; earlier
  // versions normalise the offset as it is.
  if (DistanceSquared(sample, foot) >= kLinearResolutionSquared ||
      !ReferencesPerpendicularOnAxis(version)) {
    return UnitVector(sample - foot);
  }
  return PerpendicularUnitVector(axis);
}

// True when the surface's normal points away from the axis. The vector from the foot is square to
// the axis, so an axial part of the normal does not count. That makes the test fit for cones too:
// their outward normal has a radial part of the cosine of the half angle, which is positive below
// pi/2.
bool RadialSense(const ProfileWork& work, const MX_VECTOR_t& point, const MX_VECTOR_t& axis) {
  const MX_VECTOR_t foot = ProjectPointOnLine(work.checkPoint, point, axis);
  return Dot(UnitVector(work.checkPoint - foot), work.checkNormal) > 0.0;
}

// The sense is written before the surface is made, so it means something only when the result is
// true.
bool MakeCylinder(const ProfileWork& work, const CylinderShape& cylinder, int version,
                  MX_SURF_t& surf, bool& sameSense) {
  sameSense = RadialSense(work, cylinder.point, cylinder.direction);
  const MX_CYL_form_t form{
      .placement = {.location = cylinder.point,
                    .axis = cylinder.direction,
                    .ref_direction = ReferenceDirection(work.ReferenceSample(), cylinder.point,
                                                        cylinder.direction, version)},
      .radius = cylinder.radius};
  return ToMXApi::Common::CreateCyl(form, surf) == MX_ERROR_none && surf != MX_ENTITY_null;
}

// Where the refit puts the axis before it starts: on the free fit's axis point, or back on the
// start's.
enum class RefitAxisPoint { kFitted, kStart };

// A free fit from the start, then a refit with some parts held, along the start's direction and
// from the free fit's radius, which replaces it when it is not much worse.
bool FitCylinderAbout(const ProfileWork& work, CylinderShape start, FreeParts refit,
                      RefitAxisPoint refitPoint, double tolerance, CylinderShape& cylinder,
                      double& deviation) {
  Deviation free;
  // The shape passed to the fit is both its start and its result, hence the copy: the start's
  // point and direction are still needed for the refit.
  cylinder = start;
  // Written as a negated comparison so that a deviation that is not a number is refused as well.
  if (!FitCylinder(work.grid, cylinder, free) || !(free.largest < tolerance)) return false;
  deviation = free.largest;
  // The free fit may tilt the axis a little to follow noise. The refit goes back to the known
  // direction and carries over the better radius.
  CylinderShape constrained{refitPoint == RefitAxisPoint::kStart ? start.point : cylinder.point,
                            start.direction, cylinder.radius};
  Deviation held;
  // The known axis is worth some accuracy: with a free deviation of 1e-6, a refit below 3e-6
  // replaces the free fit. Otherwise the free fit stands and its deviation is the one returned.
  if (FitCylinderConstrained(work.grid, refit, constrained, held) &&
      held.largest < kRefitAllowance * deviation) {
    cylinder = constrained;
    deviation = held.largest;
  }
  return true;
}

bool InHalfAngleRange(double angle) {
  return angle > kLeastHalfAngle && angle < kGreatestHalfAngle;
}

// The cone, with its apex where the profile's line comes near the axis, fitted freely and then
// about the spin axis, which it keeps where that is nearly as close. False where the line passes
// the axis by more than a share of its offset, or no cone fits within the tolerance.
bool FitSpunCone(const ProfileWork& work, const LineShape& line, const LineShape& spin,
                 double offset, double tolerance, int version, ConeShape& cone, double& deviation) {
  // The start is built from the closest points of the two lines: q, on the spin axis, serves as
  // the apex, and r, on the profile's line, as the point from which the generator runs.
  const auto& [location, axis] = spin;
  MX_VECTOR_t q{}, r{};
  bool parallel = false;
  const double gap =
      LineLineClosestPoints(location, axis, line.point, line.direction, q, r, parallel);
  // With the line's point 5 from the axis the gap must be below 0.5. A parallel line has no apex,
  // and a zero offset fails too, since no gap is below zero.
  if (!(gap < kConeNearAxis * offset && !parallel)) return false;
  MX_VECTOR_t generator = line.direction;
  // The generator is turned to run from the apex towards the profile, and the axis then to the
  // generator's side. The angle between them is so at most pi/2: a generator along (3, 0, 4) and
  // an axis along z, of either sign, give atan(3/4), about 0.64.
  if (Dot(line.point - r, generator) < 0.0) generator = -generator;
  const MX_VECTOR_t coneAxis = Dot(axis, generator) < 0.0 ? -axis : axis;
  cone = {.point = q,
          .direction = coneAxis,
          .halfAngle = AngleBetween(coneAxis, generator),
          .radius = 0.0};
  Deviation free;
  // The half angle is checked after the fit, since the fit can carry a good start out of the
  // range.
  const bool valid = FitConeDefault(work.grid, cone, free) && free.largest < tolerance &&
                     InHalfAngleRange(cone.halfAngle);
  deviation = free.largest;
  if (!valid) return false;
  // The free fit may have turned the cone's direction, so the spin axis is matched to the fitted
  // direction and not to the start's.
  const LineShape fixedAxis{q, Dot(axis, cone.direction) < 0.0 ? -axis : axis};
  ConeShape refitted{};
  Deviation held;
  // The refit has to pass the tests of the free fit again and also stay below three times its
  // deviation. With a tolerance of 1e-5, a free deviation of 2e-6 sets the limit at 6e-6, but one
  // of 5e-6 leaves it at the tolerance.
  if (FitConeFixedAxis(work.grid, fixedAxis, version, refitted, held) && held.largest < tolerance &&
      InHalfAngleRange(refitted.halfAngle) && held.largest < kRefitAllowance * deviation) {
    cone = refitted;
    deviation = held.largest;
  }
  return true;
}

// The spun surface of a straight profile: a cylinder about the spin axis, or a cone where the
// profile's line comes near the axis.
bool SpunSurfOfLine(const ProfileWork& work, const LineShape& line, const MX_VECTOR_t& location,
                    const MX_VECTOR_t& axis, double tolerance, int version, MX_SURF_t& simpler,
                    bool& sameSense) {
  const double half = tolerance * 0.5;
  // The distance from the axis to the line's point is the starting radius of the cylinder and also
  // the scale for how near the cone's line must come to the axis.
  const MX_VECTOR_t foot = ProjectPointOnLine(line.point, location, axis);
  const double offset = Distance(foot, line.point);
  CylinderShape cylinder{};
  double cylinderDeviation = kFailedDeviation;
  // The axis is held on the spin axis in place and direction, and the refit frees the radius
  // alone.
  const bool cylinderValid =
      FitCylinderAbout(work, {foot, axis, offset}, {.size = true}, RefitAxisPoint::kStart,
                       tolerance, cylinder, cylinderDeviation);

  ConeShape cone{};
  double coneDeviation = kFailedDeviation;
  // Tried even when the cylinder fits: a slightly tapered surface can pass for a cylinder within
  // the tolerance.
  const bool coneValid =
      FitSpunCone(work, line, {location, axis}, offset, tolerance, version, cone, coneDeviation);
  bool chooseCone = false;
  if (cylinderValid && coneValid) {
    const bool cylinderClose = cylinderDeviation < half, coneClose = coneDeviation < half;
    // Where both deviations fall on the same side of half the tolerance, the cone needs the margin
    // and a noticeable taper. Otherwise the closer one wins. With a tolerance of 1e-5, a cylinder
    // at 4e-6 is kept over a cone at 1e-6, which would need 5e-6, but a cylinder at 7e-6 loses to
    // a cone at 4e-6.
    chooseCone = cylinderClose == coneClose ? WinsByMargin(coneDeviation, cylinderDeviation) &&
                                                  cone.halfAngle >= kThinnestCone
                                            : coneClose;
  } else if (!cylinderValid && !coneValid) {
    return false;
  } else {
    chooseCone = coneValid;
  }
  if (!chooseCone) return MakeCylinder(work, cylinder, version, simpler, sameSense);
  MX_VECTOR_t anchor{};
  double radius = 0.0;
  // The cone is placed at the anchor with the radius found there, not at its apex. Location,
  // radius and reference direction must all be taken from the same anchor, or the form describes a
  // different cone.
  if (!ReanchorConeOnSamples(work.grid, cone.point, cone.direction, cone.halfAngle, 0.0, version,
                             anchor, radius, nullptr)) {
    return false;
  }
  sameSense = RadialSense(work, anchor, cone.direction);
  const MX_CONE_form_t form{
      .placement = {.location = anchor,
                    .axis = cone.direction,
                    .ref_direction = ReferenceDirection(work.ReferenceSample(), anchor,
                                                        cone.direction, version)},
      .radius = radius,
      .half_angle = cone.halfAngle};
  return ToMXApi::Common::CreateCone(form, simpler) == MX_ERROR_none && simpler != MX_ENTITY_null;
}

// The torus from the start, fitted freely and then about the spin axis, which it keeps where that
// is nearly as close. False where no torus of a size a model holds fits within the tolerance.
bool FitSpunTorus(const ProfileWork& work, const LineShape& spin, double tolerance, int version,
                  TorusShape& torus, double& deviation) {
  const auto& [location, axis] = spin;
  Deviation free;
  // The radii are bounded because a nearly flat or nearly cylindrical patch can be matched by an
  // enormous torus.
  const bool valid = FitTorus(work.grid, torus, free) && free.largest < tolerance &&
                     torus.majorRadius < kLargestRadius && torus.minorRadius < kLargestRadius;
  deviation = free.largest;
  if (!valid) return false;
  // The free fit's torus moved onto the spin axis: the centre is projected and the axis replaced,
  // with both radii kept.
  TorusShape projected = torus;
  projected.centre = ProjectPointOnLine(torus.centre, location, axis);
  projected.axis = axis;
  const bool fromProjection = RefitsTorusFromProjection(version);
  // The gate changes both the start of the refit and what is judged. Newer versions refit from the
  // projected torus and take the refit's result; older ones refit from the free fit and take the
  // projected torus, with the refit's deviation deciding.
  TorusShape refitted = fromProjection ? projected : torus;
  Deviation held;
  const bool refit = FitTorusFromCircles(work.grid, {location, axis}, refitted, held);
  const TorusShape& judged = fromProjection ? refitted : projected;
  // If this fails in a newer version, the torus and its deviation stay those of the free fit.
  if (refit && held.largest < tolerance && judged.majorRadius < kLargestRadius &&
      judged.minorRadius < kLargestRadius && held.largest < kRefitAllowance * deviation) {
    torus = judged;
    deviation = held.largest;
  } else if (!fromProjection) {
    // The older releases kept what the refit had written over the first fit.
    torus = refitted;
  }
  return true;
}

// The spun surface of a circular profile: a torus about the spin axis, or a sphere.
bool SpunSurfOfCircle(const ProfileWork& work, const SpaceCircle& circle,
                      const MX_VECTOR_t& location, const MX_VECTOR_t& axis, double tolerance,
                      int version, MX_SURF_t& simpler, bool& sameSense) {
  const double half = tolerance * 0.5;
  const MX_VECTOR_t foot = ProjectPointOnLine(circle.centre, location, axis);
  // A profile circle of radius 2 whose centre lies 5 from the axis starts a torus of major radius
  // 5 and minor radius 2.
  TorusShape torus{.centre = foot,
                   .axis = axis,
                   .majorRadius = Distance(foot, circle.centre),
                   .minorRadius = circle.radius};
  double torusDeviation = kFailedDeviation;
  const bool torusValid =
      FitSpunTorus(work, {location, axis}, tolerance, version, torus, torusDeviation);
  // Reads the torus as FitSpunTorus left it, so it must come after that call.
  SphereShape sphere{torus.centre, (torus.majorRadius + circle.radius) * 0.5};
  Deviation sphereFit;
  const bool sphereValid = FitSphere(work.grid, sphere, sphereFit) &&
                           sphereFit.largest < tolerance && sphere.radius < kLargestRadius;
  const double sphereDeviation = sphereFit.largest;
  bool chooseTorus = false;
  if (torusValid && sphereValid) {
    // Newer versions look for a tube centred nearly on the axis, which sweeps out a sphere: a
    // major radius of 0.005 with a minor of 2 gives 0.0025. Older ones look for radii within a
    // hundredth of each other: 2.01 and 2 give 0.005.
    const double ratio = ComparesTorusRadiiByRatio(version)
                             ? std::abs(torus.majorRadius) / torus.minorRadius
                             : std::abs(std::abs(torus.majorRadius / torus.minorRadius) - 1.0);
    // Reached where both shapes fit, this prefers the sphere whatever the deviations. Past it the
    // choice goes as for the cone and the cylinder, with the torus as the one that needs the
    // margin.
    if (ratio < kSphereRatio) {
      chooseTorus = false;
    } else if ((sphereDeviation < half) != (torusDeviation < half)) {
      chooseTorus = torusDeviation < half;
    } else {
      chooseTorus = WinsByMargin(torusDeviation, sphereDeviation);
    }
  } else if (!torusValid && !sphereValid) {
    return false;
  } else {
    chooseTorus = torusValid;
  }
  if (chooseTorus) {
    const MX_VECTOR_t inPlane = ProjectPointOnPlane(work.checkPoint, torus.centre, torus.axis);
    // The centre of the tube nearest the check point, from which the outward side is told. With
    // the centre at the origin, the axis along z and a major radius of 5, the point (6, 0, 1)
    // projects to (6, 0, 0), the tube's centre is (5, 0, 0), and a normal along (1, 0, 1) gives
    // true.
    const MX_VECTOR_t tube =
        torus.centre + torus.majorRadius * Vector3(inPlane - torus.centre).Normalised();
    sameSense = Dot(Vector3(work.checkPoint - tube).Normalised(), work.checkNormal) > 0.0;
    const MX_TORUS_form_t form{
        .placement = {.location = torus.centre,
                      .axis = torus.axis,
                      .ref_direction = ReferenceDirection(work.ReferenceSample(), torus.centre,
                                                          torus.axis, version)},
        .major_radius = torus.majorRadius,
        .minor_radius = torus.minorRadius};
    return ToMXApi::Common::CreateTorus(form, simpler) == MX_ERROR_none &&
           simpler != MX_ENTITY_null;
  }
  sameSense = Dot(Vector3(work.checkPoint - sphere.centre).Normalised(), work.checkNormal) > 0.0;
  // A sphere has no axis of its own, so its placement takes the spin axis.
  const MX_SPHERE_form_t form{
      .placement = {.location = sphere.centre,
                    .axis = axis,
                    .ref_direction =
                        ReferenceDirection(work.ReferenceSample(), sphere.centre, axis, version)},
      .radius = sphere.radius};
  return ToMXApi::Common::CreateSphere(form, simpler) == MX_ERROR_none && simpler != MX_ENTITY_null;
}

}  // namespace

// The profile tells which surface to try, a plane for a line and a cylinder along the direction
// for a circle; the shape itself is then fitted to the surface's grid. On false the outputs are
// not to be used.
bool VHL_GeomSimplifier::FitSweptSurfProfile(MX_SURF_t surf, const MX_UVBOX_t& box,
                                             const MX_VECTOR_t& direction, MX_CURVE_t profile,
                                             MX_SURF_t& simpler, bool& sameSense) {
  simpler = MX_ENTITY_null;
  sameSense = false;
  ProfileWork work;
  if (!work.Prepare(surf, box, profile)) return false;
  LineShape line{};
  SpaceCircle circle{};
  switch (ClassifyProfile(work, tolerance, line, circle)) {
    case ProfileShape::kLine: {
      PlaneShape plane{};
      Deviation deviation;
      if (!FitPlane(work.grid, plane, deviation) || !(deviation.largest < tolerance)) return false;
      MX_VECTOR_t normal = plane.normal;
      // Turning the plane to face the way the surface does is what lets the sense be true without
      // a further test.
      if (Dot(normal, work.checkNormal) < 0.0) normal = -normal;
      sameSense = true;
      // The reference direction is the profile's line with its part along the normal removed, and
      // reversed: a line along x with a normal along z gives -x. The double cross product keeps it
      // square to the normal even where the fitted line is slightly out of the plane.
      const MX_PLANE_form_t form{
          .placement = {.location = plane.point,
                        .axis = normal,
                        .ref_direction = UnitVector(Cross(Cross(line.direction, normal), normal))}};
      return ToMXApi::Common::CreatePlane(form, simpler) == MX_ERROR_none &&
             simpler != MX_ENTITY_null;
    }
    case ProfileShape::kCircle: {
      CylinderShape cylinder{};
      double deviation = kFailedDeviation;
      // Position and radius are free in the refit, which starts at the fitted axis point, because
      // the profile's circle gives just an estimate of both. The direction is known from the sweep
      // and is held.
      if (!FitCylinderAbout(work, {circle.centre, direction, circle.radius},
                            {.position = true, .direction = false, .size = true},
                            RefitAxisPoint::kFitted, tolerance, cylinder, deviation)) {
        return false;
      }
      return MakeCylinder(work, cylinder, version, simpler, sameSense);
    }
    case ProfileShape::kNone: return false;
  }
  return false;
}

// Works as FitSweptSurfProfile does, but about an axis: a line leads to a cylinder or a cone, a
// circle to a torus or a sphere. The location may be any point of the axis, as it is used to
// define the line.
bool VHL_GeomSimplifier::FitSpunSurfProfile(MX_SURF_t surf, const MX_UVBOX_t& box,
                                            const MX_VECTOR_t& location, const MX_VECTOR_t& axis,
                                            MX_CURVE_t profile, MX_SURF_t& simpler,
                                            bool& sameSense) {
  simpler = MX_ENTITY_null;
  sameSense = false;
  ProfileWork work;
  if (!work.Prepare(surf, box, profile)) return false;
  LineShape line{};
  SpaceCircle circle{};
  const ProfileShape shape = ClassifyProfile(work, tolerance, line, circle);
  // Has to precede the calls below, since the last one takes the circle as fitted without asking
  // the shape again.
  if (shape == ProfileShape::kNone) return false;
  if (shape == ProfileShape::kLine)
    return SpunSurfOfLine(work, line, location, axis, tolerance, version, simpler, sameSense);
  return SpunSurfOfCircle(work, circle, location, axis, tolerance, version, simpler, sameSense);
}

}  // namespace mendrix
