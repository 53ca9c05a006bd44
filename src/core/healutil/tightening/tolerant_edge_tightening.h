// Making the tolerant edges that a narrow-region removal leaves behind tight again.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

using EdgePolylines = std::vector<std::vector<MX_VECTOR_t>>;
using ChordDeviations = std::vector<std::vector<double>>;

// Drops the edges that are gone and deletes the laminar ones (erasing both from the list), extends
// the free-form surfaces along the tolerant edges far enough to hold them, puts them on their faces
// so that the kernel recomputes the edges, leaving out any edge that would change shape, and then
// resets the precisions around the edges. The extension, replacement and precision work is undone
// when it fails.
bool RemoveNarrowFeatureTopology(std::vector<int>& edges, int behaviour);

// Grows the uv box so that it holds the fin with a margin of about the precision, except across
// a collapsed side and in a periodic direction. False, with the box unchanged, when a query fails.
bool GrowSurfUVBoxByFin(MX_FIN_t fin, MX_SURF_t surf, double precision, MX_UVBOX_t& box);

// A copy of the surface extended to cover the box, or 0 when the surface already does. False, with
// no copy, when the extension fails.
bool MakeExtendedSurfCopy(MX_SURF_t surf, bool smooth, const MX_UVBOX_t& box, MX_SURF_t& extended);

// A chordal polyline of each edge, with its chord deviations; an edge that cannot be sampled adds
// nothing and makes the result false.
bool SampleEdgePolylines(const std::vector<int>& edges, double precision, EdgePolylines& polylines,
                         ChordDeviations& deviations, int behaviour);

// The edges, each once, whose present shape departs from its earlier samples by more than the
// precision allows, the edges that are gone and were long among them.
bool FindEdgesMovedFromSamples(const std::vector<int>& edges, const EdgePolylines& polylines,
                               const ChordDeviations& deviations, double precision,
                               std::vector<int>& moved, int behaviour);

}  // namespace mendrix
