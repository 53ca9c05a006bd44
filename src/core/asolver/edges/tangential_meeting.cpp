/*
 * Reads the two surfaces beside an edge into plain records, sorts them by class rank and decides
 * from axes, locations and radii whether their meeting is one of the exact cases. The relations
 * between the two axes are worked out once and shared by the rules of the class pairs, which rely
 * on the sorted order. The edge's own shape matters just when `verify` is set, and then only after
 * the surfaces have passed.
 */
#include "core/asolver/edges/tangential_meeting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include <vormel/analytic.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/queries/edge_points.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Before this release a plane and a cone that are neither parallel nor perpendicular never meet
// tangentially.
bool TestsObliquePlaneCone(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

// How far from perpendicular a plane and a cylinder, or a plane and a cone's side, may stand and
// still be taken for a slanted cut rather than a near tangency.
constexpr double kSlantMargin = 0.002;
// An edge nearer its surfaces than this already lies on them.
constexpr double kOnSurfaceDistance = 1e-12;
constexpr std::array<double, 2> kVerifyFractions{0.365, 0.772};

// A surface's standard form as the test reads it, in the order of the classes' ranks.
enum Order : int { kPlane = 0, kCylinder = 1, kSphere = 2, kCone = 3, kTorus = 4 };

// Values that a class lacks stay zero. A sphere's axis is merely that of its placement, so the
// sphere rules must not depend on how the axes stand.
struct SurfRecord {
  Order order = kPlane;
  MX_VECTOR_t location{};
  MX_VECTOR_t axis{};
  double radius = 0.0;  // a torus's major radius
  double minor = 0.0;
  double halfAngle = 0.0;
  MX_VECTOR_t apex{};
};

bool ReadRecord(MX_SURF_t surf, MX_CLASS_t surfClass, SurfRecord& record) {
  const auto placement = [&](const MX_PLACEMENT_t& basis) {
    record.location = basis.location;
    record.axis = basis.axis;
  };
  switch (surfClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t form{};
      if (Common::AskPlane(surf, form) != MX_ERROR_none) return false;
      record.order = kPlane;
      placement(form.placement);
      return true;
    }
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      if (Common::AskCyl(surf, form) != MX_ERROR_none) return false;
      record.order = kCylinder;
      placement(form.placement);
      record.radius = form.radius;
      return true;
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (Common::AskSphere(surf, form) != MX_ERROR_none) return false;
      record.order = kSphere;
      placement(form.placement);
      record.radius = form.radius;
      return true;
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t form{};
      if (Common::AskCone(surf, form) != MX_ERROR_none) return false;
      record.order = kCone;
      placement(form.placement);
      record.radius = form.radius;
      record.halfAngle = form.half_angle;
      // The radius is measured at the location and grows along the axis, so the apex lies behind
      // it: radius 2 with a half-angle of 45 degrees puts it 2 back.
      record.apex = record.location - record.axis * (record.radius / std::tan(record.halfAngle));
      return true;
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      if (Common::AskTorus(surf, form) != MX_ERROR_none) return false;
      record.order = kTorus;
      placement(form.placement);
      record.radius = form.major_radius;
      record.minor = form.minor_radius;
      return true;
    }
    default: return false;
  }
}

bool Near(double a, double b) { return std::abs(a - b) < kLinearResolution; }
bool Coincide(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return DistanceSquared(a, b) < kLinearResolutionSquared;
}
// For a plane this is the plane itself, for a torus the plane of its centre circle.
bool InPlaneNormalTo(const MX_VECTOR_t& point, const SurfRecord& surf) {
  return std::abs(Dot(point - surf.location, surf.axis)) < kLinearResolution;
}
bool OnAxis(const MX_VECTOR_t& point, const SurfRecord& surf) {
  return IsPointOnLine(point, surf.location, surf.axis);
}

// Refers to records that must outlive it, with the lower rank first. Opposite axes count as
// parallel.
struct Pair {
  const SurfRecord& first;
  const SurfRecord& second;
  bool perpendicular;
  bool parallel;
  bool axesMeet;
};

