// The four stages of the removal: small faces, sliver faces and spikes, chains of short edges, and
// gashes. Each overwrites the lists of its own kinds; the model keeps what a stage removed.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/smallent/remover/small_entity_remover.h"

namespace mendrix {
namespace {

constexpr double kWidthFactor = 0.25;
constexpr double kSameTolerance = 1e-8;  // closer than this, slivers and spikes are searched once
constexpr double kChainAngleBound = 0.5;
constexpr int kStageDone = 0;
// Must stay greater than kStageDone: the sliver stage joins the results of its two kinds with
// std::max, so one failure is enough to report 1.
constexpr int kStageFailed = 1;

// From this release chains of short edges are found and removed by the chain finder.
bool UsesChainFinder(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }

bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }
bool HealsWound(const MND_BODY_remove_small_entity_o_t& o) {
  return o.heal_wound == MND_EDGE_heal_wound_yes;
}

// A list that the caller gave; a null array gives none, whatever the count says.
template <class T>
bool Given(int count, const T* array) {
  return count > 0 && array != nullptr;
}

// The value of `key` in `map`, -1 when it has none.
int Lookup(const std::map<int, int>& map, int key) {
  const auto found = map.find(key);
  return found == map.end() ? -1 : found->second;
}

// Given entity -> region, through region -> result entry, to given entity -> result entry.
void Translate(const std::map<int, int>& givenToRegion, const std::map<int, int>& regionToEntry,
               std::map<int, int>& givenToEntry) {
  // Each given entity gets an entry, even when its region has none: {0->2, 1->5} through {2->0}
  // gives {0->0, 1->-1}. An empty first map changes nothing, which is the case when the caller
  // gave no list.
  for (const auto& [given, region] : givenToRegion) {
    givenToEntry[given] = Lookup(regionToEntry, region);
  }
}

}  // namespace

// With a list from the caller only those faces are examined, and smallFaceInputMap ties them to
// the results; otherwise the working faces are searched and no map is filled. Both ways end in
// RemoveFaces, whose code is the stage's result.
int SmallEntityRemover::RemoveSmallFacesStage() {
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  const bool heal = HealsWound(o);
  if (!IsOn(o.remove_small_faces)) return kStageDone;
  int code = MX_ERROR_none;
  if (o.n_small_faces != 0 && o.small_faces != nullptr) {
    // The test above lets a negative count through; std::max turns it into an empty list, where
    // the raw count would give a pointer range that runs backwards.
    const std::vector<int> given(o.small_faces, o.small_faces + std::max(o.n_small_faces, 0));
    SmallFaceFinder finder(given, o.face_size, behaviourVersion);
    finder.Identify(smallFaces, smallFaceSizes, &smallFaceInputMap);
    return finder.RemoveFaces(smallFaces, smallFaceSizes, smallFaceRemoved, heal);
  }
  SmallFaceFinder finder(workFaces, o.face_size, behaviourVersion);
  finder.Identify(smallFaces, smallFaceSizes);
  code = finder.RemoveFaces(smallFaces, smallFaceSizes, smallFaceRemoved, heal);
  return code;
}

