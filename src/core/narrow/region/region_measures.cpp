// The measures of a region (its width, length and the width across one end), the vertices of an
// end, and the steps by which region growth decides how an end grows and takes edges into the
// sides.
#include <algorithm>
#include <array>
#include <optional>

#include "api/version.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

// Region growth is driven by distances between edges of the two sides. NextGrowthKind measures one
// end through MeasureWidth and names the reason the end must grow, or says that it is settled.
// GrowBothSides and GrowOneSide classify candidate edges, append the accepted ones to the side
// lists and hand the distance to WidenTo. The region's width and length hold running results, with
// a negative value for a measure that failed. Several rules depend on the version, so older and
// newer branches are both in use.
constexpr double kWider = 1e-8;
constexpr double kNoWidth = 1000.0;

// The growth steps change the side lists, the width and pendingEdges just on the paths that end in
// kTaken, so the other two answers leave these as they were.
enum GrowAnswer : int { kNotTaken = 0, kTaken = 1, kGrowFailed = 2 };

bool PicksEndVerticesByOrder(int version) { return IsVersionAtLeast(version, Release(29, 0, 0)); }
bool TakesFallbackPairs(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool ChecksEndFlags(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }

double SumOfLengths(const std::vector<int>& edges, NarrowFeatureManager& manager) {
  double sum = 0.0;
  for (const int edge : edges) {
    const double edgeLength = manager.GetEdgeLength(edge);
    // One edge without a length spoils the whole sum, because a partial sum would look like a
    // valid, shorter length. An empty list gives 0, which counts as measured.
    if (edgeLength < 0.0) return kNotMeasured;
    sum += edgeLength;
  }
  return sum;
}

// The vertex two edges share; where they share two, the one `pick` names of the first edge's pair
// (0 its start, 1 its end).
int SharedVertex(MX_EDGE_t first, MX_EDGE_t second, int pick, MX_VERTEX_t& vertex) {
  MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
  const int code = ToMXApi::Edge::AskSharedVertex(first, second, shared, secondShared);
  if (code != MX_ERROR_none) return code;
  // Edges that do not meet count as a failure, and `vertex` is left untouched on each failing
  // path.
  if (shared == MX_ENTITY_null) return MX_ERROR_failed;
  if (secondShared == MX_ENTITY_null) {
    vertex = shared;
    return MX_ERROR_none;
  }
  // Both edges run between the same two vertices here, so the choice rests on the first edge's own
  // direction, not on the order in which the kernel reported them.
  MX_VERTEX_t startVertex = MX_ENTITY_null, endVertex = MX_ENTITY_null;
  const int pair = ToMXApi::Edge::AskVertexPair(first, startVertex, endVertex);
  if (pair != MX_ERROR_none) return pair;
  vertex = pick == 0 ? startVertex : endVertex;
  return MX_ERROR_none;
}

// The older rule: the smaller or the larger of two shared vertices; 0 when the call fails.
MX_VERTEX_t SharedVertexByTag(MX_EDGE_t first, MX_EDGE_t second, bool larger) {
  MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(first, second, shared, secondShared) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  if (secondShared == MX_ENTITY_null) return shared;
  return larger ? std::max(shared, secondShared) : std::min(shared, secondShared);
}

// Whether the end of `edge` that meets the side's last edge is flagged; false when they meet at
// no vertex or at two. Nullopt on a kernel failure.
std::optional<bool> FlagAtJoint(MX_EDGE_t edge, const std::vector<int>& side, bool startFlag,
                                bool endFlag) {
  // Equal flags give the same answer at either end, so the joint need not be found, even for an
  // empty side.
  if (startFlag == endFlag) return startFlag;
  if (side.empty()) return false;
  MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(edge, side.back(), shared, secondShared) != MX_ERROR_none) {
    return std::nullopt;
  }
  if (shared == MX_ENTITY_null || secondShared != MX_ENTITY_null) return false;
  MX_VERTEX_t startVertex = MX_ENTITY_null;
  if (ToMXApi::Edge::AskEndVertex(edge, false, startVertex) != MX_ERROR_none) return std::nullopt;
  return shared == startVertex ? startFlag : endFlag;
}

MX_EDGE_t LastOf(const std::vector<int>& side) {
  return side.empty() ? MX_ENTITY_null : side.back();
}

}  // namespace

// Keeps the largest distance so far. A failed distance makes the width negative, and the first
// test then holds on later calls too, so a good distance cannot hide the earlier failure.
void NarrowRegion::WidenTo(double distance) {
  if (distance < 0.0 || width < 0.0) {
    width = kNotMeasured;
  } else if (distance - width > kWider) {
    // Growth of up to 1e-8 is ignored: a width of 0.2 stays when 0.200000005 comes in, but becomes
    // 0.3 when 0.3 does.
    width = distance;
  }
}

