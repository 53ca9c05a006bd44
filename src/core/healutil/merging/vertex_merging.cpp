/*
 * Edits topology by splitting, gluing and deleting edges, so that two vertices or two loops become
 * one. MergeTwoVertices takes a one-fin edge end at each vertex from OneFinEndsAt and hands the
 * pair to SpliceOneFinEdges, which relies on its caller's mark to undo a half-finished chain.
 * RemakeClosedEdge runs a similar split, glue and merge on a single edge. CollapseEdgeToMidpoint
 * and JoinLoopsAtVertex set no mark, so a caller that must leave no trace of a failure has to hold
 * one.
 */
#include "core/healutil/merging/vertex_merging.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "api/scoped_mark.h"
#include "core/healutil/merging/merge_records.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/deletion.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

std::optional<MX_VECTOR_t> PositionOf(MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) return std::nullopt;
  return position;
}

// Where the collapsed edge's vertex goes: the midpoint, or the one end that is known.
std::optional<MX_VECTOR_t> CollapsePosition(MX_VERTEX_t a, MX_VERTEX_t b) {
  const std::optional<MX_VECTOR_t> first = PositionOf(a);
  const std::optional<MX_VECTOR_t> second = PositionOf(b);
  if (first && second) return Midpoint(*first, *second);
  return first ? first : second;
}

// A one-fin edge at a vertex: its sense there, and whether that agrees with its fin's.
struct OneFinEnd {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool sense = false;
  // A default-made end agrees too; MergeTwoVertices tells it apart by its null edge.
  bool agrees = true;
};

// The two vectors run in parallel. An edge for which AskOnlyFinSense fails is passed over, and the
// order is kept, so the front entry is the first usable edge. Sense true with a negative fin gives
// agrees false.
std::vector<OneFinEnd> OneFinEndsAt(const std::vector<int>& edges,
                                    const std::vector<bool>& senses) {
  std::vector<OneFinEnd> ends;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    MX_FIN_t fin = MX_ENTITY_null;
    bool positive = false;
    if (ToMXApi::Edge::AskOnlyFinSense(edges[i], fin, positive) != MX_ERROR_none) continue;
    ends.push_back({edges[i], senses[i], senses[i] == positive});
  }
  return ends;
}

// Splits both edges next to their vertices, lays the second new edge onto the first and closes it.
bool SpliceOneFinEdges(const OneFinEnd& a, const OneFinEnd& b) {
  MX_VERTEX_t newA = MX_ENTITY_null;
  MX_EDGE_t newEdgeA = MX_ENTITY_null;
  MX_VERTEX_t newB = MX_ENTITY_null;
  MX_EDGE_t newEdgeB = MX_ENTITY_null;
  // The chain stops at the first failure and leaves earlier splits standing. Since the two ends
  // differ in `agrees`, their fins run opposite ways along the glued edge: if a has sense true and
  // a positive fin, b has either sense true and a negative fin (same direction) or sense false and
  // a positive fin (opposite direction).
  return ToMXApi::Edge::EulerSplit(a.edge, a.sense, newA, newEdgeA) == MX_ERROR_none &&
         ToMXApi::Edge::EulerSplit(b.edge, b.sense, newB, newEdgeB) == MX_ERROR_none &&
         ToMXApi::Edge::GlueLaminarEdges(newEdgeA, newEdgeB,
                                         {.sameDirection = a.sense == b.sense}) == MX_ERROR_none &&
         ToMXApi::Edge::MergeOwnVertices(newEdgeA, newA) == MX_ERROR_none;
}

// The one of the two vertices that still exists.
bool SurvivorOf(MX_VERTEX_t first, MX_VERTEX_t second, MX_VERTEX_t& survivor) {
  const bool firstExists = ToMXApi::Common::EntityExists(first);
  const bool secondExists = ToMXApi::Common::EntityExists(second);
  // If both vertices exist, or neither does, there is no single survivor to report, and
  // MergeTwoVertices rolls back.
  if (firstExists == secondExists) return false;
  survivor = firstExists ? first : second;
  return true;
}

}  // namespace

int CollapseEdgeToMidpoint(MX_EDGE_t edge) {
  MX_VERTEX_t a = MX_ENTITY_null;
  MX_VERTEX_t b = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(edge, a, b) != MX_ERROR_none) return MergeCode::kFailed;
  // Choosing by tag makes the kept vertex independent of the edge's direction.
  const MX_VERTEX_t keep = std::min(a, b);
  const MX_VERTEX_t gone = std::max(a, b);

  // The target is worked out and its point made before the merge, because afterwards one of the
  // two vertices can no longer be asked. Ends at (0,0,0) and (2,0,0) give (1,0,0).
  ScopedEntity point;
  if (const std::optional<MX_VECTOR_t> target = CollapsePosition(a, b))
    if (ToMXApi::Common::CreatePointAt(*target, point.Out()) != MX_ERROR_none) point.Release();

  if (ToMXApi::Edge::MergeOwnVertices(edge, gone) != MX_ERROR_none) return MergeCode::kFailed;
  // Without a new point the vertex keeps its old one rather than be left without any.
  if (!point || ToMXApi::Topol::DetachGeom(keep, /*deleteDetached=*/true) != MX_ERROR_none)
    return MergeCode::kMerged;
  // Once attached, the point is the vertex's and must not stay in the ScopedEntity's hands.
  if (ToMXApi::Vertex::ReplacePoint(keep, point.Get()) == MX_ERROR_none) point.Release();
  return MergeCode::kMerged;
}

