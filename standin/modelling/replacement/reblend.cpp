#include "modelling/replacement/reblend.h"

#include <algorithm>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/point_spline.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/derived_surfaces.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/sampling.h"
#include "model/geom.h"

namespace standin {
namespace {

constexpr double kSmoothSine = 0.1;
// A side runs within 45 degrees of the direction in which the blend bends least.
constexpr double kLengthwiseCosine = 0.7;
constexpr int kGuideSteps = 16;

Vec3 NormalNear(Face face, Vec3 position) {
  return face.Normal(ClosestPoint(*face.Surface(), position).uv);
}

// An edge along which the ball touches a neighbour.
struct Contact {
  Face support;
  CurveUse path;
  double length = 0;
};

std::optional<Contact> ContactAt(Fin fin) {
  const CurveUse path = fin.Geometry();
  if (!path || !fin.Mate() || !fin.Mate().Face().SurfaceTag()) return std::nullopt;
  const Face face = fin.Face(), support = fin.Mate().Face();
  const Vec3 middle = path.PointAt(0.5);
  const SurfacePtr surface = face.Surface();
  const PrincipalCurvatures bend = surface->Curvatures(ClosestPoint(*surface, middle).uv);
  const bool isSmooth = Length(Cross(bend.normal, NormalNear(support, middle))) < kSmoothSine;
  const bool isLengthwise =
      std::abs(Dot(path.Tangent(path.ParamAt(0.5)), bend.directions[1])) > kLengthwiseCosine;
  if (support == face || !isSmooth || !isLengthwise) return std::nullopt;
  return Contact{support, path, fin.Edge().Length()};
}

// The longest with each surface, longest first.
std::vector<Contact> ContactsOf(Face face) {
  std::vector<Contact> all, longest;
  for (Fin fin : face.Fins()) {
    if (const auto contact = ContactAt(fin)) all.push_back(*contact);
  }
  std::ranges::stable_sort(all, std::greater{}, &Contact::length);
  for (const Contact& contact : all) {
    const auto surfaceOf = [](const Contact& other) { return other.support.SurfaceTag(); };
    if (std::ranges::count(longest, surfaceOf(contact), surfaceOf) == 0) longest.push_back(contact);
  }
  return longest;
}

// How far the ball's centre lies in front of the supporting faces; negative for a convex blend.
double CentreHeight(const Contact& first, const Contact& second) {
  const Vec3 here = first.path.PointAt(0.5);
  const Vec3 opposite = ClosestPoint(*second.path.curve, here, second.path.interval).point;
  const Vec3 turn = NormalNear(second.support, opposite) - NormalNear(first.support, here);
  return Dot(here - opposite, turn) / SquaredLength(turn);
}

// Where the ball's centre runs while it touches the contact.
std::vector<Vec3> CentresAlong(const Contact& contact, double height) {
  std::vector<Vec3> centres;
  for (const double fraction : EvenParams({0, 1}, kGuideSteps)) {
    const Vec3 point = contact.path.PointAt(fraction);
    centres.push_back(point + height * NormalNear(contact.support, point));
  }
  return centres;
}

// The path of the centre, running on a little at open ends so that the blend reaches the faces
// there.
std::optional<Branch> SpineOf(const BlendSurface::Definition& blend, const Contact& contact,
                              double height) {
  std::vector<Vec3> centres = CentresAlong(contact, height);
  if (Distance(centres.front(), centres.back()) > kLengthResolution) {
    centres.push_back(2 * centres.back() - centres[centres.size() - 2]);
    centres.insert(centres.begin(), 2 * centres[0] - centres[1]);
  }
  const std::vector<double> params = EvenParams({0, 1}, static_cast<int>(centres.size()) - 1);
  return IntersectAlong(Offset(blend.supports[0], blend.offsets[0]),
                        Offset(blend.supports[1], blend.offsets[1]),
                        *SplineThrough(centres, params).curve, {0, 1});
}

SurfacePtr SurfaceAbout(const Branch& spine, BlendSurface::Definition blend) {
  const double radius = std::abs(blend.offsets[0]);
  if (spine.curve->Kind() == CurveKind::kLine) {
    const double t = spine.interval.low;
    return std::make_shared<Cylinder>(Frame::About(spine.curve->Point(t), spine.curve->Tangent(t)),
                                      radius);
  }
  // A ball rolled round a circle sweeps a torus; round a small circle, one whose tube crosses its
  // axis.
  if (spine.curve->Kind() == CurveKind::kCircle) {
    const auto& circle = static_cast<const Circle&>(*spine.curve);
    if (circle.radius > kLengthResolution)
      return std::make_shared<Torus>(circle.frame, circle.radius, radius);
  }
  blend.spine = spine.curve;
  blend.stretch = spine.interval;
  return BlendSurface::Make(blend);
}

// Between supports that lie the ball's diameter apart all along, such as two parallel planes,
// the centre runs where their offsets coincide, so no intersection gives its path: the centres
// themselves do, when they lie on a line or a circle.
SurfacePtr SurfaceBetweenParallels(const Contact& contact, double height) {
  const std::vector<Vec3> centres = CentresAlong(contact, height);
  const Vec3 first = centres.front(), middle = centres[centres.size() / 2], last = centres.back();
  const double radius = std::abs(height);
  const auto allWithin = [&](const auto& distanceOf) {
    return std::ranges::all_of(
        centres, [&](Vec3 centre) { return distanceOf(centre) <= kLengthResolution; });
  };
  const Vec3 chord = last - first, across = middle - first, normal = Cross(chord, across);
  if (Length(normal) <= kLengthResolution * Length(chord)) {
    const Vec3 direction = Unit(chord);
    if (!allWithin([&](Vec3 centre) { return Length(Across(centre - first, direction)); }))
      return nullptr;
    return std::make_shared<Cylinder>(Frame::About(first, chord), radius);
  }
  // The circle through three of the centres.
  const Vec3 toCentre = (SquaredLength(chord) * Cross(across, normal) +
                         SquaredLength(across) * Cross(normal, chord)) /
                        (2 * SquaredLength(normal));
  const Vec3 centre = first + toCentre;
  const double spineRadius = Length(toCentre);
  const Vec3 axis = Unit(normal);
  if (!(spineRadius > kLengthResolution) || !allWithin([&](Vec3 point) {
        const Vec3 offset = point - centre;
        return std::hypot(Dot(offset, axis), Length(Across(offset, axis)) - spineRadius);
      })) {
    return nullptr;
  }
  return std::make_shared<Torus>(Frame::About(centre, axis), spineRadius, radius);
}

}  // namespace

std::optional<FaceReplacement> Reblend(Face face, double radius) {
  if (!face.SurfaceTag()) return std::nullopt;
  const std::vector<Contact> contacts = ContactsOf(face);
  if (contacts.size() != 2) return std::nullopt;
  const double measured = CentreHeight(contacts[0], contacts[1]);
  if (!std::isfinite(measured) || std::abs(measured) <= kLengthResolution) return std::nullopt;
  const double height = radius > 0 ? std::copysign(radius, measured) : measured;

  BlendSurface::Definition blend;
  std::vector<Tag> supports;
  for (const int side : {0, 1}) {
    const Face support = contacts[side].support;
    supports.push_back(support.SurfaceTag());
    blend.supports[side] = support.Surface();
    blend.offsets[side] = support.Sense() ? height : -height;
  }
  SurfacePtr surface;
  if (AreCoincident(*Offset(blend.supports[0], blend.offsets[0]),
                    *Offset(blend.supports[1], blend.offsets[1]))) {
    surface = SurfaceBetweenParallels(contacts[0], height);
  } else if (const std::optional<Branch> spine = SpineOf(blend, contacts[0], height)) {
    surface = SurfaceAbout(*spine, blend);
  }
  if (!surface) return std::nullopt;

  const Vec3 sample = contacts[0].path.PointAt(0.5);
  const Vec3 normal = surface->Normal(ClosestPoint(*surface, sample).uv);
  return FaceReplacement{face, CreateSurface(surface, supports),
                         Dot(normal, NormalNear(face, sample)) > 0};
}

}  // namespace standin
