// The results of a removal: one entry per found entity, or per entity that the caller gave, each
// with what became of it.
#include "api/version.h"
#include "core/smallent/remover/small_entity_remover.h"

namespace mendrix {
namespace {

// From this release a caller's list gets one entry per given entity.
bool ReportsGivenEntities(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From this release the same holds for given chains of short edges.
bool ReportsGivenChains(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

// An index past the end of the flags reads as found but not removed: with flags {true}, entry 0 is
// kRemoved and entry 1 is kFound.
SmallEntityStatus StatusOf(const std::vector<bool>& removed, std::size_t k) {
  return k < removed.size() && removed[k] ? SmallEntityStatus::kRemoved : SmallEntityStatus::kFound;
}

// The found entry of the given entity, or -1 when it has none in range.
int MatchOf(const std::map<int, int>& map, int given, std::size_t found) {
  // The map leads from the index in the caller's list to the index in the found list. An entry of
  // 2 with only two found entities is out of range and counts as no match.
  const auto match = map.find(given);
  if (match == map.end() || match->second < 0 || match->second >= static_cast<int>(found))
    return -1;
  return match->second;
}

bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }

// The results of one kind of face.
struct FaceKind {
  // The count and the array of the caller are read only when this is true.
  bool givenByCaller;
  int givenCount;
  const MX_FACE_t* given;
  // These are references to lists that live elsewhere, so a FaceKind must not outlast the call
  // that it is made for.
  const std::vector<int>& found;
  const std::vector<double>& values;
  const std::vector<bool>& removed;
  const std::map<int, int>& inputMap;
};

// For a caller's list the results follow its order. Take three given faces, the map 0 to 0 and 2
// to 1, found faces 41 and 57, and flags true and false: the entries are 41 as kRemoved, the
// second given face as kNotFound with value 0.0, and 57 as kFound.
void FaceResults(const FaceKind& kind, std::vector<int>& faces, std::vector<double>& values,
                 std::vector<SmallEntityStatus>& statuses) {
  faces.clear();
  values.clear();
  statuses.clear();
  if (kind.givenByCaller) {
    for (int g = 0; g < kind.givenCount; ++g) {
      const int k = MatchOf(kind.inputMap, g, kind.found.size());
      if (k < 0) {
        faces.push_back(kind.given[g]);
        values.push_back(0.0);
        statuses.push_back(SmallEntityStatus::kNotFound);
      } else {
        faces.push_back(kind.found[k]);
        values.push_back(static_cast<std::size_t>(k) < kind.values.size() ? kind.values[k] : 0.0);
        statuses.push_back(StatusOf(kind.removed, k));
      }
    }
    return;
  }
  faces = kind.found;
  values = kind.values;
  // One status per removal flag, not per face, so the three outputs match in length only if the
  // removal kept its lists in step.
  for (std::size_t k = 0; k < kind.removed.size(); ++k)
    statuses.push_back(StatusOf(kind.removed, k));
}

}  // namespace

bool SmallEntityRemover::GetSliverFaceResults(std::vector<int>& faces, std::vector<double>& widths,
                                              std::vector<SmallEntityStatus>& statuses) const {
  // Returns before the outputs are cleared, so they keep what they held.
  if (!removeOptions) return false;
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  // When the release is too early, a caller's list is reported through the found faces instead,
  // where RemoveAllLegacy has put the given ones.
  const bool given = IsOn(o.remove_sliver_faces) && o.n_sliver_faces >= 1 &&
                     o.sliver_faces != nullptr && ReportsGivenEntities(behaviourVersion);
  FaceResults({given, o.n_sliver_faces, o.sliver_faces, sliverFaces, sliverWidths, sliverRemoved,
               sliverInputMap},
              faces, widths, statuses);
  return true;
}

bool SmallEntityRemover::GetSmallFaceResults(std::vector<int>& faces, std::vector<double>& sizes,
                                             std::vector<SmallEntityStatus>& statuses) const {
  if (!removeOptions) return false;
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  // The same rule as for slivers: switched on, a list that is there, and a release that reports
  // it.
  const bool given = IsOn(o.remove_small_faces) && o.n_small_faces >= 1 &&
                     o.small_faces != nullptr && ReportsGivenEntities(behaviourVersion);
  FaceResults({given, o.n_small_faces, o.small_faces, smallFaces, smallFaceSizes, smallFaceRemoved,
               smallFaceInputMap},
              faces, sizes, statuses);
  return true;
}

// Draws on one of two sources: the legacy spike records for early releases, the spike regions for
// later ones. Only the regions can be matched to the caller's spikes.
bool SmallEntityRemover::GetSpikeResults(std::vector<std::vector<int>>& edgeLists,
                                         std::vector<double>& widths,
                                         std::vector<SmallEntityStatus>& statuses) const {
  if (!removeOptions) return false;
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  edgeLists.clear();
  widths.clear();
  statuses.clear();
  if (!ReportsGivenEntities(behaviourVersion)) {
    // The flags set the number of entries. A flag without a record gives an empty edge list, and
    // one without a width gives 0.0, so the outputs stay equally long.
    for (std::size_t k = 0; k < spikeRemoved.size(); ++k) {
      edgeLists.push_back(k < legacySpikes.size() ? legacySpikes[k].edges : std::vector<int>{});
      widths.push_back(k < legacySpikeWidths.size() ? legacySpikeWidths[k] : 0.0);
      statuses.push_back(StatusOf(spikeRemoved, k));
    }
    return true;
  }
  // Adds one entry to each output. It does not test k, so both of its uses first make sure that k
  // is below the number of regions.
  const auto addRegion = [&](std::size_t k) {
    spikeRegions[k].GetAllEdges(edgeLists.emplace_back());
    widths.push_back(spikeRegions[k].GetWidth());
    statuses.push_back(StatusOf(spikeRemoved, k));
  };
  if (IsOn(o.remove_spikes) && o.n_spikes >= 1 && o.spikes != nullptr) {
    for (int g = 0; g < o.n_spikes; ++g) {
      const int k = MatchOf(spikeInputMap, g, spikeRegions.size());
      if (k >= 0) {
        addRegion(k);
        continue;
      }
      const MND_BODY_spikes_r_t& spike = o.spikes[g];
      // A spike without a match is given back with its own edges, or with none if its array is
      // null. Entry g of the results is thus always spike g of the caller.
      std::vector<int>& edges = edgeLists.emplace_back();
      if (spike.edges != nullptr && spike.n_edges > 0) {
        edges.assign(spike.edges, spike.edges + spike.n_edges);
      }
      widths.push_back(0.0);
      statuses.push_back(SmallEntityStatus::kNotFound);
    }
    return true;
  }
  // Stops at the shorter of the two lists, which keeps addRegion within the regions.
  for (std::size_t k = 0; k < spikeRemoved.size() && k < spikeRegions.size(); ++k) addRegion(k);
  return true;
}

bool SmallEntityRemover::GetEdgeChainResults(std::vector<std::vector<int>>& edgeLists,
                                             std::vector<double>& lengths,
                                             std::vector<SmallEntityStatus>& statuses) const {
  if (!removeOptions) return false;
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  edgeLists.clear();
  lengths.clear();
  statuses.clear();
  // Chains have a later threshold than faces and spikes. Release 20.0.0 with given chains
  // therefore lists the found chains, although its given spikes are reported one by one.
  if (ReportsGivenChains(behaviourVersion) && IsOn(o.remove_small_edges) && o.n_edge_chains >= 1 &&
      o.edge_chains != nullptr) {
    for (int g = 0; g < o.n_edge_chains; ++g) {
      const int k = MatchOf(edgeChainInputMap, g, edgeChains.size());
      if (k >= 0) {
        edgeLists.push_back(edgeChains[k]);
        lengths.push_back(
            static_cast<std::size_t>(k) < edgeChainLengths.size() ? edgeChainLengths[k] : 0.0);
        statuses.push_back(StatusOf(edgeChainRemoved, k));
        continue;
      }
      // As with spikes, an unmatched chain still takes its place, with length 0.0, so that the
      // results line up with the caller's list.
      const MND_BODY_edge_chain_r_t& chain = o.edge_chains[g];
      std::vector<int>& edges = edgeLists.emplace_back();
      if (chain.edges != nullptr && chain.n_edges > 0) {
        edges.assign(chain.edges, chain.edges + chain.n_edges);
      }
      lengths.push_back(0.0);
      statuses.push_back(SmallEntityStatus::kNotFound);
    }
    return true;
  }
  // The lists are copied whole and the statuses counted by the flags, so callers can pair them by
  // index only while the removal keeps all three equally long.
  edgeLists = edgeChains;
  lengths = edgeChainLengths;
  for (std::size_t k = 0; k < edgeChainRemoved.size(); ++k) {
    statuses.push_back(StatusOf(edgeChainRemoved, k));
  }
  return true;
}

// Each region carries its own removed state, so no separate flags are needed. There is no entry
// per given gash and no kNotFound: a gash that is not among gashRegions is simply absent.
bool SmallEntityRemover::GetGashResults(std::vector<NarrowRegion>& regions,
                                        std::vector<SmallEntityStatus>& statuses) const {
  if (!removeOptions) return false;
  regions = gashRegions;
  statuses.clear();
  for (const NarrowRegion& region : gashRegions) {
    statuses.push_back(region.IsRemoved() ? SmallEntityStatus::kRemoved
                                          : SmallEntityStatus::kFound);
  }
  return true;
}

}  // namespace mendrix
