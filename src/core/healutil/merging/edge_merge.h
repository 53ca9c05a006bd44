// Making one edge of two that run along each other within a tolerance.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "api/track_record.h"
#include "kernel/fault_record.h"

namespace mendrix {

struct EdgeMergeOptions {
  bool checkOverlap = false;     // test the distance, and find the stretch where the edges overlap
  bool checkFaces = false;       // check the faces around the merge afterwards
  bool allowTrim = false;        // split the edges to their overlap rather than refuse
  bool allowCommonFace = false;  // knit two laminar edges with one common vertex and a common face
  bool skipEdgeRepair = false;   // afterwards only reset vertex precisions
};

// Joins the edges by the operation that fits their numbers of faces: a knit of two laminar edges,
// the deletion of the face between a laminar and a manifold edge, an unslit or a zip of two
// manifold edges. Keeps the first edge, or the manifold one. Returns a MergeCode.
//
// On success the merge's track records are appended to `trackList`, and with `checkFaces` the
// faults of the faces around the merge replace `faultList` (from 31.1.1 those of every face are
// gathered). Any failure leaves the model as it was; the records of a nested edge repair may stay
// in `trackList`.
int MergeEdgesAtVertices(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                         std::vector<TrackRecord>& trackList, std::vector<FaultRecord>& faultList,
                         const EdgeMergeOptions& options);

// The steps of the merge, each returning a MergeCode.

// Whether the two tags can be merged at all: two distinct existing edges of one fins type.
int CheckEdgePair(MX_EDGE_t first, MX_EDGE_t second);
// Whether the edges come within the tolerance. For edges with two vertices each, narrows their
// intervals to the stretch where they overlap.
int CheckEdgesCoincide(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                       MX_INTERVAL_t& firstInterval, MX_INTERVAL_t& secondInterval);
int OverlapIntervals(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                     MX_INTERVAL_t& firstInterval, MX_INTERVAL_t& secondInterval);
// Whether the edge's interval ends lie within the tolerance of the interval's.
bool EdgeIntervalMatches(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance);
// Splits off the parts of the edge outside the interval; they stay as new edges.
int TrimEdgeToInterval(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance);
// Splits the edge at the curve parameter; `atEnd` puts the new edge on the edge's end side.
int SplitEdgeAtParameter(MX_EDGE_t edge, double param, bool atEnd);
// Sets the precision of the edge's first vertex and, unless `skipEdgeRepair`, repairs the edge with
// the edge-fault remover; kFaultsLeft when that leaves faults.
int RepairEdgeAfterMerge(MX_EDGE_t edge, double tolerance, bool skipEdgeRepair, int version,
                         std::vector<TrackRecord>& trackList);

}  // namespace mendrix
