// What the zip and knit removals do to the model before two sides are joined: tight side edges are
// loosened, straight cuts are laid from branch vertices across the seed face, an end's single edge
// is split, the zip is opened at an end, and an end edge is reconnected at a vertex. Every piece
// that takes over part of an old entity is recorded as split off from it.
#include <algorithm>
#include <array>
#include <set>

#include <vormel/attach.h>
#include <vormel/euler.h>

#include "core/healutil/chains/edge_chain_order.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/util/vector/exact_vector.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/imprint.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/intersection.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// An edge at or below the first value counts as tight. It is raised to the second value, or to the
// third, which is half as large, when the kernel does not accept the second.
constexpr double kTightPrecision = 5e-9;
constexpr double kLoosePrecision = 1e-7;
constexpr double kLoosePrecisionRetry = 5e-8;
constexpr double kVertexSnapFactor = 1.3;
constexpr int kBranchFaceCount = 2;  // more faces than this meet at a branch vertex

int MergeVertices(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  return MX_EDGE_euler_merge_vertices(edge, vertex);
}

}  // namespace

// Raises the precision of each tight edge of the side. Where this breaks an edge into pieces, the
// pieces join the side, and the side is put back into chain order with the given vertex at its
// back (atEnd) or at its front. False means that the order could not be restored, although the
// precisions are changed by then.
bool NarrowRegion::RefineSideEdgePrecisions(NarrowFeatureManager& manager, std::vector<int>& side,
                                            bool atEnd, MX_VERTEX_t vertex) {
  const std::size_t count = side.size();
  // The loop stops at the count taken before any piece was appended, so new pieces are not
  // loosened a second time.
  for (std::size_t k = 0; k < count; ++k) {
    const MX_EDGE_t edge = side[k];
    double precision = 0.0;
    // An edge at 5e-9 is still loosened, while one at 1e-8 is left as it is. An edge whose
    // precision cannot be asked is passed over too.
    if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
        precision > kTightPrecision) {
      continue;
    }
    std::set<int> produced, shortEdges;
    if (ToMXApi::Edge::SetPrecisionsCollect(edge, kLoosePrecision, &produced, &shortEdges, false) !=
        MX_ERROR_none) {
      ToMXApi::Edge::SetPrecisionsCollect(edge, kLoosePrecisionRetry, &produced, &shortEdges,
                                          false);
    }
    // Each piece is recorded as split off from the one before it, so the records form a chain that
    // leads back to the old edge.
    int before = edge;
    for (const int piece : produced) {
      side.push_back(piece);
      manager.RecordSplit(before, piece);
      before = piece;
    }
  }
  // With no new pieces the side is still in its old order, and neither the chain nor the vertex
  // needs to be looked at.
  if (side.size() == count) return true;
  if (!OrderEdgesIntoChain(side)) return false;
  MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(atEnd ? side.back() : side.front(), first, second) !=
      MX_ERROR_none) {
    return false;
  }
  // The rebuilt chain may run either way. If its edge at the wanted end does not touch the vertex,
  // the chain runs the wrong way round and is turned.
  if (first != vertex && second != vertex) std::reverse(side.begin(), side.end());
  return true;
}

// Counts the faces beyond a side. The set also holds the face between the two sides, which the
// subtraction takes out: three edges that border the narrow face and two others give 3 - 1 = 2. A
// single edge counts as 1 without asking the kernel.
int NarrowRegion::SideFaceCount(const std::vector<int>& edges) const {
  if (edges.size() == 1) return 1;
  std::set<int> faces;
  ToMXApi::Edge::AskFacesOfEdgesSetFromVector(edges, faces, Existing::kClear);
  return static_cast<int>(faces.size()) - 1;
}

