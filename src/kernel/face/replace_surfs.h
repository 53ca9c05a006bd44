// Giving faces new surfaces, and judging whether the kernel's result is kept.
//
// The functions return MX_ERROR_none, the kernel's code, kGoalNotReached or kFaultyFaces. Every
// failure leaves the model as it was, apart from a kFaultyFaces that the rules accept. They may
// write the behaviour and the strictness of the options that they are given.
#pragma once

#include <vector>

#include <vormel/face_change.h>

#include "kernel/codes.h"

namespace mendrix::ToMXApi::Face {

struct ReplaceRules {
  bool acceptFaultyFaces = false;  // keep such a result; the code is still kFaultyFaces
  bool retryLeniently = false;     // after faulty faces, in releases before 32.0
  bool extendSmallSurfs = false;   // from release 38.0; see ReplaceSurfsChecked
  bool noGroups = false;           // see ChangeWithOptions
  // Edges that must still be smooth afterwards. They are replaced by what became of them.
  std::vector<int>* smoothEdges = nullptr;
  double smoothAngle = 0.0;
};

// What the kernel said of a replacement that it did not make cleanly.
struct ReplaceReport {
  MX_LOCAL_t status = MX_LOCAL_done;
  std::vector<int> blamed;
};

int ReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfs,
                 const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                 MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules,
                 ReplaceReport* report = nullptr);

// Replaces the edges by those that the tracking says have come of them.
void CollectReplaceResults(const MX_TOPOL_track_r_t& tracking, std::vector<int>& edges);

}  // namespace mendrix::ToMXApi::Face
