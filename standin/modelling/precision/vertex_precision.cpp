#include "modelling/precision/vertex_precision.h"

#include <algorithm>

#include "geometry/closest_point.h"
#include "geometry/intersect/surface_surface.h"
#include "topology/attach.h"

namespace standin {
namespace {

constexpr double kGapMargin = 1.05;
// A vertex moves only for a sphere at most this share of the one that it needs where it is.
constexpr double kWorthwhileShare = 0.9;

std::vector<SurfacePtr> SurfacesAt(Vertex vertex) {
  std::vector<SurfacePtr> surfaces;
  for (Face face : vertex.Faces()) {
    if (SurfacePtr surface = face.Surface()) surfaces.push_back(std::move(surface));
  }
  return surfaces;
}

// A fin's curve ends where it does; an edge's curves end wherever the vertex is nearest.
std::vector<Vec3> CurveEndsAt(Vertex vertex, Vec3 position) {
  std::vector<Vec3> ends;
  for (Edge edge : vertex.Edges()) {
    for (const CurveUse& use : {edge.OwnCurve(), edge.NominalCurve()}) {
      if (use) ends.push_back(ClosestPoint(*use.curve, position).point);
    }
    for (Fin fin : edge.Fins()) {
      const CurveUse use = fin.OwnCurve();
      if (use && fin.Start() == vertex) ends.push_back(use.Start());
      if (use && fin.End() == vertex) ends.push_back(use.End());
    }
  }
  return ends;
}

}  // namespace

double PrecisionFor(double gap) { return std::max(kGapMargin * gap, kLeastTolerantPrecision); }

std::vector<Edge> SwallowedEdges(Vertex vertex) {
  std::vector<Edge> edges = vertex.Edges();
  std::erase_if(edges, [&](Edge edge) {
    const Vertex other = edge.OtherVertex(vertex);
    const std::optional<Vec3> here = vertex.FindPosition(), there = other.FindPosition();
    return other == vertex || !here || !there ||
           Distance(*here, *there) > vertex.Precision() + other.Precision();
  });
  return edges;
}

void SetPrecision(Vertex vertex, double precision) {
  const bool grows = precision > vertex.Precision();
  StorePrecision(vertex, precision);
  Require(!grows || SwallowedEdges(vertex).empty(), MX_ERROR_bad_tolerance, vertex);
}

double NeededPrecision(Vertex vertex, Vec3 position) {
  double gap = 0;
  for (const Vec3 end : CurveEndsAt(vertex, position)) gap = std::max(gap, Distance(end, position));
  for (const SurfacePtr& surface : SurfacesAt(vertex)) {
    gap = std::max(gap, ClosestPoint(*surface, position).distance);
  }
  double needed = gap <= kLengthResolution ? kExactPrecision : PrecisionFor(gap);
  for (Edge edge : vertex.Edges()) needed = std::max(needed, edge.Precision());
  return needed;
}

Vec3 BestPosition(Vertex vertex) {
  const Vec3 present = vertex.Position();
  std::vector<Vec3> candidates;
  if (const auto corner = CornerOfFaces(vertex, vertex.Precision())) candidates.push_back(*corner);
  if (const std::vector<Vec3> ends = CurveEndsAt(vertex, present); !ends.empty()) {
    Vec3 sum;
    for (const Vec3 end : ends) sum += end;
    candidates.push_back(sum / static_cast<double>(ends.size()));
  }

  Vec3 best = present;
  double toBeat = kWorthwhileShare * NeededPrecision(vertex, present);
  for (const Vec3 candidate : candidates) {
    const double needed = NeededPrecision(vertex, candidate);
    if (needed < toBeat && Distance(candidate, present) <= vertex.Precision()) {
      best = candidate;
      toBeat = needed;
    }
  }
  return best;
}

std::optional<Vec3> CornerOfFaces(Vertex vertex, double reach) {
  const std::vector<SurfacePtr> surfaces = SurfacesAt(vertex);
  if (surfaces.empty()) return std::nullopt;
  const std::optional<Vec3> corner = CommonPoint(surfaces, vertex.Position());
  return corner && Distance(*corner, vertex.Position()) <= reach ? corner : std::nullopt;
}

}  // namespace standin
