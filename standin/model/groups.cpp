/*
 * Keeps each membership in step at both ends: in the group's chain of records and in the list in
 * the member's header. Join and End are the two places that change these, and Join checks nothing,
 * so its callers have to. Ownership is separate: a group names its part, and the part's header
 * lists the group.
 */
#include "model/groups.h"

#include <algorithm>

#include "model/list.h"

namespace standin {
namespace {

struct Membership : Record<Membership> {
  static constexpr MX_CLASS_t kClass = kMembershipClass;

  Tag group = 0;
  Tag member = 0;
  Link inGroup;

  void Describe(Description& out) const override { out.Names(group, member, inGroup); }
};

using Memberships = Chain<&GroupRecord::memberships, &Membership::inGroup>;

Tag FindMembership(Tag group, Tag entity) {
  // Looks through the entity's memberships, so the cost doesn't grow with the size of the group.
  for (Tag membership : Read(entity).header.memberships.Tags()) {
    if (Read<Membership>(membership).group == group) return membership;
  }
  return 0;
}

void Join(Tag group, Tag entity) {
  Membership membership;
  membership.group = group;
  membership.member = entity;
  const Tag tag = Create(std::move(membership));
  Memberships::Append(group, tag);
  Write(entity).header.memberships.Add(tag);
}

void End(Tag membership) {
  const Membership& record = Read<Membership>(membership);
  Memberships::Remove(record.group, membership);
  Write(record.member).header.memberships.Remove(membership);
  Destroy(membership);
}

// Climbs from the group through all that contain it. With A in B and B in C, adding C to A is
// refused, because the climb from A reaches C. The recursion ends because AddToGroup lets no cycle
// arise.
bool IsOrLiesWithin(Tag group, Tag outer) {
  const std::vector<Tag> around = GroupsContaining(group);
  return group == outer || std::any_of(around.begin(), around.end(),
                                       [&](Tag next) { return IsOrLiesWithin(next, outer); });
}

}  // namespace

void GroupRecord::Delete() const { DeleteGroup(header.tag); }

Tag CreateGroup(Tag part, MX_CLASS_t memberClass) {
  GroupRecord group;
  group.part = Checked(part, MX_CLASS_body);
  group.memberClass = memberClass;
  const Tag tag = Create(std::move(group));
  Write(part).header.groups.Add(tag);
  return tag;
}

void DeleteGroup(Tag group) {
  for (Tag membership : Memberships::Of(group)) End(membership);
  Write(PartOf(group)).header.groups.Remove(group);
  Destroy(group);
}

void MoveGroup(Tag group, Tag part) {
  // Comes before the new part is stored, since PartOf then no longer gives the old one.
  Write(PartOf(group)).header.groups.Remove(group);
  Write<GroupRecord>(group).part = part;
  Write(part).header.groups.Add(group);
}

std::vector<Tag> MembersOf(Tag group) {
  std::vector<Tag> members = Memberships::Tags(group);
  for (Tag& tag : members) tag = Read<Membership>(tag).member;
  return members;
}

std::vector<Tag> GroupsContaining(Tag entity) {
  std::vector<Tag> groups = Read(entity).header.memberships.Tags();
  for (Tag& tag : groups) tag = Read<Membership>(tag).group;
  return groups;
}

bool IsInGroup(Tag group, Tag entity) {
  return FindMembership(Checked(group, MX_CLASS_group), entity) != 0;
}

bool AddToGroup(Tag group, Tag entity) {
  if (IsInGroup(group, entity)) return false;
  const GroupRecord& record = Read<GroupRecord>(group);
  Checked(entity, record.memberClass);
  Require(!Is(entity, MX_CLASS_attdef), MX_ERROR_wrong_class, entity);
  const Tag part = PartOf(entity);
  // An entity without a part, such as orphan geometry, can join a group of any part.
  Require(!part || part == record.part, MX_ERROR_unsuitable_entity, entity);
  Require(!IsOrLiesWithin(group, entity), MX_ERROR_unsuitable_entity, entity);
  Join(group, entity);
  return true;
}

bool RemoveFromGroup(Tag group, Tag entity) {
  if (!IsInGroup(group, entity)) return false;
  End(FindMembership(group, entity));
  return true;
}

void InheritGroups(Tag original, Tag heir) {
  for (Tag group : GroupsContaining(original)) {
    // A group of faces is passed over if the heir is an edge. The second test prevents a double
    // place when both entities were in the group before a merge.
    if (Is(heir, Read<GroupRecord>(group).memberClass) && !IsInGroup(group, heir))
      Join(group, heir);
  }
}

void LeaveAllGroups(Tag entity) {
  // A reference to the list itself, which each End shortens until the loop stops.
  const std::vector<Tag>& memberships = Read(entity).header.memberships.Tags();
  while (!memberships.empty()) {
    // Read first, because End destroys the record that names the group.
    const Tag group = Read<Membership>(memberships.back()).group;
    End(memberships.back());
    if (Memberships::Size(group) == 0) DeleteGroup(group);
  }
}

}  // namespace standin
