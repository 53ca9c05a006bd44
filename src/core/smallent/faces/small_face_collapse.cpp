// The collapse of a small face into one vertex, as the present releases do it and as the early
// ones did. The vertex that is left must take in the ends of the edges that met the face, without
// growing past the face's size or reaching the far end of a neighbouring edge.
#include "core/smallent/faces/small_face_collapse.h"

#include <algorithm>
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/euler.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/topology.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Below this area the vertex is not moved to the centre of the curve ends.
constexpr double kAreaFloor = 1e-16;
// How far a collapse may go beyond its limits.
constexpr double kLimitMargin = 1e-8;
constexpr double kRetryIncrement = 5e-8;
constexpr double kToleranceMargin = 1e-7;

// What a collapse needs to know before it starts.
struct CollapseStart {
  double area = 0.0;
  MX_VECTOR_t centre{};
  double maxPrecision = 0.0;
  bool noShortSpokes = true;
  double shortest = 0.0;
};

// Whether the face's body has another face; its neighbours answer without counting the body.
bool BodyHasAnotherFace(MX_FACE_t face, MX_BODY_t body) {
  std::set<int> neighbours;
  ToMXApi::Face::AskNeighbourFacesSetCleared(face, neighbours);
  if (!neighbours.empty()) return true;
  int count = 0;
  return ToMXApi::Body::CountFaces(body, count) == MX_ERROR_none && count >= 2;
}

bool AllEdgesOfType3701(const std::vector<int>& edges) {
  return std::ranges::all_of(edges, [](MX_EDGE_t edge) {
    bool oneFin = false;
    return ToMXApi::Edge::IsType3701(edge, oneFin) == MX_ERROR_none && oneFin;
  });
}

// Merges the two vertices of each edge but the last two, the first vertex going; the face is left
// with two edges. Stops at the first failure when `stopOnFailure`.
int MergeAllButTwoEdges(MX_FACE_t face, bool stopOnFailure) {
  std::vector<int> edges;
  if (const int code = ToMXApi::Face::AskEdgesVector(face, edges)) return code;
  for (std::size_t i = 0; i + 2 < edges.size(); ++i) {
    ToMXApi::Edge::VertexPair ends{};
    int code = ToMXApi::Edge::AskVertices(edges[i], ends);
    if (code == MX_ERROR_none) code = ToMXApi::Edge::MergeVertices(edges[i], ends[0]);
    if (code != MX_ERROR_none && stopOnFailure) return code;
  }
  return MX_ERROR_none;
}

// Where the collapsed vertex should lie, and the spread of the curve ends about it, which starts
// as the tolerance that the collapse may need.
void TargetOfCollapse(MX_VERTEX_t vertex, const CollapseStart& start, double size,
                      MX_VECTOR_t& point, double& required) {
  required = std::max(size, start.maxPrecision);
  ToMXApi::Vertex::AskPosition(vertex, point);
  if (start.area <= kAreaFloor) return;
  MX_VECTOR_t centre{};
  double spread = required;
  if (VertexTargetPoint(vertex, MX_ENTITY_null, centre, spread, true)) {
    point = centre;
    required = spread;
  } else {
    point = start.centre;
  }
}

// Whether the vertex would need more than the face's size, or would reach the far end of the
// shortest edge that meets it.
bool ExceedsLimits(double required, double size, double shortest) {
  if (shortest - 2.0 * required >= kLimitMargin && required - size <= kLimitMargin) return false;
  DebugTrace("Collapsed face tolerance requirement exceeds limits, undoing ...\n");
  return true;
}