// Lays a straight cut across the face from each vertex of the side where more than one face beyond
// it meets, to the nearest place on the other side. On return the vertices are those branch
// vertices, for the caller to delete once the side is gone.
void NarrowRegion::ProjectBranchVertices(MX_FACE_t face, const std::vector<int>& side,
                                         const std::vector<int>& otherSide,
                                         std::vector<int>& vertices) {
  vertices.clear();
  if (side.size() >= 2) {
    for (std::size_t k = 0; k < side.size(); ++k) {
      // The first edge is compared with the last, so a side that closes on itself also yields the
      // vertex at its seam.
      const MX_EDGE_t before = side[k == 0 ? side.size() - 1 : k - 1];
      MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
      if (ToMXApi::Edge::AskSharedVertex(side[k], before, shared, secondShared) != MX_ERROR_none) {
        continue;
      }
      for (const MX_VERTEX_t vertex : {shared, secondShared}) {
        int faceCount = 0;
        if (vertex != MX_ENTITY_null &&
            ToMXApi::Vertex::CountFaces(vertex, faceCount) == MX_ERROR_none &&
            faceCount > kBranchFaceCount) {
          vertices.push_back(vertex);
        }
      }
    }
  }

  std::vector<int> lines;
  std::vector<MX_INTERVAL_t> intervals;
  for (const int vertex : vertices) {
    MX_VECTOR_t position{};
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
        ToMXApi::Topol::RangeArrayVector(otherSide, position, nearest, 0.0) != MX_ERROR_none) {
      continue;
    }
    MX_VECTOR_t target = nearest.end.position;
    std::array<MX_VECTOR_t, 2> ends{};
    bool noVertices = false;
    // Without a sub-entity the nearest point lies within an edge. The cut is then moved to the
    // edge's nearer end if that is hardly farther away, so that no new vertex arises close to an
    // old one. With a nearest distance of 0.10, an end at 0.12 is taken (below 0.13) and one at
    // 0.14 is not.
    if (nearest.end.sub_entity == MX_ENTITY_null &&
        ToMXApi::Edge::AskVertexPositions(nearest.end.entity, ends, noVertices) == MX_ERROR_none &&
        !noVertices) {
      const MX_VECTOR_t& nearer =
          DistanceSquared(ends[0], position) < DistanceSquared(ends[1], position) ? ends[0]
                                                                                  : ends[1];
      if (Distance(nearer, position) < kVertexSnapFactor * nearest.distance) target = nearer;
    }
    MX_LINE_t line = MX_ENTITY_null;
    if (ToMXApi::Common::CreateLine(position, PreciseUnitVector(target - position), line) ==
        MX_ERROR_none) {
      lines.push_back(line);
      // The line starts at the vertex and has a unit direction, so its parameter is a length. A
      // target offset by (0, 3, 4) gives the interval 0 to 5.
      intervals.push_back({0.0, Distance(position, target)});
    }
  }
  if (lines.empty()) return;
  // If the cuts could not be laid, the list is emptied so that the caller deletes no vertices on
  // their account. The lines are only construction geometry and go in both cases.
  if (ToMXApi::Face::ProjectCurveGuarded(face, lines, intervals, true) != MX_ERROR_none) {
    vertices.clear();
  }
  ToMXApi::Geom::DeleteSingles(lines);
}

// Works only on an end with exactly one edge. Both outputs are null when it refuses for that
// reason.
bool NarrowRegionEnd::SplitCrossingEdge(MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  newVertex = MX_ENTITY_null;
  newEdge = MX_ENTITY_null;
  if (endEdges.size() != 1) return false;
  const MX_EDGE_t edge = endEdges.front();
  MX_VECTOR_t middle{};
  MX_CURVE_t curve = MX_ENTITY_null;
  // An edge with a curve is split at a parameter of that curve. One without a curve has no such
  // parameter, so the point is imprinted instead. Once a curve is found, a failure there does not
  // fall back to the imprint.
  if (ToMXApi::Edge::AskCurve(edge, curve) == MX_ERROR_none && curve != MX_ENTITY_null) {
    double param = 0.0;
    return ToMXApi::Edge::FindVectors(edge, middle) == MX_ERROR_none &&
           ToMXApi::Curve::ParameteriseVector(curve, middle, param) == MX_ERROR_none &&
           ToMXApi::Edge::SplitAtParam(edge, param, &newVertex, &newEdge) == MX_ERROR_none;
  }
  return ToMXApi::Edge::FindVectors(edge, middle) == MX_ERROR_none &&
         ToMXApi::Edge::ImprintPoint(edge, middle, newVertex, newEdge) == MX_ERROR_none;
}

