// Keeping the application's groups intact through repairs that split, merge and replace entities.
#pragma once

#include <map>
#include <set>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "api/track_record.h"

namespace mendrix {

// Notes before a repair which groups own which entities, and afterwards puts the products of the
// repair's track records into the groups of their originals. A group that vanished is made anew,
// and one that was split is joined again. Kernel failures make a function answer false.
//
// The classes that can be collected under an entity are vertex, edge, face, shell, fin, region,
// curve, surface and group.
class MND_GroupManager {
 public:
  MND_GroupManager() = default;
  MND_GroupManager(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes);
  MND_GroupManager(MX_ENTITY_t entity, MX_CLASS_t entityClass);

  // Starts afresh with the entities of the classes under `entity`, or itself if there are none.
  bool ResetFromEntities(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes);
  // Starts afresh with the groups of a part and everything in them.
  bool ResetFromKernelGroups(MX_ENTITY_t part);

  // Stops at the first record that cannot be applied, leaving the earlier ones applied.
  bool UpdateFromTracks(std::span<const TrackRecord> records);
  // Applies all that it can; `failed` is replaced by the others.
  void UpdateFromTracksKeepFailed(std::span<const TrackRecord> records,
                                  std::vector<TrackRecord>& failed);

  // Replaces `records` by one for each group that has a successor.
  void MakeTrackRecords(std::vector<TrackRecord>& records) const;
  void CopyMemberSet(std::set<MX_ENTITY_t>& members) const { members = members_; }

 private:
  using Entities = std::vector<MX_ENTITY_t>;

  bool CollectGroupsAndMembers(MX_ENTITY_t part);
  void RecordMemberships();
  void RecordGroupRenames(std::span<const TrackRecord> records);
  const std::set<MX_GROUP_t>& GroupsOf(MX_ENTITY_t member) const;
  MX_GROUP_t SuccessorOf(MX_GROUP_t group) const;
  bool Apply(const TrackRecord& record);
  bool ApplyTrackRecord(const TrackRecord& record);
  bool AddProductsToGroups(const Entities& originals, const Entities& products);
  bool AddToGroupsOf(MX_ENTITY_t original, const Entities& products);
  bool RecreateGroup(MX_GROUP_t vanished, MX_ENTITY_t firstMember);
  bool RejoinSplitGroup(const TrackRecord& record);

  std::set<MX_ENTITY_t> members_;
  std::map<MX_ENTITY_t, std::set<MX_GROUP_t>> memberships_;
  std::map<MX_GROUP_t, MX_GROUP_t> renames_;
};

}  // namespace mendrix
