#include "core/healutil/merging/knitting.h"

#include <algorithm>
#include <vector>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "kernel/codes.h"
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
  return (own[0] == ends[0] && own[1] == ends[1]) || (own[0] == ends[1] && own[1] == ends[0]);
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
  ToMXApi::Vertex::AskOrientedEdgesVector(ends[0], atStart);
  const auto twin = std::ranges::find_if(
      atStart, [&](MX_EDGE_t other) { return other != edge && JoinsVertices(other, ends); });
  if (twin == atStart.end()) return true;
  return KnitTraced(edge, *twin, tolerance, skipEdgeRepair);
}

bool MergeFaceEdges(MX_FACE_t face, double tolerance, bool guarded) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none || edges.size() != 2)
    return false;
  ScopedMark mark(guarded);
  std::vector<FaultRecord> faults;
  const int code =
      Knit(edges[0], edges[1], tolerance, {.checkOverlap = true, .checkFaces = guarded}, faults);
  const bool merged = code == MergeCode::kMerged && (!guarded || faults.empty());
  if (!merged) mark.RollBack();
  return merged;
}

}  // namespace mendrix