// Opens the zip at both ends of an end's single edge. OpenZipAtFinEnd works at the end vertex of
// the fin it gets, so the start of the edge is reached through the fin before it in the loop.
bool NarrowRegion::PrepareCrossingEdgeEnds(NarrowFeatureManager& manager, MX_EDGE_t edge,
                                           MX_FACE_t face, double tolerance) {
  std::vector<int> fins;
  if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none || fins.size() != 1) {
    return false;
  }
  // The previous fin is asked before the first opening, because that adds an edge at the vertex
  // between the two fins.
  MX_FIN_t previous = MX_ENTITY_null;
  if (ToMXApi::Fin::AskPreviousInLoop(fins[0], previous) != MX_ERROR_none) return false;
  MX_EDGE_t opened = MX_ENTITY_null;
  return OpenZipAtFinEnd(manager, previous, tolerance, false, opened) &&
         OpenZipAtFinEnd(manager, fins[0], tolerance, true, opened);
}

// Doubles a short piece of the one edge that leaves the face at the fin's end vertex. The piece is
// cut to the length of the tolerance first, so the rest of that edge is not opened. The result is
// set only on success, but a failure after the cut leaves the cut in the model.
bool NarrowRegion::OpenZipAtFinEnd(NarrowFeatureManager& manager, MX_FIN_t fin, double tolerance,
                                   bool atEnd, MX_EDGE_t& edge) {
  edge = MX_ENTITY_null;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null;
  std::vector<int> atVertex;
  std::set<int> faceEdges;
  if (ToMXApi::Fin::AskEndVertex(fin, true, vertex) != MX_ERROR_none ||
      ToMXApi::Fin::AskFace(fin, face) != MX_ERROR_none ||
      ToMXApi::Vertex::AskOrientedEdgesVector(vertex, atVertex) != MX_ERROR_none ||
      ToMXApi::Face::AskEdgesSet(face, faceEdges) != MX_ERROR_none) {
    return false;
  }
  std::vector<int> leaving;
  for (const int e : atVertex) {
    if (!faceEdges.contains(e)) leaving.push_back(e);
  }
  // The edge to open must be unambiguous: with no edge leaving the face, or with several, nothing
  // has been changed yet and the call fails.
  if (leaving.size() != 1) return false;
  MX_EDGE_t piece = MX_ENTITY_null;
  if (!SplitEdgeNearVertex(manager, vertex, leaving[0], tolerance, piece)) return false;

  MX_POINT_t point = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  ScopedEntity pointCopy;
  ScopedGeomTag curveCopy;
  // The point and the curve are copied before the zip is opened, because the new vertex and the
  // new edge each need geometry of their own.
  if (MX_VERTEX_ask_point(vertex, &point) != MX_ERROR_none ||
      ToMXApi::Edge::AskOrientedCurve(piece, curve) != MX_ERROR_none ||
      ToMXApi::Common::CopyEntity(point, pointCopy.Out()) != MX_ERROR_none ||
      ToMXApi::Common::CopyEntity(curve, curveCopy.Out()) != MX_ERROR_none) {
    return false;
  }
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (MX_EDGE_euler_open_zip(piece, fin, &newVertex, &newEdge) != MX_ERROR_none ||
      ToMXApi::Vertex::ReplacePoint(newVertex, pointCopy.Get()) != MX_ERROR_none) {
    return false;
  }
  // The new vertex has taken over the copied point, so the scope must no longer delete it.
  pointCopy.Release();
  if (ToMXApi::Edge::AttachCurves(newEdge, curveCopy.Get()) != MX_ERROR_none ||
      ToMXApi::Topol::DeleteRedundantSingle(atEnd ? vertex : newVertex) != MX_ERROR_none) {
    return false;
  }
  edge = newEdge;
  manager.RecordSplit(leaving[0], newEdge);
  return true;
}

