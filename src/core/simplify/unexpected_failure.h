// Turning a failed kernel call inside a simplifier step into that step's failure.
#pragma once

#include <string>

#include "api/recovery.h"
#include "api/trace.h"
#include "kernel/unexpected.h"

namespace mendrix {

// The result of `work`, or `onFailure` after tracing "<where>::failed::unexpected::<code>" when a
// throwing kernel call in it failed. Every other exception passes.
template <class Work, class Result>
Result UnlessUnexpected(const char* where, Result onFailure, Work&& work) {
  return TryOrElse(work, [&]() -> Result {
    try {
      throw;
    } catch (const mnd_unexpected& failure) {
      DebugTrace("%s::failed::unexpected::%s\n", where, std::to_string(failure.code).c_str());
      return onFailure;
    }
  });
}

}  // namespace mendrix
