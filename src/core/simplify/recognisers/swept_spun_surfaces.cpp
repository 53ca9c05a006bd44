// Swept and spun surfaces whose profile is a line or a circle, replaced by the plane, cylinder,
// cone, sphere or torus that they are.

#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/surface_deviation.h"
#include "core/kw/curve.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/surf_sense.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kProfileSamples = 10;
constexpr int kGridSize = 10;
// With 10 samples asked for, 9 * 1.2 = 10.8 passes and 8 * 1.2 = 9.6 does not, so one sample may
// be lost.
constexpr double kFewestSampleShare = 1.2;

// From this release the profile is fitted as a whole against a grid of the surface.
bool FitsWholeProfile(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }

// Ten samples of the profile over the box's u range, each brought into one plane by `flatten`,
// which may drop one. At least nine must remain.
template <class Flatten>
bool SampleProfile(MX_CURVE_t profile, const MX_UVBOX_t& box, MX_VECTOR_t& middle,
                   std::array<MX_VECTOR_t, kProfileSamples>& samples, int& count,
                   Flatten&& flatten) {
  // The middle point comes first because the callers' `flatten` functions read it through a
  // reference to define their plane.
  if (ToMXApi::Curve::Eval(profile, (box.umin + box.umax) * 0.5, middle) != MX_ERROR_none) {
    return false;
  }
  count = 0;
  for (int i = 0; i < kProfileSamples; ++i) {
    // Dividing by one less than the count puts samples on both ends of the range: for u from 0 to
    // 9 they fall at 0, 1, and so on up to 9.
    const double t = box.umin + i * (box.umax - box.umin) / (kProfileSamples - 1);
    MX_VECTOR_t p{};
    // A failed evaluation counts against the same allowance as a sample that `flatten` drops.
    if (ToMXApi::Curve::Eval(profile, t, p) != MX_ERROR_none) continue;
    if (flatten(p)) samples[count++] = p;
  }
  return count * kFewestSampleShare >= kProfileSamples;
}

// The cylinder that a straight profile parallel to the axis spins, or the cone whose apex is where
// the profile meets the axis, within half the tolerance; nothing otherwise.
void SpinLine(MX_CURVE_t profile, const MX_UVBOX_t& box, const MX_AXIS_t& spin,
              const MX_AXIS_t& line, double tolerance, MX_SURF_t& simpler) {
  const auto& [location, axis] = spin;
  // The absolute value makes the line's own direction irrelevant, so the angle to the axis lies
  // between 0 and 90 degrees.
  const double c = std::abs(Dot(axis, line.direction));
  if (std::abs(c - 1.0) < kAngularResolution) {
    // The foot of the line's point on the axis becomes the cylinder's location, and its distance
    // from that point the radius.
    const MX_VECTOR_t g = location + Dot(line.location - location, axis) * axis;
    const double radius = Distance(line.location, g);
    if (RadiusWithinLimits(radius)) {
      const MX_CYL_form_t form{.placement = {.location = g,
                                             .axis = axis,
                                             .ref_direction = PerpendicularUnitVector(axis)},
                               .radius = radius};
      ToMXApi::Common::CreateCyl(form, simpler);
    }
    // A radius outside the limits also ends here, with `simpler` left as the caller set it; null
    // then reads as no match in AcceptsConvertedSurf.
    return;
  }
  MX_VECTOR_t k{}, onProfile{};
  bool parallel = false;
  const double gap =
      LinesIntersection(location, axis, line.location, line.direction, k, onProfile, parallel);
  if (gap >= tolerance * 0.5 || parallel) return;
  // The cone widens towards the middle of the profile.
  MX_VECTOR_t again{};
  MX_VECTOR_t coneAxis = axis;
  // A cone of zero radius at its apex opens along its axis. With the apex at height 5 and the
  // middle of the profile at height 2 the product is -3, so the axis is turned round. If the
  // evaluation fails, the spin axis is kept as it is.
  if (ToMXApi::Curve::Eval(profile, (box.umin + box.umax) * 0.5, again) == MX_ERROR_none &&
      Dot(again - k, axis) < 0.0) {
    coneAxis = -axis;
  }
  // The apex is the location, hence the zero radius. A profile at 30 degrees to the axis has c =
  // 0.866, and its arc cosine gives back the half angle of 30 degrees.
  const MX_CONE_form_t form{.placement = {.location = k,
                                          .axis = coneAxis,
                                          .ref_direction = PerpendicularUnitVector(coneAxis)},
                            .radius = 0.0,
                            .half_angle = std::acos(c)};
  ToMXApi::Common::CreateCone(form, simpler);
}

