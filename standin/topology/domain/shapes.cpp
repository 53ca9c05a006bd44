#include "topology/domain/shapes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "geometry/analytic_curves.h"
#include "model/store.h"

namespace standin {
namespace {

Path PathAlong(const CurveUse& use, Edge edge, Vertex start, Vertex end) {
  return {.edge = edge,
          .curve = use.curve,
          .interval = use.interval,
          .forward = use.sense,
          .precision = edge.Precision(),
          .start = CornerOf(start),
          .end = CornerOf(end)};
}

bool IsUsable(const CurveUse& use) {
  return use && !use.interval.IsEmpty() && std::isfinite(use.interval.Length());
}

std::optional<Path> ReadPath(Edge edge) {
  CurveUse use = edge.Geometry();
  if (!IsUsable(use)) use = edge.NominalCurve();
  Path path = PathAlong(use, edge, edge.Start(), edge.End());
  if (IsUsable(use)) return path;
  if (!path.start || !path.end) return std::nullopt;

  const Vec3 chord = path.end->position - path.start->position;
  const Vec3 direction = chord == Vec3{} ? Vec3{1, 0, 0} : Unit(chord);
  path.curve = std::make_shared<Line>(Axis{path.start->position, direction});
  path.interval = {0, Length(chord)};
  path.forward = true;
  path.isChord = true;
  return path;
}

// While nothing in the session changes, an edge's path is the same each time it is read, and runs
// of questions about one edge or a few (the distances of many points to it, the points of a
// faceting along a face's edges) read it again and again. Each thread keeps the latest path that it
// read of each of a few edges, with the generation at which it read it. It holds the curve weakly,
// so that it keeps none alive: a chord's line, made for the one reading, is gone with it.
class RecentPaths {
 public:
  std::optional<Path> Find(Edge edge) {
    const std::uint64_t quiet = QuietGeneration();
    if (quiet == 0) return ReadPath(edge);
    Entry& entry = entries_[static_cast<std::size_t>(static_cast<Tag>(edge)) % kSlots];
    if (entry.generation == quiet && entry.edge == edge) {
      if (!entry.path) return std::nullopt;
      if (CurvePtr curve = entry.curve.lock()) {
        Path path = *entry.path;
        path.curve = std::move(curve);
        return path;
      }
    }
    std::optional<Path> path = ReadPath(edge);
    entry = {.generation = quiet, .edge = edge, .path = path};
    if (entry.path) entry.curve = std::exchange(entry.path->curve, nullptr);
    return path;
  }

 private:
  static constexpr std::size_t kSlots = 64;

  struct Entry {
    std::uint64_t generation = 0;  // none
    Tag edge = 0;
    std::optional<Path> path;  // without its curve
    std::weak_ptr<const Curve> curve;
  };

  std::array<Entry, kSlots> entries_;
};

}  // namespace

std::optional<Corner> CornerOf(Vertex vertex) {
  const std::optional<Vec3> position = vertex ? vertex.FindPosition() : std::nullopt;
  if (!position) return std::nullopt;
  return Corner{vertex, *position, vertex.Precision()};
}

std::optional<Path> FindPath(Edge edge) {
  thread_local RecentPaths recent;
  return recent.Find(edge);
}

std::optional<Path> FindPath(Fin fin) {
  std::optional<Path> path;
  if (const CurveUse own = fin.OwnCurve(); IsUsable(own)) {
    path = PathAlong(own, fin.Edge(), fin.Start(), fin.End());
  } else {
    path = FindPath(fin.Edge());
    if (!path) return std::nullopt;
    if (!fin.IsPositive()) {
      path->forward = !path->forward;
      std::swap(path->start, path->end);
    }
  }
  path->fin = fin;
  return path;
}

Path PathOf(Tag edgeOrFin) {
  std::optional<Path> path =
      Is(edgeOrFin, MX_CLASS_fin) ? FindPath(Fin(edgeOrFin)) : FindPath(Edge(edgeOrFin));
  Require(path.has_value(), MX_ERROR_missing_geometry, edgeOrFin);
  return std::move(*path);
}

FaceShape ShapeOf(Face face) {
  FaceShape shape{.face = face, .surface = face.Surface(), .sense = face.Sense()};
  shape.loops.reserve(LoopsOfFace::Size(face));
  for (const Tag tag : LoopsOfFace::Of(face)) {
    const Loop loop(tag);
    LoopShape& added = shape.loops.emplace_back(LoopShape{.loop = loop});
    if (loop.IsIsolated()) added.isolatedVertex = CornerOf(loop.IsolatedVertex());
    loop.ForEachFin([&](Fin fin) {
      if (std::optional<Path> path = FindPath(fin)) added.fins.push_back(std::move(*path));
    });
  }
  return shape;
}

}  // namespace standin
