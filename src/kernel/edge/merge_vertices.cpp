#include "kernel/edge/merge_vertices.h"

#include <algorithm>
#include <cmath>

#include <vormel/euler.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/mixed_edge_repair.h"
#include "core/util/geometry/spheres.h"
#include "kernel/codes.h"
#include "kernel/edge/category.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix::ToMXApi::Edge {
namespace {

constexpr double kMaxRadiusInTolerances = 10.0;

bool IgnoresDanglingEnd() { return BehaviourAtLeast(Release(33, 0, 4)); }
bool RepairsMixedEdgesAtSurvivor() { return BehaviourAtLeast(Release(33, 1, 1)); }

// The sphere that the merged vertex has to be.
struct Cover {
  MX_VECTOR_t centre{};
  double radius = 0.0;
  double largerPrecision = 0.0;  // of the vertices that it encloses, if it encloses both

  bool Exceeds(double tolerance) const {
    if (std::abs(tolerance) < kLinearResolution) return false;
    return radius > kMaxRadiusInTolerances * tolerance || radius > largerPrecision + tolerance;
  }
};

bool HasOnlyEdge(MX_VERTEX_t vertex, MX_EDGE_t edge) {
  std::vector<int> edges;
  return Vertex::AskOrientedEdgesVector(vertex, edges) == MX_ERROR_none &&
         std::ranges::all_of(edges, [edge](MX_EDGE_t other) { return other == edge; });
}

int AskSphere(MX_VERTEX_t vertex, Cover& sphere) {
  return Vertex::AskPrecisionAndPosition(vertex, sphere.centre, sphere.radius);
}

int FindCover(MX_EDGE_t edge, const VertexPair& vertices, Cover& cover) {
  // No edge is left that would need a dangling end.
  if (IgnoresDanglingEnd()) {
    if (HasOnlyEdge(vertices[0], edge)) return AskSphere(vertices[1], cover);
    if (HasOnlyEdge(vertices[1], edge)) return AskSphere(vertices[0], cover);
  }
  Cover start;
  Cover end;
  if (AskSphere(vertices[0], start) != MX_ERROR_none ||
      AskSphere(vertices[1], end) != MX_ERROR_none ||
      !EnclosingSphereOfTwo(start.centre, start.radius, end.centre, end.radius, cover.centre,
                            cover.radius)) {
    return MX_ERROR_no_unique_answer;
  }
  cover.largerPrecision = std::max(start.radius, end.radius);
  return MX_ERROR_none;
}

MX_VERTEX_t SurvivorOf(const VertexPair& vertices, MX_VERTEX_t going) {
  return going == vertices[1] ? vertices[0] : vertices[1];
}

int MergeAndCover(MX_EDGE_t edge, MX_VERTEX_t vertex, const MergeSettings& settings,
                  std::vector<int>* blockingEdges) {
  VertexPair vertices;
  if (const int code = AskVertices(edge, vertices)) return code;
  if (settings.optimiseEdge) OptimisePrecision(edge);
  for (const MX_VERTEX_t end : vertices) Vertex::OptimiseAndSetPrecision(end);

  Cover cover;
  if (const int code = FindCover(edge, vertices, cover)) return code;
  if (cover.Exceeds(settings.tolerance)) return MX_ERROR_no_unique_answer;
  if (const int code = MX_EDGE_euler_merge_vertices(edge, vertex)) return code;

  const MX_VERTEX_t survivor = SurvivorOf(vertices, vertex);
  if (Vertex::SetPrecisionAndMove(survivor, cover.centre, cover.radius, blockingEdges) !=
      MX_ERROR_none) {
    return settings.optimiseEdge || settings.underMark ? MX_ERROR_no_unique_answer : MX_ERROR_none;
  }
  Vertex::OptimiseAndSetPrecision(survivor);
  return MX_ERROR_none;
}

// The surviving vertex if both have mixed geometry round them, else 0.
MX_VERTEX_t MixedSurvivor(MX_EDGE_t edge, MX_VERTEX_t going) {
  VertexPair vertices;
  const bool mixed = AskVertices(edge, vertices) == MX_ERROR_none &&
                     CategoriseGeom(vertices[0]) == GeomCategory::kMixed &&
                     CategoriseGeom(vertices[1]) == GeomCategory::kMixed;
  return mixed ? SurvivorOf(vertices, going) : 0;
}

}  // namespace

int MergeVertices(MX_EDGE_t edge, MX_VERTEX_t vertex, const MergeSettings& settings,
                  std::vector<int>* blockingEdges) {
  if (blockingEdges != nullptr) blockingEdges->clear();
  const MX_VERTEX_t toRepair = RepairsMixedEdgesAtSurvivor() ? MixedSurvivor(edge, vertex) : 0;
  ScopedMark mark(settings.underMark);
  const int code = settings.fixPrecisions ? MergeAndCover(edge, vertex, settings, blockingEdges)
                                          : MX_EDGE_euler_merge_vertices(edge, vertex);
  if (toRepair != MX_ENTITY_null) RepairEdgesAtVertex(toRepair, settings.tolerance);
  return mark.RollBackOnError(code);
}

int MergeVerticesOf(MX_EDGE_t edge, bool endGoes, const MergeSettings& settings,
                    std::vector<int>* blockingEdges) {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (const int code = AskEndVertex(edge, endGoes, vertex)) return code;
  return MergeVertices(edge, vertex, settings, blockingEdges);
}

}  // namespace mendrix::ToMXApi::Edge
