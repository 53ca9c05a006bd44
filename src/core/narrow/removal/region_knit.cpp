// The knit removal of regions with mesh or mixed edges: the sides are cut into matching pairs of
// pieces, their precisions loosened so that the kernel can join them, and all pairs are knitted in
// one call. A region with end edges has its ends dealt with first, or loses a smooth side as
// redundant.
#include <algorithm>
#include <iterator>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/queries/edge_points.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/narrow/region/smooth_side.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/edits.h"
#include "kernel/face/face_lists.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

// The measured distance is widened by a twentieth before it is held against the tolerance, and the
// widened value is also the tolerance of the imprint.
constexpr double kKnitDistanceFactor = 1.05;
constexpr double kParting = 1e-8;
// Two shares of 0.6 add up to 1.2 times the distance, so the two edges together reach across the
// gap with some to spare.
constexpr double kLoosenedShare = 0.6;    // of the pair's distance
constexpr double kLoosenedCeiling = 0.5;  // of the tolerance
constexpr double kCloseTo = 1e-8;

bool OrdersSidesByFaces(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

// The vertices of an end's edges and the faces beyond them.
struct EndSurroundings {
  std::vector<int> vertices;
  std::vector<int> farFaces;
};

// Must be called before the end is split or knitted, because it reads the vertices and faces from
// the end edges as they are. Vertices shared by two end edges are listed twice.
EndSurroundings Surroundings(const NarrowRegionEnd& end, MX_FACE_t face) {
  EndSurroundings around;
  for (const int edge : end.endEdges) {
    MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
    ToMXApi::Edge::AskVertexPair(edge, first, second);
    for (const MX_VERTEX_t vertex : {first, second}) {
      if (vertex != MX_ENTITY_null) around.vertices.push_back(vertex);
    }
    std::vector<int> faces;
    ToMXApi::Edge::AskFacesVector(edge, faces);
    std::copy_if(faces.begin(), faces.end(), std::back_inserter(around.farFaces),
                 [face](int other) { return other != face; });
  }
  return around;
}

// End vertices that are gone are recorded as replaced by the vertex left between the faces.
void RecordEndVertices(NarrowFeatureManager& manager, const std::vector<int>& vertices,
                       MX_VERTEX_t left) {
  // Without a surviving vertex there is nothing to point the old ones to, so no replacement is
  // recorded.
  if (left == MX_ENTITY_null || !ToMXApi::Common::EntityExists(left)) return;
  for (const int vertex : vertices) {
    if (!ToMXApi::Common::EntityExists(vertex)) manager.RecordReplacement(vertex, left);
  }
}

void Append(std::vector<int>& list, const std::vector<int>& more) {
  list.insert(list.end(), more.begin(), more.end());
}

// The pairs of pieces that the knit joins, walked from the first end. False after a failure; the
// pairs found until then stay. With `fromEnd`, the first pair corresponds at the first end's
// vertices.
bool PairSides(NarrowRegion& region, NarrowFeatureManager& manager, double tolerance, bool fromEnd,
               std::vector<int>& pairedA, std::vector<int>& pairedB) {
  pairedA.clear();
  pairedB.clear();
  const std::vector<int>& sideA = region.sideA;
  const std::vector<int>& sideB = region.sideB;
  const int countB = static_cast<int>(sideB.size());
  int i = static_cast<int>(sideA.size()) - 1;
  int j = 0;
  for (bool firstPair = true; i >= 0 && j < countB; firstPair = false) {
    const MX_EDGE_t a = sideA[i], b = sideB[j];
    for (const MX_EDGE_t edge : {a, b}) {
      ToMXApi::Edge::VertexPair vertices{};
      ToMXApi::Edge::AskVertices(edge, vertices);
      manager.RecordEdgeVertices(edge, vertices[0], vertices[1]);
    }
    MX_VERTEX_t shared = MX_ENTITY_null;
    const bool adjacent = FindCommonVertex(a, b, shared) && shared != MX_ENTITY_null;
    MX_VERTEX_t matchA = MX_ENTITY_null, matchB = MX_ENTITY_null;
    // Edges that share no vertex need a known pair of corresponding vertices: those of the first
    // end for the first pair, later the vertices where each edge meets the piece paired last.
    // Without fromEnd a first pair that does not touch has neither, and the walk fails.
    if (!adjacent) {
      if (fromEnd && firstPair) {
        matchA = region.start.vertexA;
        matchB = region.start.vertexB;
      } else if (!pairedA.empty() && !pairedB.empty()) {
        FindCommonVertex(a, pairedA.back(), matchA);
        FindCommonVertex(b, pairedB.back(), matchB);
      }
    }
    double distance = 0.0;
    manager.EdgeToEdgeDistance(a, b, distance, nullptr, nullptr, nullptr);
    distance *= kKnitDistanceFactor;
    // The walk ends here without failure, and the pairs found so far are kept. With a tolerance of
    // 0.01, a distance of 0.0095 becomes 0.009975 and goes on, while 0.0096 becomes 0.01008 and
    // stops.
    if (distance - tolerance > kParting) return true;

    MX_EDGE_t piece = MX_ENTITY_null;
    MX_VERTEX_t pieceVertex = MX_ENTITY_null;
    bool onA = true;
    if (adjacent) {
      if (!region.ImprintMatchingPoint(a, b, distance, piece, pieceVertex, onA)) return false;
    } else if (matchA == MX_ENTITY_null || matchB == MX_ENTITY_null ||
               !region.ImprintMatchingPointAtVertices(a, b, matchA, matchB, distance, piece,
                                                      pieceVertex, onA)) {
      return false;
    }
    // Nothing was split, so both edges are used up whole and both sides advance.
    if (piece == MX_ENTITY_null) {
      pairedA.push_back(a);
      pairedB.push_back(b);
      --i;
      ++j;
    } else if (onA) {
      // The new piece of a is paired with the whole of b. What is left of a keeps its tag and
      // stays at index i, to be matched with the next edge of side B.
      manager.RecordSplit(a, piece);
      pairedA.push_back(piece);
      pairedB.push_back(b);
      ++j;
    } else {
      // The mirror case: a is used up, and the rest of b waits at index j for the next edge of
      // side A.
      manager.RecordSplit(b, piece);
      pairedA.push_back(a);
      pairedB.push_back(piece);
      --i;
    }
  }
  return true;
}

// Gives each pair that lies within the tolerance precisions that reach across its gap.
void LoosenPairPrecisions(double tolerance, const std::vector<int>& pairedA,
                          const std::vector<int>& pairedB) {
  for (std::size_t k = 0; k < pairedA.size() && k < pairedB.size(); ++k) {
    double distance = 0.0, first = 0.0, second = 0.0;
    if (ToMXApi::Edge::FindEdgeDeviation(pairedA[k], pairedB[k], distance, false, 1.0) !=
            MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(pairedA[k], first) != MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(pairedB[k], second) != MX_ERROR_none) {
      continue;
    }
    // Pairs farther apart than the tolerance are left alone, as are pairs whose precisions already
    // add up to more than their distance.
    if (distance > tolerance || first + second > distance) continue;
    double loosened = kLoosenedShare * distance;
    // Near or above half the tolerance the share is replaced by exactly that half. With a
    // tolerance of 1, a distance of 0.5 gives 0.3 each, while 0.9 would give 0.54 and gets 0.5
    // each; the sum of 1.0 still covers 0.9.
    if (kLoosenedCeiling * tolerance - loosened <= kCloseTo) {
      loosened = kLoosenedCeiling * tolerance;
    }
    // A precision is only ever raised, so an edge that is already looser keeps its own.
    if (loosened > first) ToMXApi::Edge::SetPrecision(pairedA[k], loosened, false);
    if (loosened > second) ToMXApi::Edge::SetPrecision(pairedB[k], loosened, false);
  }
}

}  // namespace