bool MergeTwoVertices(MX_VERTEX_t first, MX_VERTEX_t second, int /*unused*/, MX_VERTEX_t* out) {
  if (out) *out = MX_ENTITY_null;
  // A vertex is already merged with itself: this succeeds with no edit and no mark.
  if (first == second) {
    if (out) *out = first;
    return true;
  }
  std::vector<int> firstEdges;
  std::vector<bool> firstSenses;
  std::vector<int> secondEdges;
  std::vector<bool> secondSenses;
  if (ToMXApi::Vertex::AskEdgesOfType3701(first, firstEdges, firstSenses) != MX_ERROR_none ||
      ToMXApi::Vertex::AskEdgesOfType3701(second, secondEdges, secondSenses) != MX_ERROR_none ||
      firstEdges.empty() || secondEdges.empty()) {
    return false;
  }
  const std::vector<OneFinEnd> atFirst = OneFinEndsAt(firstEdges, firstSenses);
  // Just the first usable end at `first` is tried. With none, the null edge makes the splice below
  // be skipped.
  const OneFinEnd a = atFirst.empty() ? OneFinEnd{} : atFirst.front();
  const std::vector<OneFinEnd> atSecond = OneFinEndsAt(secondEdges, secondSenses);
  // Gluing needs fins that run opposite ways, so the partner is the first end at `second` whose
  // agreement differs from that of a.
  const auto b =
      std::ranges::find_if(atSecond, [&a](const OneFinEnd& end) { return end.agrees != a.agrees; });

  ScopedMark mark;
  if (!mark.Exists()) return false;
  bool ok = a.edge != MX_ENTITY_null && b != atSecond.end() && SpliceOneFinEdges(a, *b);
  // Which vertex the splice leaves is read off afterwards, and solely when the caller wants it;
  // not finding one survivor then counts as a failure and undoes the splice.
  if (ok && out) ok = SurvivorOf(first, second, *out);
  if (!ok) {
    mark.RollBack();
    if (out) *out = MX_ENTITY_null;
  }
  return ok;
}

// The edge is split in two at its end, the halves are glued together, and the vertex that the
// split made is merged away again. The preconditions are tested before the mark is set, so an
// unsuitable edge returns false with nothing changed.
bool RemakeClosedEdge(MX_EDGE_t edge, MX_VERTEX_t* out, bool underMark) {
  if (out) *out = MX_ENTITY_null;
  bool oneFin = false;
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (ToMXApi::Edge::IsType3701(edge, oneFin) != MX_ERROR_none || !oneFin ||
      ToMXApi::Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == MX_ENTITY_null ||
      start != end) {
    return false;
  }
  ScopedMark mark(underMark);
  if (underMark && !mark.Exists()) return false;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  const bool ok =
      ToMXApi::Edge::EulerSplit(edge, /*atEnd=*/true, newVertex, newEdge) == MX_ERROR_none &&
      ToMXApi::Edge::GlueLaminarEdges(edge, newEdge, {}) == MX_ERROR_none &&
      ToMXApi::Edge::MergeVertices(edge, newVertex) == MX_ERROR_none;
  if (!ok) {
    mark.RollBack();
    return false;
  }
  // The split's new vertex is the one merged away, so the original one is reported.
  if (out) *out = start;
  return true;
}

int JoinLoopsAtVertex(MX_LOOP_t first, MX_LOOP_t second, MX_VERTEX_t vertex) {
  if (first == second) return MergeCode::kTooMuchShared;
  std::vector<int> firstFins;
  std::vector<int> secondFins;
  if (ToMXApi::Loop::AskFinsEndingAt(first, vertex, firstFins) != MX_ERROR_none ||
      ToMXApi::Loop::AskFinsEndingAt(second, vertex, secondFins) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  // With two fins of one loop ending here, it would be open which of them to join, so anything but
  // one fin per loop is turned down before the first edit.
  if (firstFins.size() != 1 || secondFins.size() != 1) return MergeCode::kNotOneFinAtVertex;
  MX_EDGE_t bridge = MX_ENTITY_null;
  if (ToMXApi::Loop::EulerDeleteMakeEdge(first, firstFins[0], second, secondFins[0], bridge) !=
      MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  // The bridge edge serves just to join the loops, so it is deleted at once, and the code of that
  // deletion is the result.
  return ToMXApi::Edge::Delete(bridge);
}

}  // namespace mendrix