// Slivers and spikes share one manager when both are wanted at nearly the same tolerance, so that
// a single RemoveRegions takes both. Otherwise each kind has its own search and removal, slivers
// first, and a failure there empties the lists of its own kind only.
int SmallEntityRemover::RemoveSliverFacesStage() {
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  const bool heal = HealsWound(o);
  const bool sliver = IsOn(o.remove_sliver_faces);
  const bool spike = IsOn(o.remove_spikes);
  const bool sliversGiven = sliver && Given(o.n_sliver_faces, o.sliver_faces);
  const bool spikesGiven = spike && Given(o.n_spikes, o.spikes);
  // The bound is strict: 0.001 and 0.001000005 differ by 5e-9 and share a search, 0.001 and 0.0011
  // do not.
  const bool close = std::abs(o.sliver_tolerance - o.spike_tolerance) < kSameTolerance;

  const auto clearSlivers = [this] {
    sliverFaces.clear();
    sliverWidths.clear();
    sliverRemoved.clear();
    sliverInputMap.clear();
  };
  const auto clearSpikes = [this] {
    spikeRegions.clear();
    spikeRemoved.clear();
    spikeInputMap.clear();
  };
  // workFaces is read at each call, so a manager made after DropRemovedSliverFaces is no longer
  // given the slivers that were removed.
  const auto makeManager = [&](double tolerance, bool findSpikes, bool findSlivers) {
    auto manager = std::make_unique<FaceNarrowFeatureManager>(workFaces, tolerance, kWidthFactor,
                                                              behaviourVersion);
    manager->healWound = heal;
    manager->findSpikes = findSpikes;
    manager->findSlivers = findSlivers;
    return manager;
  };
  int sliverResult = kStageDone, spikeResult = kStageDone;

  if (sliver && spike && close) {
    const double tolerance = std::max(o.sliver_tolerance, o.spike_tolerance);
    if (!sliversGiven && !spikesGiven) {
      auto manager = makeManager(tolerance, true, true);
      // The && chain fixes the order: faces, widths and regions are read before RemoveRegions
      // changes the model, the removal states after it. The first step that fails stops the rest.
      const bool done =
          manager->Find() != kNarrowFailure && manager->GetSliverFaces(sliverFaces, sliverWidths) &&
          manager->GetSpikes(spikeRegions) && manager->RemoveRegions() != kNarrowFailure &&
          manager->GetRemovalStates(sliverRemoved) &&
          manager->GetEdgelessRegionStates(spikeRemoved);
      if (done) {
        DropRemovedSliverFaces();
        return kStageDone;
      }
      clearSlivers();
      clearSpikes();
      return kStageFailed;
    }
    // The search is limited to the kinds without a list from the caller, and Find is left out
    // below when both have one. With slivers given and spikes not, findSpikes is true and
    // findSlivers false.
    auto manager = makeManager(tolerance, !spikesGiven, !sliversGiven);
    std::map<int, int> faceRegions, spikeRegionsOfGiven, sliverEntries, spikeEntries;
    if (!(sliversGiven && spikesGiven) && manager->Find() == kNarrowFailure) {
      clearSlivers();
      clearSpikes();
      return kStageFailed;
    }
    if (sliversGiven) {
      const std::vector<int> given(o.sliver_faces, o.sliver_faces + o.n_sliver_faces);
      if (!manager->FindForFaces(given, &faceRegions)) sliverResult = kStageFailed;
    }
    if (spikesGiven &&
        !manager->BuildRegionsFromEdgeChains(o.n_spikes, o.spikes, &spikeRegionsOfGiven)) {
      if (sliverResult == kStageFailed) {
        clearSlivers();
      } else {
        DropRemovedSliverFaces();
      }
      clearSpikes();
      spikeResult = kStageFailed;
    }
    // Failed slivers end the stage here, but only after the given spikes were tried. When just the
    // spikes failed, the sliver removal goes on and spikeResult carries the 1 to the return.
    if (sliverResult == kStageFailed) {
      clearSlivers();
      return std::max(sliverResult, spikeResult);
    }
    bool done = manager->GetSliverFaces(sliverFaces, sliverWidths, &sliverEntries) &&
                manager->GetSpikes(spikeRegions, &spikeEntries);
    // For a kind that the caller listed, the flag was off during the search. Both are set before
    // RemoveRegions, so the removal runs with both kinds enabled.
    manager->findSpikes = true;
    manager->findSlivers = true;
    if (done) {
      Translate(spikeRegionsOfGiven, spikeEntries, spikeInputMap);
      Translate(faceRegions, sliverEntries, sliverInputMap);
      done = manager->RemoveRegions() != kNarrowFailure &&
             manager->GetRemovalStates(sliverRemoved) &&
             manager->GetEdgelessRegionStates(spikeRemoved);
    }
    if (!done) {
      clearSlivers();
      clearSpikes();
      return kStageFailed;
    }
    DropRemovedSliverFaces();
    return std::max(kStageDone, spikeResult);
  }

  // From here on each kind uses its own tolerance. sliverResult is kept rather than returned at
  // once, so failed slivers do not stop the spikes.
  if (sliver) {
    auto manager = makeManager(o.sliver_tolerance, false, true);
    std::map<int, int> faceRegions, entries;
    bool done = true;
    if (!Given(o.n_sliver_faces, o.sliver_faces)) {
      done = manager->Find() != kNarrowFailure;
    } else {
      const std::vector<int> given(o.sliver_faces, o.sliver_faces + o.n_sliver_faces);
      done = manager->FindForFaces(given, &faceRegions);
    }
    done = done && manager->GetSliverFaces(sliverFaces, sliverWidths, &entries);
    if (done) {
      Translate(faceRegions, entries, sliverInputMap);
      done = manager->RemoveRegions() != kNarrowFailure && manager->GetRemovalStates(sliverRemoved);
    }
    if (done) {
      // Has to come before the spike manager is made, which would otherwise be handed faces that
      // are gone.
      DropRemovedSliverFaces();
    } else {
      clearSlivers();
      sliverResult = kStageFailed;
    }
  }
  if (spike) {
    auto manager = makeManager(o.spike_tolerance, true, false);
    std::map<int, int> spikeRegionsOfGiven, entries;
    bool done = Given(o.n_spikes, o.spikes) ? manager->BuildRegionsFromEdgeChains(
                                                  o.n_spikes, o.spikes, &spikeRegionsOfGiven)
                                            : manager->Find() != kNarrowFailure;
    done = done && manager->GetSpikes(spikeRegions, &entries);
    if (done) {
      manager->RemoveRegions();
      Translate(spikeRegionsOfGiven, entries, spikeInputMap);
      done = manager->GetEdgelessRegionStates(spikeRemoved);
    }
    if (!done) {
      clearSpikes();
      spikeResult = kStageFailed;
    }
  }
  return std::max(sliverResult, spikeResult);
}

