// Groups. Each place in a group is a record of its own, linked into the group's list, so that a
// change of membership copies nothing the size of the group.
#pragma once

#include <vector>

#include "model/entity.h"

namespace standin {

// The class of the records of places, which are no entities to the application.
inline constexpr MX_CLASS_t kMembershipClass = -MX_CLASS_group;

struct GroupRecord : Record<GroupRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_group;

  Tag part = 0;
  MX_CLASS_t memberClass = MX_CLASS_entity;
  List memberships;

  void Describe(Description& out) const override {
    out.Names(part, memberships).Values(memberClass);
  }
  Tag Part() const override { return part; }
  void Delete() const override;
};

Tag CreateGroup(Tag part, MX_CLASS_t memberClass);
void DeleteGroup(Tag group);

// Gives the group to another part.
void MoveGroup(Tag group, Tag part);

std::vector<Tag> MembersOf(Tag group);
std::vector<Tag> GroupsContaining(Tag entity);
bool IsInGroup(Tag group, Tag entity);

// Each tells whether the membership changed. Adding refuses an entity of the wrong class or of
// another part, and a cycle of groups.
bool AddToGroup(Tag group, Tag entity);
bool RemoveFromGroup(Tag group, Tag entity);

// Puts `heir` into those groups of `original` that take its class.
void InheritGroups(Tag original, Tag heir);

// For an entity that is being destroyed: a group whose last member it was goes with it.
void LeaveAllGroups(Tag entity);

}  // namespace standin
