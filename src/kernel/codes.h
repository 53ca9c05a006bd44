// The codes that the wrappers return. They are the kernel's, also where a wrapper makes one itself,
// apart from MND_ERROR_kernel_rte of the protected calls and the one below.
#pragma once

#include <vormel/errors.h>

namespace mendrix {

// The kernel accepted the operation, but it did not achieve what it was for.
inline constexpr int kGoalNotReached = -1;

}  // namespace mendrix
