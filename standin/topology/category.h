// Whether the geometry of topology is ordinary or made of facets.
#pragma once

#include <vormel/category.h>

#include "model/refusal.h"

namespace standin {

// Of what the topology itself carries; a point counts as ordinary.
MX_CATEGORY_t OwnCategory(Tag topology);

// With the curves and surfaces that meet it too; a point counts only if there are none.
MX_CATEGORY_t OverallCategory(Tag topology);

}  // namespace standin
