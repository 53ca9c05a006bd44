// Attributes and their definitions.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <vormel/attrib.h>

#include "model/entity.h"

namespace standin {

struct AttdefRecord : Record<AttdefRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_attdef;

  std::string name;
  MX_ATTRIB_class_t attribClass = MX_ATTRIB_class_single;
  std::vector<MX_CLASS_t> ownerClasses;
  std::vector<MX_FIELD_t> fieldTypes;
  std::vector<std::string> fieldNames;  // empty if the fields have none
  MX_ATTDEF_callbacks_t callbacks{};
  MX_ATTDEF_callback_flags_t callbackFlags{};

  void Describe(Description& out) const override { out.Bytes(name.data(), name.size()); }
};

// The bytes of a field's values; null until the field is written.
using FieldValues = std::shared_ptr<const std::vector<std::byte>>;

struct AttribRecord : Record<AttribRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_attrib;

  Tag definition = 0;
  Tag owner = 0;
  Tag lineage = 0;  // shared by an attribute and its copies, until one of them is written
  std::vector<FieldValues> fields;

  void Describe(Description& out) const override;
  Tag Part() const override;
  void Delete() const override;
};

Tag CreateAttribute(Tag owner, Tag definition);
void DeleteAttribute(Tag attribute);
void SetField(Tag attribute, int field, FieldValues values);

// Of one definition, or of all for 0.
std::vector<Tag> AttributesOf(Tag owner, Tag definition);
std::vector<Tag> AttributesInPart(Tag part, Tag definition);

enum class WhichAttributes { kAll, kThoseAllowedSeveralTimes };

// Gives `heir` a copy of each attribute of `original` that it may hold and does not hold already.
void CopyAttributes(Tag original, Tag heir, WhichAttributes which);

}  // namespace standin
