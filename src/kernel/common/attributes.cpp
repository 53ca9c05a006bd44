#include "kernel/common/attributes.h"

#include "kernel/codes.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Common {
namespace {

bool FindAttdef(const char* name, MX_ATTDEF_t& attdef) {
  return AskValue(MX_ATTDEF_find, name, attdef) == MX_ERROR_none && attdef != MX_ENTITY_null;
}

template <class Form>
int FindOrCreate(int (*create)(const Form*, MX_ATTDEF_t*), const Form& form, MX_ATTDEF_t& attdef) {
  if (FindAttdef(form.name, attdef)) return MX_ERROR_none;
  const int code = create(&form, &attdef);
  return code == MX_ERROR_none || FindAttdef(form.name, attdef) ? MX_ERROR_none : code;
}

}  // namespace

int FindAttdefNamed(const char* name, MX_ATTDEF_t& attdef) {
  return AskValue(MX_ATTDEF_find, name, attdef);
}

int FindOrCreateAttdef(const MX_ATTDEF_sf_t& form, MX_ATTDEF_t& attdef) {
  return FindOrCreate(MX_ATTDEF_create, form, attdef);
}

int FindOrCreateAttdef2(const MX_ATTDEF_sf_2_t& form, MX_ATTDEF_t& attdef) {
  return FindOrCreate(MX_ATTDEF_create_2, form, attdef);
}

int AskEntityAttribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, std::vector<MX_ATTRIB_t>& attribs) {
  const auto query = [attdef](MX_ENTITY_t owner, int* count, MX_ATTRIB_t** array) {
    return MX_ENTITY_ask_attribs(owner, attdef, count, array);
  };
  return Collect(query, entity, attribs, Existing::kKeep);
}

int AskAttribInt(MX_ATTRIB_t attrib, int field, int index, int& value) {
  value = 0;
  return MX_ATTRIB_ask_nth_int(attrib, field, index, &value);
}

int SetAttribInts(MX_ATTRIB_t attrib, int field, std::span<const int> values) {
  return MX_ATTRIB_set_ints(attrib, field, CountOf(values), values.data());
}

int AskAttribInts(std::span<const MX_ATTRIB_t> attribs, int field, int index,
                  std::vector<int>& values) {
  const auto query = [field, index](MX_ATTRIB_t attrib, int* value) {
    return MX_ATTRIB_ask_nth_int(attrib, field, index, value);
  };
  return AskValueOfAll(query, attribs, values);
}

int AskAttribOwnersSet(std::span<const MX_ATTRIB_t> attribs, std::set<MX_ENTITY_t>& owners) {
  return AskValueOfAll(MX_ATTRIB_ask_owner, attribs, owners);
}

}  // namespace mendrix::ToMXApi::Common