bool PlaneCone(const Pair& pair, int version) {
  const SurfRecord &plane = pair.first, &cone = pair.second;
  if (pair.parallel) return true;
  // A plane through the apex cuts the cone in straight lines or touches it at the apex alone. This
  // has to precede the perpendicular test, which would turn away a plane holding the axis.
  if (InPlaneNormalTo(cone.apex, plane)) return true;
  if (pair.perpendicular) return false;
  if (!TestsObliquePlaneCone(version)) return false;
  const MX_VECTOR_t normal = Dot(plane.axis, cone.axis) < 0.0 ? -plane.axis : plane.axis;
  const double angle = AngleBetween(normal, cone.axis);
  // Compares the plane's tilt to the axis with the half-angle: a steeper plane cuts right across
  // in an ellipse. With a half-angle of 0.5, an angle of 0.8 leaves 0.271 and passes, while 1.2
  // leaves -0.129 and fails.
  return std::numbers::pi / 2 - angle - cone.halfAngle > kSlantMargin;
}

bool CylinderTorus(const Pair& pair) {
  const SurfRecord &cylinder = pair.first, &torus = pair.second;
  if (pair.parallel && pair.axesMeet) return true;
  // From here on it is the elbow: a cylinder as thick as the tube whose axis touches the torus's
  // centre circle. For a major radius of 20 that axis runs 20 from the centre, in the middle
  // plane.
  if (!pair.perpendicular || !Near(cylinder.radius, torus.minor)) return false;
  MX_VECTOR_t onCylinderAxis{}, onTorusAxis{};
  bool parallel = false;
  const double distance = LineLineClosestPoints(cylinder.location, cylinder.axis, torus.location,
                                                torus.axis, onCylinderAxis, onTorusAxis, parallel);
  return Near(distance, torus.radius) && Coincide(onTorusAxis, torus.location);
}

bool SphereTorus(const Pair& pair) {
  const SurfRecord &sphere = pair.first, &torus = pair.second;
  if (OnAxis(sphere.location, torus)) return true;
  // Off the axis, the sphere must fill the tube, with its centre on the tube's centre circle.
  return Near(sphere.radius, torus.minor) && InPlaneNormalTo(sphere.location, torus) &&
         Near(Distance(sphere.location, torus.location), torus.radius);
}

bool ConeCone(const Pair& pair) {
  const bool commonApex = Coincide(pair.first.apex, pair.second.apex);
  if (!pair.parallel) return commonApex;
  // Cones on one axis with one apex meet at nothing but that apex, or are the same cone.
  if (commonApex) return false;
  return OnAxis(pair.first.location, pair.second);
}

bool TorusTorus(const Pair& pair) {
  const SurfRecord &a = pair.first, &b = pair.second;
  if (pair.parallel && pair.axesMeet) {
    const bool same =
        Coincide(a.location, b.location) && Near(a.radius, b.radius) && Near(a.minor, b.minor);
    return !same;
  }
  if (!Near(a.minor, b.minor) || !(pair.parallel || pair.axesMeet)) return false;
  MX_VECTOR_t onTube{};
  // Tubes of one thickness touch where their centre circles do, so the point of a's circle nearest
  // b's centre must be at b's major radius. Radii 20 and 10 with centres 30 apart in one plane
  // leave 10, which passes.
  if (!ClosestPointOnCircle(b.location, {a.location, a.axis, a.radius}, onTube)) return false;
  return Near(Distance(onTube, b.location), b.radius);
}

bool DecideByClasses(const Pair& pair, int version) {
  const SurfRecord &a = pair.first, &b = pair.second;
  // Two ranks make one key, a cylinder with a torus giving 14. A pair in the wrong order would
  // match no case and fall to the default.
  switch (a.order * 10 + b.order) {
    case kPlane * 10 + kPlane: return !pair.parallel || !InPlaneNormalTo(b.location, a);
    case kPlane * 10 + kCylinder:
      if (pair.parallel || pair.perpendicular) return true;
      // Close to perpendicular the cut is a very long ellipse: at 1.5705 the gap is about 0.0003
      // and the answer false, at 1.5 it is 0.0708 and the answer true.
      return std::abs(AngleBetween(a.axis, b.axis) - std::numbers::pi / 2) >= kSlantMargin;
    case kPlane * 10 + kSphere: return true;
    case kPlane * 10 + kCone: return PlaneCone(pair, version);
    case kPlane * 10 + kTorus:
      if (pair.parallel) return true;
      // The plane holds the torus's axis and cuts the tube in two circles.
      return pair.perpendicular && InPlaneNormalTo(b.location, a);
    case kCylinder * 10 + kCylinder:
      // On one axis two cylinders either coincide or never meet.
      if (pair.parallel) return !OnAxis(b.location, a);
      // Equal cylinders with crossing axes meet in two ellipses.
      return pair.axesMeet && Near(a.radius, b.radius);
    case kCylinder * 10 + kSphere: return OnAxis(b.location, a);
    case kCylinder * 10 + kCone: return pair.parallel && pair.axesMeet;
    case kCylinder * 10 + kTorus: return CylinderTorus(pair);
    case kSphere * 10 + kSphere: return !Coincide(a.location, b.location);
    case kSphere * 10 + kCone: return OnAxis(a.location, b);
    case kSphere * 10 + kTorus: return SphereTorus(pair);
    case kCone * 10 + kCone: return ConeCone(pair);
    case kCone * 10 + kTorus: return pair.parallel && pair.axesMeet;
    case kTorus * 10 + kTorus: return TorusTorus(pair);
    default: return false;
  }
}

