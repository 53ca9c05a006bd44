// Calls into code that does not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/intersected_fins.h"
#include "core/geomheal/surface_lofter.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "core/smallent/small_entities.h"
#include "core/smallent/spikes/legacy_spike_finder.h"
#include "kernel/codes.h"

namespace mendrix {

int ApproxBSurfInBox(MX_SURF_t, const MX_UVBOX_t&, double, MX_SURF_t& result) {
  result = MX_ENTITY_null;
  return MX_ERROR_failed;
}

SurfaceLofter::SurfaceLofter(MX_SURF_t, double, int, bool, const MX_UV_t&) {}
int SurfaceLofter::Loft(bool) { return MX_ERROR_failed; }
MX_SURF_t SurfaceLofter::GetResult() const { return MX_ENTITY_null; }
bool SurfaceLofter::LoftFromSamples(MX_SURF_t, double, int, MX_SURF_t&) { return false; }

int SurfaceLofter::CheckDeviation(MX_SURF_t, MX_SURF_t, bool& accepted) {
  accepted = false;
  return MX_ERROR_none;
}

bool RepairIntersectedFinsOfFault(const FaultRecord&, const MND_BODY_clean_o_t&, int) {
  return false;
}

RemoveEdgeErrors::RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                                   std::vector<MX_TOPOL_track_r_t>* trackResults,
                                   TrackedEntitySets* trackedSets)
    : edge_(edge),
      options_(options),
      version_(version),
      trackResults_(trackResults),
      trackedSets_(trackedSets) {}

bool RemoveEdgeErrors::RepairEdge() { return false; }
void RemoveEdgeErrors::Run() {}

int IsSmallFace(MX_FACE_t, double, bool& isSmall, double& value) {
  isSmall = false;
  value = 0.0;
  return MX_ERROR_failed;
}

int RemoveSmallFace(MX_FACE_t, int, double, bool, MX_VERTEX_t* vertex) {
  if (vertex) *vertex = MX_ENTITY_null;
  return kSmallFaceKept;
}

GashManager::GashManager(const std::vector<int>& inputFaces, double widthBound, double aspectBound,
                         int behaviourVersion)
    : NarrowFeatureManager(inputFaces, widthBound, aspectBound, behaviourVersion) {}
GashManager::GashManager(MX_BODY_t inputBody, int seedCount, const MX_EDGE_t* seedEdges,
                         double widthBound, double aspectBound, int behaviourVersion)
    : NarrowFeatureManager(inputBody, seedCount, seedEdges, widthBound, aspectBound,
                           behaviourVersion) {}
GashManager::GashManager(MX_BODY_t inputBody, double widthBound, double aspectBound,
                         int behaviourVersion)
    : NarrowFeatureManager(inputBody, widthBound, aspectBound, behaviourVersion) {}
GashManager::GashManager(double widthBound, const std::vector<NarrowRegion>& givenRegions,
                         int behaviourVersion)
    : NarrowFeatureManager(widthBound, givenRegions, behaviourVersion) {}
bool GashManager::ZipRegion(MX_EDGE_t, MX_EDGE_t, MX_FACE_t, FaceNarrowness, double) {
  return false;
}
bool GashManager::Detect() { return false; }
bool GashManager::PrepareRemoval(int) { return false; }
bool GashManager::FinishRemoval() { return false; }
bool GashManager::BuildRegionsForSeed(NarrowRegion&, int) { return false; }

SmallFaceFinder::SmallFaceFinder(const std::vector<int>& faceList, double faceSize,
                                 int behaviourVersion)
    : faces(faceList), size(faceSize), version(behaviourVersion) {}
SmallFaceFinder::SmallFaceFinder(MX_BODY_t inputBody, double faceSize, int behaviourVersion)
    : body(inputBody), size(faceSize), version(behaviourVersion) {}
int SmallFaceFinder::Identify(std::vector<int>&, std::vector<double>&, std::map<int, int>*) {
  return MX_ERROR_failed;
}
int SmallFaceFinder::RemoveFaces(const std::vector<int>& found, const std::vector<double>&,
                                 std::vector<bool>& removed, bool) {
  removed.assign(found.size(), false);
  return MX_ERROR_none;
}

LegacySpikeFinder::LegacySpikeFinder(const std::vector<int>&, double spikeTolerance,
                                     std::vector<LegacySpikeRecord>& spikeList,
                                     std::vector<double>& widthList, std::vector<bool>& removedList,
                                     int behaviourVersion)
    : tolerance(spikeTolerance),
      version(behaviourVersion),
      spikes(spikeList),
      widths(widthList),
      removed(removedList) {}
