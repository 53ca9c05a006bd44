// The engine that finds and removes the narrow features of a body: the base of the managers for
// faces (sliver faces and spikes) and for gashes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <vormel/errors.h>
#include <vormel/types.h>

#include "core/narrow/region/narrow_region.h"
#include "kernel/fault_record.h"
#include "kernel/values/narrowness.h"

namespace mendrix {

// Answers of Find, FindAndRemove and RemoveRegions.
inline constexpr int kNarrowSuccess = 0;
inline constexpr int kNarrowFailure = 1;

// The fallback distance of EdgeToEdgeDistance; 5046 when even that failed.
inline constexpr int kDistanceByFallback = MX_ERROR_no_deviation_record;

// A manager is a stack object of one operation: it is built, finds, may remove, is read and goes.
// It never owns kernel entities. The region algorithms read its fields for the tolerance, the
// behaviour version, the caches and the change records.
class NarrowFeatureManager {
 public:
  NarrowFeatureManager(const std::vector<int>& inputFaces, double narrowTolerance,
                       double aspectBound, int behaviourVersion);
  // No edges for a count of 0 or less.
  NarrowFeatureManager(MX_BODY_t inputBody, int edgeCount, const MX_EDGE_t* inputEdges,
                       double narrowTolerance, double aspectBound, int behaviourVersion);
  NarrowFeatureManager(MX_BODY_t inputBody, double narrowTolerance, double aspectBound,
                       int behaviourVersion);
  NarrowFeatureManager(double narrowTolerance, const std::vector<NarrowRegion>& givenRegions,
                       int behaviourVersion);
  virtual ~NarrowFeatureManager() = default;
  NarrowFeatureManager(const NarrowFeatureManager&) = delete;
  NarrowFeatureManager& operator=(const NarrowFeatureManager&) = delete;

  // What the subclasses supply.

  // Joins the two opposite pieces of one zip step.
  virtual bool ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness state,
                         double distance) = 0;
  // The entity of the seed that the region came from; 0 and true in the base.
  virtual bool AskSeedEntity(int regionIndex, int& entity);
  virtual bool Detect() = 0;
  virtual bool PrepareRemoval(int regionCount);
  // False turns the removal's result into a failure.
  virtual bool FinishRemoval();
  // False turns the find's result into a failure.
  virtual bool FilterFound();
  // Whether the manager keeps the region, which it does not change.
  virtual bool BuildRegionsForSeed(NarrowRegion& region, int seedIndex) = 0;
  // Whether two regions whose boxes touch are removed as one group.
  virtual bool AreRegionsConnected(const NarrowRegion& first, const NarrowRegion& second);

  // The template methods: kNarrowSuccess or kNarrowFailure; RemoveRegions may also give the
  // older releases' 2 (some removed, some not).
  int Find();
  int FindAndRemove();
  int RemoveRegions();

  void BuildSeedRegions(int seedIndex, const std::vector<int>& seed);
  void AddRegion(const NarrowRegion& region, int seedIndex);
  void GetRegions(std::vector<NarrowRegion>& out) const { out = regions; }
  void GetRemovedRegions(std::vector<NarrowRegion>& out) const;

  // Services of the region algorithms.

  // kNotMeasured when the length cannot be had; that is not cached.
  double GetEdgeLength(MX_EDGE_t edge);
  bool IsRegionEdge(MX_EDGE_t edge) const;
  // kUnclassified when the face cannot be measured; that is not cached.
  FaceNarrowness ClassifyFace(MX_FACE_t face);
  bool PointToEdgeDistance(const MX_VECTOR_t& point, MX_EDGE_t edge, MX_VECTOR_t& foot,
                           double& distance);
  // 0 for a direct measure (the largest gap where the edges run side by side),
  // kDistanceByFallback for one found through their nearest points, else a failure.
  int EdgeToEdgeDistance(MX_EDGE_t a, MX_EDGE_t b, double& distance, MX_EDGE_t* nearEdge,
                         std::array<double, 2>* lengths, std::array<bool, 4>* endFlags);
  bool IsBeyondTolerance(MX_EDGE_t a, MX_EDGE_t b);
  // The first position of the edge in the seed at or after `from`; -1 when there is none. The
  // seed that BuildSeedRegions works on is indexed, any other is searched.
  int SeedPosition(const std::vector<int>& seed, MX_EDGE_t edge, int from = 0) const;

  // Removal: grouping and the removal of groups and of single regions.
  bool GroupRegions();
  int RemoveRegionGroup(const std::vector<int>& group);
  int RefitWideRegionGroup(const std::vector<int>& group);
  int RemoveRemainingRegions();
  bool OrderRegionsByWidth(std::vector<int>& order, const std::vector<int>& group);
  bool CollectGroupFaces(const std::vector<int>& group, std::set<int>& groupFaces);
  bool CheckGroupFaces(const std::set<int>& groupFaces, std::vector<FaultRecord>& faults,
                       bool useCache);
  bool CompareFaultLists(const std::vector<FaultRecord>& oldFaults,
                         const std::vector<FaultRecord>& newFaults, bool& newFault);
  static bool IsTrackedFaultToken(MX_FAULT_t token);

  // The change records: which entities stand now for those that a region names.
  void RecordReplacement(int oldEntity, int newEntity);
  void RecordSplit(int entity, int part);
  void RecordEdgeVertices(MX_EDGE_t edge, MX_VERTEX_t first, MX_VERTEX_t second);
  bool LookupEdgeVertices(MX_EDGE_t edge, MX_VERTEX_t& first, MX_VERTEX_t& second) const;
  // Ascending, only entities that exist. Always true.
  bool ResolveCurrentEntities(int entity, std::vector<int>& current);
  void DiscardChangesSince(std::int64_t serial);

  int version = 0;     // behaviour version; every gate of the engine reads it
  MX_BODY_t body = 0;  // of the inputs; 0 when none was found
  double tolerance = 0.0;
  // Regions are kept only when their aspect ratio does not exceed this; -1 for given regions.
  double width = 0.0;
  std::vector<std::vector<int>> seeds;  // each a cyclic list of edges
  std::vector<int> faces;
  std::map<int, double> edgeLengths;
  std::vector<int> edges;
  std::map<int, bool> regionEdges;  // every edge of every kept region
  std::vector<NarrowRegion> regions;
  bool checkFaces = true;  // cleared while a group is removed
  bool healWound = false;  // set by the users before they search or remove
  std::map<int, int> regionSeeds;
  bool groupRegions = false;
  std::map<int, int> faceCheckStates;  // 1 no fault, 2 faults
  std::set<int> groupedRegions;
  std::vector<std::vector<int>> regionGroups;      // summed width below the tolerance
  std::vector<std::vector<int>> wideRegionGroups;  // summed width reaching it
  std::map<int, FaceNarrowness> faceClasses;
  std::map<int, std::map<int, std::int64_t>> splitRecords;  // entity -> part -> serial
  std::map<int, std::pair<int, std::int64_t>> replacementRecords;
  std::map<int, std::pair<int, int>> edgeVertexRecords;
  std::map<int, int> faultFaces;  // entity of a tracked fault -> face whose check reported it
  std::int64_t changeSerial = 1;

 private:
  // Where each edge of the seed being built lies in it, ascending.
  const std::vector<int>* indexedSeed_ = nullptr;
  std::map<int, std::vector<int>> seedPositions_;

  void FindBody();
  int RemoveRegionGroupLegacy(const std::vector<int>& group);
  int RemoveRemainingRegionsLegacy(const std::vector<int>& order);
};

}  // namespace mendrix