double NarrowRegion::SideLength(const std::vector<int>& edges,
                                NarrowFeatureManager& manager) const {
  return SumOfLengths(edges, manager);
}

// The result is cached in `length`, so a change to the sides shows once `length` is negative
// again. The shorter side decides: sides of 4 and 5 give 4. If one side cannot be measured the
// other stands in; if neither can, the next call measures again.
double NarrowRegion::GetLength(NarrowFeatureManager& manager) {
  if (length >= 0.0) return length;
  const double lengthB = SideLength(sideB, manager);
  const double lengthA = SideLength(sideA, manager);
  if (lengthB < 0.0) {
    length = lengthA;
  } else if (lengthA < 0.0) {
    length = lengthB;
  } else {
    length = std::min(lengthA, lengthB);
  }
  return length;
}

MX_EDGE_t NarrowRegion::GetOpenEndEdgeOfSideB() const {
  if (!start.IsEmpty() && !finish.IsEmpty()) return MX_ENTITY_null;
  return LastOf(sideB);
}

// Reads edgeA, edgeB and endEdges, so these must be set first. endEdges has to run from side A to
// side B, because its first edge is matched with edgeA and its last with edgeB.
bool NarrowRegionEnd::ComputeVertices() {
  if (!PicksEndVerticesByOrder(version)) {
    // With no end edges both calls look at the same two edges. If these share vertices 12 and 15,
    // A gets 12 and B gets 15; if they share one vertex, both get it.
    vertexA = SharedVertexByTag(edgeA, endEdges.empty() ? edgeB : endEdges.front(), false);
    vertexB = SharedVertexByTag(edgeB, endEdges.empty() ? edgeA : endEdges.back(), true);
    return vertexA != MX_ENTITY_null && vertexB != MX_ENTITY_null;
  }
  if (endEdges.empty()) {
    MX_VERTEX_t vertex = MX_ENTITY_null;
    if (SharedVertex(edgeA, edgeB, 1, vertex) != MX_ERROR_none) return false;
    vertexA = vertexB = vertex;
    return true;
  }
  // The answer for A is kept aside so that vertexB is still looked for when vertexA cannot be
  // found.
  const bool foundA = SharedVertex(edgeA, endEdges.front(), 1, vertexA) == MX_ERROR_none;
  return SharedVertex(edgeB, endEdges.back(), 0, vertexB) == MX_ERROR_none && foundA;
}

int NarrowRegionEnd::MeasureWidth(NarrowFeatureManager& manager, double& width, int& nearEdge) {
  const double lengthA = manager.GetEdgeLength(edgeA);
  const double lengthB = manager.GetEdgeLength(edgeB);
  std::vector<int> path;
  if (ToMXApi::Edge::AskCommonVertices(edgeA, edgeB, path) != MX_ERROR_none) path.clear();
  width = kNoWidth;
  nearEdge = MX_ENTITY_null;
  const int code = manager.EdgeToEdgeDistance(edgeA, edgeB, width, &nearEdge, nullptr, nullptr);
  // For edges with a common vertex the width is capped by the shorter edge: lengths 3 and 5 with a
  // distance of 4 give 3. The cap needs a plain success; a fallback distance is passed on as it
  // is.
  if (code == MX_ERROR_none && !path.empty() &&
      (width - lengthA > kWider || width - lengthB > kWider)) {
    width = std::min(lengthA, lengthB);
  }
  return code;
}

// The end edges are tested first, then the gap, then the side edges, and the first test that fails
// decides. `entity` is the edge the answer is about and stays null for a settled end.
int NarrowRegionEnd::NextGrowthKind(NarrowFeatureManager& manager, int& entity) {
  const double tolerance = manager.tolerance;
  const double lengthA = manager.GetEdgeLength(edgeA);
  const double lengthB = manager.GetEdgeLength(edgeB);
  const double overLength = SumOfLengths(endEdges, manager) - tolerance;
  entity = MX_ENTITY_null;
  if (overLength > kWider) {
    entity = edgeA;
    return kEndTooLong;
  }
  double across = kNoWidth;
  int nearEdge = MX_ENTITY_null;
  const int code = MeasureWidth(manager, across, nearEdge);
  if (code == kDistanceByFallback) {
    if (across - tolerance > kWider) {
      entity = edgeA;
      return kSidesApart;
    }
    entity = nearEdge;
    return kSideEdgeTooShort;
  }
  if (code != MX_ERROR_none) {
    entity = edgeA;
    return kGapNotMeasured;
  }
  if (across - tolerance > kWider) {
    entity = edgeA;
    return kSidesApart;
  }
  // With a gap of 0.2, side edges of 3 and 2 settle the end. Lengths of 0.1 and 3 do not, and
  // edgeA is named as the shorter; equal lengths name edgeB.
  if (std::min(lengthA, lengthB) - across >= kWider) return kEndSettled;
  entity = lengthB - lengthA <= kWider ? edgeB : edgeA;
  return kSideEdgeTooShort;
}

