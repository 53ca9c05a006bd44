/*
 * Turns each announced edit into changes of the model: attributes are copied, memberships of
 * groups are passed on and an event is appended to those of the running call. Splits, merges and
 * replacements share one path, PassOn, in which the heir joins the original's groups. Copies take
 * another path, in which a copied body gets new groups of its own.
 */
#include "model/events.h"

#include <unordered_map>

#include "model/attributes.h"
#include "model/call_log.h"
#include "model/groups.h"
#include "model/identifiers.h"
#include "model/store.h"

namespace standin {
namespace {

// The class is noted now, since the original may be destroyed before the events are read.
void Log(Event::Kind kind, Tag original, Tag product) {
  RunningCall().events.push_back({kind, original, ClassOf(original), product});
}

void PassOn(Tag original, Tag heir, WhichAttributes which) {
  if (original == heir) return;
  CopyAttributes(original, heir, which);
  InheritGroups(original, heir);
  Log(Event::Kind::kDescended, original, heir);
}

// Copies the groups of the copied bodies, with those of their members that were copied.
void CopyGroups(std::span<const CopyPair> pairs) {
  // Every group gets its copy before any is filled, so a group that is a member of another one
  // already has an entry in copyOf.
  std::vector<CopyPair> groups;
  for (const auto& [original, copy] : pairs) {
    for (Tag group : Read(original).header.groups.Tags()) {
      groups.push_back({group, CreateGroup(copy, Read<GroupRecord>(group).memberClass)});
    }
  }
  if (groups.empty()) return;

  std::unordered_map<Tag, Tag> copyOf;
  for (const auto& [original, copy] : pairs) copyOf[original] = copy;
  for (const auto& [original, copy] : groups) copyOf[original] = copy;
  for (const auto& [original, copy] : groups) {
    CopyAttributes(original, copy, WhichAttributes::kAll);
    InheritIdentifier(original, copy);
    for (Tag member : MembersOf(original)) {
      // If two bodies are copied together, each new group takes only members from its own body. A
      // member without a part, such as orphan geometry, stays out even if it was copied.
      if (copyOf.contains(member) && PartOf(member) == PartOf(original)) {
        AddToGroup(copy, copyOf[member]);
      }
    }
  }
}

}  // namespace

void OnSplit(Tag original, Tag product) { PassOn(original, product, WhichAttributes::kAll); }

void OnMerge(Tag survivor, Tag absorbed) {
  // Passes on the groups that the absorbed entity is a member of; the next call moves those it
  // owns.
  PassOn(absorbed, survivor, WhichAttributes::kThoseAllowedSeveralTimes);
  OnAbsorbBody(survivor, absorbed);
}

void OnReplace(Tag original, Tag replacement) {
  PassOn(original, replacement, WhichAttributes::kAll);
}

void OnDerive(Tag original, Tag product) { Log(Event::Kind::kDerived, original, product); }

void OnCopy(std::span<const CopyPair> pairs) {
  bool copiesBody = false;
  for (const CopyPair& pair : pairs) copiesBody |= Is(pair.original, MX_CLASS_body);

  for (const auto& [original, copy] : pairs) {
    const bool isLoneGeometry = !copiesBody && Is(original, MX_CLASS_geom);
    CopyAttributes(
        original, copy,
        isLoneGeometry ? WhichAttributes::kThoseAllowedSeveralTimes : WhichAttributes::kAll);
    if (copiesBody) InheritIdentifier(original, copy);
    OnDerive(original, copy);
  }
  CopyGroups(pairs);
}

void OnAbsorbBody(Tag survivor, Tag absorbed) {
  if (survivor == absorbed) return;
  // A copy of the list, because MoveGroup takes each group out of the original one during the
  // walk.
  const std::vector<Tag> groups = Read(absorbed).header.groups.Tags();
  for (Tag group : groups) MoveGroup(group, survivor);
}

}  // namespace standin