// Knits a region whose sides meet at both ends; one with end edges is passed on. The seed argument
// serves only that second way, as the face is asked of the manager here. Every failure after the
// mark is set rolls the model back.
int NarrowRegion::KnitSides(NarrowFeatureManager& manager, double tolerance, bool allMesh,
                            MX_FACE_t seed, std::vector<int>& zipped, std::vector<int>& removed) {
  if (!start.endEdges.empty() || !finish.endEdges.empty()) {
    return RemoveWithEndEdges(manager, tolerance, allMesh, seed, zipped, removed);
  }
  ScopedMark mark;
  const auto undone = [&mark](int result) {
    mark.RollBack();
    return result;
  };
  const MX_FACE_t face = AskSeedEntity(manager);
  if (face == MX_ENTITY_null || !CoversFace(face)) return undone(kWalkFailed);
  // A region with no sides left counts as done, whereas one side without the other has nothing to
  // be knitted to.
  if (sideA.empty() && sideB.empty()) return kWalkDone;
  if (sideA.empty() || sideB.empty()) return undone(kWalkOneSideEmpty);

  std::vector<int> pairedA, pairedB;
  if (!PairSides(*this, manager, tolerance, false, pairedA, pairedB) || pairedA.empty() ||
      pairedA.size() != pairedB.size()) {
    return undone(kWalkFailed);
  }
  // Loosening comes after the pairing, since only then are the final pieces known, and before the
  // knit, which needs precisions that bridge each gap.
  LoosenPairPrecisions(tolerance, pairedA, pairedB);
  if (ToMXApi::Face::DetachGeomsKeepingPosition(face, false) != MX_ERROR_none ||
      ToMXApi::Edge::KnitEdges(pairedA, pairedB, false) != MX_ERROR_none) {
    return undone(kWalkFailed);
  }
  // The lists are filled only once the knit has succeeded, so a rolled back attempt adds nothing
  // to them. The edges of A are reported as those that stay.
  Append(removed, pairedB);
  Append(zipped, pairedA);
  return kWalkDone;
}