// The two edges join together or not at all. They are compared with each other first, then each
// with the last edge of the opposite list, and the lists grow after all checks have passed.
int NarrowRegion::GrowBothSides(MX_EDGE_t edgeA, std::vector<int>& listA, MX_EDGE_t edgeB,
                                std::vector<int>& listB, NarrowFeatureManager& manager) {
  if (edgeA == MX_ENTITY_null || edgeB == MX_ENTITY_null || edgeA == edgeB) return kNotTaken;
  double distance = kNoWidth;
  MX_EDGE_t nearEdge = MX_ENTITY_null;
  std::array<bool, 4> flags{};
  const EdgePairCode pair = ClassifyEdgePair(edgeA, edgeB, manager, distance, nearEdge, flags);
  if (pair == kPairNotMeasured) return kGrowFailed;

  std::array<bool, 4> unused{};
  double crossDistance = 0.0;
  MX_EDGE_t crossNear = MX_ENTITY_null;
  int checkA = kPairWithin, checkB = kPairWithin;
  bool flagA = false, flagB = false;
  if (ChecksEndFlags(version)) {
    const std::optional<bool> atA = FlagAtJoint(edgeA, listA, flags[0], flags[1]);
    const std::optional<bool> atB = FlagAtJoint(edgeB, listB, flags[2], flags[3]);
    if (!atA || !atB) return kGrowFailed;
    flagA = *atA;
    flagB = *atB;
  }
  // A flagged joint skips the cross check and stands as apart by fallback, a value that does not
  // block the pair below and also satisfies fallbackCheck.
  checkA = flagA
               ? kPairApartByFallback
               : ClassifyEdgePair(edgeA, LastOf(listB), manager, crossDistance, crossNear, unused);
  checkB = flagB
               ? kPairApartByFallback
               : ClassifyEdgePair(edgeB, LastOf(listA), manager, crossDistance, crossNear, unused);
  if (checkA == kPairApart || checkA == kPairNotMeasured || checkB == kPairApart ||
      checkB == kPairNotMeasured) {
    return kNotTaken;
  }

  const auto fallbackCheck = [](int check) {
    return check == kPairApartByFallback || check == kPairWithinByFallback;
  };
  if (pair == kPairWithin) {
    listA.push_back(edgeA);
    listB.push_back(edgeB);
  } else if (pair == kPairWithinByFallbackNew && fallbackCheck(checkA) && fallbackCheck(checkB) &&
             TakesFallbackPairs(version)) {
    listA.push_back(edgeA);
    listB.push_back(edgeB);
    pendingEdges.insert(nearEdge == edgeA ? edgeA : edgeB);
  } else {
    return kNotTaken;
  }
  WidenTo(distance);
  return kTaken;
}

int NarrowRegion::GrowOneSide(MX_EDGE_t edge, std::vector<int>& list, MX_EDGE_t otherEdge,
                              std::vector<int>& otherList, NarrowFeatureManager& manager) {
  if (edge == MX_ENTITY_null) return kNotTaken;
  double distance = kNoWidth;
  MX_EDGE_t nearEdge = MX_ENTITY_null;
  std::array<bool, 4> flags{};
  const EdgePairCode code =
      ClassifyEdgePair(edge, LastOf(otherList), manager, distance, nearEdge, flags);
  switch (code) {
    case kPairWithin:
      list.push_back(edge);
      WidenTo(distance);
      return kTaken;
    case kPairWithinByFallback: {
      if (nearEdge != edge) return kNotTaken;
      if (TakesFallbackPairs(version)) {
        // The edge gives way if the other side's candidate is within reach of this list. The test
        // must run before the push, while LastOf(list) is still the old last edge.
        double crossDistance = 0.0;
        MX_EDGE_t crossNear = MX_ENTITY_null;
        const EdgePairCode cross =
            ClassifyEdgePair(otherEdge, LastOf(list), manager, crossDistance, crossNear, flags);
        if (cross == kPairWithin || cross == kPairWithinByFallbackNew) return kNotTaken;
      }
      pendingEdges.insert(edge);
      list.push_back(edge);
      WidenTo(distance);
      return kTaken;
    }
    case kPairWithinByFallbackNew:
      // The edge is taken whichever of the two is the near one, but it becomes pending just when
      // it is the near one itself.
      if (nearEdge == edge) pendingEdges.insert(edge);
      list.push_back(edge);
      WidenTo(distance);
      return kTaken;
    case kPairApart:
    case kPairApartByFallback: return kNotTaken;
    default: return kGrowFailed;
  }
}

}  // namespace mendrix
