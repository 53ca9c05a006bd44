// Making, finding and deleting attributes.
#include <algorithm>
#include <cstring>

#include <vormel/attrib.h>

#include "capi/call.h"
#include "model/attributes.h"
#include "model/linked_entities.h"
#include "topology/handles.h"

using namespace standin;

namespace {

// A null tag goes through as 0 without a class check, and any other tag must be an attribute
// definition. The functions that delete do not use this: they pass their definitions through a
// class check that has no such exception.
Tag DefinitionOrAll(MX_ATTDEF_t attdef) { return attdef ? Checked(attdef, MX_CLASS_attdef) : 0; }

// What the application's callback is told of an attribute, copied while the lock is held.
struct Candidate {
  Tag attribute;
  Tag owner;
  const char* definitionName;  // definitions last as long as the session
  // The bytes of the first ints field, or null if there is no such field or it has no value.
  // Sharing them keeps them alive even if the callback changes or deletes the attribute.
  FieldValues ints;
};

// Gathers everything the callback will need, so that no record has to be read again once the lock
// is gone.
Candidate CandidateOf(Tag attribute) {
  const AttribRecord& record = Read<AttribRecord>(attribute);
  const AttdefRecord& definition = Read<AttdefRecord>(record.definition);
  const std::vector<MX_FIELD_t>& types = definition.fieldTypes;
  // Only fields declared as ints count here, not tags fields. The position in the type list is
  // also the index into the attribute's fields: with types doubles, ints, ints the search stops at
  // 1 and fields[1] is taken.
  const auto ints = std::find(types.begin(), types.end(), MX_FIELD_ints);
  return {attribute, record.owner, definition.name.c_str(),
          ints == types.end() ? nullptr : record.fields[ints - types.begin()]};
}

// Lists the entities of one class that belong to a topology. A body has its own lookup. For a
// face, edge or vertex the list starts with the entity itself, gains what bounds it, and is then
// cut down to the wanted class, so asking a face for faces gives that face.
std::vector<Tag> EntitiesWithin(Tag topol, MX_CLASS_t wanted) {
  if (Is(topol, MX_CLASS_body)) return EntitiesOfPart(topol, wanted);
  std::vector<Tag> entities{topol};
  // Appends any number of lists in the order given. Binding each list to a reference makes begin
  // and end come from the same object, even when an accessor returns a temporary.
  const auto add = [&](const auto&... lists) {
    (entities.insert(entities.end(), lists.begin(), lists.end()), ...);
  };
  if (Is(topol, MX_CLASS_face)) {
    const Face face(topol);
    add(face.Loops(), face.Fins(), face.Edges(), face.Vertices());
  } else if (Is(topol, MX_CLASS_edge)) {
    add(Edge(topol).Vertices());
  } else {
    // A vertex has nothing to add. Other classes, such as loops and fins, are refused rather than
    // answered with an empty list.
    Require(Is(topol, MX_CLASS_vertex), MX_ERROR_not_supported, topol);
  }
  std::erase_if(entities, [&](Tag entity) { return !Is(entity, wanted); });
  return entities;
}

}  // namespace

MX_ERROR_t MX_ATTRIB_create_empty(MX_ENTITY_t owner, MX_ATTDEF_t attdef, MX_ATTRIB_t* attrib) {
  return Call(__func__, [&] { Out(attrib) = CreateAttribute(owner, attdef); });
}

MX_ERROR_t MX_ATTRIB_ask_attdef(MX_ATTRIB_t attrib, MX_ATTDEF_t* attdef) {
  return Call(__func__, [&] { Out(attdef) = Read<AttribRecord>(attrib).definition; });
}

MX_ERROR_t MX_ATTRIB_ask_owner(MX_ATTRIB_t attrib, MX_ENTITY_t* owner) {
  return Call(__func__, [&] { Out(owner) = Read<AttribRecord>(attrib).owner; });
}

MX_ERROR_t MX_ENTITY_ask_attribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, int* n_attribs,
                                 MX_ATTRIB_t** attribs) {
  return Call(__func__,
              [&] { HandOut(AttributesOf(entity, DefinitionOrAll(attdef)), n_attribs, attribs); });
}

MX_ERROR_t MX_ENTITY_delete_attribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, int* n_deleted) {
  return Call(__func__, [&] {
    // The list is a copy of its own, so the deletions below cannot disturb the loop, and its size
    // still gives the count afterwards.
    const std::vector<Tag> attributes = AttributesOf(entity, Checked(attdef, MX_CLASS_attdef));
    for (Tag attribute : attributes) DeleteAttribute(attribute);
    SetOptional(n_deleted, static_cast<int>(attributes.size()));
  });
}