// Splits the edge where it leaves a sphere of the tolerance's radius around the vertex, and
// returns the part at the vertex. A straight edge from (0, 0, 0) to (10, 0, 0) with a tolerance of
// 0.1 is cut at x = 0.1.
bool NarrowRegion::SplitEdgeNearVertex(NarrowFeatureManager& manager, MX_VERTEX_t vertex,
                                       MX_EDGE_t edge, double tolerance, MX_EDGE_t& newEdge) {
  newEdge = MX_ENTITY_null;
  MX_VECTOR_t centre{};
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Vertex::AskPosition(vertex, centre) != MX_ERROR_none ||
      ToMXApi::Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none) {
    return false;
  }
  MX_SPHERE_t sphere = MX_ENTITY_null;
  const MX_SPHERE_form_t form{
      .placement = {.location = centre, .axis = {0, 0, 1}, .ref_direction = {1, 0, 0}},
      .radius = tolerance};
  if (ToMXApi::Common::CreateSphere(form, sphere) != MX_ERROR_none) return false;
  // Deletes the helper sphere on every way out from here on, including the early returns.
  struct DeleteSphere {
    MX_SPHERE_t sphere;
    ~DeleteSphere() { ToMXApi::Geom::DeleteWithOwners(sphere); }
  } deleteSphere{sphere};

  MX_INTERVAL_t interval{};
  std::vector<MX_VECTOR_t> positions;
  std::vector<MX_UV_t> uvs;
  std::vector<double> params;
  std::vector<MX_MEETING_t> kinds;
  // Exactly one crossing is accepted. An edge that ends inside the sphere has none, and one that
  // bends back into it has several, so the cut would be ambiguous.
  if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
      ToMXApi::Surf::IntersectCurve(sphere, curve, interval, positions, uvs, params, kinds) !=
          MX_ERROR_none ||
      params.size() != 1) {
    return false;
  }
  MX_EDGE_t piece = MX_ENTITY_null;
  if (ToMXApi::Edge::SplitAtParam(edge, params[0], nullptr, &piece) != MX_ERROR_none) return false;
  manager.RecordSplit(edge, piece);
  std::set<int> atVertex;
  if (ToMXApi::Vertex::AskEdgesSet(vertex, atVertex) != MX_ERROR_none) return false;
  // Either half may keep the old tag, so the vertex is asked which of them it holds. The result
  // can therefore be the edge that was passed in.
  if (atVertex.contains(edge)) {
    newEdge = edge;
  } else if (atVertex.contains(piece)) {
    newEdge = piece;
  } else {
    return false;
  }
  return true;
}

// Opens the edge into two along the fin, then merges the ends of both, one after the other.
bool NarrowRegionEnd::ReconnectAtVertex(MX_FACE_t face, MX_VERTEX_t vertex, MX_EDGE_t edge,
                                        MX_FIN_t fin, double tolerance) {
  bool gathered = true;
  bool tolerant = false;
  double precision = 0.0;
  if (ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none ||
      (tolerant && ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none)) {
    gathered = false;
  }
  MX_POINT_t point = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  ScopedEntity pointCopy;
  ScopedGeomTag curveCopy;
  if (ToMXApi::Vertex::AskPoint(vertex, point) != MX_ERROR_none ||
      ToMXApi::Common::CopyEntity(point, pointCopy.Out()) != MX_ERROR_none) {
    gathered = false;
  }
  // A tolerant edge is not asked for a curve, and its double is given none below.
  if (!tolerant && (ToMXApi::Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none ||
                    ToMXApi::Common::CopyEntity(curve, curveCopy.Out()) != MX_ERROR_none)) {
    gathered = false;
  }
  MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(edge, first, second) != MX_ERROR_none) gathered = false;
  // The end away from the vertex is noted while the edge still has its old ends, since opening the
  // zip changes the topology at the vertex.
  const MX_VERTEX_t farVertex = first == vertex ? second : first;

  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (MX_EDGE_euler_open_zip(edge, fin, &newVertex, &newEdge) != MX_ERROR_none ||
      ToMXApi::Vertex::ReplacePoint(newVertex, pointCopy.Get()) != MX_ERROR_none) {
    return false;
  }
  pointCopy.Release();
  if (!tolerant && ToMXApi::Edge::AttachCurves(newEdge, curveCopy.Get()) != MX_ERROR_none) {
    return false;
  }
  std::set<int> faces;
  if (ToMXApi::Edge::AskFacesSet(edge, faces) != MX_ERROR_none || !gathered) return false;
  const bool onFace = faces.contains(face);
  // The order depends on where the old edge lies after the opening: if it borders the face, the
  // new edge is merged first, otherwise the old one.
  const std::array<std::pair<MX_EDGE_t, MX_VERTEX_t>, 2> order =
      onFace ? std::array{std::pair{newEdge, newVertex}, std::pair{edge, vertex}}
             : std::array{std::pair{edge, vertex}, std::pair{newEdge, newVertex}};
  if (MergeVertices(order[0].first, order[0].second) != MX_ERROR_none) return false;
  // The tolerances at the far vertex are repaired between the two merges, and the second merge is
  // not tried if that fails.
  if (!RepairEdgeToleranceByCategory(farVertex, tolerance)) return false;
  return MergeVertices(order[1].first, order[1].second) == MX_ERROR_none;
}

}  // namespace mendrix