double DistanceFromSurf(const MX_VECTOR_t& point, const SurfRecord& surf) {
  const double height = Dot(point - surf.location, surf.axis);
  const double rho = PointLineDistance(point, surf.location, surf.axis);
  switch (surf.order) {
    case kPlane: return std::abs(height);
    case kCylinder: return std::abs(rho - surf.radius);
    case kSphere: return std::abs(Distance(point, surf.location) - surf.radius);
    case kCone:
      // The gap is taken square to the cone's side. With radius 1 and 45 degrees, a point at
      // height 1 and rho 3 stands 1 outside the radius of 2 there, which gives 0.707.
      return std::abs(rho * std::cos(surf.halfAngle) -
                      (height + surf.radius / std::tan(surf.halfAngle)) * std::sin(surf.halfAngle));
    case kTorus: return std::abs(std::hypot(rho - surf.radius, height) - surf.minor);
  }
  return 0.0;
}

// Whether the edge strays from either surface at its sample points; true when it cannot be sampled.
bool StraysFromSurfaces(MX_EDGE_t edge, const std::array<SurfRecord, 2>& records) {
  std::array<MX_VECTOR_t, kVerifyFractions.size()> points{};
  if (!EvalEdgeAtFractionChecked(edge, kVerifyFractions, points)) return true;
  return std::ranges::any_of(records, [&](const SurfRecord& surf) {
    return std::ranges::any_of(points, [&](const MX_VECTOR_t& point) {
      return DistanceFromSurf(point, surf) > kOnSurfaceDistance;
    });
  });
}

}  // namespace

// A failed query, an edge without two different faces and a surface of another class all answer
// false, so false also covers edges that could not be judged.
bool TestTangentialAnalyticMeeting(int version, MX_EDGE_t edge, bool verify) {
  std::array<MX_FACE_t, 2> faces{};
  if (Edge::AskTwoFaces(edge, faces[0], faces[1]) != MX_ERROR_none || faces[0] == faces[1])
    return false;
  std::array<MX_SURF_t, 2> surfs{};
  for (int i = 0; i < 2; ++i) {
    if (Face::AskSurf(faces[i], surfs[i]) != MX_ERROR_none) return false;
  }
  if (surfs[0] == surfs[1]) return false;
  std::array<SurfRecord, 2> records;
  for (int i = 0; i < 2; ++i) {
    MX_CLASS_t surfClass = MX_CLASS_none;
    if (Common::AskEntityClass(surfs[i], surfClass) != MX_ERROR_none) return false;
    if (!ReadRecord(surfs[i], surfClass, records[i])) return false;
  }
  // The rules expect the lower rank first; two of one class keep the order of the faces.
  if (records[1].order < records[0].order) std::swap(records[0], records[1]);
  const SurfRecord &a = records[0], &b = records[1];
  MX_VECTOR_t meeting{};
  bool parallelLines = false;
  // The dot and cross products serve as cosine and sine, which holds for unit axes.
  const Pair pair{.first = a,
                  .second = b,
                  .perpendicular = std::abs(Dot(a.axis, b.axis)) < kAngularResolution,
                  .parallel = LengthSquared(Cross(a.axis, b.axis)) < kLinearResolutionSquared,
                  .axesMeet = LineLineIntersection(a.location, a.axis, b.location, b.axis, meeting,
                                                   parallelLines)};
  if (!DecideByClasses(pair, version)) return false;
  if (!verify) return true;
  return StraysFromSurfaces(edge, records);
}

}  // namespace mendrix
