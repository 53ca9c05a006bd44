// The narrow-feature manager: its inputs, the find, the regions of a seed, and the caches and
// distances that the region algorithms ask of it.
#include "core/narrow/manager/narrow_feature_manager.h"

#include <algorithm>

#include "api/version.h"
#include "core/healutil/faces/face_narrowness.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// EdgeToEdgeDistance puts this in its output before it measures, so that a path that gives up
// early leaves a large number behind and not a zero that reads as touching.
constexpr double kNoDistance = 1000.0;
constexpr double kCloser = 1e-8;  // how much nearer one end must be to count as the nearer
constexpr int kDistanceFailed = MX_ERROR_no_deviation_point;

// Each of these gates switches one step on from a given release. A lower behaviour version runs
// the same code without that step, so moving a threshold changes results for the versions in
// between.
bool MovesNextCursor(int version) { return IsVersionAtLeast(version, Release(34, 0, 5)); }
bool FallsBackToVertices(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool RemeasuresFallback(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

}  // namespace

NarrowFeatureManager::NarrowFeatureManager(const std::vector<int>& inputFaces,
                                           double narrowTolerance, double aspectBound,
                                           int behaviourVersion)
    : version(behaviourVersion), tolerance(narrowTolerance), width(aspectBound), faces(inputFaces) {
  FindBody();
}

NarrowFeatureManager::NarrowFeatureManager(MX_BODY_t inputBody, int edgeCount,
                                           const MX_EDGE_t* inputEdges, double narrowTolerance,
                                           double aspectBound, int behaviourVersion)
    : version(behaviourVersion), body(inputBody), tolerance(narrowTolerance), width(aspectBound) {
  // A null list counts as empty whatever the count says, so the later loops over the edges need no
  // null test.
  if (edgeCount > 0 && inputEdges) edges.assign(inputEdges, inputEdges + edgeCount);
  FindBody();
}

NarrowFeatureManager::NarrowFeatureManager(MX_BODY_t inputBody, double narrowTolerance,
                                           double aspectBound, int behaviourVersion)
    : version(behaviourVersion), body(inputBody), tolerance(narrowTolerance), width(aspectBound) {
  FindBody();
}

// With regions given, Find skips Detect and the seed walk and goes straight to FilterFound; an
// empty list makes it detect as usual. Edges and faces stay empty here, so FindBody has nothing to
// ask and the body stays null.
NarrowFeatureManager::NarrowFeatureManager(double narrowTolerance,
                                           const std::vector<NarrowRegion>& givenRegions,
                                           int behaviourVersion)
    : version(behaviourVersion), tolerance(narrowTolerance), width(-1.0), regions(givenRegions) {
  FindBody();
}

// A body passed in wins. Otherwise edges are asked before faces, and the first entity whose body
// the kernel can name decides; an entity that fails is passed over. All inputs are thus taken to
// lie in one body.
void NarrowFeatureManager::FindBody() {
  for (const int edge : edges) {
    if (body != MX_ENTITY_null) return;
    MX_BODY_t found = MX_ENTITY_null;
    if (ToMXApi::Edge::AskBody(edge, found) == MX_ERROR_none) body = found;
  }
  for (const int face : faces) {
    if (body != MX_ENTITY_null) return;
    MX_BODY_t found = MX_ENTITY_null;
    if (ToMXApi::Face::AskBody(face, found) == MX_ERROR_none) body = found;
  }
}

bool NarrowFeatureManager::AskSeedEntity(int, int& entity) {
  entity = MX_ENTITY_null;
  return true;
}

bool NarrowFeatureManager::PrepareRemoval(int) { return true; }
bool NarrowFeatureManager::FinishRemoval() { return true; }
bool NarrowFeatureManager::FilterFound() { return true; }
// The base connects no pair, so unless a subclass overrides this, GroupRegions builds no
// connections and the regions are removed one by one.
bool NarrowFeatureManager::AreRegionsConnected(const NarrowRegion&, const NarrowRegion&) {
  return false;
}

// Detection runs only while there are no regions, so a second call after a fruitful one repeats
// just FilterFound. No seeds is not a failure: the answer is then up to FilterFound.
int NarrowFeatureManager::Find() {
  if (regions.empty()) {
    if (!Detect()) return kNarrowFailure;
    for (int k = 0; k < static_cast<int>(seeds.size()); ++k) BuildSeedRegions(k, seeds[k]);
  }
  return FilterFound() ? kNarrowSuccess : kNarrowFailure;
}

int NarrowFeatureManager::FindAndRemove() {
  if (Find() == kNarrowFailure) return kNarrowFailure;
  return RemoveRegions();
}

// Regions are built one after another along the seed: cursor A is where the next search starts,
// cursor B where it must stop. A kept region moves cursor A to where it left the seed open.
void NarrowFeatureManager::BuildSeedRegions(int seedIndex, const std::vector<int>& seed) {
  seedPositions_.clear();
  // An edge can occur more than once: the seed 7, 9, 7 gives edge 7 the positions 0 and 2. They
  // come out ascending because k rises, and the binary search in SeedPosition relies on that.
  for (int k = 0; k < static_cast<int>(seed.size()); ++k) seedPositions_[seed[k]].push_back(k);
  indexedSeed_ = &seed;
  // The loop below has several exits, and the index must go at each of them. SeedPosition
  // recognises the indexed seed by its address, so a pointer left behind could match a different
  // list stored there later.
  struct Forget {
    NarrowFeatureManager& manager;
    ~Forget() {
      manager.indexedSeed_ = nullptr;
      manager.seedPositions_.clear();
    }
  } forget{*this};
  int cursorA = 0;
  int cursorB = 0;
  for (;;) {
    NarrowRegion region(version);
    if (!region.BuildFromLoop(seed, cursorA, cursorB, *this)) return;
    // The region may start further along than cursor A, so its real start is looked up. Both the
    // kept and the rejected case continue from there.
    const int found = SeedPosition(seed, region.start.edgeA, cursorA);
    if (found < 0) return;
    if (BuildRegionsForSeed(region, seedIndex)) {
      AddRegion(region, seedIndex);
      const int next = SeedPosition(seed, region.GetOpenEndEdgeOfSideB(), found);
      const int sideStart = SeedPosition(seed, region.GetOpenEndEdgeOfSideA(), 0);
      // The region is already stored at this point; without an open end on side B there is merely
      // no place from which to search on.
      if (next < 0) return;
      cursorA = next;
      // Cursor B moves only if side A was left open beyond the new cursor A. With side B open at 3
      // and side A at 8, the cursors become 3 and 8; with side A at 2, cursor B keeps its value.
      if (sideStart > cursorA && MovesNextCursor(version)) cursorB = sideStart;
    } else {
      // Stepping one past the rejected start keeps the next search from finding the same region
      // again.
      cursorA = found + 1;
      if (cursorA >= static_cast<int>(seed.size())) return;
    }
    if (region.HasEdges()) return;
  }
}

int NarrowFeatureManager::SeedPosition(const std::vector<int>& seed, MX_EDGE_t edge,
                                       int from) const {
  if (edge == MX_ENTITY_null || from < 0) return -1;
  // The address is compared, not the contents: a copy of the seed takes the linear search below
  // and gets the same answer.
  if (&seed == indexedSeed_) {
    const auto known = seedPositions_.find(edge);
    if (known == seedPositions_.end()) return -1;
    // With positions 0 and 2, a search from 1 gives 2 and a search from 3 gives -1. The seed is
    // cyclic, but the search does not wrap round to its beginning.
    const auto at = std::lower_bound(known->second.begin(), known->second.end(), from);
    return at == known->second.end() ? -1 : *at;
  }
  for (int k = from; k < static_cast<int>(seed.size()); ++k) {
    if (seed[k] == edge) return k;
  }
  return -1;
}

void NarrowFeatureManager::AddRegion(const NarrowRegion& region, int seedIndex) {
  const int regionIndex = static_cast<int>(regions.size());
  regions.push_back(region);
  // The index is set on the stored copy, not on the caller's region. It equals the place in the
  // list and is the key into regionSeeds, so reordering the list would break both.
  regions.back().index = regionIndex;
  regionSeeds[regionIndex] = seedIndex;
  std::vector<int> all;
  region.GetAllEdges(all);
  for (const int edge : all) regionEdges[edge] = true;
}

void NarrowFeatureManager::GetRemovedRegions(std::vector<NarrowRegion>& out) const {
  out.clear();
  for (const NarrowRegion& region : regions) {
    if (region.removed) out.push_back(region);
  }
}

double NarrowFeatureManager::GetEdgeLength(MX_EDGE_t edge) {
  if (const auto known = edgeLengths.find(edge); known != edgeLengths.end()) return known->second;
  double edgeLength = kNotMeasured;
  if (ToMXApi::Edge::FindLength(edge, edgeLength) != MX_ERROR_none) return kNotMeasured;
  edgeLengths[edge] = edgeLength;
  return edgeLength;
}

bool NarrowFeatureManager::IsRegionEdge(MX_EDGE_t edge) const {
  if (edge == MX_ENTITY_null) return false;
  const auto known = regionEdges.find(edge);
  return known != regionEdges.end() && known->second;
}

FaceNarrowness NarrowFeatureManager::ClassifyFace(MX_FACE_t face) {
  if (const auto known = faceClasses.find(face); known != faceClasses.end()) return known->second;
  FaceNarrowness token = FaceNarrowness::kUnclassified;
  if (!MeasureFaceByFacets(face, tolerance, token, version, false)) {
    return FaceNarrowness::kUnclassified;
  }
  // The class depends on the tolerance it was measured with, so cached answers hold only while
  // that field stays unchanged.
  faceClasses[face] = token;
  return token;
}

// Where the kernel finds no nearest point on the edge, one of its vertices stands in: the first,
// unless the last lies nearer to the point by a clear margin.
bool NarrowFeatureManager::PointToEdgeDistance(const MX_VECTOR_t& point, MX_EDGE_t edge,
                                               MX_VECTOR_t& foot, double& distance) {
  if (ToMXApi::Topol::RangeToPosition(edge, point, distance, &foot) == MX_ERROR_none) return true;
  if (!FallsBackToVertices(version)) return false;
  std::vector<int> vertices;
  if (ToMXApi::Edge::AskVerticesVector(edge, vertices) != MX_ERROR_none || vertices.empty()) {
    return false;
  }
  MX_VECTOR_t first{};
  if (ToMXApi::Vertex::AskPosition(vertices.front(), first) != MX_ERROR_none) return false;
  foot = first;
  distance = Distance(point, first);
  // An edge with one vertex has no second end to compare.
  if (vertices.size() == 1) return true;
  MX_VECTOR_t last{};
  // The outputs already hold the first vertex here, so they mean something only when the method
  // returns true.
  if (ToMXApi::Vertex::AskPosition(vertices.back(), last) != MX_ERROR_none) return false;
  const double lastDistance = Distance(point, last);
  // The margin keeps the first vertex when the two are level but for rounding: 0.5 against 0.4
  // picks the last, 0.5 against 0.499999999 stays with the first.
  if (distance - lastDistance >= kCloser) {
    foot = last;
    distance = lastDistance;
  }
  return true;
}

int NarrowFeatureManager::EdgeToEdgeDistance(MX_EDGE_t a, MX_EDGE_t b, double& distance,
                                             MX_EDGE_t* nearEdge, std::array<double, 2>* lengths,
                                             std::array<bool, 4>* endFlags) {
  if (nearEdge) *nearEdge = MX_ENTITY_null;
  distance = kNoDistance;
  const int code = ToMXApi::Edge::FindEdgeDeviation(a, b, distance, true, 1.0, lengths, endFlags);
  // Any other code, success or failure, goes back as it is, and nearEdge then stays null. Only the
  // missing deviation record leads to the nearest-point method below.
  if (code != kDistanceByFallback) return code;

  distance = kNoDistance;
  MX_RANGE_pair_record_t nearest{};
  if (ToMXApi::Topol::Range(a, b, nearest) != MX_ERROR_none ||
      nearest.ends[0].entity == MX_ENTITY_null || nearest.ends[1].entity == MX_ENTITY_null) {
    // Without a usable pair of nearest points the code is still the fallback one, with distance
    // 1000 and no near edge, so a caller has to look at the distance as well.
    return kDistanceByFallback;
  }
  MX_VECTOR_t footOnA{}, footOnB{};
  double distanceA = 0.0, distanceB = 0.0;
  // The points are crossed over: the nearest point on b is projected onto a, and the one on a onto
  // b. Each distance is named after the edge its foot lies on.
  if (!PointToEdgeDistance(nearest.ends[1].position, a, footOnA, distanceA) ||
      !PointToEdgeDistance(nearest.ends[0].position, b, footOnB, distanceB)) {
    return kDistanceFailed;
  }
  // The shorter projection wins and a tie goes to b. With 0.010 onto a and 0.012 onto b, a is the
  // near edge, and newer versions measure again from the foot on a to b, overwriting 0.010.
  if (distanceB - distanceA > kCloser) {
    if (RemeasuresFallback(version) &&
        ToMXApi::Topol::RangeVectorDistance(b, footOnA, distanceA) != MX_ERROR_none) {
      return kDistanceFailed;
    }
    distance = distanceA;
    if (nearEdge) *nearEdge = a;
  } else {
    if (RemeasuresFallback(version) &&
        ToMXApi::Topol::RangeVectorDistance(a, footOnB, distanceB) != MX_ERROR_none) {
      return kDistanceFailed;
    }
    distance = distanceB;
    if (nearEdge) *nearEdge = b;
  }
  return kDistanceByFallback;
}

bool NarrowFeatureManager::IsBeyondTolerance(MX_EDGE_t a, MX_EDGE_t b) {
  MX_RANGE_pair_record_t nearest{};
  // Only the kernel's explicit answer that nothing lies within the tolerance counts as beyond it.
  // Any other error gives false, the same as edges that are close.
  return ToMXApi::Topol::RangeWithin(a, b, tolerance, nearest) == MX_ERROR_no_range;
}

}  // namespace mendrix