// Tries to delete a smooth side as redundant first, which needs no pairing. If neither side is
// smooth, the region is knitted, in one of two ways that differ in how the end edges are treated.
int NarrowRegion::RemoveWithEndEdges(NarrowFeatureManager& manager, double tolerance, bool allMesh,
                                     MX_FACE_t seed, std::vector<int>& zipped,
                                     std::vector<int>& removed) {
  const bool byFaces = OrdersSidesByFaces(version);
  // From the version above on, the side with fewer faces beyond it is tried first. With 3 faces at
  // A and 1 at B the order is B, A; a tie or a lower version gives A, B.
  const bool bFirst = byFaces && SideFaceCount(sideA) > SideFaceCount(sideB);
  for (const bool onB : {bFirst, !bFirst}) {
    const std::vector<int>& side = onB ? sideB : sideA;
    const std::vector<int>& other = onB ? sideA : sideB;
    if (!IsSmoothMeshSide(side, smoothAngle)) continue;
    std::vector<int> branches;
    // A side with several faces beyond it needs cuts from its branch vertices before it is
    // deleted, so that the narrow face is divided among those faces. The branch vertices are
    // deleted afterwards, when the side no longer holds them.
    if (byFaces && SideFaceCount(side) > 1) ProjectBranchVertices(seed, side, other, branches);
    if (ToMXApi::Topol::DeleteRedundantGuarded(side, nullptr, false) != MX_ERROR_none) {
      return kWalkFailed;
    }
    if (!branches.empty()) ToMXApi::Topol::DeleteRedundantGuarded(branches, nullptr, true);
    std::vector<int> all;
    GetAllEdges(all);
    Append(removed, side);
    // The edges of the deleted side must not be reported as both removed and kept, so they are
    // filtered out here.
    std::copy_if(all.begin(), all.end(), std::back_inserter(zipped), [&side](int edge) {
      return std::find(side.begin(), side.end(), edge) == side.end();
    });
    return kWalkDone;
  }
  if (allMesh && seed != MX_ENTITY_null) {
    return KnitSidesWithEndPairs(manager, seed, tolerance, zipped, removed);
  }
  // An end without edges passes at once, so only ends that do have edges must lead to mesh faces.
  const auto passes = [seed](const NarrowRegionEnd& end) {
    return end.endEdges.empty() || end.CrossesToMeshFaces(seed);
  };
  if (passes(start) && passes(finish)) {
    return KnitSidesSplittingEndEdges(manager, seed, tolerance, zipped, removed);
  }
  return kWalkFailed;
}

// Splits the single edge at each end and knits the halves to each other, next to the pairs of the
// sides. An end with more than one edge is refused before anything is changed.
int NarrowRegion::KnitSidesWithEndPairs(NarrowFeatureManager& manager, MX_FACE_t seed,
                                        double tolerance, std::vector<int>& zipped,
                                        std::vector<int>& removed) {
  // Taken first, because the steps below alter the end edges and their vertices.
  const EndSurroundings atStart = Surroundings(start, seed);
  const EndSurroundings atFinish = Surroundings(finish, seed);
  if (start.endEdges.size() > 1 || finish.endEdges.size() > 1) return kWalkFailed;
  for (NarrowRegionEnd* end : {&start, &finish}) {
    if (end->endEdges.size() != 1) continue;
    MX_VERTEX_t newVertex = MX_ENTITY_null;
    MX_EDGE_t newEdge = MX_ENTITY_null;
    // The zip is opened at both ends of the edge before the edge is split, with the region's width
    // as the length of the opened pieces.
    if (!PrepareCrossingEdgeEnds(manager, end->endEdges.front(), seed, width) ||
        !end->SplitCrossingEdge(newVertex, newEdge)) {
      return kWalkFailed;
    }
  }
  std::vector<int> endPairsA, endPairsB;
  if (!PairEndNeighbourEdges(seed, endPairsA, endPairsB)) return kWalkFailed;
  if (sideA.empty() || sideB.empty()) return kWalkFailed;

  std::vector<int> pairedA, pairedB;
  // A walk that broke off after some pairs does not stop the knit. Those pairs are still joined
  // and the lists filled, and the failure is returned at the very end.
  const int walk =
      PairSides(*this, manager, tolerance, true, pairedA, pairedB) ? kWalkDone : kWalkFailed;
  if (pairedA.empty() || pairedA.size() != pairedB.size() || endPairsA.size() != endPairsB.size()) {
    return kWalkFailed;
  }
  if (seed != MX_ENTITY_null) ToMXApi::Face::DetachGeomsKeepingPosition(seed, false);
  // The sides are knitted before the end pairs, and an end without pairs of its own is no
  // obstacle: the second call is left out when the list is empty.
  if (ToMXApi::Edge::KnitEdges(pairedA, pairedB, false) != MX_ERROR_none ||
      (!endPairsA.empty() &&
       ToMXApi::Edge::KnitEdges(endPairsA, endPairsB, false) != MX_ERROR_none)) {
    return kWalkFailed;
  }

  // The first list of each knit holds the edges that remain, so the vertex that took the place of
  // an end is looked for among these, between the faces beyond that end.
  std::vector<int> knitted = pairedA;
  Append(knitted, endPairsA);
  for (const EndSurroundings* around : {&atStart, &atFinish}) {
    if (around->vertices.empty()) continue;
    MX_VERTEX_t left = MX_ENTITY_null;
    if (!FindVertexBetweenFaceEdges(around->farFaces, knitted, left)) left = MX_ENTITY_null;
    RecordEndVertices(manager, around->vertices, left);
  }
  Append(zipped, sideA);
  Append(zipped, endPairsA);
  Append(removed, sideB);
  Append(removed, endPairsB);
  return walk;
}