// The sphere that a circular profile centred on the axis spins, or the torus of one beside it
// that does not cross it; nothing otherwise.
void SpinCircle(const MX_AXIS_t& spin, const MX_VECTOR_t& centre, double radius,
                MX_SURF_t& simpler) {
  const auto& [location, axis] = spin;
  // The circle's centre is split into its foot on the axis and its offset from it; the length of
  // the offset chooses between sphere and torus.
  const MX_VECTOR_t g = location + Dot(centre - location, axis) * axis;
  const MX_VECTOR_t s = centre - g;
  const double d = Length(s);
  if (d < kLinearResolution) {
    SphereRecord sphere{.placement = {.location = g}, .radius = radius};
    if (RadiusWithinLimits(radius)) MakeSphere(sphere, simpler);
  } else if (radius - d < kLinearResolution) {
    TorusRecord torus{.placement = {.location = g, .axis = axis, .ref_direction = s / d},
                      .major_radius = d,
                      .minor_radius = radius};
    MakeTorus(torus, simpler);
  }
}

}  // namespace

// Last gate for both conversions, which leave `simpler` null when they found no match. It owns the
// candidate until it decides: a rejected one is deleted and nulled, and `sameSense` is written
// only on acceptance.
bool VHL_GeomSimplifier::AcceptsConvertedSurf(MX_SURF_t surf, const MX_UVBOX_t& box,
                                              const MX_UV_t& at, MX_SURF_t& simpler,
                                              bool& sameSense) const {
  if (simpler == MX_ENTITY_null) return false;
  bool same = true;
  // Deviation is measured over the whole box, but sense at the single point `at`, and only for a
  // candidate that is close enough.
  if (SurfGridDeviationFromGeom(surf, simpler, kGridSize, kGridSize, &box) > tolerance ||
      !CompareSurfSense(simpler, surf, at, same)) {
    ToMXApi::Common::DeleteEntity(simpler);
    simpler = MX_ENTITY_null;
    return false;
  }
  sameSense = same;
  return true;
}

// Samples of the profile are flattened into a plane across the sweep direction; a line there gives
// a plane and a circle gives a cylinder. `sameSense` is overwritten even when the answer is false,
// so a caller must pass a copy, as SimplifySurf does. A null `at` means the centre of the box.
bool VHL_GeomSimplifier::SimplifySweptSurf(MX_SURF_t surf, const MX_UVBOX_t& box,
                                           MX_SURF_t& simpler, bool& sameSense, const MX_UV_t* at) {
  simpler = MX_ENTITY_null;
  sameSense = true;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t direction{};
  if (ToMXApi::Common::AskSwept(surf, profile, direction) != MX_ERROR_none) return false;
  if (FitsWholeProfile(version)) {
    return FitSweptSurfProfile(surf, box, direction, profile, simpler, sameSense);
  }
  MX_VECTOR_t middle{};
  std::array<MX_VECTOR_t, kProfileSamples> samples{};
  int n = 0;
  const MX_VECTOR_t& m = middle;
  if (!SampleProfile(profile, box, middle, samples, n, [&](MX_VECTOR_t& p) {
        // Sliding a point along the sweep direction keeps it on the extended surface. With
        // direction (0,0,1) and the middle at z = 4, the sample (1,2,7) moves to (1,2,4).
        p = p - Dot(p - m, direction) * direction;
        return true;
      })) {
    return false;
  }
  MX_VECTOR_t point{}, lineDirection{};
  MX_VECTOR_t centre{}, reference{}, normal{};
  if (PointsOnLine(n, samples.data(), point, lineDirection)) {
    // The plane contains both the profile line and the sweep direction, so its normal is their
    // cross product.
    const MX_VECTOR_t planeNormal = NormalisedVector(Cross(lineDirection, direction));
    const MX_PLANE_form_t form{
        .placement = {.location = point,
                      .axis = planeNormal,
                      .ref_direction = PerpendicularUnitVector(planeNormal)}};
    ToMXApi::Common::CreatePlane(form, simpler);
  } else if (FitCircleLeastSquares(n, samples.data(), centre, reference, normal)) {
    const double radius = Length(reference);
    // The circle must lie square to the sweep, with its normal pointing either way; otherwise
    // `simpler` stays null and the gate below answers false.
    if (std::abs(std::abs(Dot(direction, normal)) - 1.0) < kAngularResolution &&
        RadiusWithinLimits(radius)) {
      const MX_CYL_form_t form{.placement = {.location = centre,
                                             .axis = normal,
                                             .ref_direction = PerpendicularUnitVector(normal)},
                               .radius = radius};
      ToMXApi::Common::CreateCyl(form, simpler);
    }
  }
  const MX_UV_t centreOfBox{(box.umin + box.umax) * 0.5, (box.vmin + box.vmax) * 0.5};
  return AcceptsConvertedSurf(surf, box, at ? *at : centreOfBox, simpler, sameSense);
}

