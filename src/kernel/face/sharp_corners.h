// Repairing the crossings that a face's boundary makes at very sharp corners.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// Has each crossing of consecutive fins that meet at under five degrees repaired. `clean` is true
// only if there was such a corner and the face then has no fault. Returns the last step's code.
int CheckAndRepairFinLoops(MX_FACE_t face, bool& clean);

}  // namespace mendrix::ToMXApi::Face