// The collapse of the present releases, from the mark on.
int CollapseUnderMark(MX_FACE_t face, int version, double size, const CollapseStart& start,
                      const std::vector<int>& edges, ScopedMark& mark, MX_VERTEX_t& collapsed) {
  std::vector<int> vertices;
  if (const int code = ToMXApi::Face::AskVerticesVector(face, vertices)) return code;
  if (AllEdgesOfType3701(edges)) {
    collapsed = MX_ENTITY_null;
    return mark.RollBackOnError(ToMXApi::Face::DeleteFromSheetBody(face, false));
  }
  if (edges.size() == 1) {
    if (vertices.size() > 1) return kSmallFaceKept;
    const int code = vertices.empty() ? DeleteRingFace(face, version) : DeleteEdgeWithFace(face);
    if (code != MX_ERROR_none) {
      mark.RollBack();
      return kSmallFaceKept;
    }
    collapsed = vertices.empty() ? MX_ENTITY_null : vertices[0];
    return MX_ERROR_none;
  }

  MX_VERTEX_t vertex = MX_ENTITY_null;
  int code = MergeAllButTwoEdges(face, true);
  if (code == MX_ERROR_none) code = UnslitAndMerge(face, vertex);
  if (code != MX_ERROR_none) return mark.RollBackOnError(code);

  MX_VECTOR_t point{};
  double required = 0.0;
  TargetOfCollapse(vertex, start, size, point, required);
  const double precision = std::max(size, start.maxPrecision);
  code = ToMXApi::Vertex::SetPrecisionAndMove(vertex, point, precision);
  if (code != MX_ERROR_none && RetriesPrecisionReset(version)) {
    code = ToMXApi::Vertex::SetPrecisionAndMove(
        vertex, point, std::max(required + kRetryIncrement, start.maxPrecision));
  }
  const bool undo = ExceedsLimits(required, size, start.shortest);
  RepairEdgeTolerance(vertex, required + kToleranceMargin, false, true, false);
  if (undo) {
    mark.RollBack();
    return kSmallFaceKept;
  }
  if (code == MX_ERROR_none) collapsed = vertex;
  return code;
}

}  // namespace

int CollapseSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges,
                      MX_VERTEX_t* vertex) {
  CollapseStart start;
  FaceAreaAndCentre(face, start.area, start.centre);
  MX_BODY_t body = MX_ENTITY_null;
  if (ToMXApi::Face::AskBody(face, body) != MX_ERROR_none || body == MX_ENTITY_null ||
      !BodyHasAnotherFace(face, body))
    return kSmallFaceKept;
  int loops = 0;
  if (const int code = ToMXApi::Face::CountLoops(face, loops)) return code;
  if (loops > 1) return kSmallFaceKept;
  std::vector<int> edges;
  if (const int code = ToMXApi::Face::AskEdgesVector(face, edges)) return code;
  if (edges.empty()) return kSmallFaceKept;

  if (const int code = LinkSmallFaceNeighbours(face, size, start.noShortSpokes, start.shortest))
    return code;
  if (skipIfShortEdges && !start.noShortSpokes) return kSmallFaceKept;
  // At least the exact precision.
  if (const int code = ToMXApi::Face::AskMaxVertexPrecision(face, start.maxPrecision)) return code;

  ScopedMark mark;
  if (!mark.Exists()) return kSmallFaceKept;
  MX_VERTEX_t collapsed = MX_ENTITY_null;
  const int code = CollapseUnderMark(face, version, size, start, edges, mark, collapsed);
  if (code == MX_ERROR_none && vertex) *vertex = collapsed;
  return code;
}

