// Replacing the surface of one face, with a closer look at faults and repairs after a failure.
#pragma once

#include "kernel/face/boundary_data.h"
#include "kernel/face/replace_surfs.h"

namespace mendrix::ToMXApi::Face {

struct NewSurf {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};  // the part of it that stands for the whole of the old surface
  bool sense = true;
};

struct ReplaceRemedies {
  // After a failure, try again with other curves for the edges. `retryLeniently` needs this too.
  bool fixUp = false;
  // Count faulty faces as success if their only fault is a boundary that crosses itself.
  bool excuseCrossings = false;
};

// As ReplaceSurfs, but faulty faces that the rules do not accept are first repaired where they can
// be, and otherwise give kGoalNotReached.
int ReplaceSurfsWithCheck(MX_FACE_t face, const NewSurf& given, double tolerance,
                          MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules,
                          ReplaceRemedies remedies);

// Whether a replacement that failed with `code` may succeed with curves along the sides of the new
// surface, and along which: that takes a B-surface in place of a blend or, from release 32.0, of a
// faulty B-surface or offset that the face covers.
bool CanReplaceSurf(int code, const MX_TOPOL_local_r_t& result, MX_FACE_t face, MX_SURF_t newSurf,
                    int version, BoxSides& sides);

// Whether it failed only on edges for which the options supply degenerate curves.
bool HasBadReplacementCurves(int code, const MX_TOPOL_local_r_t& result,
                             const MX_FACE_replace_surfs_3_o_t& options);

}  // namespace mendrix::ToMXApi::Face
