// Whether a face is everywhere narrower than a given width.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// True when each stretch of the boundary has another edge across from it within the width. False
// also when the boundary cannot be asked. `measuredWidth` gets the largest such distance found.
bool IsSliverFace(MX_FACE_t face, double width, double* measuredWidth = nullptr);

}  // namespace mendrix
