// Handing tracking results to the caller.
#pragma once

#include <vector>

#include <vormel/tracking.h>

#include "model/events.h"

namespace standin {

// Fills the result, unless it is null.
void HandOut(const std::vector<Track>& tracks, MX_TOPOL_track_r_t* result);
void HandOut(const std::vector<Track>& tracks, MX_ENTITY_track_r_t* result);

}  // namespace standin
