// The context in which the small entities of a body, or of a list of faces, are found and removed,
// stage by stage, and the search of topologies for small features that runs in it.
#pragma once

#include <map>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/types.h>

#include "core/narrow/region/narrow_region.h"
#include "core/smallent/clusters/cluster_record.h"
#include "core/smallent/small_feature_record.h"
#include "core/smallent/spikes/legacy_spike_finder.h"

namespace mendrix {

class FaceNarrowFeatureManager;
class SmallEdgeChainFinder;

// What became of one entry of a stage's results.
enum class SmallEntityStatus : int {
  kRemoved = 0,
  kFound = 1,     // and still there
  kNotFound = 2,  // named by the caller, but not found as a small entity of its kind
};

// A stack object of one call. It owns its lists, but neither the options nor kernel entities. A
// remover built with remove options removes; one built with find options finds.
class SmallEntityRemover {
 public:
  // The working faces are all faces of the body; the chain collapse length is `min_length` (1e-8
  // without options) or the one given.
  SmallEntityRemover(MX_BODY_t body, const MND_BODY_remove_small_entity_o_t* options, int version);
  SmallEntityRemover(MX_BODY_t body, const MND_BODY_remove_small_entity_o_t* options,
                     double collapseLength, int version);
  // The body is that of the first face.
  SmallEntityRemover(const std::vector<int>& faces, const MND_BODY_remove_small_entity_o_t* options,
                     int version);
  SmallEntityRemover(const std::vector<int>& faces, const MND_TOPOL_find_small_ents_o_t* options,
                     int version);
  SmallEntityRemover(MX_BODY_t body, const MND_TOPOL_find_small_ents_o_t* options, int version);

  // 1 without remove options, else 0; the stages' failures show in the results.
  int RemoveAll();
  bool AnyRemovalRequested() const;

  // The stages: 0 done or nothing to do, 1 failed, or the code of a failed search or removal.
  int RemoveSmallFacesStage();
  int RemoveSliverFacesStage();
  int RemoveSmallEdgesStage();
  int RemoveGashesStage();
  // Takes the removed sliver faces out of the working faces, which keep their order.
  void DropRemovedSliverFaces();

  // The removal of the early releases: everything is identified first, then removed kind by kind,
  // then what is left is removed in clusters. Always 0.
  int RemoveAllLegacy();
  // Completes the record of a spike that the caller gave: 0, 2 when it is no spike, or the code of
  // the last fin query.
  int MakeLegacySpike(int edgeCount, const MX_EDGE_t* spikeEdges, LegacySpikeRecord& spike);
  // Of every edge, face and vertex of the body. The code of the vertex query.
  int DeleteTinyFeatureAttribs();
  // The code of the last clusterised query.
  int IdentifyClusters();
  // The result of the last cluster's removal, 0 without clusters.
  int RemoveClusters();

  // Each false, with its outputs untouched, without remove options.
  bool GetSliverFaceResults(std::vector<int>& faces, std::vector<double>& widths,
                            std::vector<SmallEntityStatus>& statuses) const;
  bool GetSmallFaceResults(std::vector<int>& faces, std::vector<double>& sizes,
                           std::vector<SmallEntityStatus>& statuses) const;
  bool GetSpikeResults(std::vector<std::vector<int>>& edgeLists, std::vector<double>& widths,
                       std::vector<SmallEntityStatus>& statuses) const;
  bool GetGashResults(std::vector<NarrowRegion>& regions,
                      std::vector<SmallEntityStatus>& statuses) const;
  bool GetEdgeChainResults(std::vector<std::vector<int>>& edgeLists, std::vector<double>& lengths,
                           std::vector<SmallEntityStatus>& statuses) const;

  // Without find options the copy is emptied and the answer is false.
  bool CopyFeatureResults(std::vector<SmallFeatureRecord>& copy) const;

  std::vector<SmallFeatureRecord> features;
  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> workFaces;
  const MND_TOPOL_find_small_ents_o_t* findOptions = nullptr;
  const MND_BODY_remove_small_entity_o_t* removeOptions = nullptr;
  double chainCollapseLength = 0.0;
  std::vector<ClusterRecord> clusters;
  int behaviourVersion = 0;
  std::vector<int> sliverFaces;
  std::vector<double> sliverWidths;
  std::vector<bool> sliverRemoved;
  std::map<int, int> sliverInputMap;  // given index -> found index; -1 for none
  std::vector<int> smallFaces;
  std::vector<double> smallFaceSizes;
  std::vector<bool> smallFaceRemoved;
  std::map<int, int> smallFaceInputMap;
  std::vector<NarrowRegion> spikeRegions;
  std::vector<bool> spikeRemoved;
  std::map<int, int> spikeInputMap;
  std::vector<NarrowRegion> gashRegions;
  std::vector<LegacySpikeRecord> legacySpikes;
  std::vector<double> legacySpikeWidths;
  std::vector<std::vector<int>> edgeChains;
  std::vector<double> edgeChainLengths;
  std::vector<bool> edgeChainRemoved;
  std::map<int, int> edgeChainInputMap;
};

// Runs the searches that the remover's find options ask for and appends what they find to its
// features; true when every search succeeded, false without find options.
bool FindSmallTopolFeatures(SmallEntityRemover& remover);

// What that search records, appended to `features`; false only when the chains cannot be had.
// One record per topology, with the value at the same position as both measures.
bool AppendFeatureRecords(const std::vector<int>& topologies, const std::vector<double>& values,
                          int type, std::vector<SmallFeatureRecord>& features);
bool AppendScaledFeatureRecords(const std::vector<int>& topologies,
                                const std::vector<double>& scales,
                                const std::vector<double>& tolerances, int type,
                                std::vector<SmallFeatureRecord>& features);
// The seed face, the width and the four edge lists of each region.
bool AppendRegionFeatureRecords(FaceNarrowFeatureManager& manager,
                                const std::vector<NarrowRegion>& regions, int type,
                                std::vector<SmallFeatureRecord>& features);
// One record per chain of a finder that has searched: its body, its length twice, its edges.
bool AppendChainFeatureRecords(const SmallEdgeChainFinder& finder,
                               std::vector<SmallFeatureRecord>& features);

}  // namespace mendrix
