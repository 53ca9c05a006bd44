// The journal form of every structure that an exported function receives or returns. The names,
// order and type texts of the fields are the report's file format.
#pragma once

#include <string>

#include "debug/serial_object.h"

struct MX_SURF_trim_data_t;

namespace mendrix {

// The argument for `value`, which owns copies of all that it needs. Without `name` it has the
// structure's usual one: "options" for every options structure. Defined, as a table of fields, for
// each public options and results structure and the kernel structures inside them.
template <class Structure>
Argument GetArguments(const Structure& value, const char* name = nullptr);

// Trim data refer to SP-curves that belong to no part. With Embed::kYes copies of them are put in
// a temporary body, which lives as long as the argument, so that the report can carry them.
Argument TrimDataArgument(const MX_SURF_trim_data_t& value, serial_qv_part::Embed embed);

// An array of structures, each under `elementName` or its usual name. A null array is empty.
template <class Structure>
Argument StructureArray(const std::string& elementType, std::string name, int count,
                        const Structure* values, const char* elementName = nullptr) {
  Arguments elements;
  for (int i = 0; values && i < count; ++i) {
    elements.push_back(GetArguments(values[i], elementName));
  }
  return CompoundArgument(elementType + "[]", std::move(name), std::move(elements));
}

}  // namespace mendrix