namespace {

// The collapse of a face of one edge in the early releases, from the mark on.
int CollapseRingFaceLegacy(MX_FACE_t face, int version, MX_EDGE_t edge) {
  const auto deleteRing = [&] {
    const int code = DeleteRingFace(face, version);
    if (code == MX_ERROR_none) {
      DebugTrace("Small Ring face collapsed successfully\n");
    } else {
      DebugTrace("Error %d in small face removal\n", code);
    }
    return code;
  };
  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(edge, ends);
  if (ends[0] == MX_ENTITY_null && ends[1] == MX_ENTITY_null) return deleteRing();
  if (ends[0] != ends[1]) {
    DebugTrace("Unrecognized ring face config\n");
    return kLegacyFaceKept;
  }
  int edgeCount = 0;
  ToMXApi::Vertex::CountOrientedEdges(ends[0], edgeCount);
  if (edgeCount == 2) {
    if (const int code = MX_VERTEX_euler_merge_edges(ends[0], edge)) {
      DebugTrace("Can't remove split ring face\n");
      return code;
    }
    return deleteRing();
  }
  if (edgeCount < 2) {
    DebugTrace("Can't remove split ring face\n");
    return kLegacyFaceKept;
  }
  const int code = DeleteEdgeWithFace(face);
  if (code == MX_ERROR_none) {
    DebugTrace("Small Split Ring face collapsed successfully\n");
  } else {
    DebugTrace("Error %d in small face removal\n", code);
  }
  return code;
}

// The collapse of a face of several edges in the early releases, from the mark on.
int CollapseFaceLegacy(MX_FACE_t face, double size, const CollapseStart& start) {
  double area = 0.0;
  MX_VECTOR_t centre{};
  FaceAreaAndCentre(face, area, centre);
  MergeAllButTwoEdges(face, false);
  std::vector<int> edges;
  int vertexCount = 0;
  ToMXApi::Face::AskEdgesVector(face, edges);
  ToMXApi::Face::CountVertices(face, vertexCount);
  if (edges.size() != 2 || vertexCount != 2) {
    DebugTrace("Unexpected small face topol\n");
    return kLegacyCollapseFailed;
  }
  if (const int code = ToMXApi::Face::EulerUnslit(face, edges[0])) {
    DebugTrace("Error in unslit %d\n", code);
    return kLegacyCollapseFailed;
  }
  ToMXApi::Edge::VertexPair ends{};
  int code = ToMXApi::Edge::AskVertices(edges[0], ends);
  if (code == MX_ERROR_none) code = ToMXApi::Edge::MergeVertices(edges[0], ends[1]);
  if (code != MX_ERROR_none) {
    DebugTrace("Error in merge %d\n", code);
    return kLegacyCollapseFailed;
  }
  DebugTrace("Small face collapsed.\n");

  const MX_VERTEX_t vertex = ends[0];
  CollapseStart measured = start;
  measured.area = area;
  measured.centre = centre;
  MX_VECTOR_t point{};
  double required = 0.0;
  TargetOfCollapse(vertex, measured, size, point, required);
  if (area > kAreaFloor)
    ToMXApi::Vertex::SetPrecisionAndMove(vertex, point, std::max(size, start.maxPrecision));
  if (ExceedsLimits(required, size, start.shortest)) return kLegacyCollapseFailed;
  RepairEdgeTolerance(vertex, required + kToleranceMargin, false, true, false);
  DebugTrace("Collapse successful.\n");
  return MX_ERROR_none;
}

}  // namespace

int CollapseSmallFaceLegacy(MX_FACE_t face, int version, double size, bool skipIfShortEdges) {
  int loops = 0;
  ToMXApi::Face::CountLoops(face, loops);
  if (loops > 1) {
    DebugTrace("Multi looped small face- skipping\n");
    return kLegacyFaceKept;
  }
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesVector(face, edges);
  if (edges.empty()) {
    DebugTrace("No edges in small face\n");
    return kLegacyFaceKept;
  }
  CollapseStart start;
  if (LinkSmallFaceNeighbours(face, size, start.noShortSpokes, start.shortest) != MX_ERROR_none)
    return kLegacyFaceKept;
  if (skipIfShortEdges && !start.noShortSpokes) {
    DebugTrace("Small edges around small face - skipping\n");
    return kLegacyFaceKept;
  }
  ToMXApi::Face::AskMaxVertexPrecision(face, start.maxPrecision);

  // Whatever fails after the mark is undone, and the mark is given up on every way out.
  ScopedMark mark;
  if (!mark.Exists()) return kLegacyCollapseFailed;
  const int code = edges.size() == 1 ? CollapseRingFaceLegacy(face, version, edges[0])
                                     : CollapseFaceLegacy(face, size, start);
  return mark.RollBackOnError(code);
}

}  // namespace mendrix
