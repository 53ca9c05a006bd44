// The codes that the wrappers return. They are the kernel's, also where a wrapper makes one itself,
// apart from MND_ERROR_kernel_rte of the protected calls and those below.
#pragma once

#include <vormel/errors.h>

namespace mendrix {

// The kernel accepted the operation, but it did not achieve what it was for.
inline constexpr int kGoalNotReached = -1;

// The surfaces were replaced, but some faces then failed the kernel's check.
inline constexpr int kFaultyFaces = -2;

// A change was undone because it put a crease into an edge that was to stay smooth.
inline constexpr int kEdgeNotSmooth = 1073;

}  // namespace mendrix
