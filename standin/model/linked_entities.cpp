/*
 * Walks from entity to entity by asking each for a description of itself and following the tags
 * that it names. The same description feeds the digest, so the walk and the hash rest on one
 * account of an entity's content.
 */
#include "model/linked_entities.h"

#include <algorithm>
#include <unordered_set>

#include "model/store.h"

namespace standin {
namespace {

Description Describe(Tag tag) {
  const Entity& entity = Read(tag);
  const EntityHeader& header = entity.header;
  Description description;
  // The header's partition and savedAt are left out, so moving an entity to another partition does
  // not by itself alter its digest.
  description.Values(tag, header.entityClass, header.identifier, header.identifiedIn)
      .Names(header.attributes.Tags(), header.memberships.Tags(), header.groups.Tags());
  entity.Describe(description);
  return description;
}

}  // namespace

std::vector<Tag> LinkedEntities(const std::vector<Tag>& seeds) {
  std::vector<Tag> found;
  std::unordered_set<Tag> seen;
  const auto visit = [&](const std::vector<Tag>& tags) {
    for (Tag tag : tags) {
      const bool belongs = IsLive(tag) && ClassOf(tag) != MX_CLASS_attdef;
      if (belongs && seen.insert(tag).second) found.push_back(tag);
    }
  };
  visit(seeds);
  // `found` doubles as the queue and grows during the loop, hence the index and the size read anew
  // at each step.
  for (std::size_t next = 0; next < found.size(); ++next) visit(Describe(found[next]).Named());
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<Tag> EntitiesOfPart(Tag part, MX_CLASS_t wanted) {
  std::vector<Tag> entities = LinkedEntities({part});
  // Links may lead out of the part, so whatever the walk reached elsewhere is dropped here.
  std::erase_if(entities, [&](Tag tag) { return !Is(tag, wanted) || PartOf(tag) != part; });
  return entities;
}

std::uint64_t Digest(const std::vector<Tag>& entities) {
  Description all;
  for (Tag tag : entities) all.Values(Describe(tag).Hash());
  return all.Hash();
}

}  // namespace standin
