// Holders of the result records of kernel operations.
//
//   KernelResult<MX_TOPOL_local_r_t, MX_TOPOL_local_r_f> result;
//   ScopedTracking tracking;
//   const int code = MX_FACE_change(..., &tracking, &result);
//   if (result.status != ...)
#pragma once

#include <utility>
#include <vector>

#include <vormel/tracking.h>

#include "api/recovery.h"
#include "kernel/common/memory.h"

namespace mendrix {

// A Record that starts zeroed and is given to kFree, by pointer, when it ends, whether or not a
// call filled it.
template <class Record, auto kFree>
struct KernelResult : Record {
  KernelResult() : Record{} {}
  KernelResult(KernelResult&& other) noexcept : Record(other.Release()) {}
  KernelResult& operator=(KernelResult&& other) noexcept {
    const Record taken = other.Release();
    Reset();
    static_cast<Record&>(*this) = taken;
    return *this;
  }
  ~KernelResult() { Reset(); }

  // Frees the contents, so that the record can be filled again.
  void Reset() noexcept {
    Record contents = Release();
    CleanUp([&] { kFree(&contents); });
  }

  // Hands the contents over to a new owner.
  [[nodiscard]] Record Release() noexcept {
    return std::exchange(static_cast<Record&>(*this), Record{});
  }
};

using ScopedTracking = KernelResult<MX_TOPOL_track_r_t, MX_TOPOL_track_r_f>;
using ScopedEntityTracking = KernelResult<MX_ENTITY_track_r_t, MX_ENTITY_track_r_f>;

// Frees the tracking results collected in a list when it goes out of scope, whatever became of
// them, and empties the list.
struct FreedTrackResults {
  ~FreedTrackResults() {
    CleanUp([&] { ToMXApi::Common::FreeTrackResults(results); });
    results.clear();
  }

  std::vector<MX_TOPOL_track_r_t>& results;
};

}  // namespace mendrix
