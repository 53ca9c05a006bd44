// The removal of one spike of the early releases: cut off at its base and removed as a face.
#pragma once

#include "core/smallent/spikes/legacy_spike_finder.h"

namespace mendrix {

// 0 removed; 2 not removed, the model as before; -1 a failure the caller must treat as fatal;
// otherwise a kernel code or that of a face removal.
int RemoveSpike(LegacySpikeRecord& spike);

// Whether the spike is still one.
enum SpikeCheck : int { kSpikeValid = 0, kSpikeGone = 1, kSpikeInvalid = 2 };
int CheckLegacySpike(const LegacySpikeRecord& spike);

}  // namespace mendrix
