// Which regions the face manager keeps and how it relates them, the regions it builds without a
// detection (for given faces and for given spikes), and the results it hands out.
#include <algorithm>
#include <set>

#include <vormel/face_geometry.h>

#include "api/version.h"
#include "core/healutil/chains/edge_chain_order.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "kernel/edge/faces.h"

namespace mendrix {
namespace {

// Filters and relates regions, builds them for given faces or edge chains, and turns the findings
// into result lists. Both builders append a seed, store its face and loop type under the seed's
// index, and BuildRegionsForSeed then reads those maps to accept or refuse the region. FilterFound
// later moves some one-ended regions into the whole-face lists and empties the maps it worked
// from. The getters split the regions by HasEdges and walk them in stored order, so entry
// positions agree between a list and its removal states as long as the regions do not change
// between the calls.
constexpr double kWithin = 1e-8;
constexpr double kHalf = 0.5;

// Each gate switches a rule on from one release upwards, so a manager built with an older
// behaviour version keeps giving that version's results. Changing a bound changes results for
// callers that pass a version in between.
bool ConnectsMixedRegions(int version) { return IsVersionAtLeast(version, Release(35, 1, 6)); }
bool ConnectsOpenRegions(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool ConnectsOpenRegionsAlike(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool OrdersChainsByFins(int version) { return IsVersionAtLeast(version, Release(33, 1, 8)); }
bool FoldsChainEnds(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool TakesSingleFace(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }

}  // namespace

FaceNarrowFeatureManager::FaceNarrowFeatureManager(const std::vector<int>& inputFaces,
                                                   double narrowTolerance, double aspectBound,
                                                   int behaviourVersion)
    : NarrowFeatureManager(inputFaces, narrowTolerance, aspectBound, behaviourVersion) {
  groupRegions = true;
}

FaceNarrowFeatureManager::FaceNarrowFeatureManager(MX_BODY_t inputBody, double narrowTolerance,
                                                   double aspectBound, int behaviourVersion)
    : NarrowFeatureManager(inputBody, narrowTolerance, aspectBound, behaviourVersion) {
  groupRegions = true;
}

// Acts as the filter for one region: false drops it, true keeps it. The tests run in a fixed order
// because the measuring of short narrow faces must see regions that the ratio test has already
// refused.
bool FaceNarrowFeatureManager::BuildRegionsForSeed(NarrowRegion& region, int seedIndex) {
  if (!edges.empty()) {
    // The set is filled once, on the first region tested, so edges added to the base's list after
    // that are not seen here.
    if (!inputEdgesIndexed_) {
      inputEdgeSet_.insert(edges.begin(), edges.end());
      inputEdgesIndexed_ = true;
    }
    std::vector<int> all;
    region.GetAllEdges(all);
    // The edges at both ends count as well as the sides: a region is kept when any one of them is
    // an input edge.
    all.insert(all.end(),
               {region.start.edgeA, region.start.edgeB, region.finish.edgeA, region.finish.edgeB});
    if (std::none_of(all.begin(), all.end(), [this](int e) { return inputEdgeSet_.contains(e); })) {
      return false;
    }
  }
  const bool twoEnded = region.HasEdges();
  const double ratio = region.AspectRatio(*this);
  // `width` here is the base's bound, not region.width. With a bound of 0.1, a ratio of 0.1 gives
  // a difference of 0 and passes, and 0.11 fails. A negative ratio fails whatever the bound.
  bool keep = ratio >= 0.0 && ratio - width < kWithin;
  // A two-ended region that is too wide for its length still leaves its measures for its face,
  // from which FilterFound may make a short narrow face entry. The region itself is refused below.
  if (!keep && collectShortNarrowFaces && twoEnded) {
    const int face = seedFaces.try_emplace(seedIndex, MX_ENTITY_null).first->second;
    if (!smallFaceRadii.contains(face)) {
      const double halfLength = kHalf * region.GetLength(*this);
      // The face keeps the width of the region seen last but the largest half length. Regions of
      // width 0.2 and length 10, then width 0.3 and length 8, leave 0.3 and 5.
      const auto [entry, added] =
          shortNarrowFaceMeasures.try_emplace(face, region.width, halfLength);
      if (!added) {
        entry->second.first = region.width;
        entry->second.second = std::max(entry->second.second, halfLength);
      }
    }
  }
  // With exactly one kind wanted, the region must be of that kind: two-ended when slivers are
  // sought, one-ended when spikes are. With both flags equal, the ratio alone decides at this
  // point.
  if (findSlivers != findSpikes) {
    if (!keep || twoEnded != findSlivers) return false;
  } else if (!keep) {
    return false;
  }
  if (!twoEnded && region.start.HasSingleGap()) return false;
  // A two-ended region needs a seed typed as outer. A seed without a recorded type is entered with
  // type 0 first, so builders must store the type before they call this.
  if (twoEnded && seedLoopTypes.try_emplace(seedIndex, 0).first->second != MX_LOOP_type_outer) {
    return false;
  }
  const auto face = seedFaces.find(seedIndex);
  FaceNarrowness token = FaceNarrowness::kUnclassified;
  // A classification that fails does not cost the region its place; it is dropped only when the
  // classification succeeds and answers kNotNarrow.
  if (!region.ClassifyForSeed(*this, face == seedFaces.end() ? MX_ENTITY_null : face->second,
                              token)) {
    return true;
  }
  return token != FaceNarrowness::kNotNarrow;
}

// Compares the lists regardless of order but with repeats counted: {3, 5} equals {5, 3}, while {3,
// 3, 5} differs from {3, 5, 5}. Two empty lists are the same, so two regions that both have an
// empty side match on it. The sorting is done on copies, leaving the callers' side order intact.
bool FaceNarrowFeatureManager::SameEdgeSet(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (a.size() == 1) return a[0] == b[0];
  std::vector<int> sortedA = a, sortedB = b;
  std::sort(sortedA.begin(), sortedA.end());
  std::sort(sortedB.begin(), sortedB.end());
  return sortedA == sortedB;
}

// Relates two regions by a whole side in common; sides that share only some of their edges do not
// connect.
bool FaceNarrowFeatureManager::AreRegionsConnected(const NarrowRegion& first,
                                                   const NarrowRegion& second) {
  const bool firstClosed = first.HasEdges(), secondClosed = second.HasEdges();
  const auto across = [&]() {
    return SameEdgeSet(first.sideA, second.sideB) || SameEdgeSet(first.sideB, second.sideA);
  };
  const auto alike = [&]() {
    return SameEdgeSet(first.sideA, second.sideA) || SameEdgeSet(first.sideB, second.sideB);
  };
  // For two two-ended regions, and for a mixed pair from its release on, any side may match any
  // side.
  if ((firstClosed && secondClosed) ||
      (firstClosed != secondClosed && ConnectsMixedRegions(version))) {
    return SameEdgeSet(first.sideA, second.sideA) || SameEdgeSet(first.sideA, second.sideB) ||
           SameEdgeSet(first.sideB, second.sideA) || SameEdgeSet(first.sideB, second.sideB);
  }
  if (firstClosed != secondClosed) return false;
  if (!ConnectsOpenRegions(version)) return false;
  // One-ended regions connect when the A side of one is the B side of the other. Matches of A with
  // A or B with B count only from the later release.
  return across() || (ConnectsOpenRegionsAlike(version) && alike());
}

// The tokens are discarded, so the calls are made for their effect and not for their answer. A
// region that fails to classify does not stop the loop.
bool FaceNarrowFeatureManager::PrepareRemoval(int) {
  for (NarrowRegion& region : regions) {
    FaceNarrowness token = FaceNarrowness::kUnclassified;
    region.Classify(*this, token);
  }
  return true;
}

bool FaceNarrowFeatureManager::FinishRemoval() {
  for (NarrowRegion& region : regions) {
    if (region.IsRemoved()) continue;
    bool gone = false;
    // A region is marked only when the question was answered and the answer is yes; a failed query
    // leaves it as not removed.
    if (region.IsGone(*this, gone) && gone) region.MarkRemoved();
  }
  return true;
}

// Runs in three passes: whole-face entries no longer classified as narrow are erased, one-ended
// regions on measured faces are replaced by entries for those faces, and measured faces that no
// region stood for are added last.
bool FaceNarrowFeatureManager::FilterFound() {
  const auto notNarrow = [this](const auto& entry) {
    return ClassifyFace(entry.first) != FaceNarrowness::kNarrow;
  };
  std::erase_if(sliverFaces, notNarrow);
  std::erase_if(smallFaces, notNarrow);

  // The regions that stay keep their order, their index and their seed.
  std::set<int> handled;
  std::vector<NarrowRegion> kept;
  kept.reserve(regions.size());
  for (NarrowRegion& region : regions) {
    int face = MX_ENTITY_null;
    if (!AskSeedEntity(region.index, face)) face = MX_ENTITY_null;
    bool drop = false;
    if (face != MX_ENTITY_null && !region.HasEdges()) {
      // A face with both measures goes to the small faces when those are wanted, since that branch
      // is tested first. Two-ended regions skip this block and stay.
      const auto small = smallFaceRadii.find(face);
      const auto shortNarrow = shortNarrowFaceMeasures.find(face);
      if (findSmallFaces && small != smallFaceRadii.end() &&
          ClassifyFace(face) == FaceNarrowness::kNarrow) {
        smallFaces.emplace_back(face, small->second);
        drop = true;
      } else if (collectShortNarrowFaces && shortNarrow != shortNarrowFaceMeasures.end() &&
                 ClassifyFace(face) == FaceNarrowness::kNarrow) {
        shortNarrowFaces.emplace_back(face, shortNarrow->second.first, shortNarrow->second.second);
        drop = true;
      }
    }
    // Every region's face is noted, whether the region is dropped or kept, so the passes below do
    // not report a face that a region already stands for.
    handled.insert(face);
    // The vector positions shift when a region is dropped, but its stored index moves with it, so
    // AskSeedEntity still finds the seed. Maps holding region positions from before this call no
    // longer fit.
    if (!drop) kept.push_back(std::move(region));
  }
  regions = std::move(kept);
  for (const auto& [face, radius] : smallFaceRadii) {
    // When small faces are not wanted, a face measured as small is still marked handled, which
    // keeps it from appearing among the short narrow faces below.
    if (!findSmallFaces) {
      handled.insert(face);
    } else if (!handled.contains(face) && ClassifyFace(face) == FaceNarrowness::kNarrow) {
      smallFaces.emplace_back(face, radius);
      handled.insert(face);
    }
  }
  if (collectShortNarrowFaces) {
    for (const auto& [face, measures] : shortNarrowFaceMeasures) {
      if (!handled.contains(face) && ClassifyFace(face) == FaceNarrowness::kNarrow) {
        shortNarrowFaces.emplace_back(face, measures.first, measures.second);
        handled.insert(face);
      }
    }
  }
  // The measures are used up here, so a second call does not add entries from them again.
  smallFaceRadii.clear();
  shortNarrowFaceMeasures.clear();
  return true;
}

// Gives each face at most one outer seed and builds its regions under sliver settings. The spike
// and whole-face flags are put back at the end.
bool FaceNarrowFeatureManager::FindForFaces(const std::vector<int>& faceList,
                                            std::map<int, int>* regionOfFace) {
  const bool spikes = findSpikes, wholeFaces = wholeFaceMode;
  findSpikes = false;
  findSlivers = true;
  wholeFaceMode = false;
  if (regionOfFace) regionOfFace->clear();
  std::size_t expected = 1;
  for (std::size_t i = 0; i < faceList.size(); ++i) {
    const int face = faceList[i];
    std::vector<std::vector<int>> faceSeedList;
    std::vector<int> types;
    if (FindSeedsOfFace(face, faceSeedList, types)) {
      // The first seed of outer type is taken; FindSeedsOfFace gives that type to joined loops
      // too. A face without one adds neither a seed nor a region.
      const auto sliverSeed = std::find(types.begin(), types.end(), MX_LOOP_type_outer);
      if (sliverSeed != types.end()) {
        const int k = static_cast<int>(seeds.size());
        // The face and the type must be stored before the regions are built, because
        // BuildRegionsForSeed looks them up by this index.
        seedFaces[k] = face;
        seedLoopTypes[k] = MX_LOOP_type_outer;
        seeds.push_back(faceSeedList[static_cast<std::size_t>(sliverSeed - types.begin())]);
        BuildSeedRegions(k, seeds[static_cast<std::size_t>(k)]);
      }
    }
    // The count matches when the manager starts without regions and a face adds at most one. If
    // faces 0, 1 and 2 give one, none and one region, the sizes 1, 1, 2 meet the expected 1, 2, 2,
    // and the map becomes 0 to 0 and 2 to 1.
    if (regions.size() == expected) {
      ++expected;
      if (regionOfFace) (*regionOfFace)[static_cast<int>(i)] = static_cast<int>(regions.size()) - 1;
    }
  }
  findSpikes = spikes;
  wholeFaceMode = wholeFaces;
  return true;
}

// Turns each given chain into a one-ended region. A chain that fails at any step is skipped
// without ending the loop, so the map has no entry for it.
bool FaceNarrowFeatureManager::BuildRegionsFromEdgeChains(int chainCount,
                                                          const MND_BODY_spikes_r_t* chains,
                                                          std::map<int, int>* regionOfChain) {
  const bool slivers = findSlivers;
  findSpikes = true;
  findSlivers = false;
  if (regionOfChain) regionOfChain->clear();
  for (int i = 0; chains && i < chainCount; ++i) {
    const MND_BODY_spikes_r_t& chain = chains[i];
    // A chain without its edge array counts as no chain.
    if (chain.n_edges < 2 || !chain.edges) continue;
    std::vector<int> list(chain.edges, chain.edges + chain.n_edges);
    // From its release on, the second ordering is tried when the first one fails; both work on the
    // list in place.
    if (!OrderEdgesIntoChain(list) && !(OrdersChainsByFins(version) && OrderEdgesAlongLoop(list))) {
      continue;
    }
    if (list.empty()) continue;
    NarrowRegion region(version);
    if (!region.BuildFromLoop(list, 0, 0, *this) || !region.HasEdges()) continue;
    // The region is built two-ended and then folded. With findSlivers off, BuildRegionsForSeed
    // refuses a region that still has both ends, so the fold has to come before that call.
    region.FoldFinishEnd(FoldsChainEnds(version));
    int face = MX_ENTITY_null;
    // The face is looked for before anything is stored, so a chain without a face leaves no seed
    // behind. A region refused later does leave its seed.
    if (!FindFaceOfRegion(region, face)) continue;
    const int k = static_cast<int>(seeds.size());
    seeds.push_back(list);
    seedFaces[k] = face;
    seedLoopTypes[k] = MX_LOOP_type_outer;
    if (BuildRegionsForSeed(region, k)) {
      AddRegion(region, k);
      if (regionOfChain) (*regionOfChain)[i] = static_cast<int>(regions.size()) - 1;
    }
  }
  findSlivers = slivers;
  return true;
}

// The first face on which the region classifies as narrow wins. Otherwise a fallback is used, and
// the call fails when there is none.
bool FaceNarrowFeatureManager::FindFaceOfRegion(NarrowRegion& region, int& face) {
  face = MX_ENTITY_null;
  std::vector<int> all;
  region.GetAllEdges(all);
  std::set<int> regionFaces;
  if (ToMXApi::Edge::AskFacesOfEdgesSetFromVector(all, regionFaces, Existing::kClear) !=
      MX_ERROR_none) {
    return false;
  }
  // With a single face there is nothing to choose between, so it is taken without classifying the
  // region.
  if (regionFaces.size() == 1 && TakesSingleFace(version)) {
    face = *regionFaces.begin();
    return face != MX_ENTITY_null;
  }
  int fallback = MX_ENTITY_null;
  for (const int candidate : regionFaces) {
    FaceNarrowness token = FaceNarrowness::kUnclassified;
    if (!region.ClassifyForSeed(*this, candidate, token)) {
      // A face that cannot be classified serves as fallback only while there is none, whereas a
      // kNotNarrow face replaces any earlier one. If 4 is not narrow, 7 fails and 9 is not narrow,
      // the fallback goes 4, 4, 9.
      if (TakesSingleFace(version) && fallback == MX_ENTITY_null) fallback = candidate;
      continue;
    }
    if (token == FaceNarrowness::kNarrow) {
      face = candidate;
      return true;
    }
    if (token == FaceNarrowness::kNotNarrow) fallback = candidate;
  }
  face = fallback;
  return face != MX_ENTITY_null;
}

// The whole-face findings come first and the two-ended regions follow. With two findings and
// regions that are two-ended, one-ended and two-ended, the map is 0 to 2 and 2 to 3.
// GetRemovalStates repeats this order and must change with it.
bool FaceNarrowFeatureManager::GetSliverFaces(std::vector<int>& sliverFaceList,
                                              std::vector<double>& widths,
                                              std::map<int, int>* entryOfRegion) {
  sliverFaceList.clear();
  widths.clear();
  if (entryOfRegion) entryOfRegion->clear();
  for (const auto& [face, faceWidth] : sliverFaces) {
    sliverFaceList.push_back(face);
    widths.push_back(faceWidth);
  }
  for (std::size_t r = 0; r < regions.size(); ++r) {
    if (!regions[r].HasEdges()) continue;
    int face = MX_ENTITY_null;
    // An unknown face is still written as null, so that the faces and widths stay the same length.
    if (!AskSeedEntity(regions[r].index, face)) face = MX_ENTITY_null;
    if (entryOfRegion) {
      (*entryOfRegion)[static_cast<int>(r)] = static_cast<int>(sliverFaceList.size());
    }
    sliverFaceList.push_back(face);
    widths.push_back(regions[r].width);
  }
  return true;
}

// Hands out copies, so later changes to the manager's regions, such as removal marks, do not show
// in them. GetEdgelessRegionStates gives the current marks in the same order.
bool FaceNarrowFeatureManager::GetSpikes(std::vector<NarrowRegion>& spikes,
                                         std::map<int, int>* entryOfRegion) {
  spikes.clear();
  if (entryOfRegion) entryOfRegion->clear();
  for (std::size_t r = 0; r < regions.size(); ++r) {
    if (regions[r].HasEdges()) continue;
    if (entryOfRegion) (*entryOfRegion)[static_cast<int>(r)] = static_cast<int>(spikes.size());
    spikes.push_back(regions[r]);
  }
  return true;
}

// The list is emptied before the mode is tested, so a refusal also leaves the caller with an empty
// list.
bool FaceNarrowFeatureManager::GetRegionsWithEdges(std::vector<NarrowRegion>& twoEnded) {
  twoEnded.clear();
  if (wholeFaceMode) return false;
  for (const NarrowRegion& region : regions) {
    if (region.HasEdges()) twoEnded.push_back(region);
  }
  return true;
}

// Equals the number of entries GetSliverFaces gives; spikes, small faces and short narrow faces
// are not counted.
int FaceNarrowFeatureManager::CountFeatures() const {
  return static_cast<int>(sliverFaces.size()) +
         static_cast<int>(std::count_if(regions.begin(), regions.end(),
                                        [](const NarrowRegion& r) { return r.HasEdges(); }));
}

bool FaceNarrowFeatureManager::GetRemovalStates(std::vector<bool>& states) const {
  states.clear();
  // A whole-face finding has no mark of its own, so it counts as removed once its face is no
  // longer an entity. Regions use the mark that FinishRemoval sets.
  for (const auto& entry : sliverFaces) states.push_back(!IsEntity(entry.first));
  for (const NarrowRegion& region : regions) {
    if (region.HasEdges()) states.push_back(region.IsRemoved());
  }
  return true;
}

bool FaceNarrowFeatureManager::GetEdgelessRegionStates(std::vector<bool>& states) const {
  states.clear();
  for (const NarrowRegion& region : regions) {
    if (!region.HasEdges()) states.push_back(region.IsRemoved());
  }
  return true;
}

// The lists are not cleared, so a caller that wants just these results must pass empty ones. The
// entries are up to date after FilterFound.
bool FaceNarrowFeatureManager::GetFacePairs(std::vector<int>& faceList,
                                            std::vector<double>& radii) const {
  for (const auto& [face, radius] : smallFaces) {
    faceList.push_back(face);
    radii.push_back(radius);
  }
  return true;
}

bool FaceNarrowFeatureManager::GetFaceTriples(std::vector<int>& faceList,
                                              std::vector<double>& widths,
                                              std::vector<double>& extents) const {
  for (const auto& [face, faceWidth, extent] : shortNarrowFaces) {
    faceList.push_back(face);
    widths.push_back(faceWidth);
    extents.push_back(extent);
  }
  return true;
}

}  // namespace mendrix