// Older releases go through LegacySmallEdgeFinder, later ones through SmallEdgeChainFinder. Both
// take the caller's chains in place of a search when there are any, but only the newer path fills
// edgeChainInputMap.
int SmallEntityRemover::RemoveSmallEdgesStage() {
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  if (!IsOn(o.remove_small_edges)) return kStageDone;
  if (!UsesChainFinder(behaviourVersion)) {
    LegacySmallEdgeFinder finder(workFaces, o.min_length, kChainAngleBound);
    if (!Given(o.n_edge_chains, o.edge_chains)) {
      if (const int code = finder.IdentifyChains(edgeChains)) return code;
    } else {
      for (int k = 0; k < o.n_edge_chains; ++k) {
        const MND_BODY_edge_chain_r_t& chain = o.edge_chains[k];
        std::vector<int>& edges = edgeChains.emplace_back();
        // A chain with a null edge array still takes an entry, an empty one, so the chains after
        // it keep their places.
        for (int j = 0; chain.edges != nullptr && j < chain.n_edges; ++j) {
          edges.push_back(chain.edges[j]);
          // The caller's lengths run parallel to the edges, so a non-null array needs n_edges
          // values. Without it each edge is measured. Either way the length is stored through the
          // edge's attribute before RemoveChains runs.
          const double length =
              chain.length != nullptr ? chain.length[j] : AskEdgeLength(chain.edges[j], false);
          TinyFeatureEdgeAttrib(chain.edges[j]).SetLength(length);
        }
      }
    }
    return finder.RemoveChains(edgeChains, edgeChainLengths, edgeChainRemoved);
  }
  SmallEdgeChainFinder finder(workFaces, o.min_length, chainCollapseLength, o.fitting_tolerance,
                              behaviourVersion);
  const bool found = Given(o.n_edge_chains, o.edge_chains)
                         ? finder.UseInputChains(o.n_edge_chains, o.edge_chains, edgeChainInputMap)
                         : finder.Find();
  const bool done = found && finder.GetChains(edgeChains, &edgeChainLengths) && finder.Remove() &&
                    finder.GetChainStatuses(edgeChainRemoved);
  if (done) return kStageDone;
  // Gives every chain a status after a failure: with three chains and a failed removal the list is
  // three times false, in place of whatever was written before.
  edgeChainRemoved.assign(edgeChains.size(), false);
  return kStageFailed;
}

// Without a caller's list, gashes are found and removed in one step. Given ones become regions
// first, and gashRegions then has one entry per given gash, in the same order. When the removal
// fails, gashRegions keeps what it held before the stage.
int SmallEntityRemover::RemoveGashesStage() {
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  const bool heal = HealsWound(o);
  if (!IsOn(o.remove_gashes)) return kStageDone;
  if (!Given(o.n_gashes, o.gashes)) {
    DebugTrace("Identifying and removing gashes\n");
    GashManager manager(workFaces, o.gash_width_bound, o.gash_aspect_bound, behaviourVersion);
    manager.healWound = heal;
    if (manager.FindAndRemove() == kNarrowFailure) return kStageFailed;
    manager.GetRegions(gashRegions);
    return kStageDone;
  }
  // A gash without sides is handed to no removal, but still reported, as not removed.
  std::vector<NarrowRegion> all, valid;
  // positions[i] is the index in `all` of valid[i]. With three gashes of which the second has no
  // sides, positions is {0, 2}, and the manager's second region goes back to all[2].
  std::vector<int> positions;
  for (int k = 0; k < o.n_gashes; ++k) {
    const MND_BODY_gashes_r_t& gash = o.gashes[k];
    // The reference holds only until the next emplace_back, which may move the elements. It is not
    // used beyond this round of the loop, and `valid` gets a copy.
    NarrowRegion& region = all.emplace_back(behaviourVersion);
    if (region.SetFromGash(gash.n_tip_edges, gash.tip_edges, gash.n_tail_edges, gash.tail_edges,
                           gash.n_edges_on_inward_side, gash.edges_on_inward_side,
                           gash.n_edges_on_outward_side, gash.edges_on_outward_side, gash.width)) {
      positions.push_back(k);
      valid.push_back(region);
    } else {
      region.width = gash.width;  // what is reported of it
    }
  }
  GashManager manager(o.gash_width_bound, valid, behaviourVersion);
  manager.healWound = heal;
  if (manager.RemoveRegions() == kNarrowFailure) return kStageFailed;
  for (std::size_t k = 0; k < positions.size() && k < manager.regions.size(); ++k) {
    all[positions[k]] = manager.regions[k];
  }
  gashRegions = std::move(all);
  return kStageDone;
}

}  // namespace mendrix
