// The extent and size of faces.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

int FindUVBox(MX_FACE_t face, MX_UVBOX_t& box);

}  // namespace mendrix::ToMXApi::Face
