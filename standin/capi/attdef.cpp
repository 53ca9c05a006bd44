// Attribute definitions.
#include <vormel/attrib.h>
#include <vormel/standin.h>

#include "capi/call.h"
#include "capi/text.h"
#include "model/attributes.h"
#include "model/session.h"

using namespace standin;

namespace {

// Reads the fields that both forms have.
template <class Form>
AttdefRecord DefinitionFrom(const Form& form) {
  // Both create functions build their record here, and a failed check ends the build before Define
  // is reached, so nothing half-read is ever registered.
  AttdefRecord definition;
  definition.name = InText(form.name);
  definition.attribClass = form.attrib_class;
  // The two class checks work in this order. A value outside the range from single to positional
  // is no token at all, while one strictly between single and multiple is a real token that is
  // turned down as not supported.
  Require(form.attrib_class >= MX_ATTRIB_class_single &&
              form.attrib_class <= MX_ATTRIB_class_positional,
          MX_ERROR_bad_token);
  Require(
      form.attrib_class == MX_ATTRIB_class_single || form.attrib_class >= MX_ATTRIB_class_multiple,
      MX_ERROR_not_supported);
  // The owner classes are copied into the record as they come, without a check against known
  // classes.
  const std::span<const MX_CLASS_t> owners = InArray(form.n_owner_classes, form.owner_classes);
  definition.ownerClasses.assign(owners.begin(), owners.end());
  for (MX_FIELD_t type : InArray(form.n_fields, form.field_types)) {
    // The test runs per field, so one bad type refuses the whole definition.
    Require(type >= MX_FIELD_ints && type <= MX_FIELD_ustring, MX_ERROR_bad_token);
    definition.fieldTypes.push_back(type);
  }
  return definition;
}

// Registers a checked definition in the session under its name. An empty name is a bad argument. A
// name that is already taken is refused and the earlier definition stays as it was, so
// MX_ATTDEF_find has one answer for a name.
void Define(AttdefRecord definition, MX_ATTDEF_t& attdef) {
  auto& definitions = TheSession().attributeDefinitions;
  // This has to be a copy, because the record is moved away below while the name is still needed
  // as the key.
  const std::string name = definition.name;
  Require(!name.empty(), MX_ERROR_bad_argument);
  Require(!definitions.contains(name), MX_ERROR_request_refused);
  // The right side of an assignment is evaluated first, so the entity is created before the map
  // gets its entry. If Create throws, no empty entry is left under the name.
  attdef = definitions[name] = Create(std::move(definition));
}

}  // namespace

MX_ERROR_t MX_ATTDEF_create(const MX_ATTDEF_sf_t* form, MX_ATTDEF_t* attdef) {
  return Call(__func__, [&] { Define(DefinitionFrom(In(form)), Out(attdef)); });
}

MX_ERROR_t MX_ATTDEF_create_2(const MX_ATTDEF_sf_2_t* form, MX_ATTDEF_t* attdef) {
  return Call(__func__, [&] {
    AttdefRecord definition = DefinitionFrom(In(form));
    Require(!form->has_wide_names, MX_ERROR_not_supported);
    // Names are optional. Without them fieldNames stays empty and a later lookup of a field by
    // name ends in bad_argument. They are stored in the order of the types, because FieldIndex
    // uses a name's position as the field number.
    for (int i = 0; form->field_names && i < form->n_fields; ++i) {
      definition.fieldNames.emplace_back(InText(form->field_names[i]));
    }
    Define(std::move(definition), Out(attdef));
  });
}

MX_ERROR_t MX_ATTDEF_find(const char* name, MX_ATTDEF_t* attdef) {
  return Call(__func__, [&] {
    const auto& definitions = TheSession().attributeDefinitions;
    const auto found = definitions.find(std::string(InText(name)));
    // An unknown name is not an error: the call succeeds and gives the null entity.
    Out(attdef) = found == definitions.end() ? MX_ENTITY_null : found->second;
  });
}

MX_ERROR_t MX_ATTDEF_ask(MX_ATTDEF_t attdef, MX_ATTDEF_sf_t* form) {
  return Call(__func__, [&] {
    const AttdefRecord& definition = Read<AttdefRecord>(attdef);
    MX_ATTDEF_sf_t& result = Out(form);
    // The form is assigned as a whole, so nothing the caller had in it survives. Field names are
    // not part of the answer.
    result = {.name = KernelString(definition.name),
              .attrib_class = definition.attribClass,
              .n_owner_classes = static_cast<int>(definition.ownerClasses.size()),
              .owner_classes = KernelCopy<MX_CLASS_t>(definition.ownerClasses),
              .n_fields = static_cast<int>(definition.fieldTypes.size()),
              .field_types = KernelCopy<MX_FIELD_t>(definition.fieldTypes)};
  });
}

MX_ERROR_t MX_ATTDEF_ask_callbacks(MX_ATTDEF_t attdef, MX_ATTDEF_callbacks_t* callbacks) {
  return Call(__func__, [&] { Out(callbacks) = Read<AttdefRecord>(attdef).callbacks; });
}

MX_ERROR_t MX_ATTDEF_ask_callback_flags(MX_ATTDEF_t attdef, MX_ATTDEF_callback_flags_t* flags) {
  return Call(__func__, [&] { Out(flags) = Read<AttdefRecord>(attdef).callbackFlags; });
}

MX_ERROR_t MX_STANDIN_set_attdef_callbacks(MX_ATTDEF_t attdef,
                                           const MX_ATTDEF_callbacks_t* callbacks,
                                           const MX_ATTDEF_callback_flags_t* flags) {
  return Call(__func__, [&] {
    // Both structures are replaced whole, not merged with what was set before.
    // MX_ATTDEF_ask_callbacks and MX_ATTDEF_ask_callback_flags read them back.
    AttdefRecord& definition = Write<AttdefRecord>(attdef);
    definition.callbacks = In(callbacks);
    definition.callbackFlags = In(flags);
  });
}
