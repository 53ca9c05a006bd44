// An edge as a polyline, in its own direction: chordal samples, even samples, their centre and
// spread, and a box tree over the chords.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/chord_and_facet_trees.h"

namespace mendrix {

// Which ends of the samples are cut back to the vertex tolerance spheres.
enum class ClipEnds : int { kNone = 0, kStart = 1, kEnd = 2, kBoth = 3 };

// The edge's curve over its interval, or over the curve's own interval when the edge's is empty and
// the edge lacks two vertices. Chords stay within the tolerance; `deviations`, if given, gets one
// estimate per chord. `thin` and `maxSegments` go to the curve sampler. From 36.1.5 fewer than two
// points is a failure. After a failure the points may hold a partial result.
bool SampleEdgeChordal(MX_EDGE_t edge, double tolerance, std::vector<MX_VECTOR_t>& points,
                       std::vector<double>* deviations = nullptr, bool thin = false,
                       ClipEnds clip = ClipEnds::kNone, int maxSegments = 0);

// n + 1 points at even parameter steps.
bool SampleEdgeCurve(MX_EDGE_t edge, int n, std::vector<MX_VECTOR_t>& points,
                     double* largestDeviation = nullptr, std::vector<double>* deviations = nullptr);

// The middle of the samples' principal frame, and the distance from it to the farthest sample.
// 1 on success, 0 on failure; the outputs are zero after a failure of the first, and untouched
// after one of the second.
int EdgeSampleCentreAndRadius(MX_EDGE_t edge, MX_VECTOR_t& centre, double& radius, int n);
int EdgesSampleCentreAndRadius(const std::vector<int>& edges, MX_VECTOR_t& centre, double& radius,
                               int n);

// Trees built per edge, null for a build that failed. The cache owns them.
using ChordTreeCache = std::map<MX_EDGE_t, std::unique_ptr<ChordBoxTree>>;

// A tree over the edge's chordal samples, with a chord tolerance of a twentieth of the edge's
// precision and at least 1e-7, and no chord longer than a two-hundredth of the edge (or 1e-6).
// With a cache, the tree stays there and a later call for the edge returns the same one; without,
// the caller owns it. Null when the edge cannot be asked or sampled.
ChordBoxTree* BuildEdgeChordBoxTree(MX_EDGE_t edge, ChordTreeCache* cache);

}  // namespace mendrix
