// A face as a surface with trimming curves. Both are new orphans; `sense` is the face's against
// that surface.
#pragma once

#include <vector>

#include <vormel/sheets.h>

#include "api/track_record.h"

namespace mendrix::ToMXApi::Face {

// Each SP-curve with its interval and the fin or vertex that it stands for. The vectors are emptied
// first.
int OutputSurfTrimmedGuarded(MX_FACE_t face, MX_SURF_t& surf, bool& sense,
                             std::vector<MX_INTERVAL_t>& intervals, std::vector<int>& spcurves,
                             std::vector<int>& originals, bool rollBack);

// The caller frees the arrays of `trimData`. `records` is replaced by what came from the face and
// from each of its edges and vertices.
int OutputTrimmedSurface(MX_FACE_t face, double tolerance, MX_TRIM_STYLE_t style, bool& sense,
                         MX_SURF_t& surf, MX_SURF_trim_data_t& trimData,
                         std::vector<TrackRecord>& records);

}  // namespace mendrix::ToMXApi::Face
