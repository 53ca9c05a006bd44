// Sheet bodies from surfaces.
#pragma once

#include <span>
#include <vector>

#include <vormel/sheets.h>

#include "api/track_record.h"

namespace mendrix::ToMXApi::Surf {

int MakeSheetBodyInBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_BODY_t& body);
// Of the whole surface. From release 34.0.5 an infinite one gives MX_ERROR_unsuitable_entity.
int MakeSheetBody(MX_SURF_t surf, MX_BODY_t& body);
// One for each surface, or none with the output untouched.
int MakeSheetBodies(std::span<const MX_SURF_t> surfs, std::vector<MX_BODY_t>& bodies);

// Bounded by the curves, which the kernel chains. Anything but a valid sheet gives kGoalNotReached
// and no body.
int MakeSheetTrimmed(MX_SURF_t surf, double tolerance, std::vector<MX_CURVE_t> curves,
                     std::vector<MX_INTERVAL_t> intervals, MX_BODY_t& body);

// Appends records that relate the surface to its face and each curve to its edges. The status is
// left for the caller to judge.
int MakeSheetTrimmedTracked(MX_SURF_t surf, const MX_SURF_trim_data_t& trimData, double tolerance,
                            const MX_SURF_make_sheet_trimmed_o_t& options, MX_BODY_t& body,
                            MX_SHEET_t& status, std::vector<TrackRecord>& records);

}  // namespace mendrix::ToMXApi::Surf
