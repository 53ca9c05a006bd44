// The releases whose behaviour the library can reproduce.
#pragma once

#include <optional>

namespace mendrix::VersionTable {

struct KnownRelease {
  int library;
  int kernel;  // the kernel release that it ran on
};

// The latest release that is not after `version`.
std::optional<KnownRelease> FindFloor(int version);

}  // namespace mendrix::VersionTable
