// Vertices of an edge that lie closer than their precisions allow: ever stronger repairs, each
// followed by a check of the edge.
#include "core/healutil/merging/vertex_merging.h"

#include <algorithm>
#include <set>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/closed_edge_curves.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/merging/short_edge_cleaning.h"
#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/vertices/curve_convergence.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "core/smallent/small_entities.h"
#include "core/util/geometry/spheres.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/deletion.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// A vertex of at most this precision counts as exact.
constexpr double kExactVertexPrecision = 5e-9;
// Edges and vertices wider than this are brought down in the precision caps.
constexpr double kPrecisionCap = 0.0005;
// Slack for comparing a length or a vertex precision with the tolerance, so that values equal but
// for rounding fall on the same side.
constexpr double kLengthSlack = 1e-8;
// The distance between two vertices must pass a limit by more than this before they count as
// apart.
constexpr double kApartSlack = 1e-8;
constexpr int kPolylinePoints = 21;
// How much longer than the vertex sphere an edge, and each edge at its vertices, must be for the
// two vertices to be merged by splitting and merging edges.
constexpr double kMergedEdgeLengthFactor = 100.0;
constexpr double kNeighbourLengthFactor = 20.0;
constexpr int kBoxTreeMinEdges = 8;
// The kernel's code for a vertex whose precision is asked after it went.
constexpr int kVertexGone = 22;
// Floor for the precision given to a vertex when it is moved to its target point.
constexpr double kLeastTargetPrecision = 5e-9;
constexpr EdgePrecisionRequest kCappedPrecision{.keepExactEdges = true, .samples = 15};

