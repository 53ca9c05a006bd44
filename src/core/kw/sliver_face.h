// The sliver test of KW_Face, for the folders below the wrappers.
#pragma once

#include <vormel/types.h>

namespace mendrix {

bool IsSliverFace(MX_FACE_t face, double width);

}  // namespace mendrix
