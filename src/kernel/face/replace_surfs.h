// Giving faces new surfaces.
#pragma once

#include <vector>

#include <vormel/face_change.h>

namespace mendrix::ToMXApi::Face {

// How ReplaceSurfs judges and reports the kernel's result.
struct ReplaceRules {
  bool acceptFaultyFaces = false;  // keep a result with faulty faces; the code is still -2
  bool retryLeniently = false;     // in releases before 32.0, after faulty faces
  bool check = false;
  bool noGroups = false;
};

int ReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfs,
                 const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                 MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules);

}  // namespace mendrix::ToMXApi::Face
