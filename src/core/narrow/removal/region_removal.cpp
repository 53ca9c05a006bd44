// The removal of one region: its edge lists are brought up to date, its ends closed, its sides
// joined by a zip or a knit, and the joined edges cleaned up; optionally the face checks around it
// must show no new fault.
#include <algorithm>
#include <set>

#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/tightening/tolerant_edge_tightening.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/category.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/mesh_content.h"
#include "kernel/throwing/topology.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

constexpr double kZipToleranceFactor = 10.0;
constexpr double kWidthCap = 2.0;
constexpr double kLegacyWidthCap = 1.5;
constexpr int kFaceClean = 1;
constexpr int kFaceFaulty = 2;

bool UsesCurrentRemoval(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool KnitsMeshRegions(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
bool RecordsEndMerges(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool DropsDeadZippedEdges(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool ChecksSeedFaceAlone(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }

bool IsFacetedCategory(GeomCategory category) {
  return category == GeomCategory::kMesh || category == GeomCategory::kMixed;
}

// Each vertex of the edge not met before in the pass is optimised, unless `keep` says otherwise.
template <typename Keep>
void OptimiseNewVertices(MX_EDGE_t edge, std::set<int>& visited, Keep keep) {
  // An edge whose vertices cannot be asked is passed over and does not stop the pass.
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return;
  for (const MX_VERTEX_t vertex : vertices) {
    // The null test comes first so that a missing vertex never enters the set. A kept vertex does
    // enter it, so `keep` is asked once per vertex in a pass.
    if (vertex == MX_ENTITY_null || !visited.insert(vertex).second) continue;
    if (!keep(vertex)) ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
  }
}

}  // namespace

bool NarrowRegion::Remove(NarrowFeatureManager& manager) {
  const double cap = (UsesCurrentRemoval(version) ? kWidthCap : kLegacyWidthCap) * width;
  const double tolerance = manager.tolerance;
  // Ten times the tolerance, held at the cap; a tolerance already above the cap is used as it is.
  // By the current rules a width of 1 gives a cap of 2, so 0.01 becomes 0.1, 0.5 becomes 2 and not
  // 5, and 3 stays 3.
  const double zipTolerance =
      tolerance <= cap ? std::min(kZipToleranceFactor * tolerance, cap) : tolerance;
  removalResult.clear();
  if (start.IsEmpty() && finish.IsEmpty() && sideA.empty() && sideB.empty()) {
    removed = true;
    return true;
  }
  // From here on each return goes through this, which keeps `removed` equal to the returned value.
  // GetRemovalResult hands the list out only when it is set, so the partial list of a failed
  // removal stays hidden.
  const auto outcome = [this](bool success) {
    removed = success;
    return success;
  };
  if (UsesCurrentRemoval(version) && !RefreshEdgeLists(manager)) return outcome(false);

  // The baseline has to be taken before the first change to the ends or sides, or faults that were
  // there already could not be told from new ones.
  std::vector<FaultRecord> faultsBefore;
  if (manager.checkFaces) {
    std::vector<int> all;
    GetAllEdges(all);
    CollectFaceFaults(all, manager, faultsBefore, true);
  }
  if (!CloseEnds(manager, zipTolerance)) return outcome(false);
  if (!CollapseShortSideEdges(zipTolerance, removalResult)) return outcome(false);

  // Asked again although CloseEnds has its own answer, because the collapses since then may have
  // taken edges off the sides.
  bool allMesh = false, allMixed = false;
  const bool anyFaceted = ClassifyEdgeCategories(allMesh, allMixed);
  const MX_FACE_t seed = AskSeedEntity(manager);
  std::vector<int> zipped;
  // The knit needs all three conditions; otherwise the sides are zipped. Both fill the same two
  // lists and return a walk code, of which only kWalkFailed is an error here.
  const int walk = KnitsMeshRegions(version) && anyFaceted && state == FaceNarrowness::kNarrow
                       ? KnitSides(manager, zipTolerance, allMesh, seed, zipped, removalResult)
                       : ZipSides(manager, zipTolerance, zipped, removalResult);
  if (walk == kWalkFailed) return outcome(false);
  // A walk that joined nothing and took nothing away has not removed the region.
  if (zipped.empty() && removalResult.empty()) return outcome(false);

  // This moves edges out of `zipped` as they vanish, so the fault check below starts from the
  // joined edges that are left.
  if (!CleanUpZippedEdges(zipped, zipTolerance, manager.healWound, removalResult)) {
    return outcome(false);
  }
  if (manager.checkFaces) {
    std::vector<FaultRecord> faultsAfter;
    // Passing false bypasses the cached face states. With them, a face found clean before the zip
    // would be skipped and a fault made by the zip missed.
    CollectFaceFaults(zipped, manager, faultsAfter, false);
    bool newFault = false;
    manager.CompareFaultLists(faultsBefore, faultsAfter, newFault);
    if (newFault) return outcome(false);
  }
  return outcome(true);
}

// Marks the region as gone without touching the model: those of its edges that are dead become the
// result. A region already removed keeps the result it has.
void NarrowRegion::MarkRemoved() {
  if (removed) return;
  removalResult.clear();
  std::vector<int> all;
  GetAllEdges(all);
  for (const int edge : all) {
    if (!IsEntity(edge)) removalResult.push_back(edge);
  }
  removed = true;
}

std::vector<int>& NarrowRegion::GetRemovalResult(std::vector<int>& result) const {
  result.clear();
  if (removed) result = removalResult;
  return result;
}

// True means the sides may be joined, not that both ends were collapsed: from release 33 on, some
// faceted regions return early with their end edges left in place.
bool NarrowRegion::CloseEnds(NarrowFeatureManager& manager, double zipTolerance) {
  const MX_FACE_t seed = AskSeedEntity(manager);
  bool allMesh = false, allMixed = false;
  const bool anyFaceted = ClassifyEdgeCategories(allMesh, allMixed);
  const bool hasEndEdges = !start.endEdges.empty() || !finish.endEdges.empty();

  if (KnitsMeshRegions(version)) {
    const bool covers = seed != MX_ENTITY_null && CoversFace(seed);
    if (hasEndEdges && covers && (allMesh || HasSmoothSide())) return true;
    // An end without end edges counts as crossing, so only ends that have such edges can stop this
    // early return.
    const auto crosses = [seed](const NarrowRegionEnd& end) {
      return end.endEdges.empty() || end.CrossesToMeshFaces(seed);
    };
    if (anyFaceted && covers && crosses(start) && crosses(finish)) return true;
    std::vector<int> mixedEdges;
    const bool meshFace =
        seed != MX_ENTITY_null && hasEndEdges && allMixed &&
        ToMXApi::Face::ClassifyMeshContent(seed, mixedEdges) == MeshContent::kBoth;
    // End edges of a faceted region go on to the collapse only if the seed face holds both kinds
    // of geometry; otherwise the removal is given up before either end is changed.
    if (!meshFace && hasEndEdges && anyFaceted) return false;
  }

  for (NarrowRegionEnd* end : {&start, &finish}) {
    if (end->IsEmpty()) continue;
    if (seed != MX_ENTITY_null && !end->CloseGap(seed)) return false;
    MX_VERTEX_t survivor = MX_ENTITY_null;
    std::vector<int> mergedVertices;
    if (!end->Collapse(survivor, zipTolerance, removalResult, mergedVertices)) return false;
    // Callers that still hold a merged vertex can be led to the survivor only through these
    // records.
    if (RecordsEndMerges(version)) {
      for (const int vertex : mergedVertices) manager.RecordReplacement(vertex, survivor);
    }
  }
  return true;
}

// Collapsed edges move from the side lists to `result`. The index advances only past an edge that
// stays, since erasing brings the next one to the same place: with {10, 11, 12} and 11 collapsed
// at index 1, edge 12 is looked at next, again at index 1.
bool NarrowRegion::CollapseShortSideEdges(double zipTolerance, std::vector<int>& result) {
  std::set<int> visited;
  for (std::vector<int>* side : {&sideA, &sideB}) {
    for (std::size_t k = 0; k < side->size();) {
      const MX_EDGE_t edge = (*side)[k];
      OptimiseNewVertices(edge, visited, [](MX_VERTEX_t) { return false; });
      bool collapsible = false;
      if (!IsEdgeCollapsible(edge, 0.0, collapsible, true)) return false;
      if (!collapsible) {
        ++k;
        continue;
      }
      if (!CollapseShortEdge(edge, true, zipTolerance, version)) return false;
      result.push_back(edge);
      side->erase(side->begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  return true;
}

bool NarrowRegion::CleanUpZippedEdges(std::vector<int>& zipped, double zipTolerance, bool healWound,
                                      std::vector<int>& result) {
  const auto moveToResult = [&](std::size_t k) {
    result.push_back(zipped[k]);
    zipped.erase(zipped.begin() + static_cast<std::ptrdiff_t>(k));
  };
  // Done before the healing so that it is handed live edges only.
  if (DropsDeadZippedEdges(version)) {
    for (std::size_t k = 0; k < zipped.size();) {
      if (IsEntity(zipped[k])) {
        ++k;
      } else {
        moveToResult(k);
      }
    }
  }
  if (healWound) RemoveNarrowFeatureTopology(zipped, version);

  const bool keepsFaceted = KnitsMeshRegions(version);
  std::set<int> visited;
  for (std::size_t k = 0; k < zipped.size();) {
    const MX_EDGE_t edge = zipped[k];
    OptimiseNewVertices(edge, visited, [keepsFaceted](MX_VERTEX_t vertex) {
      return keepsFaceted && IsFacetedCategory(ToMXApi::Edge::CategoriseGeom(vertex));
    });
    // Asked here too, because the healing or the collapse of an earlier edge in this loop may have
    // taken this one away.
    if (!IsEntity(edge)) {
      moveToResult(k);
      continue;
    }
    bool collapsible = false;
    if (!IsEdgeCollapsible(edge, 0.0, collapsible, true)) return false;
    if (!collapsible) {
      ++k;
      continue;
    }
    if (!CollapseShortEdge(edge, true, zipTolerance, version)) return false;
    moveToResult(k);
  }
  return true;
}

// With `first` set this builds the baseline and fills the manager's caches; without it, it only
// collects. The set makes a face that borders several edges be checked once.
bool NarrowRegion::CollectFaceFaults(const std::vector<int>& edges, NarrowFeatureManager& manager,
                                     std::vector<FaultRecord>& faults, bool first) {
  faults.clear();
  std::set<int> faces;
  for (const int edge : edges) {
    ToMXApi::Edge::AskNeighbourFacesSet(edge, faces, Existing::kKeep);
  }
  if (edges.empty() && ChecksSeedFaceAlone(version)) {
    const MX_FACE_t seed = AskSeedEntity(manager);
    if (MXCall::IsFace(seed)) faces.insert(seed);
  }
  for (const int face : faces) {
    if (!first) {
      ToMXApi::Face::CheckFaultsByVersion(face, faults, Existing::kKeep);
      continue;
    }
    // Only clean faces are skipped. A face known as faulty is checked again, since its faults must
    // be in the baseline or they would count as new after the zip.
    if (const auto known = manager.faceCheckStates.find(face);
        known != manager.faceCheckStates.end() && known->second == kFaceClean) {
      continue;
    }
    const std::size_t before = faults.size();
    ToMXApi::Face::CheckFaultsByVersion(face, faults, Existing::kKeep);
    // The list grows over all faces, so its growth during this call, not its size, tells whether
    // this face is faulty.
    manager.faceCheckStates[face] = faults.size() == before ? kFaceClean : kFaceFaulty;
    for (std::size_t k = before; k < faults.size(); ++k) {
      if (NarrowFeatureManager::IsTrackedFaultToken(faults[k].token)) {
        manager.faultFaces[faults[k].entity1] = face;
      }
    }
  }
  return true;
}

}  // namespace mendrix