// Works like SimplifySweptSurf, but the samples are turned about the axis instead of slid, since
// turning is what keeps a point on a spun surface. The shape is then left to SpinLine or
// SpinCircle.
bool VHL_GeomSimplifier::SimplifySpunSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler,
                                          bool& sameSense) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t location{}, axis{};
  if (ToMXApi::Common::AskSpun(surf, profile, location, axis) != MX_ERROR_none) return false;
  if (FitsWholeProfile(version)) {
    return FitSpunSurfProfile(surf, box, location, axis, profile, simpler, sameSense);
  }
  simpler = MX_ENTITY_null;
  sameSense = true;
  MX_VECTOR_t middle{};
  std::array<MX_VECTOR_t, kProfileSamples> samples{};
  int n = 0;
  MX_VECTOR_t foot{}, meridian{};
  bool first = true;
  // The samples are turned about the axis into the plane of the axis and the middle point.
  const auto intoMeridian = [&](MX_VECTOR_t& p) {
    // The plane is set up on the first call because `middle` is filled by SampleProfile, after
    // this lambda is made. `meridian` holds the normal of the plane, not a direction within it.
    if (first) {
      foot = location + Dot(middle - location, axis) * axis;
      meridian = NormalisedVector(Cross(axis, middle - foot));
      first = false;
    }
    const double h = Dot(meridian, p - foot);
    // Samples already in the plane stay as they are, including those on the axis, which have no
    // radius to turn.
    if (std::abs(h) < kLinearResolution) return true;
    const MX_VECTOR_t q = foot + Dot(p - foot, axis) * axis;
    const MX_VECTOR_t r = (p - h * meridian) - q;
    // A sample a quarter turn from the middle has no part left in the plane to show which side it
    // belongs to, so it is dropped.
    if (Length(r) < kLinearResolution) return false;
    // Height and distance from the axis are kept. About the z axis with the middle on +x, the
    // sample (3,4,7) has h = 4, q = (0,0,7) and r = (3,0,0), and becomes (5,0,7).
    p = q + (Distance(p, q) / Length(r)) * r;
    return true;
  };
  if (!SampleProfile(profile, box, middle, samples, n, intoMeridian)) return false;
  MX_VECTOR_t point{}, lineDirection{};
  MX_VECTOR_t centre{}, reference{}, normal{};
  if (PointsOnLine(n, samples.data(), point, lineDirection)) {
    SpinLine(profile, box, {location, axis}, {point, lineDirection}, tolerance, simpler);
  } else if (FitCircleLeastSquares(n, samples.data(), centre, reference, normal)) {
    SpinCircle({location, axis}, centre, Length(reference), simpler);
  }
  const MX_UV_t centreOfBox{(box.umin + box.umax) * 0.5, (box.vmin + box.vmax) * 0.5};
  return AcceptsConvertedSurf(surf, box, centreOfBox, simpler, sameSense);
}

}  // namespace mendrix
