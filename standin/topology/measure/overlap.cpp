/*
 * Judges by sample points whether two faces coincide and how two entities clash. CompareFaces
 * looks in both directions for a point that strays too far from the other face. ClassifyClash
 * first finds out whether the entities meet, then has Place sort the points of each into inside
 * and outside the other, and reads the kind of clash from those four flags. Points on the other's
 * boundary set no flag, so an entity may have neither.
 */
#include "topology/measure/overlap.h"

#include <algorithm>

#include "topology/measure/enclosure.h"
#include "topology/measure/separation.h"

namespace standin {
namespace {

std::optional<Vec3> FindStrayPoint(Face face, const TrimmedSurface& other, double tolerance) {
  for (const Vec3 point : Figure(face).SamplePoints()) {
    // The box test comes first because it spares the costly search for the nearest point.
    if (!other.Bounds().Contains(point, tolerance) || other.Nearest(point).distance > tolerance) {
      return point;
    }
  }
  return std::nullopt;
}

// One region is the outside, so a closed body has at least two.
bool HasInside(Tag topol) { return Is(topol, MX_CLASS_body) && Body(topol).Regions().size() > 1; }

// In a solid's material, or anywhere inside a closed body that has none.
bool IsInside(Body body, Vec3 position) {
  const Region region = RegionAt(body, position);
  if (region.IsSolid()) return true;
  // As soon as a body has solid material, its enclosed voids count as outside.
  return region != body.Outside() && std::ranges::none_of(body.Regions(), &Region::IsSolid);
}

// Where the points of a figure lie that are not on the other's boundary.
struct Whereabouts {
  bool someInside = false;
  bool someOutside = false;
};

// One point of each element, which is enough for figures that do not meet.
std::vector<Vec3> Representatives(const Figure& figure) {
  std::vector<Vec3> points;
  for (const Element& element : figure.Elements()) {
    // The corner of the box is just a place to start from; its foot is a point that surely lies on
    // the element.
    const Foot foot = NearestOn(element, BoundsOf(element).low);
    if (std::isfinite(foot.distance)) points.push_back(foot.point);
  }
  return points;
}

// Without `meet`, an element cannot cross the other's boundary, so one point of it settles the
// whole and the distance test is skipped. Otherwise many points are needed, and those on the
// boundary are passed over.
Whereabouts Place(const Figure& figure, Tag other, const Figure& otherFigure, bool meet) {
  if (!HasInside(other)) return {.someOutside = true};
  Whereabouts where;
  for (const Vec3 point : meet ? figure.SamplePoints() : Representatives(figure)) {
    if (!otherFigure.Tree().Bounds().Contains(point, kLengthResolution)) {
      where.someOutside = true;
    } else if (!meet || otherFigure.Nearest(point).foot.distance > kLengthResolution) {
      (IsInside(Body(other), point) ? where.someInside : where.someOutside) = true;
    }
    if (where.someInside && where.someOutside) break;
  }
  return where;
}

}  // namespace

FaceCoincidence CompareFaces(Face first, Face second, double tolerance) {
  const TrimmedSurfacePtr a = TrimmedSurfaceOf(first);
  const TrimmedSurfacePtr b = TrimmedSurfaceOf(second);
  std::optional<Vec3> stray = FindStrayPoint(first, *b, tolerance);
  // Both directions are needed: a small face within a large one has no stray point, but the large
  // one has.
  if (!stray) stray = FindStrayPoint(second, *a, tolerance);
  if (stray) return {.strayPoint = *stray};

  const Uv uv = a->Domain().InteriorPoint().value_or(a->SearchBox().Middle());
  const Foot foot = b->Nearest(a->Domain().SurfaceChart().Point(uv));
  return {.coincide = true,
          .sameSense = Dot(a->Domain().Normal(uv), b->Domain().Normal(foot.uv)) > 0};
}

Clash ClassifyClash(Tag first, Tag second) {
  const Figure a(first);
  const Figure b(second);
  if (!a.Tree().Bounds().Overlaps(b.Tree().Bounds(), kLengthResolution)) return Clash::kNone;
  const bool meet = FindSeparation(a, b, kLengthResolution, 2 * kLengthResolution).Distance() <=
                    kLengthResolution;
  if (!HasInside(first) && !HasInside(second)) return meet ? Clash::kMeeting : Clash::kNone;

  const Whereabouts ofFirst = Place(a, second, b, meet);
  const Whereabouts ofSecond = Place(b, first, a, meet);
  // If all of the first lies on the boundary of the second, it counts as inside only if no point
  // of the second is outside the first. Two equal bodies therefore give kFirstTouchesInside, while
  // a sheet lying on one side of a block goes on to kAbutting.
  if (!ofFirst.someOutside && !ofSecond.someInside) {
    if (!meet) return Clash::kFirstInside;
    if (ofFirst.someInside || !ofSecond.someOutside) return Clash::kFirstTouchesInside;
  }
  if (!ofSecond.someOutside && ofSecond.someInside && !ofFirst.someInside) {
    return meet ? Clash::kSecondTouchesInside : Clash::kSecondInside;
  }
  if (ofFirst.someInside || ofSecond.someInside) return Clash::kOverlapping;
  return meet ? Clash::kAbutting : Clash::kNone;
}

}  // namespace standin
