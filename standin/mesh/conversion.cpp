#include "mesh/conversion.h"

#include <algorithm>
#include <map>

#include "geometry/derived_curves.h"
#include "model/geom.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"

namespace standin {
namespace {

constexpr double kLeastMixedPrecision = 5e-8;
// A mixed edge holds the chords' distance from the curve with room for the other fins' own error.
constexpr double kMargin = 1.1;
constexpr double kProjectionShare = 0.01;

bool HasMesh(Face face) { return Is(face.SurfaceTag(), MX_CLASS_mesh); }

MeshPtr MeshFor(Face face, const FacetLimits& limits) {
  const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  if (!trimmed) return nullptr;
  const Faceting faceting = FacetFace(*trimmed, limits);
  std::vector<Vec3> positions;
  for (const FacetPoint& point : faceting.points) positions.push_back(point.position);
  return MakeMesh(positions, faceting.facets);
}

// Runs the way the edge does; null if the edge has no geometry.
CurvePtr PolylineFor(Edge edge, const FacetLimits& limits) {
  const CurveUse use = edge.Geometry();
  if (!use) return nullptr;
  std::vector<Vec3> points;
  for (double t : ChordParams(*use.curve, use.interval, limits))
    points.push_back(use.curve->Point(t));
  if (points.size() < (edge.IsClosed() ? 4U : 2U)) return nullptr;
  if (!use.sense) std::ranges::reverse(points);
  if (!edge.IsRing()) {
    points.front() = edge.Start().FindPosition().value_or(points.front());
    points.back() = edge.End().FindPosition().value_or(points.back());
  }
  if (edge.IsClosed()) points.pop_back();
  return std::make_shared<Polyline>(std::move(points), edge.IsClosed());
}

void AttachPolyline(Edge edge, const CurvePtr& polyline, double tolerance) {
  const std::vector<Fin> fins = edge.Fins();
  if (std::ranges::all_of(edge.Faces(), HasMesh)) {
    DetachNominalCurve(edge, Leftover::kDelete);
    if (!edge.IsTolerant()) {
      for (Fin fin : fins) Detach(fin, Leftover::kDelete);
      SetCurve(edge, polyline, true, polyline->Range());
      return;
    }
    // Each mesh follows its own fin, and those lie apart: the edge stays tolerant, as it does
    // beside an ordinary face.
  }
  const double precision = std::max({edge.Precision(), kMargin * tolerance, kLeastMixedPrecision});
  const CurveUse shape = edge.Geometry();
  for (Fin fin : fins) {
    if (HasMesh(fin.Face())) {
      SetCurve(fin, CreateCurve(polyline), fin.IsPositive());
    } else if (!fin.OwnCurve() && fin.Face().SurfaceTag()) {
      ProjectOntoFin(fin, shape, kProjectionShare * precision);
    }
  }
  Detach(edge, Leftover::kDelete);
  StorePrecision(edge, precision);
  for (Vertex end : edge.Vertices()) StorePrecision(end, std::max(end.Precision(), precision));
}

}  // namespace

// All is worked out before anything changes, so that neighbours are cut at the same points.
std::vector<Tag> ConvertToFacets(const std::vector<Face>& faces, const std::vector<Edge>& wireEdges,
                                 const FacetLimits& limits) {
  std::vector<Tag> unconverted;
  std::map<Tag, MeshPtr> meshes;
  std::map<Tag, CurvePtr> polylines;
  for (Edge edge : wireEdges) polylines[edge] = nullptr;
  for (Face face : faces) {
    if (HasMesh(face)) continue;
    if (MeshPtr mesh = MeshFor(face, limits)) {
      meshes[face] = std::move(mesh);
      for (Edge edge : face.Edges()) polylines[edge] = nullptr;
    } else {
      unconverted.push_back(face);
    }
  }
  for (auto& [edge, polyline] : polylines) polyline = PolylineFor(Edge(edge), limits);
  for (const auto& [face, mesh] : meshes) SetSurface(Face(face), mesh);
  for (const auto& [edge, polyline] : polylines) {
    polyline ? AttachPolyline(Edge(edge), polyline, limits.curveTolerance)
             : unconverted.push_back(edge);
  }
  return unconverted;
}

}  // namespace standin