MX_ERROR_t MX_PART_ask_all_attribs(MX_PART_t part, MX_ATTDEF_t attdef, int* n_attribs,
                                   MX_ATTRIB_t** attribs) {
  return Call(__func__, [&] {
    HandOut(AttributesInPart(Checked(part, MX_CLASS_body), DefinitionOrAll(attdef)), n_attribs,
            attribs);
  });
}

MX_ERROR_t MX_PART_delete_attribs(MX_PART_t part, int n_attdefs, const MX_ATTDEF_t* attdefs,
                                  const MX_PART_delete_attribs_o_t* options, int* n_deleted) {
  return Call(__func__, [&] {
    Checked(part, MX_CLASS_body);
    const MX_CLASS_t ownerClass = In(options).owner_class;
    int deleted = 0;
    for (Tag definition : InTags(n_attdefs, attdefs, MX_CLASS_attdef)) {
      for (Tag attribute : AttributesInPart(part, definition)) {
        // Attributes on owners of another class are left alone and not counted. With attributes on
        // two faces and one edge and the owner class face, two are deleted and the count is 2.
        if (!Is(Read<AttribRecord>(attribute).owner, ownerClass)) continue;
        DeleteAttribute(attribute);
        ++deleted;
      }
    }
    SetOptional(n_deleted, deleted);
  });
}

// Works in two stages. The candidates are collected inside Call, and the callback runs after Call
// has returned, so the application's code is not run under the lock. Moving the choose loop into
// the first lambda would break that.
MX_ERROR_t MX_PART_ask_attribs_cb(MX_PART_t part, MX_ATTRIB_choose_f_t choose, MX_POINTER_t context,
                                  const MX_PART_ask_attribs_cb_o_t* options, int* n_attribs,
                                  MX_ATTRIB_t** attribs, MX_ENTITY_t** owners) {
  std::vector<Candidate> candidates;
  const MX_ERROR_t code = Call(__func__, [&] {
    Require(choose && n_attribs, MX_ERROR_bad_argument);
    const Tag definition = DefinitionOrAll(In(options).attdef);
    for (Tag attribute : AttributesInPart(Checked(part, MX_CLASS_body), definition)) {
      candidates.push_back(CandidateOf(attribute));
    }
  });
  // After this point the options and the count pointer have been checked, which the code below
  // relies on since it no longer runs inside Call.
  if (code != MX_ERROR_none) return code;

  std::vector<Tag> chosen;
  std::vector<Tag> chosenOwners;
  std::vector<int> ints;
  for (const Candidate& candidate : candidates) {
    // The stored size is in bytes: 12 bytes make 3 ints of four bytes. One buffer serves all
    // candidates, so the pointer given to the callback holds good only during that call.
    ints.resize(candidate.ints ? candidate.ints->size() / sizeof(int) : 0);
    // With no ints the copy is skipped, because candidate.ints may be null.
    if (!ints.empty()) std::memcpy(ints.data(), candidate.ints->data(), candidate.ints->size());
    if (choose(candidate.definitionName, static_cast<int>(ints.size()), ints.data(), context)) {
      chosen.push_back(candidate.attribute);
      chosenOwners.push_back(candidate.owner);
    }
  }
  // The two arrays run in parallel, so the owner at an index belongs to the attribute at the same
  // index. The count is handed out whichever arrays were wanted.
  HandOut(chosen, n_attribs, options->want_attribs ? attribs : nullptr);
  HandOut(chosenOwners, options->want_owners ? owners : nullptr);
  return MX_ERROR_none;
}

MX_ERROR_t MX_TOPOL_ask_entities_by_attdef(MX_TOPOL_t topol, MX_ATTDEF_t attdef,
                                           MX_LOGICAL_t have_attrib, MX_CLASS_t entity_class,
                                           int* n_entities, MX_ENTITY_t** entities) {
  return Call(__func__, [&] {
    // Checked before the search, so a wrong definition is reported even if the topology has no
    // entity of the wanted class.
    Checked(attdef, MX_CLASS_attdef);
    std::vector<Tag> found = EntitiesWithin(Checked(topol, MX_CLASS_topol), entity_class);
    std::erase_if(found, [&](Tag entity) {
      // Erases an entity when having no attributes equals wanting some. If attributes are wanted,
      // an entity without any gives true == true and goes. If they are not wanted, an entity with
      // one gives false == false and goes.
      return AttributesOf(entity, attdef).empty() == (have_attrib != MX_LOGICAL_false);
    });
    HandOut(found, n_entities, entities);
  });
}
