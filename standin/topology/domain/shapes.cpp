#include "topology/domain/shapes.h"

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

}  // namespace

std::optional<Corner> CornerOf(Vertex vertex) {
  const std::optional<Vec3> position = vertex ? vertex.FindPosition() : std::nullopt;
  if (!position) return std::nullopt;
  return Corner{vertex, *position, vertex.Precision()};
}

std::optional<Path> FindPath(Edge edge) {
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
