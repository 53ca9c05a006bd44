// Attributes and their definitions.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <vormel/attrib.h>

#include "api/version.h"

namespace mendrix::ToMXApi::Common {

// The definition of that name; 0 if there is none.
int FindAttdefNamed(const char* name, MX_ATTDEF_t& attdef);

// Whether a definition is made through FindOrCreateAttdef, which takes one that another thread made
// meanwhile, rather than created directly as before 36.0.0.
inline bool FindsDefinitionsMadeMeanwhile() { return BehaviourAtLeast(Release(36, 0, 0)); }

// The definition with the form's name, made if there is none. Another thread may make it first.
int FindOrCreateAttdef(const MX_ATTDEF_sf_t& form, MX_ATTDEF_t& attdef);
int FindOrCreateAttdef2(const MX_ATTDEF_sf_2_t& form, MX_ATTDEF_t& attdef);

// Appends the entity's attributes of the definition, or all of them for definition 0.
int AskEntityAttribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, std::vector<MX_ATTRIB_t>& attribs);

// The value at `index` of an int field, which is zeroed first; and the whole field replaced.
int AskAttribInt(MX_ATTRIB_t attrib, int field, int index, int& value);
int SetAttribInts(MX_ATTRIB_t attrib, int field, std::span<const int> values);

// Both replace their output, and stop at the first attribute that fails.
int AskAttribInts(std::span<const MX_ATTRIB_t> attribs, int field, int index,
                  std::vector<int>& values);
int AskAttribOwnersSet(std::span<const MX_ATTRIB_t> attribs, std::set<MX_ENTITY_t>& owners);

}  // namespace mendrix::ToMXApi::Common
