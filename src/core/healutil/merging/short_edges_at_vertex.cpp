/*
 * Merges very short edges at a vertex into that vertex, provided that the geometry around them
 * fits within a tolerance. RepairVertexPoint walks the edges and puts each through gates of rising
 * cost: length, IsEdgeCollapsible, the neighbours' lengths and the knitting. What passes is merged
 * in the way that the behaviour in effect calls for, and before 27.0 that includes moving the
 * point of the vertex by hand. The collecting functions at the end supply the neighbouring curve
 * ends, far vertices and edges on which the gates decide.
 */
#include "core/healutil/merging/short_edges_at_vertex.h"

#include <algorithm>
#include <numbers>
#include <optional>

#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/merging/knitting.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/point_set.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Edges this long or longer are never merged away.
constexpr double kLongestMergedEdge = 1e-4;
// Edges above this length are merged only when no edge next to them is nearly as short.
constexpr double kShortEdge = 1e-5;
// For an edge 3e-5 long, a neighbour shorter than 6.6e-5 prevents the merge.
constexpr double kNeighbourLengthRatio = 2.2;

// A ring edge has the vertex at both ends, so there is no far vertex to merge.
bool SkipsRingEdges(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }
bool MergesKeepingPrecisions(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool GuardsMerges(int version) { return IsVersionAtLeast(version, Release(37, 1, 3)); }

// A working copy for the tests. Its precision may differ from the one in the model and is not
// written back from here; MergeMovingPoint refreshes it after moving the point.
struct WorkingVertex {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  double precision = 0.0;
  MX_VECTOR_t position{};
};

double WorkingPrecision(MX_VERTEX_t vertex, double tolerance, double minPrecision,
                        bool fromCurveEnds) {
  double precision = 0.0;
  ToMXApi::Vertex::AskPrecision(vertex, precision);
  if (!fromCurveEnds) {
    // The minimum applies only within the tolerance: with a precision of 1e-6 and a tolerance of
    // 1e-5, a minimum of 5e-6 is taken and one of 2e-5 is ignored. A precision above the tolerance
    // is kept as it is.
    if (minPrecision > precision && minPrecision <= tolerance) precision = minPrecision;
    return precision;
  }
  std::vector<MX_VECTOR_t> ends;
  if (CollectVertexCurveEnds(vertex, MX_ENTITY_null, ends, false, false)) {
    MX_VECTOR_t centre{};
    PointSetCentroidAxis(ends, centre, precision);
  }
  // On this path the tolerance is a ceiling: a spread of 3e-5 with a tolerance of 1e-5 gives 1e-5.
  // If no curve ends could be collected, the vertex's own precision is capped instead.
  return std::min(precision, tolerance);
}

// Whether a neighbour of an edge between 1e-5 and 1e-4 long is nearly as short.
bool HasShortNeighbour(MX_EDGE_t edge, double length) {
  std::vector<int> neighbours;
  // Neighbours that cannot be listed do not hold up the merge.
  if (!CollectEdgesAtEdgeVertices(edge, neighbours)) return false;
  return std::ranges::any_of(neighbours, [length](MX_EDGE_t other) {
    return AskEdgeLength(other, /*nominal=*/false) < kNeighbourLengthRatio * length;
  });
}

// Before 27.0: merges without the kernel's precision repair, and then gives the vertex a point
// where the more tolerant of the two was. False when the merge failed.
bool MergeMovingPoint(MX_EDGE_t edge, WorkingVertex& kept, MX_VERTEX_t far, double farPrecision) {
  // Positions and precisions are read before the merge, because the far vertex no longer exists
  // after it.
  MX_VECTOR_t keptPosition{};
  MX_VECTOR_t farPosition{};
  ToMXApi::Vertex::AskPosition(kept.vertex, keptPosition);
  const bool farKnown = ToMXApi::Vertex::AskPosition(far, farPosition) == MX_ERROR_none;
  double keptPrecision = 0.0;
  ToMXApi::Vertex::AskPrecision(kept.vertex, keptPrecision);
  // On a tie the far vertex wins, and the point goes to its position.
  const bool farWins = farPrecision >= keptPrecision;
  const double larger = std::max(keptPrecision, farPrecision);
  ScopedEntity point;
  if (!farKnown || ToMXApi::Common::CreatePoint(farWins ? farPosition : keptPosition,
                                                point.Out()) != MX_ERROR_none) {
    // Without a usable point the merge still goes ahead, and the move is skipped.
    point.Release();
  }
  if (ToMXApi::Edge::MergeVertices(edge, far) != MX_ERROR_none) return false;
  if (!point) return true;

  MX_POINT_t old = MX_ENTITY_null;
  bool attached =
      ToMXApi::Vertex::AskPoint(kept.vertex, old) == MX_ERROR_none &&
      ToMXApi::Topol::DetachGeom(kept.vertex, /*deleteDetached=*/false) == MX_ERROR_none;
  if (attached) {
    attached = ToMXApi::Vertex::ReplacePoint(kept.vertex, point.Get()) == MX_ERROR_none;
    if (attached) {
      // The point now belongs to the vertex, so the scoped holder must let go of it; the old point
      // has no owner left and is deleted by hand.
      point.Release();
      ToMXApi::Common::DeleteEntity(old);
    } else {
      // Putting the old point back keeps the vertex from being left without one.
      ToMXApi::Vertex::ReplacePoint(kept.vertex, old);
    }
  }
  if (!attached) {
    DebugTrace("Could not attach point to vertex\n");
    // The merge itself has succeeded, and only the move has not, so this still counts as a
    // success.
    return true;
  }
  ToMXApi::Vertex::OptimisePrecision(kept.vertex, larger);
  // The next edges are judged against the vertex as it is now, so the working copy is read again.
  ToMXApi::Vertex::AskPrecision(kept.vertex, kept.precision);
  ToMXApi::Vertex::AskPosition(kept.vertex, kept.position);
  return true;
}

}  // namespace

