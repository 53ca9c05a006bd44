/*
 * Carries group membership over to the entities that replace others during modelling work. A
 * reset, made before the work, collects entities and notes the groups they are in; afterwards an
 * update reads the track records and adds the products to the groups of their originals. A group
 * that has vanished is created anew, and `renames_` leads from the old group to its successor, as
 * MakeTrackRecords then reports.
 */
#include "api/group_manager.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/class_collection.h"
#include "kernel/common/entity.h"
#include "kernel/common/owning_groups.h"
#include "kernel/group/members.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;
namespace Group = ToMXApi::Group;

// The class list can be empty although there is an original, so it is tested before its first
// element is read.
bool IsChangeOfOneGroup(const TrackRecord& record) {
  return record.OriginalCount() == 1 && !record.OriginalClasses().empty() &&
         record.OriginalClassAt(0) == MX_CLASS_group;
}

bool Join(MX_GROUP_t group, const std::vector<MX_ENTITY_t>& entities) {
  return Group::MergeEntitiesVector(group, entities) == MX_ERROR_none;
}

// Groups that belong to no part do not count as being together, hence the test for null.
bool AreInOnePart(MX_GROUP_t first, MX_GROUP_t second) {
  MX_PART_t firstPart = MX_ENTITY_null;
  MX_PART_t secondPart = MX_ENTITY_null;
  return Group::AskPart(first, firstPart) == MX_ERROR_none &&
         Group::AskPart(second, secondPart) == MX_ERROR_none && secondPart != MX_ENTITY_null &&
         secondPart == firstPart;
}

// Moves the members of `piece` into `group` and deletes it.
bool Absorb(MX_GROUP_t group, MX_GROUP_t piece) {
  std::vector<MX_ENTITY_t> members;
  // The members join the surviving group before they leave the piece, which is deleted last. The
  // first failure ends the chain and leaves the earlier steps done.
  return AreInOnePart(group, piece) && Group::AskEntitiesVector(piece, members) == MX_ERROR_none &&
         Join(group, members) && Group::RemoveEntitiesVector(piece, members) == MX_ERROR_none &&
         Common::DeleteEntity(piece) == MX_ERROR_none;
}

}  // namespace

// The result of the collection is dropped: after a failure there are no memberships, so updates
// add products to no group.
MND_GroupManager::MND_GroupManager(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes) {
  ResetFromEntities(entity, classes);
}

MND_GroupManager::MND_GroupManager(MX_ENTITY_t entity, MX_CLASS_t entityClass) {
  ResetFromEntities(entity, {entityClass});
}

bool MND_GroupManager::ResetFromEntities(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes) {
  *this = {};
  if (!CollectForClasses(entity, classes,
                         {MX_CLASS_vertex, MX_CLASS_edge, MX_CLASS_face, MX_CLASS_shell,
                          MX_CLASS_fin, MX_CLASS_region},
                         members_)) {
    return false;
  }
  RecordMemberships();
  return true;
}

bool MND_GroupManager::ResetFromKernelGroups(MX_ENTITY_t part) {
  *this = {};
  if (!CollectGroupsAndMembers(part)) return false;
  RecordMemberships();
  return true;
}

bool MND_GroupManager::UpdateFromTracks(std::span<const TrackRecord> records) {
  // Renames are gathered from all records first, so a record that precedes its group's own record
  // already finds the successor.
  RecordGroupRenames(records);
  // Stops at the first record that fails, leaving the later ones unapplied;
  // UpdateFromTracksKeepFailed goes on past failures.
  return std::ranges::all_of(records, [this](const TrackRecord& record) { return Apply(record); });
}

void MND_GroupManager::UpdateFromTracksKeepFailed(std::span<const TrackRecord> records,
                                                  std::vector<TrackRecord>& failed) {
  RecordGroupRenames(records);
  failed.clear();
  for (const TrackRecord& record : records) {
    // A record may be listed here although some of its groups have already taken the products.
    if (!Apply(record)) failed.push_back(record);
  }
}

void MND_GroupManager::MakeTrackRecords(std::vector<TrackRecord>& records) const {
  records.clear();
  // Covers the groups recreated here as well as the renames read from incoming records.
  for (const auto& [group, successor] : renames_) {
    records.emplace_back(group, MX_CLASS_group, TrackType::kDerived, successor);
  }
}

bool MND_GroupManager::CollectGroupsAndMembers(MX_ENTITY_t part) {
  std::set<MX_GROUP_t> groups;
  if (!CollectGroupsTransitively(part, groups)) return false;
  // The groups count as members too, since a group can lie in another; RecreateGroup needs these
  // memberships to put a successor where the old group was.
  members_ = groups;
  return Group::AskEntitiesSet(groups, members_, Existing::kKeep) == MX_ERROR_none;
}

