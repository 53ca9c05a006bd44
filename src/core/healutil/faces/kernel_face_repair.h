// The kernel's own face repair, undone when it fails.
#pragma once

#include <vector>

#include <vormel/tracking.h>

#include "kernel/face/repair.h"

namespace mendrix {

// False, with the model as it was and no faces, when the precheck refuses the face or the kernel's
// repair fails. The repair's tracking record is appended to `trackings` when given.
bool RepairFaceByKernel(MX_FACE_t face, ToMXApi::Face::RepairKinds kinds, std::vector<int>& faces,
                        std::vector<MX_TOPOL_track_r_t>* trackings = nullptr);

// The same, repairing every kind of fault.
bool RepairFaceByKernelOnce(MX_FACE_t face, std::vector<int>& faces);

// False for a face on a B-surface that is a band between its two loops: a parameter line through
// the middle of the face runs from one loop to the other. True whenever a query fails.
bool PrecheckFaceForKernelRepair(MX_FACE_t face);

}  // namespace mendrix
