#include "topology/measure/enclosure.h"

#include <map>

#include "geometry/analytic_curves.h"
#include "geometry/intersect/curve_surface.h"
#include "mesh/mesh.h"
#include "topology/measure/figure.h"
#include "topology/measure/mass.h"

namespace standin {
namespace {

// Directions that no design is likely to favour.
constexpr Vec3 kRayDirections[] = {{0.5377, 0.8338, 0.2588},   {-0.8622, 0.3188, 0.4077},
                                   {0.3426, -0.5784, 0.7694},  {-0.2941, -0.7873, -0.5184},
                                   {0.7147, -0.2049, -0.6241}, {-0.4889, 0.6347, -0.7269},
                                   {0.1034, 0.2939, -0.9373},  {0.9183, 0.3252, 0.1549}};

// A ray that passes a boundary within this many times its precision may slip through the gap.
constexpr double kClearancePerPrecision = 4;
// So may one that meets a face at a flatter angle than this.
constexpr double kFlattestCrossing = 0.02;

Interval StretchInside(const Axis& ray, const Box& box) {
  Interval inside{0, kInfinity};
  for (int axis = 0; axis < 3; ++axis) {
    inside = Common(inside,
                    Interval::Between((box.low[axis] - ray.location[axis]) / ray.direction[axis],
                                      (box.high[axis] - ray.location[axis]) / ray.direction[axis]));
  }
  return inside;
}

struct Crossings {
  int count = 0;
  bool isDoubtful = false;
};

// A ray through the side of a facet may count twice or not at all.
Crossings FacetCrossings(const Axis& ray, const Mesh& mesh, double clearance) {
  Crossings crossings;
  const auto isOnRay = [&](const Box& box) {
    return !StretchInside(ray, box.Grown(clearance)).IsEmpty();
  };
  mesh.Tree().ForEachWhere(isOnRay, [&](int facet) {
    const Vec3 normal = mesh.FacetNormal(facet);
    const double ahead =
        Dot(mesh.Corners(facet)[0] - ray.location, normal) / Dot(ray.direction, normal);
    if (!(ahead > 0 && ahead < kInfinity)) return;
    const double depth = mesh.DepthIn(facet, ray.location + ahead * ray.direction);
    if (depth > 0) ++crossings.count;
    if (std::abs(depth) <= clearance) crossings.isDoubtful = true;
  });
  return crossings;
}

Crossings CrossingsOf(const Line& ray, const TrimmedSurface& face) {
  const double clearance = kClearancePerPrecision * face.Precision();
  if (const auto* mesh = face.Base().As<Mesh>()) return FacetCrossings(ray.axis, *mesh, clearance);
  if (face.Bounds().IsEmpty()) return {};
  const Interval stretch = StretchInside(ray.axis, face.Bounds().Grown(clearance + 1e-6));
  if (!(stretch.Length() > 0)) return {};

  Crossings crossings;
  for (const SurfaceMeeting& meeting : IntersectCurveWithSurface(ray, stretch, face.Base())) {
    if (face.LocateOnBoundary(meeting.point, clearance)) crossings.isDoubtful = true;
    if (!face.Domain().Contains(meeting.uv)) continue;
    const double steepness = std::abs(Dot(face.Domain().Normal(meeting.uv), ray.axis.direction));
    if (meeting.kind != MeetingKind::kCrossing || steepness < kFlattestCrossing) {
      crossings.isDoubtful = true;
    }
    if (meeting.kind == MeetingKind::kCrossing) ++crossings.count;
  }
  return crossings;
}

// The faces that a ray from the position crosses an odd number of times. Of the rays tried it is
// the first, or else the one with the fewest doubts.
std::vector<Face> FacesCrossedFrom(Vec3 position, const std::vector<Face>& faces) {
  std::vector<TrimmedSurfacePtr> surfaces;
  for (const Face face : faces) {
    if (TrimmedSurfacePtr trimmed = FindTrimmedSurface(face))
      surfaces.push_back(std::move(trimmed));
  }
  std::vector<Face> best;
  size_t fewestDoubts = surfaces.size() + 1;
  for (const Vec3 direction : kRayDirections) {
    const auto ray = std::make_shared<Line>(Axis{position, Unit(direction)});
    std::vector<Face> crossed;
    size_t doubts = 0;
    for (const TrimmedSurfacePtr& surface : surfaces) {
      const Crossings crossings = CrossingsOf(*ray, *surface);
      doubts += crossings.isDoubtful;
      if (crossings.count % 2 == 1) crossed.emplace_back(surface->FaceTag());
    }
    if (doubts == 0) return crossed;
    if (doubts < fewestDoubts) {
      fewestDoubts = doubts;
      best = std::move(crossed);
    }
  }
  return best;
}

// For each face, 1 if only its back is among the sides and -1 if only its front is.
std::map<Tag, int> NetSides(std::span<const FaceSide> sides) {
  std::map<Tag, int> net;
  for (const FaceSide& side : sides) net[side.face] += side.front ? -1 : 1;
  std::erase_if(net, [](const auto& entry) { return entry.second == 0; });
  return net;
}

}  // namespace

double VolumeFacedBy(std::span<const FaceSide> sides, bool rough) {
  // Rough parts that almost cancel out may leave a volume of the wrong sign.
  constexpr double kLeastRoughShare = 0.1;
  std::optional<Vec3> apex;
  double volume = 0, parts = 0;
  std::vector<std::pair<Face, int>> bareFaces;
  for (const auto& [face, sign] : NetSides(sides)) {
    const TrimmedSurfacePtr trimmed = FindTrimmedSurface(Face(face));
    if (!trimmed) {
      bareFaces.emplace_back(Face(face), sign);
      continue;
    }
    if (!apex) apex = trimmed->VolumeFlux(rough).origin;
    const double part = sign * trimmed->VolumeFlux(rough).VolumeFrom(*apex);
    volume += part;
    parts += std::abs(part);
  }
  if (rough && std::abs(volume) < kLeastRoughShare * parts) return VolumeFacedBy(sides);
  Moments bare{.origin = apex.value_or(Vec3{})};
  for (const auto& [face, sign] : bareFaces) AddVolume(face, sign, bare);
  return volume + bare.amount;
}

bool Encloses(std::span<const FaceSide> sides, Vec3 position) {
  std::vector<Face> faces;
  for (const auto& [face, sign] : NetSides(sides)) faces.emplace_back(face);
  return FacesCrossedFrom(position, faces).size() % 2 == 1;
}

// A ray to infinity crosses the boundary of its own region an odd number of times, and that of
// any other bounded region an even number.
Region RegionAt(Body body, Vec3 position) {
  std::map<Tag, int> crossings;
  for (const Face face : FacesCrossedFrom(position, body.Faces())) {
    ++crossings[face.FrontShell().Region()];
    ++crossings[face.BackShell().Region()];
  }
  const Region outside = body.Outside();
  for (const auto& [region, count] : crossings) {
    if (region != outside && count % 2 == 1) return Region(region);
  }
  return outside;
}

Tag LocateOnBody(Body body, Vec3 position) {
  const Figure figure(body);
  for (const Element& element : figure.Elements()) {
    Tag holder = 0;
    if (const auto* corner = std::get_if<Corner>(&element)) {
      const double reach = std::max(corner->precision, kLengthResolution);
      if (Distance(corner->position, position) <= reach) holder = corner->vertex;
    } else if (const auto* path = std::get_if<Path>(&element)) {
      holder = LocateOnPath(*path, position);
    } else {
      const TrimmedSurface& face = *std::get<TrimmedSurfacePtr>(element);
      if (face.Bounds().Contains(position, 2 * face.Precision())) holder = face.Locate(position);
    }
    if (holder) return holder;
  }
  return 0;
}

std::optional<Vec3> PointOnFaces(std::span<const FaceSide> sides) {
  for (const FaceSide& side : sides) {
    const TrimmedSurfacePtr trimmed = FindTrimmedSurface(side.face);
    if (!trimmed) continue;
    if (const std::optional<Uv> uv = trimmed->Domain().InteriorPoint()) {
      return trimmed->Domain().SurfaceChart().Point(*uv);
    }
  }
  return std::nullopt;
}

}  // namespace standin
