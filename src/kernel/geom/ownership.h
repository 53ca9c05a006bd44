// Who holds a geometry, and deleting it when nobody does.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Geom {

int AskPart(MX_GEOM_t geom, MX_PART_t& part);

// Leaves the geometry that it is built on.
int DeleteSingle(MX_GEOM_t geom);
// A dead tag is no error. A curve counts as used only when an edge has it.
int DeleteIfUnused(MX_GEOM_t geom);

}  // namespace mendrix::ToMXApi::Geom
