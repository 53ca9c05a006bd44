// The removal of one spike of the early releases: cut off at its base and removed as a face.
#pragma once

#include <array>
#include <vector>

#include <mendrix/base.h>

#include "core/smallent/spikes/legacy_spike_finder.h"

namespace mendrix {

// RemoveSpike's answer for a failure that the caller must treat as fatal: the model may keep a part
// of the removal.
inline constexpr int kSpikeRemovalFatal = -1;
// The code with which a caller that meets that answer gives up the whole call, whose rollback then
// puts the model back.
inline constexpr MND_ERROR_t kSpikeRemovalFailure = MND_ERROR_internal_error;

// 0 removed; 2 not removed, the model as before; kSpikeRemovalFatal; otherwise a kernel code or
// that of a face removal.
int RemoveSpike(LegacySpikeRecord& spike);

// Whether the spike is still one.
enum SpikeCheck : int { kSpikeValid = 0, kSpikeGone = 1, kSpikeInvalid = 2 };
// Drops the fins that no longer exist from the record.
int CheckLegacySpike(LegacySpikeRecord& spike);

// The face cut off a spike, removed as a small or a sliver face: 0 removed, 2 not removed with
// nothing done, else a failure.
int RemoveSpikeCutOffFace(const LegacySpikeRecord& spike, MX_FACE_t face);
// A spike that fills its face's loop, removed as a sliver: 0 removed, else 2 with the model as it
// was.
int RemoveSpikyLoopFace(const LegacySpikeRecord& spike, MX_FACE_t face);
// Joins the two edges at the imprinted vertex again: 0, or kSpikeRemovalFatal when the vertex has
// other edges.
int UndoSpikeBaseImprint(const LegacySpikeRecord& spike, MX_VERTEX_t vertex, MX_EDGE_t edge);
// Links the short edges at the vertices (leaving out `skip` and the spike's own edges), or the
// faces they bound, to the spike's tip; `ok` is false when there is one. A kernel code.
int LinkSpikeNeighbours(const LegacySpikeRecord& spike, const std::vector<int>& vertices,
                        MX_EDGE_t skip, bool& ok);
// `ok` is false when the two vertices of the cut share more than one face. A kernel code.
int CheckSpikeCutVertices(const LegacySpikeRecord& spike, const std::array<MX_VERTEX_t, 2>& cut,
                          MX_LOOP_t loop, bool& ok);

}  // namespace mendrix