// These predicates tie a step to the release from which it runs. Changing a release number changes
// the result for callers that ask for an older version.
bool ResetsTolerancesFirst(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool CollapsesShortEdgeBeside(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }
bool RemovesAtRepairTolerance(int version) { return IsVersionAtLeast(version, Release(37, 1, 1)); }
bool CleansShortEdges(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
bool GuardsShortEdgeCleaning(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool RemakesClosedNominalCurves(int version) {
  return IsVersionAtLeast(version, Release(37, 0, 7));
}
bool MergesVerticesApart(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }
bool TracksUnconvergedVertices(int version) { return IsVersionAtLeast(version, Release(38, 1, 0)); }
bool NeedsAFinToKnit(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
// This one runs the other way round: it holds only before 16.0.0.
bool MergesRingEdges(int version) { return !IsVersionAtLeast(version, Release(16, 0, 0)); }

// A vertex that cannot be asked, a null one included, gives 0. It then fails the tests against
// kExactVertexPrecision and kPrecisionCap and is left alone.
double PrecisionOrZero(MX_VERTEX_t vertex) {
  double precision = 0.0;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return 0.0;
  return precision;
}

// A failed query counts as an entity that is gone.
bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return ToMXApi::Common::EntityExistsLogical(entity, exists) == MX_ERROR_none && exists;
}

// The edge's vertex target: the curve ends first, then the vertex moved to them.
void RepairVertexOfEdges(MX_VERTEX_t vertex, double tolerance) {
  // The edges get a second try only after the point has been moved, because without a move nothing
  // has changed for them.
  if (RepairEdgeTolerance(vertex, tolerance, false, true, false)) return;
  if (RepairVertexPoint(vertex, tolerance, 0.0, false))
    RepairEdgeTolerance(vertex, tolerance, false, true, false);
}

}  // namespace

// The first steps alter precisions and points; from the short-edge step on, edges, faces and
// vertices may disappear. Each return of true must therefore come before any further use of
// handles that the step may have deleted. The vertices v0 and v1 are read once at the start, and
// the check after each group decides whether the next one is needed.
bool RemoveEdgeErrors::MergeVerticesAndEdges(bool useCheckOptions) {
  const MX_EDGE_t edge = currentFault_.entity1;
  ToMXApi::Edge::VertexPair vertices{MX_ENTITY_null, MX_ENTITY_null};
  ToMXApi::Edge::AskVertices(edge, vertices);
  const auto [v0, v1] = vertices;
  // Whether the edge now counts as repaired. A check that cannot be made says so only when the
  // merges have deleted the edge.
  const auto repaired = [&](bool byVersionCheck = false) {
    // Without useCheckOptions the test is the distance between the two original vertices; with it,
    // the test is the number of faults that the kernel finds on the edge.
    std::pair<MX_VERTEX_t, MX_VERTEX_t> pair{v0, v1};
    if (!useCheckOptions) return AreVerticesApart(&pair);
    int count = 0;
    // The check by version does not take checkOptions_, so the two counts can differ for the same
    // edge.
    const int code = byVersionCheck ? ToMXApi::Edge::CountFaults(edge, count, false)
                                    : ToMXApi::Edge::CountCheckFaults(edge, checkOptions_, count);
    if (code != MX_ERROR_none) return !Exists(edge);
    return count == 0;
  };

  // Vertex precisions.
  if (ResetsTolerancesFirst(version_)) ResetTolerancesAroundEdge(edge_);
  for (const MX_VERTEX_t vertex : {v0, v1}) {
    if (vertex == MX_ENTITY_null || (vertex == v1 && v1 == v0)) continue;
    ToMXApi::Vertex::OptimisePrecision(vertex, tolerance_);
  }
  if (repaired()) return true;

  // Vertex points and edge tolerances.
  const double p0 = PrecisionOrZero(v0), p1 = PrecisionOrZero(v1);
  for (const MX_VERTEX_t vertex : {v0, v1}) {
    std::vector<int> edges;
    ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
    for (const MX_EDGE_t at : edges) {
      // Edges with exactly one face have their precision set from the nominal curve, with the
      // user's tolerance rather than tolerance_.
      int faces = 0;
      if (ToMXApi::Edge::CountFaces(at, faces) == MX_ERROR_none && faces == 1)
        SetEdgePrecisionFromNominal(at, options_->tolerance);
    }
  }
  if (p0 > kExactVertexPrecision) RepairVertexOfEdges(v0, tolerance_);
  // On a closed edge v1 is the same vertex, and the call above has already dealt with it.
  if (p1 > kExactVertexPrecision && v1 != v0) RepairVertexOfEdges(v1, tolerance_);
  if (options_->clean_report != MND_clean_report_no) {
    // Repairing a vertex can change any edge that ends there, so the edges at both vertices are
    // tracked and not just this one.
    for (const MX_VERTEX_t vertex : {v0, v1}) {
      std::vector<int> edges;
      ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
      AddTrackedEntities(edges);
    }
  }
  if (repaired()) return true;

  // A short edge beside it.
  if (CollapsesShortEdgeBeside(version_) && p0 - tolerance_ < kLengthSlack) {
    // The collapse is open to edges for which this query succeeds and answers false. The condition
    // above also asks that v0's precision exceed tolerance_ by less than 1e-8.
    bool twoVertices = true;
    if (ToMXApi::Edge::IsFinsType3650(edge_, twoVertices) == MX_ERROR_none && !twoVertices &&
        CollapseShortEdge(edge_, tolerance_))
      return true;
  }

  // Small faces.
  bool oneVertex = false;
  ToMXApi::Edge::IsFinsType3651(edge, oneVertex);
  std::vector<int> faces;
  ToMXApi::Edge::AskFacesVector(edge, faces);
  for (const MX_FACE_t face : faces) {
    // The pair tells apart a face that is not small from one that is small but could not be
    // removed. Only the first kind gets another try at the wider size below.
    const auto removed = [&](double size, bool skipIfShortEdges) {
      bool small = false;
      double value = 0.0;
      if (IsSmallFace(face, size, small, value) != MX_ERROR_none) return std::pair{false, false};
      return std::pair{small, small && RemoveSmallFace(face, version_, size, skipIfShortEdges,
                                                       nullptr) == MX_ERROR_none};
    };
    const auto [small, gone] = removed(options_->tolerance, true);
    // The method stops at the first removal, since the edge and the other faces in the list may
    // have changed or gone with that face.
    if (gone) return true;
    // A second, wider size for faces that passed the first. With a tolerance of 1e-6 and a repair
    // tolerance of 1e-4, a face that is small at 1e-4 but not at 1e-6 is removed here. The options
    // must allow it and the second size must really be larger.
    if (!small && oneVertex && RemovesAtRepairTolerance(version_) &&
        options_->use_repair_tolerance && options_->repair_tolerance > options_->tolerance &&
        removed(options_->repair_tolerance, true).second)
      return true;
  }

  // Precision caps.
  ToMXApi::Edge::VertexPair now{MX_ENTITY_null, MX_ENTITY_null};
  // The vertices are asked again because the steps above may have replaced them.
  ToMXApi::Edge::AskVertices(edge, now);
  for (const MX_VERTEX_t vertex : now) {
    std::vector<int> edges;
    ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
    for (const MX_EDGE_t at : edges) {
      double precision = 0.0;
      // Only values above the cap are touched: an edge at 0.0008 is brought down, one at 0.0003
      // keeps its precision.
      if (ToMXApi::Edge::AskPrecision(at, precision) == MX_ERROR_none && precision > kPrecisionCap)
        SetEdgePrecision(at, tolerance_, kCappedPrecision);
    }
    // The vertex comes after its edges, so its repair sees their new precisions.
    if (PrecisionOrZero(vertex) > kPrecisionCap)
      RepairEdgeTolerance(vertex, tolerance_, false, true, false);
  }
  // The flag matters only with useCheckOptions; otherwise the distance test runs as before.
  if (repaired(/*byVersionCheck=*/true)) return true;

  if (CleansShortEdges(version_) && v1 != v0) {
    // Short-edge clean-up.
    MX_VECTOR_t x0{}, x1{}, centre{};
    double a = 0.0, b = 0.0, r = 0.0;
    // All three calls must succeed before x0, x1 and r can be used. The merge further down depends
    // on this flag too.
    const bool measured = ToMXApi::Vertex::AskPrecisionAndPosition(v0, x0, a) == MX_ERROR_none &&
                          ToMXApi::Vertex::AskPrecisionAndPosition(v1, x1, b) == MX_ERROR_none &&
                          EnclosingSphereOfTwo(x0, a, x1, b, centre, r);
    // The clean-up is allowed only while the sphere round both vertex spheres has a radius below
    // tolerance_, so what is collapsed stays within the tolerance.
    if (measured && tolerance_ > r) {
      // Success does not end the method here. The steps below still run, and the later checks
      // decide the result.
      bool cleaned = CleanShortEdge(edge, version_, tolerance_, GuardsShortEdgeCleaning(version_));
      if (!cleaned) {
        bool offFaces = false;
        double missing = 0.0;
        // A closer look at a periodic curve that leaves its faces. If the amount reported is
        // within tolerance_, the clean-up is tried again with its guard off and its last flag on.
        if (PeriodicEdgeCurveOffFaces(edge, offFaces, version_, &missing) && offFaces &&
            tolerance_ > missing) {
          if (CleanShortEdge(edge, version_, tolerance_, false, true)) return true;
        }
        if (RemakesClosedNominalCurves(version_))
          ReplaceClosedNominalCurveBySpline(edge, version_, options_->tolerance);
      }
    }

    // Merging two vertices apart.
    int count = 0;
    // The merge is for edges that still have faults; a count of zero or a failed count passes it
    // by.
    if (MergesVerticesApart(version_) && measured &&
        ToMXApi::Edge::CountFaults(edge, count, false) == MX_ERROR_none && count > 0) {
      const double d = Distance(x0, x1);
      bool oneFin = false;
      double length = 0.0;
      // The vertices must be closer than tolerance_ while the edge between them is long. With r =
      // 1e-5 the edge must be longer than 1e-3, and each edge at the vertices at least 2e-4 long,
      // so that the merge does not swallow a whole edge.
      if (ToMXApi::Edge::IsType3701(edge, oneFin) == MX_ERROR_none && oneFin && tolerance_ > d &&
          EdgePolylineLength(edge, length, kPolylinePoints) &&
          length > kMergedEdgeLengthFactor * r) {
        std::set<int> around;
        // The second call adds to the set that the first one filled. Being a set, it holds this
        // edge once although it touches both vertices.
        const bool asked =
            ToMXApi::Vertex::AskEdgesSet(v0, around) == MX_ERROR_none &&
            ToMXApi::Vertex::AskEdgesSet(v1, around, Existing::kKeep) == MX_ERROR_none;
        bool longEnough = true;
        for (const MX_EDGE_t at : around) {
          double atLength = 0.0;
          // An edge that cannot be measured counts as too short, and one such edge is enough to
          // call off the merge.
          if (!EdgePolylineLength(at, atLength, kPolylinePoints) ||
              atLength < kNeighbourLengthFactor * r) {
            longEnough = false;
            break;
          }
        }
        MX_VERTEX_t survivor = MX_ENTITY_null;
        if (asked && longEnough && MergeTwoVertices(v0, v1, version_, &survivor)) {
          // The vertex that remains now also serves the edges of the other one, so the edge ends
          // are fitted to it before success is reported.
          RepairEdgeTolerance(survivor, tolerance_, false, true, false);
          return true;
        }
      }
    }
  }

  // MergeAtMidpoint makes its changes and returns false, so the check after it is what settles the
  // result.
  if (MergeAtMidpoint(edge, v0, v1) || repaired()) return true;

  // Knitting the edges on either side.
  const MX_FIN_t fin = MXCall::EdgeAskFirstFin(edge);
  // From 33.1.4 on, an edge without fins ends here unrepaired, as it has no neighbours in a loop.
  if (fin == MX_ENTITY_null && NeedsAFinToKnit(version_)) return false;
  // The fins before and after this one in the loop belong to the edges on either side. In a loop
  // A, B, C with this edge at B, the knitting receives C and A.
  const MX_FIN_t previous = MXCall::FinAskPreviousInLoop(fin);
  const MX_FIN_t next = MXCall::FinAskNextInLoop(fin);
  int count = 0;
  // This last check uses checkOptions_ whatever useCheckOptions says, and a count that fails means
  // no success, even if the edge is gone.
  return KnitNeighbourFins(next, previous, tolerance_) &&
         ToMXApi::Edge::CountCheckFaults(edge, checkOptions_, count) == MX_ERROR_none && count == 0;
}

// The vertices are merged when their spheres together are longer than the edge and the tolerance
// is more than twice that sum. With a = 2e-7, b = 3e-7, a length of 4e-7 and a tolerance of 2e-6,
// 5e-7 exceeds 4e-7 and 2e-6 exceeds 1e-6, so they merge. Otherwise the precisions alone are
// worked on.
bool RemoveEdgeErrors::MergeAtMidpoint(MX_EDGE_t edge, MX_VERTEX_t v0, MX_VERTEX_t v1) {
  const double a = PrecisionOrZero(v0), b = PrecisionOrZero(v1);
  MX_POINT_t point0 = MX_ENTITY_null, point1 = MX_ENTITY_null, midpoint = MX_ENTITY_null;
  MX_POINT_form_t x0{}, x1{};
  ToMXApi::Vertex::AskPoint(v0, point0);
  ToMXApi::Vertex::AskPoint(v1, point1);
  ToMXApi::Common::AskPoint(point0, x0);
  ToMXApi::Common::AskPoint(point1, x1);
  // The midpoint is made first, while both positions can still be read; the merge takes v1 away.
  ToMXApi::Common::CreatePoint(Midpoint(x0.position, x1.position), midpoint);
  const double length = AskEdgeLength(edge, false);
  bool midpointTaken = false;
  if (a + b > length && options_->tolerance > 2.0 * (a + b)) {
    if (ToMXApi::Edge::MergeVertices(edge, v1) == MX_ERROR_none) {
      // The mark is set after the merge, so rolling back restores v0's point but does not undo the
      // merge. The midpoint is older than the mark and outlives a rollback.
      ScopedMark mark;
      if (ToMXApi::Common::DeleteEntity(point0) != MX_ERROR_none ||
          ToMXApi::Vertex::ReplacePoint(v0, midpoint) != MX_ERROR_none) {
        mark.RollBack();
      } else {
        midpointTaken = true;
        RepairEdgeTolerance(v0, tolerance_, false, true, false);
      }
    }
  } else {
    // The vertices stay separate here, so the edge's precision is reset first and each vertex is
    // then optimised against it.
    ToMXApi::Edge::ResetPrecisionGuarded(edge, false);
    OptimiseVertex(v0, tolerance_);
    OptimiseVertex(v1, tolerance_);
  }
  if (TracksUnconvergedVertices(version_)) {
    ToMXApi::Edge::VertexPair pair{MX_ENTITY_null, MX_ENTITY_null};
    // The ends are asked afresh, because v1 no longer exists if the merge above went through.
    if (ToMXApi::Edge::AskVertices(edge_, pair) == MX_ERROR_none && pair[0] != MX_ENTITY_null) {
      for (const MX_VERTEX_t vertex : pair) {
        if (vertex == MX_ENTITY_null || (vertex == pair[1] && pair[1] == pair[0]) ||
            trackedSets_->Vertices().contains(vertex))
          continue;
        // A vertex for which this test fails at the repair tolerance is added to the tracked set.
        // Vertices already in the set are not tested again.
        if (!CurveBoxTreePairs(vertex, version_, options_->repair_tolerance, kBoxTreeMinEdges))
          trackedSets_->AddVertex(vertex, true, true);
      }
    }
  }
  // Once v0 has taken the midpoint it belongs to the vertex. In the other cases nothing uses it,
  // and it would stay behind as a loose point.
  if (!midpointTaken && midpoint != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(midpoint);
  return false;
}

// Edges come before vertices, so that the target point of each vertex is found with the edges' new
// precisions in place.
void RemoveEdgeErrors::ResetTolerancesAroundEdge(MX_EDGE_t edge) {
  const auto reset = [&](MX_EDGE_t each) {
    bool tolerant = false;
    if (ToMXApi::Edge::IsTolerant(each, tolerant) == MX_ERROR_none && tolerant)
      ToMXApi::Edge::OptimisePrecisionByVersion(each, tolerance_, false);
  };
  reset(edge);
  std::vector<int> neighbours;
  // If the neighbours cannot be found, only their reset is skipped; the edge's own vertices are
  // still handled.
  if (ToMXApi::Edge::AskVertexNeighbourEdges(edge, neighbours) == MX_ERROR_none) {
    for (const MX_EDGE_t neighbour : neighbours) reset(neighbour);
  }
  // A set, so the single vertex of a closed edge is moved once.
  std::set<int> vertices;
  if (ToMXApi::Edge::AskVerticesSet(edge, vertices) != MX_ERROR_none) return;
  for (const MX_VERTEX_t vertex : vertices) {
    MX_VECTOR_t centre{};
    double radius = 0.0;
    if (!VertexTargetPoint(vertex, MX_ENTITY_null, centre, radius, true)) continue;
    // The target radius can be as small as zero; the floor then gives the vertex 5e-9.
    ToMXApi::Vertex::SetPrecisionAndMove(vertex, centre, std::max(radius, kLeastTargetPrecision));
  }
}

// True means that the distance passes either limit: the sum of the three precisions, or the
// largest of tolerance_ and the vertex precisions. With a tolerance of 1e-5, all precisions at
// 1e-6 and d = 5e-6, the sum is 3e-6 and is passed by 2e-6, so the result is true even though d is
// below the tolerance.
bool RemoveEdgeErrors::AreVerticesApart(const std::pair<MX_VERTEX_t, MX_VERTEX_t>* vertices) {
  double first = 0.0, second = 0.0;
  int code = ToMXApi::Vertex::AskPrecision(vertices->first, first);
  // The second vertex is asked only if the first answered, so the code tested below is that of the
  // first failure.
  if (code == MX_ERROR_none) code = ToMXApi::Vertex::AskPrecision(vertices->second, second);
  // A vertex that a merge has removed can no longer be too close to the other, so this counts as
  // repaired. Other errors count as not repaired.
  if (code == kVertexGone) return true;
  if (code != MX_ERROR_none) return false;
  const double bound = std::max({tolerance_, first, second});
  double edgePrecision = 0.0;
  MX_VECTOR_t x0{}, x1{};
  if (ToMXApi::Edge::AskPrecision(currentFault_.entity1, edgePrecision) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(vertices->first, x0) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(vertices->second, x1) != MX_ERROR_none)
    return false;
  const double d = Distance(x0, x1);
  return d - (edgePrecision + first + second) > kApartSlack || d - bound > kApartSlack;
}

// Works on edges no longer than the tolerance plus the slack. The neighbours are checked before
// anything is changed, so those refusals leave the body as it was.
bool RemoveEdgeErrors::CollapseShortEdge(MX_EDGE_t edge, double tolerance) {
  if (AskEdgeLength(edge, false) - tolerance >= kLengthSlack) return false;
  ToMXApi::Edge::VertexPair vertices{MX_ENTITY_null, MX_ENTITY_null};
  ToMXApi::Edge::AskVertices(edge, vertices);
  const auto [v0, v1] = vertices;
  std::vector<int> atStart;
  ToMXApi::Vertex::AskOrientedEdgesVector(v0, atStart);
  for (const MX_EDGE_t other : atStart) {
    if (other == edge) continue;
    ToMXApi::Edge::VertexPair ends{MX_ENTITY_null, MX_ENTITY_null};
    // Only closed edges at the start vertex matter here. If one of them is itself within the
    // tolerance, the collapse is refused.
    if (ToMXApi::Edge::AskVertices(other, ends) != MX_ERROR_none || ends[0] != ends[1]) continue;
    if (AskEdgeLength(other, false) - tolerance <= kLengthSlack) return false;
  }
  // The vertex that a merge names is the one that goes: V1 stays when V0 is merged into it.
  MX_VERTEX_t kept = v0;
  // A closed edge, or one without a start vertex, has no two ends to merge. From 16.0.0 on it
  // takes the branch that deletes the edge.
  const bool open = v0 != MX_ENTITY_null && v1 != v0;
  if (open || MergesRingEdges(version_)) {
    if (ToMXApi::Edge::MergeVertices(edge, v0) != MX_ERROR_none) return false;
    kept = v1;
  } else {
    bool oneFin = false;
    // Deletion is limited to edges that this query confirms; a failed query refuses the edge as
    // well. The vertex v0 stays as the one to repair.
    if (ToMXApi::Edge::IsType3701(edge, oneFin) != MX_ERROR_none || !oneFin ||
        ToMXApi::Edge::DeleteGuarded(edge, true) != MX_ERROR_none)
      return false;
  }
  // The remaining vertex has to fit the edges that ended at the vanished one, so their ends are
  // repaired against it.
  RepairEdgeTolerance(kept, tolerance_, false, true, false);
  return true;
}

}  // namespace mendrix
