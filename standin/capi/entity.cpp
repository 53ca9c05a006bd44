/*
 * Wraps entity queries, deletion and identifier lookup as C functions that return an error code.
 * Each body runs as a lambda inside Call, which is also given the function's name, and results are
 * stored through Out. The family tests share AskIsOf. Deletion copies the caller's tags and works
 * through them in passes, because deleting one entity can make it possible to delete another.
 */
#include <vormel/entity.h>

#include "capi/call.h"
#include "model/identifiers.h"

using namespace standin;

namespace {

// The name comes in as an argument because __func__ in here would name this helper and not the C
// function that was called.
MX_ERROR_t AskIsOf(const char* function, MX_ENTITY_t entity, MX_CLASS_t family, MX_LOGICAL_t* is) {
  return Call(function, [&] { Out(is) = IsKindOf(ClassOf(entity), family); });
}

// An entity that is refused is tried again after the others, one of which may be using it.
void DeleteAll(std::vector<Tag> entities) {
  while (entities.size() > 1) {
    // The predicate deletes as it tests. A tag leaves the list if it is already dead, as the
    // second of two duplicates is, or if Try reports success. If A is used by B and the list is
    // {A, B}, the first pass refuses A and deletes B, and the loop ends with A alone.
    const std::size_t deleted = std::erase_if(entities, [](Tag entity) {
      return !IsLive(entity) || Try([&] { Read(entity).Delete(); });
    });
    // A pass that deletes nothing has changed nothing, so another would go the same way and the
    // loop would not end.
    if (deleted == 0) break;
  }
  // Whatever is left is deleted without Try, so a refusal now ends the function instead of being
  // swallowed. A list of one entity comes straight here.
  for (Tag entity : entities) {
    if (IsLive(entity)) Read(entity).Delete();
  }
}

}  // namespace

MX_ERROR_t MX_ENTITY_is(MX_ENTITY_t tag, MX_LOGICAL_t* is_entity) {
  return Call(__func__, [&] { Out(is_entity) = Is(tag, MX_CLASS_entity); });
}

MX_ERROR_t MX_ENTITY_ask_class(MX_ENTITY_t entity, MX_CLASS_t* entity_class) {
  return Call(__func__, [&] { Out(entity_class) = ClassOf(Checked(entity, MX_CLASS_entity)); });
}

MX_ERROR_t MX_ENTITY_is_topol(MX_ENTITY_t entity, MX_LOGICAL_t* is_topol) {
  return AskIsOf(__func__, entity, MX_CLASS_topol, is_topol);
}

MX_ERROR_t MX_ENTITY_is_geom(MX_ENTITY_t entity, MX_LOGICAL_t* is_geom) {
  return AskIsOf(__func__, entity, MX_CLASS_geom, is_geom);
}

MX_ERROR_t MX_ENTITY_is_curve(MX_ENTITY_t entity, MX_LOGICAL_t* is_curve) {
  return AskIsOf(__func__, entity, MX_CLASS_curve, is_curve);
}

MX_ERROR_t MX_ENTITY_is_surf(MX_ENTITY_t entity, MX_LOGICAL_t* is_surf) {
  return AskIsOf(__func__, entity, MX_CLASS_surf, is_surf);
}

MX_ERROR_t MX_ENTITY_delete(int n_entities, const MX_ENTITY_t* entities) {
  return Call(__func__, [&] {
    const std::span<const Tag> tags = InTags(n_entities, entities, MX_CLASS_entity);
    // The tags are copied because DeleteAll shrinks its list, while the caller's array is const.
    DeleteAll({tags.begin(), tags.end()});
  });
}

MX_ERROR_t MX_ENTITY_ask_partition(MX_ENTITY_t entity, MX_PARTITION_t* partition) {
  return Call(__func__, [&] { Out(partition) = Read(entity).header.partition; });
}

MX_ERROR_t MX_ENTITY_ask_identifier(MX_ENTITY_t entity, int* identifier) {
  return Call(__func__, [&] { Out(identifier) = IdentifierOf(entity); });
}

MX_ERROR_t MX_PART_find_entity_by_ident(MX_PART_t part, MX_CLASS_t entity_class, int identifier,
                                        MX_ENTITY_t* entity) {
  return Call(__func__, [&] { Out(entity) = FindByIdentifier(part, entity_class, identifier); });
}

MX_ERROR_t MX_PART_rectify_identifiers(MX_PART_t part) {
  return Call(__func__, [&] { RectifyIdentifiers(part); });
}
