/*
 * Fills a version record from the library's constants, reading the build date as day, month, year.
 */
#include "api/module_info.h"

#include <cstdio>

namespace mendrix {

void VHL_ModuleInfo::CopyVersionOut(MND_SESSION_version_t& version) {
  version = {.major_revision = kMajorRevision,
             .minor_revision = kMinorRevision,
             .build_number = kBuildNumber};
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The time is parsed but dropped.
  std::sscanf(kBuildDate, "%d/%d/%d %d:%d:%d", &version.day, &version.month, &version.year, &hour,
              &minute, &second);
}

}  // namespace mendrix
