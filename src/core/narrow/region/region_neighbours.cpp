// A region's relation to its face: whether it covers the face, whether it is gone, the edges that
// continue its sides beyond its ends, and the repair of an end at its two vertices.
#include <algorithm>
#include <set>

#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/faces.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"

namespace mendrix {
namespace {

// Gone unless two or more edges are left, or the one left is a side's outer edge.
bool IsGoneBy(const std::vector<int>& left, MX_EDGE_t first, MX_EDGE_t last) {
  if (left.size() >= 2) return false;
  if (left.size() == 1) return left.front() == first || left.front() == last;
  return true;
}

}  // namespace

bool NarrowRegionEnd::ReconnectAtVertices(MX_FACE_t face, MX_EDGE_t fallbackEdge,
                                          double tolerance) {
  // An end without end edges has nothing to reconnect and counts as done.
  if (endEdges.empty()) return true;
  bool answer = false;
  for (const MX_VERTEX_t vertex : {vertexA, vertexB}) {
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_FIN_t fin = MX_ENTITY_null;
    // Edge and fin are looked up inside the loop, so the search at vertexB sees the face as the
    // work at vertexA left it. A failure at vertexB does not undo the work at vertexA.
    if (!FindEdgeAndFinAtVertex(face, vertex, fallbackEdge, edge, fin) || edge == MX_ENTITY_null ||
        fin == MX_ENTITY_null) {
      return false;
    }
    answer = ReconnectAtVertex(face, vertex, edge, fin, tolerance);
    if (!answer) return false;
  }
  return answer;
}

// Walks two fins outwards from each side fin, both ways. In a loop of fins 1 to 6 with side fins 2
// and 5, fin 2 gives the edge pairs (3,4) and (1,6), and fin 5 gives (6,1) and (4,3), so a gap is
// reported from both its sides. The lists are appended to, not cleared.
bool NarrowRegion::PairEndNeighbourEdges(MX_FACE_t face, std::vector<int>& listA,
                                         std::vector<int>& listB) const {
  std::vector<int> faceFins, sideFinList;
  if (ToMXApi::Face::AskFinsVector(face, faceFins) == MX_ERROR_none &&
      CollectSideFinsOnFace(face, sideFinList)) {
    const std::set<int> sideFins(sideFinList.begin(), sideFinList.end());
    const auto pairBeyond = [&](MX_FIN_t fin, bool forward) {
      MX_FIN_t first = MX_ENTITY_null, second = MX_ENTITY_null;
      const bool found = ToMXApi::Fin::AskNextOrPrevious(fin, forward, first) == MX_ERROR_none &&
                         ToMXApi::Fin::AskNextOrPrevious(first, forward, second) == MX_ERROR_none;
      // Meeting another side fin within two steps means there is no pair to add here. That is no
      // failure, so the answer is true and the walk goes on; false is kept for kernel failures,
      // which end it.
      if (found && (sideFins.contains(first) || sideFins.contains(second))) return true;
      MX_EDGE_t edgeOfFirst = MX_ENTITY_null, edgeOfSecond = MX_ENTITY_null;
      if (!found || ToMXApi::Fin::AskEdge(first, edgeOfFirst) != MX_ERROR_none ||
          ToMXApi::Fin::AskEdge(second, edgeOfSecond) != MX_ERROR_none) {
        return false;
      }
      listA.push_back(edgeOfFirst);
      listB.push_back(edgeOfSecond);
      return true;
    };
    for (const int fin : sideFinList) {
      if (!pairBeyond(fin, true) || !pairBeyond(fin, false)) break;
    }
  }
  return !listA.empty() && listA.size() == listB.size();
}

bool NarrowRegion::CoversFace(MX_FACE_t face) const {
  std::set<int> faceEdges;
  if (ToMXApi::Face::AskEdgesSet(face, faceEdges) != MX_ERROR_none) return false;
  std::vector<int> all;
  GetAllEdges(all);
  // Equal counts plus containment amount to equal sets as long as GetAllEdges lists no edge twice.
  return faceEdges.size() == all.size() &&
         std::all_of(all.begin(), all.end(),
                     [&faceEdges](int edge) { return faceEdges.contains(edge); });
}

// The return value says whether the question could be answered, and `gone` holds the answer.
// Callers must check the return value first, since `gone` is also false after a failure.
bool NarrowRegion::IsGone(NarrowFeatureManager& manager, bool& gone) const {
  gone = false;
  if (removed) {
    gone = true;
    return true;
  }
  int face = MX_ENTITY_null;
  if (!manager.AskSeedEntity(index, face)) return false;
  if (face == MX_ENTITY_null || state == FaceNarrowness::kUnclassified) return false;
  if (HasEdges()) {
    gone = !IsEntity(face);
    return true;
  }

  std::set<int> faceEdges;
  if (ToMXApi::Face::AskEdgesSet(face, faceEdges) != MX_ERROR_none) return false;
  std::vector<int> leftA = sideA, leftB = sideB;
  RemoveDeadEntities(leftA);
  RemoveDeadEntities(leftB);
  // An outer edge counts just while it still leads its side: if side A was 7, 8 and 7 is dead,
  // leftA starts with 8 and `first` is null.
  const MX_EDGE_t first =
      !leftA.empty() && leftA.front() == sideA.front() ? leftA.front() : MX_ENTITY_null;
  const MX_EDGE_t last =
      !leftB.empty() && leftB.back() == sideB.back() ? leftB.back() : MX_ENTITY_null;
  std::vector<int> left = leftA;
  left.insert(left.end(), leftB.begin(), leftB.end());
  std::vector<int> common;
  std::copy_if(left.begin(), left.end(), std::back_inserter(common),
               [&faceEdges](int edge) { return faceEdges.contains(edge); });

  if (state == FaceNarrowness::kNarrow) {
    gone = IsGoneBy(common, first, last);
    return true;
  }
  // A live side edge that is no longer on the face settles the question: the region is reported as
  // not gone.
  if (common.size() != left.size()) return true;
  std::vector<int> bounding;
  // Laminar edges do not count as bounding, and an edge whose query fails is left out in the same
  // way.
  for (const int edge : common) {
    bool laminar = true;
    if (ToMXApi::Edge::IsLaminar(edge, laminar) == MX_ERROR_none && !laminar) {
      bounding.push_back(edge);
    }
  }
  gone = IsGoneBy(bounding, first, last);
  return true;
}

}  // namespace mendrix