void MND_GroupManager::RecordMemberships() {
  for (const MX_ENTITY_t member : members_) {
    std::set<MX_GROUP_t> groups;
    Common::AskOwningGroupsSet(member, groups);
    // Entities without a group get no entry; GroupsOf answers for them with its empty set.
    if (!groups.empty()) memberships_.emplace(member, std::move(groups));
  }
}

void MND_GroupManager::RecordGroupRenames(std::span<const TrackRecord> records) {
  for (const TrackRecord& record : records) {
    if (record.Type() == TrackType::kDerived && IsChangeOfOneGroup(record) &&
        record.ProductCount() > 0) {
      renames_[record.OriginalAt(0)] = record.ProductAt(0);
    }
  }
}

const std::set<MX_GROUP_t>& MND_GroupManager::GroupsOf(MX_ENTITY_t member) const {
  static const std::set<MX_GROUP_t> kNone;
  const auto found = memberships_.find(member);
  return found != memberships_.end() ? found->second : kNone;
}

MX_GROUP_t MND_GroupManager::SuccessorOf(MX_GROUP_t group) const {
  // Follows a single rename, not a chain; a group without an entry stands for itself.
  const auto found = renames_.find(group);
  return found != renames_.end() ? found->second : group;
}

bool MND_GroupManager::Apply(const TrackRecord& record) {
  const bool isSplitGroup = IsChangeOfOneGroup(record) && record.ProductCount() > 1;
  return isSplitGroup ? RejoinSplitGroup(record) : ApplyTrackRecord(record);
}

bool MND_GroupManager::ApplyTrackRecord(const TrackRecord& record) {
  // Nothing to add counts as success. It also guarantees AddToGroupsOf a first product.
  if (record.Products().empty()) return true;
  switch (record.Type()) {
    case TrackType::kDeleted:
    case TrackType::kCreated:
    case TrackType::kReserved:
    case TrackType::kGeometryReplaced: return true;
    case TrackType::kMerged:
    case TrackType::kSplit:
    case TrackType::kDerived: break;
    default: return false;
  }
  // With several products there is no telling which of them stands for which original.
  const auto isGroupedLikeFirst = [&](MX_ENTITY_t original) {
    return GroupsOf(original) == GroupsOf(record.OriginalAt(0));
  };
  // If faces 1 and 2 lie in different groups and become 7 and 8, the record fails; if they become
  // 7 alone, it joins the groups of both.
  if (record.ProductCount() > 1 && !std::ranges::all_of(record.Originals(), isGroupedLikeFirst)) {
    return false;
  }
  return AddProductsToGroups(record.Originals(), record.Products());
}

bool MND_GroupManager::AddProductsToGroups(const Entities& originals, const Entities& products) {
  return std::ranges::all_of(
      originals, [&](MX_ENTITY_t original) { return AddToGroupsOf(original, products); });
}

bool MND_GroupManager::AddToGroupsOf(MX_ENTITY_t original, const Entities& products) {
  return std::ranges::all_of(GroupsOf(original), [&](MX_GROUP_t group) {
    if (Join(SuccessorOf(group), products)) return true;
    // A group that already has a successor is not recreated, which keeps it to one successor.
    // After RecreateGroup, SuccessorOf gives the new group, and the remaining products join that.
    // Only `renames_` changes meanwhile, so the set being walked stays valid.
    return !renames_.contains(group) && RecreateGroup(group, products.front()) &&
           Join(SuccessorOf(group), products);
  });
}

bool MND_GroupManager::RecreateGroup(MX_GROUP_t vanished, MX_ENTITY_t firstMember) {
  // A join that failed while the group still exists is not cured by a new group, so the failure
  // stands.
  if (Common::EntityExists(vanished) || !Common::EntityExists(firstMember)) return false;
  MX_GROUP_t successor = MX_ENTITY_null;
  if (Group::CreateFromEntities(firstMember, successor) != MX_ERROR_none) return false;
  renames_[vanished] = successor;
  // The new group takes the old one's place in its parents, which may have vanished too. With
  // group 5 inside group 3 and both gone, 5 gets successor 9, then 3 gets a successor created from
  // 9.
  return AddToGroupsOf(vanished, {successor});
}

bool MND_GroupManager::RejoinSplitGroup(const TrackRecord& record) {
  // For a split of group 12 into 12 and 31, without a rename, 12 is kept and absorbs 31. If 12 was
  // derived into 30 and 31, `renames_` holds 30 for it, so 30 absorbs 31.
  const MX_GROUP_t group = SuccessorOf(record.OriginalAt(0));
  return Common::EntityExists(group) &&
         std::ranges::all_of(record.Products(), [&](MX_GROUP_t piece) {
           return piece == group || Absorb(group, piece);
         });
}

}  // namespace mendrix
