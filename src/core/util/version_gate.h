// The utilities run outside any operation too, so they are handed their behaviour version.
#pragma once

namespace mendrix {

// Whether a behaviour version (a release number, or 0 for the current one) has what came with
// release.
constexpr bool VersionIncludes(int version, int release) {
  return version == 0 || version >= release;
}

}  // namespace mendrix
