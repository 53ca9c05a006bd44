/*
 * Prepares pairs of edges for one and the same merge and turns its code into a yes or no. Every
 * knit goes through Knit; the callers differ in how they find the second edge, which options they
 * set and what they make of the faults that come back. KnitTraced looks at the code alone,
 * MergeEdgesWithinTolerance compares the faults with a list taken before the knit, and
 * MergeFaceEdges rolls back on any fault when guarded.
 */
#include "core/healutil/merging/knitting.h"

#include <algorithm>
#include <set>
#include <vector>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/codes.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

int Knit(MX_EDGE_t first, MX_EDGE_t second, double tolerance, const EdgeMergeOptions& options,
         std::vector<FaultRecord>& faults) {
  std::vector<TrackRecord> discarded;
  return MergeEdgesAtVertices(first, second, tolerance, discarded, faults, options);
}

bool KnitTraced(MX_EDGE_t first, MX_EDGE_t second, double tolerance, bool skipEdgeRepair) {
  std::vector<FaultRecord> faults;
  // The face check is switched on for the merge itself; the faults it lists do not change the
  // answer here.
  const int code =
      Knit(first, second, tolerance,
           {.checkOverlap = true, .checkFaces = true, .skipEdgeRepair = skipEdgeRepair}, faults);
  if (code != MergeCode::kMerged) {
    DebugTrace("Knitting failed with Error code %d\n : edge1 = %d, Edge2 = %d\n", code, first,
               second);
  }
  return code == MergeCode::kMerged;
}

bool JoinsVertices(MX_EDGE_t edge, const ToMXApi::Edge::VertexPair& ends) {
  ToMXApi::Edge::VertexPair own{};
  if (ToMXApi::Edge::AskVertices(edge, own) != MX_ERROR_none) return false;
  // Direction does not matter: an edge from 5 to 9 also joins 9 and 5.
  return (own[0] == ends[0] && own[1] == ends[1]) || (own[0] == ends[1] && own[1] == ends[0]);
}

// Gives one of the edges the tolerance as its precision, trying the less intrusive ways first.
void RaisePrecisionTo(MX_EDGE_t first, MX_EDGE_t second, double tolerance) {
  // The first call that succeeds ends the sequence, so at most one of the edges is given the
  // precision here. The repair at the ends of the first edge comes only after both have refused,
  // and both are then tried again. If that fails too, the caller knits all the same.
  if (ToMXApi::Edge::SetPrecision(first, tolerance) == MX_ERROR_none) return;
  if (ToMXApi::Edge::SetPrecision(second, tolerance) == MX_ERROR_none) return;
  if (!RepairEdgeEndTolerances(first, tolerance, true, false)) return;
  if (ToMXApi::Edge::SetPrecision(first, tolerance) == MX_ERROR_none) return;
  ToMXApi::Edge::SetPrecision(second, tolerance);
}

// The faults of the faces at and around both edges; false when they cannot all be asked.
bool FaultsAround(MX_EDGE_t first, MX_EDGE_t second, std::vector<FaultRecord>& faults) {
  // A set, because the two edges usually have neighbours in common, and a face checked twice would
  // list its faults twice. Existing::kKeep lets the second query add to the first.
  std::set<int> faces;
  if (ToMXApi::Edge::AskNeighbourFacesSet(first, faces, Existing::kKeep) != MX_ERROR_none ||
      ToMXApi::Edge::AskNeighbourFacesSet(second, faces, Existing::kKeep) != MX_ERROR_none) {
    return false;
  }
  for (const MX_FACE_t face : faces)
    ToMXApi::Face::CheckFaultsByVersion(face, faults, Existing::kKeep);
  return true;
}

// Whether the knit left only faults that were there before it.
bool AddsNoFaults(const std::vector<FaultRecord>& before, const std::vector<FaultRecord>& after) {
  // The size test catches a fault that has multiplied: A before and A, A after is refused. The
  // search below compares kinds only, so A, B before and A, A after passes.
  if (before.size() < after.size()) return false;
  return std::ranges::all_of(after, [&before](const FaultRecord& fault) {
    return std::ranges::any_of(
        before, [&fault](const FaultRecord& old) { return FaultRecordsEqual(fault, old); });
  });
}

}  // namespace

bool KnitEdgePair(MX_EDGE_t first, MX_EDGE_t second, double tolerance, bool skipEdgeRepair) {
  return KnitTraced(first, second, tolerance, skipEdgeRepair);
}

bool KnitEdgesAtVertex(MX_EDGE_t edge, double tolerance, bool skipEdgeRepair) {
  ToMXApi::Edge::VertexPair ends{};
  if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none) return false;
  if (ends[0] == MX_ENTITY_null && ends[1] == MX_ENTITY_null) return true;
  std::vector<int> atStart;
  // A twin must touch both ends, so looking through the edges at the start vertex is enough. If
  // this query leaves the list empty, the answer is the same as for no twin.
  ToMXApi::Vertex::AskOrientedEdgesVector(ends[0], atStart);
  const auto twin = std::ranges::find_if(
      atStart, [&](MX_EDGE_t other) { return other != edge && JoinsVertices(other, ends); });
  if (twin == atStart.end()) return true;
  return KnitTraced(edge, *twin, tolerance, skipEdgeRepair);
}

bool MergeEdgesWithinTolerance(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                               bool allowCommonFace, bool checkFaces, bool skipEdgeRepair) {
  double firstPrecision = 0.0;
  double secondPrecision = 0.0;
  if (ToMXApi::Edge::AskPrecision(first, firstPrecision) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(second, secondPrecision) != MX_ERROR_none) {
    return false;
  }
  // Precisions 0.01 and 0.05 stay as they are for a tolerance of 0.03, because one of them already
  // exceeds it; a tolerance of 0.1 raises.
  if (tolerance > firstPrecision && tolerance > secondPrecision)
    RaisePrecisionTo(first, second, tolerance);

  // Faces that cannot all be asked leave no faults to compare with.
  std::vector<FaultRecord> before;
  // Must come before the knit, which changes the faces, but after the precision is raised, so that
  // faults caused by the raising count as old ones. If the list stays empty, any fault after the
  // knit counts as new.
  if (checkFaces) FaultsAround(first, second, before);
  std::vector<FaultRecord> after;
  const int code = Knit(first, second, tolerance,
                        {.checkFaces = checkFaces,
                         .allowCommonFace = allowCommonFace,
                         .skipEdgeRepair = skipEdgeRepair},
                        after);
  if (code != MergeCode::kMerged) return false;
  return !checkFaces || after.empty() || AddsNoFaults(before, after);
}

bool MergeFaceEdges(MX_FACE_t face, double tolerance, bool guarded) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none || edges.size() != 2)
    return false;
  ScopedMark mark(guarded);
  std::vector<FaultRecord> faults;
  const int code =
      Knit(edges[0], edges[1], tolerance, {.checkOverlap = true, .checkFaces = guarded}, faults);
  // Without `guarded` the faces are not checked, and the merge code alone decides.
  const bool merged = code == MergeCode::kMerged && (!guarded || faults.empty());
  if (!merged) mark.RollBack();
  return merged;
}

}  // namespace mendrix
