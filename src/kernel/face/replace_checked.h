// Surface replacement as a face change, extending the surfaces that turn out too small.
#pragma once

#include "kernel/face/change.h"
#include "kernel/face/replace_surfs.h"

namespace mendrix::ToMXApi::Face {

// ChangeWithOptions. If the rules ask for it and the kernel succeeds but reports surfaces as too
// small, the change is made anew with those surfaces extended, neighbours' included; should that
// fail, it is made once more as first asked. Gives the code and results of the last attempt, which
// is left for the caller to judge.
int ReplaceSurfsChecked(const NewSurfs& given, double tolerance,
                        const MX_FACE_replace_surfs_3_o_t& options, int version,
                        ScopedTracking& tracking, ScopedLocalResult& result,
                        const ReplaceRules& rules);

}  // namespace mendrix::ToMXApi::Face
