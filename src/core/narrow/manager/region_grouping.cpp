// The removal half of the manager: regions that touch are grouped; a narrow group is removed
// region by region under one mark and kept only if the faces round it gain no fault, a wide group
// is refitted as one surface, and every other region is removed alone under its own mark.
#include <algorithm>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/surface_refit.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/face/checks.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/geom/ownership.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

constexpr double kTouching = 1e-8;
// The fit tolerance has a floor: a tolerance of 1e-5 gives 7.5e-7, while 1e-7 would give 7.5e-9
// and is raised to 5e-8.
constexpr double kRefitShare = 0.075;  // of the tolerance, for the fit of a wide group
constexpr double kSmallestRefit = 5e-8;
constexpr double kRefitAttachFactor = 3.0;
constexpr double kSmoothJoin = 0.1308996939;  // 7.5 degrees
constexpr double kChainLengthBound = 1000.0;  // every run of tangent edges is a chain
constexpr double kChainCollapseLength = 1e-8;

// These are the values kept in faceCheckStates; a face without an entry has not been checked
// through the cache.
enum FaceCheckState : int { kNoFault = 1, kFaults = 2 };

bool SortsByWidth(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool CachesFaceChecks(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }
bool KeepsWideGroups(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
bool UsesChangeSerials(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool RollsBackUndoneGroups(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }
bool RemovesWithSerials(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

}  // namespace

// The order matters: narrow groups first, then wide ones, then whatever is left. The codes of the
// group steps are dropped, so the answer comes from the last step and from FinishRemoval, and a
// group that was undone does not make the removal fail.
int NarrowFeatureManager::RemoveRegions() {
  if (regions.empty()) return kNarrowSuccess;
  if (!PrepareRemoval(static_cast<int>(regions.size())) || !GroupRegions()) return kNarrowFailure;
  for (std::size_t k = 0; k < regionGroups.size(); ++k) RemoveRegionGroup(regionGroups[k]);
  for (std::size_t k = 0; k < wideRegionGroups.size(); ++k) {
    RefitWideRegionGroup(wideRegionGroups[k]);
  }
  const int result = RemoveRemainingRegions();
  return FinishRemoval() ? result : kNarrowFailure;
}

bool NarrowFeatureManager::GroupRegions() {
  groupedRegions.clear();
  regionGroups.clear();
  wideRegionGroups.clear();
  if (!groupRegions || regions.empty()) return true;

  const int count = static_cast<int>(regions.size());
  BoxTree tree(version);
  bool inserted = true;
  for (int i = 0; i < count && inserted; ++i) {
    // A region without a box is left out of the tree, so no other region finds it as a neighbour.
    // A failed insertion ends the loop and turns into the false returned at the end.
    MX_BOX_t box{};
    if (regions[i].GetBox(box)) inserted = tree.Insert(i + 1, box);
  }

  WeightedGraph graph(version);
  for (int i = 0; i < count; ++i) {
    std::vector<int> touching;
    if (tree.FindOverlapsOfItem(i + 1, touching, kTouching)) {
      for (const int item : touching) {
        // Tree items are numbered from one, so region 0 is item 1.
        const int j = item - 1;
        if (AreRegionsConnected(regions[i], regions[j])) {
          // The connection is entered in both directions because the pair comes up only once, from
          // its lower index.
          graph.AddEdgeAndNodes(i, j);
          graph.AddEdgeAndNodes(j, i);
        }
      }
    }
    // Taking the region out after its own query means that later regions no longer meet it, so a
    // touching pair is not tested a second time.
    tree.Remove(i + 1);
  }

  WeightedGraph::NodeLists components;
  graph.ConnectedComponents(components, false);
  for (const std::vector<int>& component : components) {
    double summed = 0.0;
    for (const int member : component) summed += regions[member].width;
    // With a tolerance of 0.01, widths of 0.004 and 0.005 make a narrow group, while 0.004 and
    // 0.007 make a wide one. Only narrow members enter groupedRegions; wide ones stay open for
    // removal alone if their refit fails or their version keeps no wide groups.
    if (tolerance > summed) {
      regionGroups.push_back(component);
      groupedRegions.insert(component.begin(), component.end());
    } else if (KeepsWideGroups(version)) {
      wideRegionGroups.push_back(component);
    }
  }
  return inserted;
}

bool NarrowFeatureManager::OrderRegionsByWidth(std::vector<int>& order,
                                               const std::vector<int>& group) {
  order.clear();
  if (group.empty()) return true;
  order = group;
  if (group.size() == 1 || !SortsByWidth(version)) return true;
  std::vector<double> widths;
  // The key at each place must belong to the region index at the same place, since the sort moves
  // both lists together.
  for (const int member : group) widths.push_back(regions[member].width);
  return HeapSortByKey(widths, order, true);
}

bool NarrowFeatureManager::CollectGroupFaces(const std::vector<int>& group,
                                             std::set<int>& groupFaces) {
  groupFaces.clear();
  std::set<int> groupEdges;
  for (const int member : group) {
    std::vector<int> all;
    regions[member].GetAllEdges(all);
    groupEdges.insert(all.begin(), all.end());
  }
  for (const int edge : groupEdges) {
    std::vector<int> current;
    // Regions name edges as they were when found, and earlier removals may have replaced or split
    // them. Resolving first makes the kernel look at the edges that stand for them now.
    ResolveCurrentEntities(edge, current);
    ToMXApi::Edge::AskFacesOfEdgesSetFromVector(current, groupFaces, Existing::kKeep);
  }
  return true;
}

bool NarrowFeatureManager::CheckGroupFaces(const std::set<int>& groupFaces,
                                           std::vector<FaultRecord>& faults, bool useCache) {
  faults.clear();
  for (const int face : groupFaces) {
    // The same set is checked before and after a removal, and the removal may have consumed some
    // of its faces.
    if (!IsEntity(face)) continue;
    if (!useCache) {
      ToMXApi::Face::CheckFaultsByVersion(face, faults, Existing::kKeep);
      continue;
    }
    // Only a face known to have no fault is skipped. One with faults is checked again, because the
    // caller needs the records themselves and the cache holds just a state.
    if (const auto known = faceCheckStates.find(face);
        known != faceCheckStates.end() && known->second == kNoFault) {
      continue;
    }
    const std::size_t before = faults.size();
    ToMXApi::Face::CheckFaultsByVersion(face, faults, Existing::kKeep);
    // The check appends to the list, so growth tells whether this face has faults: going from 2 to
    // 3 records marks it faulty, and only the third is looked at below.
    faceCheckStates[face] = faults.size() == before ? kNoFault : kFaults;
    for (std::size_t k = before; k < faults.size(); ++k) {
      // Remembers which face reported the fault. CompareFaultLists needs this once the faulty
      // entity is gone and can no longer be asked.
      if (IsTrackedFaultToken(faults[k].token)) faultFaces[faults[k].entity1] = face;
    }
  }
  return true;
}

bool NarrowFeatureManager::IsTrackedFaultToken(MX_FAULT_t token) {
  return token == MX_FAULT_mesh_1 || token == MX_FAULT_mesh_3 || token == MX_FAULT_mesh_4 ||
         token == MX_FAULT_mesh_5 || token == MX_FAULT_mesh_6;
}

// A fault of a tracked kind that moved from a replaced surface to the new surface of the same face
// is the old fault, not a new one.
bool NarrowFeatureManager::CompareFaultLists(const std::vector<FaultRecord>& oldFaults,
                                             const std::vector<FaultRecord>& newFaults,
                                             bool& newFault) {
  newFault = false;
  if (newFaults.empty()) return true;
  // More faults than before means at least one is new, so the records need no comparison. With
  // equal or smaller counts each new record must still find its match: two old faults and one
  // unknown new one also count as a new fault.
  if (oldFaults.size() < newFaults.size()) {
    newFault = true;
    return true;
  }
  for (const FaultRecord& fault : newFaults) {
    const auto same = [&fault](const FaultRecord& old) { return FaultRecordsEqual(old, fault); };
    if (std::any_of(oldFaults.begin(), oldFaults.end(), same)) continue;
    // The face behind an old fault is recorded only on the cached path of CheckGroupFaces, so
    // without the cache a moved fault cannot be recognised.
    if (!IsTrackedFaultToken(fault.token) || !CachesFaceChecks(version)) {
      newFault = true;
      return true;
    }
    const auto moved = [this, &fault](const FaultRecord& old) {
      // A fault has moved only if its old entity no longer exists. The dead entity serves purely
      // as a key to the face, whose present surface must be the one the new fault names.
      if (old.token != fault.token || IsEntity(old.entity1)) return false;
      const auto face = faultFaces.find(old.entity1);
      MX_SURF_t surf = MX_ENTITY_null;
      return face != faultFaces.end() &&
             ToMXApi::Face::AskSurf(face->second, surf) == MX_ERROR_none && surf == fault.entity1;
    };
    if (!std::any_of(oldFaults.begin(), oldFaults.end(), moved)) {
      newFault = true;
      return true;
    }
  }
  return true;
}

// Works on two levels: a member that fails is undone alone while the others stay, and the whole
// group is undone if the faces then show a new fault. Undone members are not tried again singly,
// since groupedRegions still lists them.
int NarrowFeatureManager::RemoveRegionGroup(const std::vector<int>& group) {
  if (!UsesChangeSerials(version)) return RemoveRegionGroupLegacy(group);
  std::vector<int> order;
  if (!OrderRegionsByWidth(order, group)) return kNarrowFailure;
  std::set<int> groupFaces;
  std::vector<FaultRecord> oldFaults;
  // The old faults must be collected before the first edit, as they are what the result is
  // compared with.
  if (checkFaces && (!CollectGroupFaces(group, groupFaces) ||
                     !CheckGroupFaces(groupFaces, oldFaults, CachesFaceChecks(version)))) {
    return kNarrowFailure;
  }

  const bool savedCheck = checkFaces;
  // Raising the counter first separates old records from new ones. If it stands at 5, the last
  // record has 4 at most; the group serial becomes 6, the next record gets 6 or more, and
  // discarding from 6 leaves the earlier ones alone.
  const std::int64_t groupSerial = ++changeSerial;
  ScopedMark groupMark;
  // The faces are judged once for the whole group, not per member. The saved value has to be back
  // before the comparison below, which reads the same field.
  checkFaces = false;
  bool anyRemoved = false;
  for (const int member : order) {
    NarrowRegion& region = regions[member];
    if (region.removed) continue;
    const std::int64_t serial = ++changeSerial;
    ScopedMark mark;
    if (region.Remove(*this)) {
      anyRemoved = true;
    } else {
      mark.RollBack();
      DiscardChangesSince(serial);
    }
  }
  checkFaces = savedCheck;

  int result = kNarrowSuccess;
  bool newFault = false;
  if (anyRemoved && checkFaces) {
    std::vector<FaultRecord> newFaults;
    // The cache is bypassed because the faces have just changed, and because results from a state
    // that may be rolled back must not stay in it.
    CheckGroupFaces(groupFaces, newFaults, false);
    if (!CompareFaultLists(oldFaults, newFaults, newFault)) result = kNarrowFailure;
  }
  if (newFault || result == kNarrowFailure) {
    DiscardChangesSince(groupSerial);
    groupMark.RollBack();
    // The rollback restores the body but not the manager's own fields, so the removed flags are
    // cleared by hand; otherwise GetRemovedRegions would still report these regions.
    for (const int member : group) regions[member].ClearRemoved();
  }
  return result;
}

// The flow for versions before change serials: one mark covers the group, and the first member
// that fails ends it, so there is no undoing of single members.
int NarrowFeatureManager::RemoveRegionGroupLegacy(const std::vector<int>& group) {
  std::vector<int> order;
  if (!OrderRegionsByWidth(order, group)) return kNarrowFailure;
  std::set<int> groupFaces;
  std::vector<FaultRecord> oldFaults;
  if (checkFaces) {
    if (!CollectGroupFaces(group, groupFaces)) return kNarrowFailure;
    CheckGroupFaces(groupFaces, oldFaults, false);
  }

  const bool savedCheck = checkFaces;
  ScopedMark mark;
  checkFaces = false;
  bool done = true;
  for (const int member : order) {
    NarrowRegion& region = regions[member];
    if (region.removed) continue;
    if (!region.Remove(*this)) {
      done = false;
      break;
    }
  }
  checkFaces = savedCheck;

  int result = kNarrowSuccess;
  if (done && checkFaces) {
    std::vector<FaultRecord> newFaults;
    CheckGroupFaces(groupFaces, newFaults, false);
    bool newFault = false;
    if (!CompareFaultLists(oldFaults, newFaults, newFault)) {
      result = kNarrowFailure;
    } else if (newFault) {
      done = false;
    }
  }
  // From 28.1.0 on, an unfinished group or a failed comparison is enough to undo everything. Older
  // versions ask for both, so a group that stopped half-way keeps the members removed before the
  // stop.
  const bool undo = RollsBackUndoneGroups(version) ? (!done || result == kNarrowFailure)
                                                   : (!done && result == kNarrowFailure);
  if (undo) {
    mark.RollBack();
    for (const int member : group) regions[member].ClearRemoved();
  }
  return result;
}

// The faces of a group of touching regions too wide to zip are given one surface and merged; the
// regions count as removed when the faces then check clean.
int NarrowFeatureManager::RefitWideRegionGroup(const std::vector<int>& group) {
  if (group.empty() || !regions[group.front()].HasEdges()) return kNarrowSuccess;
  const double fitTolerance = std::max(kRefitShare * tolerance, kSmallestRefit);

  std::vector<int> groupFaces;
  for (const int member : group) {
    int face = MX_ENTITY_null;
    // A manager that names no seed entity, as in the base, ends here and refits nothing.
    if (!AskSeedEntity(regions[member].index, face) || face == MX_ENTITY_null) {
      return kNarrowSuccess;
    }
    groupFaces.push_back(face);
  }
  std::vector<int> inner;
  if (ToMXApi::Face::AskRepeatedEdgesOfFacesVector(groupFaces, inner) != MX_ERROR_none) {
    return kNarrowSuccess;
  }
  for (const int edge : inner) {
    bool smooth = false;
    // One join between the faces that is not smooth within 7.5 degrees rules the refit out, since
    // a single surface would have to run across the crease.
    if (ToMXApi::Edge::IsSmooth(edge, kSmoothJoin, smooth) != MX_ERROR_none || !smooth) {
      return kNarrowSuccess;
    }
  }
  MX_SURF_t surf = MX_ENTITY_null;
  std::vector<bool> senses;
  // The surface is made before the mark is set, so a rollback does not take it away. That is why
  // each failing path below deletes it explicitly, after rolling back and releasing the mark.
  if (!RefitFaceSurfaceOnGrid(groupFaces, fitTolerance, version, surf, &senses)) {
    return kNarrowSuccess;
  }

  ScopedMark mark;
  const std::vector<int> surfs(groupFaces.size(), surf);
  std::vector<MX_LOGICAL_t> logicalSenses;
  for (std::size_t k = 0; k < groupFaces.size(); ++k) {
    // A face without a sense in the list counts as agreeing with the surface; only an explicit
    // false reverses it.
    logicalSenses.push_back(k < senses.size() && !senses[k] ? MX_LOGICAL_false : MX_LOGICAL_true);
  }
  if (ToMXApi::Face::ReplaceSurfsWithBoundaryDataNoRetry(groupFaces, surfs, logicalSenses,
                                                         kRefitAttachFactor * fitTolerance,
                                                         {}) != MX_ERROR_none) {
    mark.RollBack();
    mark.Release();
    ToMXApi::Geom::DeleteIfUnused(surf);
    return kNarrowSuccess;
  }
  // Entities that did not survive the step are dropped from the list before it goes to the next
  // kernel call. The same is needed after the merge, which can leave fewer faces.
  RemoveDeadEntities(groupFaces);
  // The faces now share one surface, so the edges between them have become redundant and removing
  // them merges the faces.
  if (ToMXApi::Topol::DeleteRedundantGuarded(groupFaces, nullptr, false) != MX_ERROR_none) {
    mark.RollBack();
    mark.Release();
    ToMXApi::Geom::DeleteIfUnused(surf);
    return kNarrowSuccess;
  }
  RemoveDeadEntities(groupFaces);

  const std::int64_t serial = ++changeSerial;
  SmallEdgeChainFinder chains(groupFaces, kChainLengthBound, kChainCollapseLength, fitTolerance,
                              version);
  chains.rejectLoneEdges = true;
  // Finding no chains is fine, and the outcome of the removal is not tested here: the fault count
  // below decides about the whole refit.
  if (chains.Find() && !chains.chains.empty()) chains.Remove();

  int faultCount = 0;
  // A count that cannot be had is treated like a fault, so the regions are marked only after a
  // check that really ran.
  if (ToMXApi::Face::CountFaultsOfFaces(groupFaces, faultCount, false) == MX_ERROR_none &&
      faultCount == 0) {
    // The mark makes the later pass over the remaining regions skip these, which it would
    // otherwise visit because wide groups are not in groupedRegions.
    for (const int member : group) regions[member].MarkRemoved();
  } else {
    DiscardChangesSince(serial);
    mark.RollBack();
    mark.Release();
    ToMXApi::Geom::DeleteIfUnused(surf);
  }
  return kNarrowSuccess;
}

// Handles the regions outside narrow groups, members of wide groups included. In the newer flow a
// failed region is undone alone and the result is still success, so which ones went is told by
// their removed flags.
int NarrowFeatureManager::RemoveRemainingRegions() {
  std::vector<int> remaining;
  for (int k = 0; k < static_cast<int>(regions.size()); ++k) {
    if (!groupedRegions.contains(k)) remaining.push_back(k);
  }
  if (remaining.empty()) return kNarrowSuccess;
  std::vector<int> order;
  if (!OrderRegionsByWidth(order, remaining)) return kNarrowFailure;
  if (!RemovesWithSerials(version)) return RemoveRemainingRegionsLegacy(order);
  for (const int member : order) {
    // The serial is taken before the removal so that a failure drops just the records of this
    // region and keeps those of the regions before it.
    const std::int64_t serial = ++changeSerial;
    ScopedMark mark;
    NarrowRegion& region = regions[member];
    if (!region.removed && !region.Remove(*this)) {
      mark.RollBack();
      DiscardChangesSince(serial);
    }
  }
  return kNarrowSuccess;
}

int NarrowFeatureManager::RemoveRemainingRegionsLegacy(const std::vector<int>& order) {
  int removedCount = 0;
  int failedCount = 0;
  for (const int member : order) {
    ScopedMark mark;
    NarrowRegion& region = regions[member];
    // A region removed earlier counts as a success here, which affects the result: one such region
    // and one failure give 2, while failures alone give kNarrowFailure.
    if (region.removed || region.Remove(*this)) {
      ++removedCount;
    } else {
      mark.RollBack();
      ++failedCount;
    }
  }
  if (failedCount == 0) return kNarrowSuccess;
  return removedCount == 0 ? kNarrowFailure : 2;
}

}  // namespace mendrix
