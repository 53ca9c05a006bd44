/*
 * Keeps two records of ownership in step: the owner's header lists its attributes, and each
 * attribute names its owner. Attaching and deleting change both. Creation refuses an owner that
 * the definition rules out or that has no room, while copying passes over such attributes
 * silently. A shared lineage marks copies whose fields have not been set since.
 */
#include "model/attributes.h"

#include <algorithm>

#include "model/call_log.h"
#include "model/session.h"
#include "model/store.h"

namespace standin {
namespace {

bool AllowsSeveral(Tag definition) {
  return Read<AttdefRecord>(definition).attribClass != MX_ATTRIB_class_single;
}

bool AllowsOwner(Tag definition, Tag owner) {
  const std::vector<MX_CLASS_t>& classes = Read<AttdefRecord>(definition).ownerClasses;
  return !Is(owner, MX_CLASS_attdef) && !Is(owner, MX_CLASS_attrib) &&
         std::any_of(classes.begin(), classes.end(), [&](MX_CLASS_t c) { return Is(owner, c); });
}

bool HasRoomFor(Tag definition, Tag owner) {
  return AllowsSeveral(definition) || AttributesOf(owner, definition).empty();
}

// Matters for definitions that allow several: copying twice from an unchanged original adds one
// attribute, but if a field of the original is set in between, the second copying adds another.
bool HoldsCopyOf(Tag owner, const AttribRecord& attribute) {
  const std::vector<Tag>& held = Read(owner).header.attributes.Tags();
  return std::any_of(held.begin(), held.end(), [&](Tag other) {
    return Read<AttribRecord>(other).lineage == attribute.lineage;
  });
}

bool IsOfDefinition(Tag attribute, Tag definition) {
  return !definition || Read<AttribRecord>(attribute).definition == definition;
}

Tag Attach(AttribRecord attribute, Tag owner) {
  attribute.owner = owner;
  const Tag tag = Create(std::move(attribute));
  Write(owner).header.attributes.Add(tag);
  return tag;
}

}  // namespace

void AttribRecord::Describe(Description& out) const {
  out.Names(definition, owner);
  for (const FieldValues& values : fields) {
    // The size goes in first, so that fields of 1 and 2 bytes differ from fields of 2 and 1. A
    // null field counts as an empty one.
    out.Values(values ? values->size() : 0);
    if (values) out.Bytes(values->data(), values->size());
  }
}

Tag AttribRecord::Part() const { return PartOf(owner); }

void AttribRecord::Delete() const { DeleteAttribute(header.tag); }

Tag CreateAttribute(Tag owner, Tag definition) {
  Require(AllowsOwner(definition, Checked(owner, MX_CLASS_entity)), MX_ERROR_wrong_class, owner);
  Require(HasRoomFor(definition, owner), MX_ERROR_attrib_not_allowed, owner);
  AttribRecord attribute;
  attribute.definition = definition;
  attribute.lineage = NewTag();
  attribute.fields.resize(Read<AttdefRecord>(definition).fieldTypes.size());
  return Attach(std::move(attribute), owner);
}

void DeleteAttribute(Tag attribute) {
  // The owner is read from the attribute's record, so this must come before the record is
  // destroyed.
  Write(Read<AttribRecord>(attribute).owner).header.attributes.Remove(attribute);
  Destroy(attribute);
}

void SetField(Tag attribute, int field, FieldValues values) {
  AttribRecord& record = Write<AttribRecord>(attribute);
  record.fields[field] = std::move(values);
  // Copies keep the old lineage and the old values, since only this record's pointer is replaced.
  record.lineage = NewTag();
}

std::vector<Tag> AttributesOf(Tag owner, Tag definition) {
  std::vector<Tag> attributes = Read(owner).header.attributes.Tags();
  std::erase_if(attributes, [&](Tag attribute) { return !IsOfDefinition(attribute, definition); });
  return attributes;
}

std::vector<Tag> AttributesInPart(Tag part, Tag definition) {
  std::vector<Tag> attributes =
      PartitionNamed(Read(part).header.partition).Entities(MX_CLASS_attrib);
  std::erase_if(attributes, [&](Tag attribute) {
    // The partition dismisses destroyed entities only when the call commits, so liveness is tested
    // before the record is read.
    return !IsLive(attribute) || !IsOfDefinition(attribute, definition) ||
           PartOf(attribute) != part;
  });
  return attributes;
}

void CopyAttributes(Tag original, Tag heir, WhichAttributes which) {
  for (Tag tag : AttributesOf(original, 0)) {
    const AttribRecord& attribute = Read<AttribRecord>(tag);
    if (which != WhichAttributes::kAll && !AllowsSeveral(attribute.definition)) continue;
    if (AllowsOwner(attribute.definition, heir) && HasRoomFor(attribute.definition, heir) &&
        !HoldsCopyOf(heir, attribute)) {
      // Passed by value, so the heir's attribute has its own record but shares the field values
      // and the lineage.
      Attach(attribute, heir);
    }
  }
}

}  // namespace standin