LegacySpikeFinder::LegacySpikeFinder(MX_BODY_t inputBody, double spikeTolerance,
                                     std::vector<LegacySpikeRecord>& spikeList,
                                     std::vector<double>& widthList, std::vector<bool>& removedList,
                                     int behaviourVersion)
    : body(inputBody),
      tolerance(spikeTolerance),
      version(behaviourVersion),
      spikes(spikeList),
      widths(widthList),
      removed(removedList) {}
int LegacySpikeFinder::Identify() { return MX_ERROR_failed; }

SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_BODY_remove_small_entity_o_t* options, int version)
    : body(inputBody), removeOptions(options), behaviourVersion(version) {}
SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_BODY_remove_small_entity_o_t* options,
                                       double collapseLength, int version)
    : body(inputBody),
      removeOptions(options),
      chainCollapseLength(collapseLength),
      behaviourVersion(version) {}
SmallEntityRemover::SmallEntityRemover(const std::vector<int>& faces,
                                       const MND_BODY_remove_small_entity_o_t* options, int version)
    : workFaces(faces), removeOptions(options), behaviourVersion(version) {}
SmallEntityRemover::SmallEntityRemover(const std::vector<int>& faces,
                                       const MND_TOPOL_find_small_ents_o_t* options, int version)
    : workFaces(faces), findOptions(options), behaviourVersion(version) {}
SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_TOPOL_find_small_ents_o_t* options, int version)
    : body(inputBody), findOptions(options), behaviourVersion(version) {}
int SmallEntityRemover::RemoveAll() { return 1; }
bool SmallEntityRemover::AnyRemovalRequested() const { return false; }
bool SmallEntityRemover::GetSliverFaceResults(std::vector<int>&, std::vector<double>&,
                                              std::vector<SmallEntityStatus>&) const {
  return false;
}
bool SmallEntityRemover::GetSmallFaceResults(std::vector<int>&, std::vector<double>&,
                                             std::vector<SmallEntityStatus>&) const {
  return false;
}
bool SmallEntityRemover::GetSpikeResults(std::vector<std::vector<int>>&, std::vector<double>&,
                                         std::vector<SmallEntityStatus>&) const {
  return false;
}
bool SmallEntityRemover::GetGashResults(std::vector<NarrowRegion>&,
                                        std::vector<SmallEntityStatus>&) const {
  return false;
}
bool SmallEntityRemover::GetEdgeChainResults(std::vector<std::vector<int>>&, std::vector<double>&,
                                             std::vector<SmallEntityStatus>&) const {
  return false;
}
bool SmallEntityRemover::CopyFeatureResults(std::vector<SmallFeatureRecord>& copy) const {
  copy.clear();
  return false;
}
bool FindSmallTopolFeatures(SmallEntityRemover&) { return false; }

SliverFaceRecord::SliverFaceRecord(MX_FACE_t sliver, double width, int behaviourVersion,
                                   bool guardShort, bool repairSeam, bool tryLoop)
    : face(sliver),
      tolerance(width),
      guardShortEdges(guardShort),
      repairSeamEdge(repairSeam),
      version(behaviourVersion),
      tryLoopRemoval(tryLoop) {}
int SliverFaceRecord::Remove(std::vector<int>&) { return 2; }

SliverFaceSetup::SliverFaceSetup(const std::vector<int>& faceList, double sliverTolerance,
                                 int behaviourVersion)
    : faces(faceList), tolerance(sliverTolerance), version(behaviourVersion) {}
SliverFaceSetup::SliverFaceSetup(MX_BODY_t inputBody, double sliverTolerance, int behaviourVersion)
    : body(inputBody), tolerance(sliverTolerance), version(behaviourVersion) {}
int SliverFaceSetup::IdentifySlivers(std::vector<int>&, std::vector<double>&) {
  return MX_ERROR_failed;
}
int SliverFaceSetup::RemoveSlivers(const std::vector<int>& slivers, const std::vector<double>&,
                                   std::vector<bool>& removed) {
  removed.insert(removed.end(), slivers.size(), false);
  return kSliverNotOneLoop;
}
int RemoveSliverFaceGuarded(SliverFaceSetup&, MX_FACE_t, double) { return kSliverNotOneLoop; }
int RepairAffectedEdge(int, MX_EDGE_t, double) { return -1; }
bool EstimateSliverWidth(const SliverFaceSetup&, MX_FACE_t, double&) { return false; }

}  // namespace mendrix
