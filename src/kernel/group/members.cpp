/*
 * Creates and queries groups and changes their members, working around attributes that make the
 * kernel refuse a change. Adding, merging and removing all go through ChangeMembers, which tries
 * the plain kernel call first and turns to the attributes only on MX_ERROR_group_has_attribs.
 * AskEntities hands the kernel's array itself to the caller, while the other list queries fill the
 * caller's container.
 */
#include "kernel/group/members.h"

#include <vormel/errors.h>
#include <vormel/group.h>

#include "api/attrib_snapshot.h"
#include "kernel/collect.h"
#include "kernel/select.h"

namespace mendrix::ToMXApi::Group {

namespace {

// A refusal can be cured on the group, by going one by one, and on the entity. One that outlasts
// this many tries will not go away.
constexpr int kMaxRetries = 3;

enum class Change { kAdd, kMerge, kRemove };

// The count that merging and removing write to `changed` is dropped, so callers see just the error
// code.
int CallKernel(Change change, MX_GROUP_t group, int count, const MX_ENTITY_t* entities) {
  int changed = 0;
  switch (change) {
    case Change::kAdd: return MX_GROUP_add_entities(group, count, entities);
    case Change::kMerge: return MX_GROUP_merge_entities(group, count, entities, &changed);
    case Change::kRemove: break;
  }
  return MX_GROUP_remove_entities(group, count, entities, &changed);
}

// `reported` is also false when the query fails; a caller that must tell the two apart has to look
// at the code.
int QueryClosure(MX_GROUP_t group, bool wantAttribs, bool& reported, KernelIntArray& attribs) {
  const MX_GROUP_ask_closure_o_t options{.o_t_version = 1, .want_attribs = wantAttribs};
  MX_GROUP_closure_t status = MX_GROUP_closure_not_reported;
  const int code =
      MX_GROUP_ask_closure(group, &options, &status, attribs.CountOut(), attribs.DataOut());
  reported = code == MX_ERROR_none && status == MX_GROUP_closure_reported;
  return code;
}

// Works by recursion, with `retries` falling by one at each level: from 3, one chain of calls
// reaches the kernel at most four times. The group's attributes are dealt with first, then a
// longer list is split into single entities, then the attributes of the single entity are dealt
// with.
int ChangeMembers(Change change, MX_GROUP_t group, int count, const MX_ENTITY_t* entities,
                  int retries = kMaxRetries) {
  if (count < 1) return MX_ERROR_none;
  const int refusal = CallKernel(change, group, count, entities);
  if (refusal != MX_ERROR_group_has_attribs || retries == 0) return refusal;

  const auto retryWithoutAttribsOf = [&](MX_ENTITY_t holder) {
    AttribSnapshots saved;
    SnapshotGroupAttribs(holder, saved);
    const int code = ChangeMembers(change, group, count, entities, retries - 1);
    // Runs whether or not the retry worked. In nested retries the inner holder gets its attributes
    // back before the outer one.
    ApplyAttribSnapshots(holder, saved);
    return code;
  };
  bool groupHasAttribs = false;
  KernelIntArray unused;
  // If this query fails, the caller gets the original refusal, not the query's error.
  if (QueryClosure(group, false, groupHasAttribs, unused) != MX_ERROR_none) return refusal;
  if (groupHasAttribs) return retryWithoutAttribsOf(group);
  // A removal stops here: it is neither split up nor retried without the entities' own attributes.
  if (change == Change::kRemove) return refusal;
  if (count == 1) return retryWithoutAttribsOf(entities[0]);

  int firstFailure = MX_ERROR_none;
  // Goes on after a failure and undoes nothing: if the second of three entities is refused, the
  // first and third are still tried, and the second's code is returned.
  for (int i = 0; i < count; ++i) {
    const int code = ChangeMembers(change, group, 1, entities + i, retries - 1);
    if (firstFailure == 0) firstFailure = code;
  }
  return firstFailure;
}

}  // namespace

int IsGroup(MX_ENTITY_t tag, bool& isGroup) { return IsOfClass(tag, MX_CLASS_group, isGroup); }

int AskPart(MX_GROUP_t group, MX_PART_t& part) { return AskValue(MX_GROUP_ask_part, group, part); }

int CreateFromEntities(MX_ENTITY_t entity, MX_GROUP_t& group) {
  group = MX_ENTITY_null;
  MX_PART_t part = MX_ENTITY_null;
  // A failed query and a missing part give the same code, and `group` stays null in both cases.
  if (Common::AskEntityPart(entity, part) != MX_ERROR_none || part == MX_ENTITY_null)
    return MX_ERROR_unsuitable_entities;
  return CreateFromEntitiesRaw(part, 1, &entity, &group);
}

int CreateFromEntitiesRaw(MX_PART_t part, int count, const MX_ENTITY_t* entities,
                          MX_GROUP_t* group) {
  return MX_GROUP_create_from_entities(part, MX_CLASS_entity, count, entities, group);
}

int ContainsEntity(MX_GROUP_t group, MX_ENTITY_t entity, bool& contains) {
  return AskFlag([&](MX_LOGICAL_t* flag) { return MX_GROUP_contains_entity(group, entity, flag); },
                 contains);
}

int AskEntities(MX_GROUP_t group, int& count, MX_ENTITY_t*& entities) {
  KernelIntArray members;
  const int code = MX_GROUP_ask_entities(group, members.CountOut(), members.DataOut());
  // The count must be read before Release, which sets it to zero.
  count = code == MX_ERROR_none ? members.Count() : 0;
  entities = code == MX_ERROR_none ? members.Release() : nullptr;
  return code;
}

int AskEntitiesVector(MX_GROUP_t group, std::vector<int>& entities) {
  return Collect(MX_GROUP_ask_entities, group, entities);
}

int AskEntitiesSet(const std::set<int>& groups, std::set<int>& entities, Existing existing) {
  // An entity that belongs to several of the groups appears once, as the output is a set.
  return CollectOfAll(MX_GROUP_ask_entities, groups, entities, existing);
}

int AskClosure(MX_GROUP_t group, bool& reported, std::vector<int>& attribs) {
  attribs.clear();
  KernelIntArray found;
  const int code = QueryClosure(group, true, reported, found);
  if (reported) AddAll(attribs, found);
  return code;
}

int AddEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities) {
  return ChangeMembers(Change::kAdd, group, count, entities);
}

int AddEntity(MX_GROUP_t group, MX_ENTITY_t entity) { return AddEntities(group, 1, &entity); }

int MergeEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities) {
  return ChangeMembers(Change::kMerge, group, count, entities);
}

int MergeEntitiesVector(MX_GROUP_t group, const std::vector<int>& entities) {
  // An empty vector may give a null pointer here; ChangeMembers returns on the count before using
  // it.
  return MergeEntities(group, CountOf(entities), entities.data());
}

int RemoveEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities) {
  return ChangeMembers(Change::kRemove, group, count, entities);
}

int RemoveEntitiesVector(MX_GROUP_t group, const std::vector<int>& entities) {
  return RemoveEntities(group, CountOf(entities), entities.data());
}

}  // namespace mendrix::ToMXApi::Group