bool RepairVertexPoint(MX_VERTEX_t vertex, double tolerance, double minPrecision,
                       bool fromCurveEnds) {
  std::vector<int> edges;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
  const int version = BehaviourInEffect();
  WorkingVertex kept{vertex, WorkingPrecision(vertex, tolerance, minPrecision, fromCurveEnds)};
  ToMXApi::Vertex::AskPosition(vertex, kept.position);

  bool result = false;
  for (const MX_EDGE_t edge : edges) {
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none || ends[0] == MX_ENTITY_null ||
        ends[1] == MX_ENTITY_null || (SkipsRingEdges(version) && ends[0] == ends[1])) {
      continue;
    }
    double edgePrecision = 0.0;
    ToMXApi::Edge::AskPrecision(edge, edgePrecision);
    const MX_VERTEX_t far = ends[0] == vertex ? ends[1] : ends[0];
    double farPrecision = 0.0;
    MX_VECTOR_t farPosition{};
    ToMXApi::Vertex::AskPrecision(far, farPrecision);
    if (ToMXApi::Vertex::AskPosition(far, farPosition) != MX_ERROR_none) continue;

    // The largest of the three sets the measure for both the collapse test and the knitting: 1e-5,
    // 2e-5 and a tolerance of 1e-5 give 2e-5.
    const double mergeTolerance = std::max({kept.precision, farPrecision, tolerance});
    const double length = AskEdgeLength(edge, /*nominal=*/true);
    // Apart from edges too short to count, the three precisions together must span the length. An
    // edge 3e-5 long with 1e-6 of its own and vertices of 1e-5 and 2e-5 passes, as they add up to
    // 3.1e-5.
    if (length <= kExactPrecision ||
        length - (edgePrecision + kept.precision + farPrecision) >= kLinearResolution ||
        !IsEdgeCollapsible(edge, length, mergeTolerance)) {
      continue;
    }
    if (length >= kLongestMergedEdge || length == kShortEdge) continue;
    if (length > kShortEdge && HasShortNeighbour(edge, length)) continue;
    // The knitting uses the same tolerance as the collapse test, and an edge that it does not
    // accept is left as it is.
    if (!KnitEdgesAtVertex(edge, mergeTolerance, /*skipEdgeRepair=*/true)) continue;

    if (!MergesKeepingPrecisions(version)) {
      if (MergeMovingPoint(edge, kept, far, farPrecision)) result = true;
      continue;
    }
    // From 27.0 the kernel repairs the precisions during the merge; from 37.1.3 it also optimises
    // the edge and works under a mark.
    const bool guarded = GuardsMerges(version);
    result =
        ToMXApi::Edge::MergeVertices(
            edge, far, {.fixPrecisions = true, .optimiseEdge = guarded, .underMark = guarded}) ==
        MX_ERROR_none;
  }
  return result;
}

