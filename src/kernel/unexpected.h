// The exception of code that treats a failing kernel call as the end of its work.
#pragma once

#include <vormel/errors.h>

namespace mendrix {

// One that nothing catches ends the operation with MND_ERROR_run_time_error.
struct mnd_unexpected {
  int code;  // the kernel's
};

inline void ThrowIfFailed(int code) {
  if (code != MX_ERROR_none) throw mnd_unexpected{code};
}

}  // namespace mendrix
