// The library's own version and build date.
#pragma once

#include <mendrix/session.h>

#include "api/version.h"

namespace mendrix {

struct VHL_ModuleInfo {
  static constexpr int kMajorRevision = kLibraryRelease / 10000;
  static constexpr int kMinorRevision = kLibraryRelease / 100 % 100;
  static constexpr int kBuildNumber = 125;
  static constexpr const char* kBuildDate = "24/02/2026 16:45:03";

  static void CopyVersionOut(MND_SESSION_version_t& version);
};

}  // namespace mendrix