// Decides in three ranges. With a tolerance of 2e-5, an edge up to about 2e-5 long is collapsible
// and one from about 6.28e-5 (pi times the tolerance) is not. Between them, the curve ends of the
// neighbours must fit in a sphere of the tolerance that no far vertex reaches.
bool IsEdgeCollapsible(MX_EDGE_t edge, double length, double tolerance) {
  if (length - tolerance < kLinearResolution) return true;
  if (length - std::numbers::pi * tolerance >= kLinearResolution) return false;
  std::vector<MX_VECTOR_t> ends;
  MX_VECTOR_t centre{};
  double radius = 0.0;
  // An edge without neighbours ends here too, because the collector returns false for it.
  if (!CollectEdgeNeighbourCurveEnds(edge, ends, /*useNominal=*/true, /*useParams=*/false) ||
      !PointSetCentroidAxis(ends, centre, radius) || radius - tolerance >= kLinearResolution) {
    return false;
  }
  std::vector<int> farVertices;
  if (!CollectNeighbourFarVertices(edge, farVertices)) return true;
  // A far vertex that reaches the sphere would come into contact with the merged vertex. One that
  // cannot be asked does not count against the edge.
  return std::ranges::none_of(farVertices, [&](MX_VERTEX_t far) {
    bool reaches = false;
    return ToMXApi::Vertex::IsPositionWithinPrecision(far, centre, reaches, radius) ==
               MX_ERROR_none &&
           reaches;
  });
}

// Points are added to what the list already holds. A neighbour whose end cannot be asked does not
// make the call fail; only a failed query for the neighbours, or having none, gives false.
bool CollectEdgeNeighbourCurveEnds(MX_EDGE_t edge, std::vector<MX_VECTOR_t>& points,
                                   bool useNominal, bool useParams) {
  std::vector<int> neighbours;
  std::vector<MX_LOGICAL_t> senses;
  if (ToMXApi::Edge::AskVertexNeighbourEdgesSenses(edge, neighbours, senses) != MX_ERROR_none ||
      neighbours.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < neighbours.size(); ++i) {
    // The end of the neighbour at the shared vertex: its start where it does not end there.
    const bool atStart = senses[i] == MX_LOGICAL_false;
    std::vector<MX_VECTOR_t> ends;
    if (AskEdgeEndCurvePoint(neighbours[i], atStart, useNominal, useParams, ends))
      AddFinCurveEnds(neighbours[i], atStart, ends);
    points.insert(points.end(), ends.begin(), ends.end());
  }
  return true;
}

bool CollectNeighbourFarVertices(MX_EDGE_t edge, std::vector<int>& vertices) {
  std::vector<int> neighbours;
  std::vector<MX_LOGICAL_t> senses;
  if (ToMXApi::Edge::AskVertexNeighbourEdgesSenses(edge, neighbours, senses) != MX_ERROR_none)
    return false;
  for (std::size_t i = 0; i < neighbours.size(); ++i) {
    bool twoVertices = false;
    // A neighbour without two vertices has no far end and is passed over.
    if (ToMXApi::Edge::IsFinsType3650(neighbours[i], twoVertices) != MX_ERROR_none || !twoVertices)
      continue;
    MX_VERTEX_t start = MX_ENTITY_null;
    MX_VERTEX_t end = MX_ENTITY_null;
    ToMXApi::Edge::AskVertexPair(neighbours[i], start, end);
    // This is the opposite choice to the one in CollectEdgeNeighbourCurveEnds: a neighbour that
    // ends at the shared vertex has its far vertex at its start.
    vertices.push_back(senses[i] != MX_LOGICAL_false ? start : end);
  }
  return true;
}

// The edge itself is left out, but another edge between the same two vertices appears twice. If
// the second vertex cannot be asked, the list already holds the edges of the first, so the result
// has to be checked before the list is used.
bool CollectEdgesAtEdgeVertices(MX_EDGE_t edge, std::vector<int>& edges) {
  ToMXApi::Edge::VertexPair ends{};
  if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none || ends[0] == MX_ENTITY_null ||
      ends[1] == MX_ENTITY_null) {
    return false;
  }
  for (const MX_VERTEX_t vertex : ends) {
    std::vector<int> atVertex;
    if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, atVertex) != MX_ERROR_none) return false;
    std::ranges::copy_if(atVertex, std::back_inserter(edges),
                         [edge](MX_EDGE_t other) { return other != edge; });
  }
  return true;
}

}  // namespace mendrix
