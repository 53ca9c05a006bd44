// The context in which the small entities of a body, or of a list of faces, are found and removed,
// stage by stage, and the search of topologies for small features that runs in it.
#pragma once

#include <map>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/types.h>

#include "core/narrow/region/narrow_region.h"
#include "core/smallent/small_feature_record.h"

namespace mendrix {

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
  std::vector<double> legacySpikeWidths;
  std::vector<std::vector<int>> edgeChains;
  std::vector<double> edgeChainLengths;
  std::vector<bool> edgeChainRemoved;
  std::map<int, int> edgeChainInputMap;
};

// Runs the searches that the remover's find options ask for and appends what they find to its
// features; true when every search succeeded, false without find options.
bool FindSmallTopolFeatures(SmallEntityRemover& remover);

}  // namespace mendrix
