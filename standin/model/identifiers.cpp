// An entity goes by the identifier that it inherited while it is in the part that it was copied
// with, and otherwise by its tag plus the highest identifier that its part has inherited, which the
// part's own header holds. The two kinds cannot meet, whatever is moved between parts.
#include "model/identifiers.h"

#include <algorithm>
#include <unordered_set>

#include "model/linked_entities.h"
#include "model/store.h"

namespace standin {
namespace {

// The entities whose given identifier is invalid or is another's as well.
std::vector<Tag> Misidentified(Tag part) {
  std::vector<Tag> entities = EntitiesOfPart(Checked(part, MX_CLASS_body), MX_CLASS_entity);
  std::erase(entities, part);
  std::stable_partition(entities.begin(), entities.end(),
                        [&](Tag entity) { return Read(entity).header.identifiedIn != part; });
  std::unordered_set<int> taken;
  std::erase_if(entities, [&](Tag entity) {
    const int identifier = IdentifierOf(entity);
    return identifier > 0 && taken.insert(identifier).second;
  });
  return entities;
}

}  // namespace

int IdentifierOf(Tag entity) {
  const EntityHeader& header = Read(entity).header;
  const Tag part = PartOf(entity);
  if (!part || part == entity) return 0;
  return header.identifiedIn == part ? header.identifier : entity + Read(part).header.identifier;
}

Tag FindByIdentifier(Tag part, MX_CLASS_t wanted, int identifier) {
  for (Tag entity : EntitiesOfPart(Checked(part, MX_CLASS_body), wanted)) {
    if (IdentifierOf(entity) == identifier) return entity;
  }
  return 0;
}

void SetIdentifier(Tag entity, int identifier) {
  EntityHeader& header = Write(entity).header;
  header.identifiedIn = PartOf(entity);
  header.identifier = identifier;
  Require(header.identifiedIn && header.identifiedIn != entity, MX_ERROR_unsuitable_entity, entity);
}

bool HasSoundIdentifiers(Tag part) { return Misidentified(part).empty(); }

void RectifyIdentifiers(Tag part) {
  // An entity that falls back on its tag may thereby displace another.
  for (auto faulty = Misidentified(part); !faulty.empty(); faulty = Misidentified(part)) {
    for (Tag entity : faulty) {
      Require(Read(entity).header.identifiedIn == part, MX_ERROR_failed, entity);
      Write(entity).header.identifiedIn = 0;
    }
  }
}

void InheritIdentifier(Tag original, Tag copy) {
  const Tag part = PartOf(copy);
  if (!part || part == copy || !PartOf(original)) return;
  const int identifier = IdentifierOf(original);
  SetIdentifier(copy, identifier);
  int& highestInherited = Write(part).header.identifier;
  highestInherited = std::max(highestInherited, identifier);
}

}  // namespace standin