// For ends that cross to mesh faces: each single end edge is split and its halves are reconnected
// at the vertices of the sides, so that only the side pairs are left to knit.
int NarrowRegion::KnitSidesSplittingEndEdges(NarrowFeatureManager& manager, MX_FACE_t seed,
                                             double tolerance, std::vector<int>& zipped,
                                             std::vector<int>& removed) {
  const EndSurroundings atStart = Surroundings(start, seed);
  const EndSurroundings atFinish = Surroundings(finish, seed);
  if (start.endEdges.size() > 1 || finish.endEdges.size() > 1) return kWalkFailed;
  MX_EDGE_t newEdges[2] = {MX_ENTITY_null, MX_ENTITY_null};
  NarrowRegionEnd* ends[2] = {&start, &finish};
  for (int k = 0; k < 2; ++k) {
    MX_VERTEX_t newVertex = MX_ENTITY_null;
    if (ends[k]->endEdges.size() == 1 && !ends[k]->SplitCrossingEdge(newVertex, newEdges[k])) {
      return kWalkFailed;
    }
  }
  // Both ends are split before either is reconnected. For an end without edges the new edge passed
  // on is null.
  for (int k = 0; k < 2; ++k) {
    if (!ends[k]->ReconnectAtVertices(seed, newEdges[k], tolerance)) return kWalkFailed;
  }
  if (sideA.empty() || sideB.empty()) return kWalkFailed;

  std::vector<int> pairedA, pairedB;
  const int walk =
      PairSides(*this, manager, tolerance, true, pairedA, pairedB) ? kWalkDone : kWalkFailed;
  if (pairedA.empty() || pairedA.size() != pairedB.size()) return kWalkFailed;
  // As in KnitSides, the precisions are raised between pairing and knitting.
  LoosenPairPrecisions(tolerance, pairedA, pairedB);
  if (seed != MX_ENTITY_null) ToMXApi::Face::DetachGeomsKeepingPosition(seed, false);
  if (ToMXApi::Edge::KnitEdges(pairedA, pairedB, false) != MX_ERROR_none) return kWalkFailed;

  std::vector<int> pairedVertices;
  ToMXApi::Edge::AskVerticesOfEdgesVector(pairedA, pairedVertices);
  // Both lists are sorted because set_intersection requires it.
  std::sort(pairedVertices.begin(), pairedVertices.end());
  for (const EndSurroundings* around : {&atStart, &atFinish}) {
    std::vector<int> farVertices;
    ToMXApi::Face::AskVerticesOfFacesVector(around->farFaces, farVertices);
    if (farVertices.empty()) continue;
    std::sort(farVertices.begin(), farVertices.end());
    std::vector<int> common;
    std::set_intersection(farVertices.begin(), farVertices.end(), pairedVertices.begin(),
                          pairedVertices.end(), std::back_inserter(common));
    // Exactly one vertex in common identifies the successor of the end's old vertices. With none
    // or several the choice would be a guess, and nothing is recorded.
    if (common.size() == 1) RecordEndVertices(manager, around->vertices, common.front());
  }
  Append(zipped, sideA);
  Append(removed, sideB);
  // As with the end pairs, this is a failure when the walk broke off, even though the pairs found
  // before that have been knitted.
  return walk;
}

}  // namespace mendrix
