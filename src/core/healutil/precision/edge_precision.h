// Giving an edge the precision that covers the gaps between its curves and its faces.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct EdgePrecisionRequest {
  bool keepExactEdges = false;   // before release 36.1.5 an exact edge keeps its precision
  int samples = 10;              // along each curve
  bool singleFaceFirst = false;  // an edge of one face first gets the precision that it needs
  bool smoothFinCurves = false;  // the kernel's option for the fin curves that it makes
  bool reportUnchanged = false;  // -1 when the precision already covers everything
};

// A precision set from a measured gap or deviation is this many times it.
inline constexpr double kPrecisionMargin = 1.1;

// Sets the precision to kPrecisionMargin times the largest gap between the edge's curves and its
// faces' surfaces (and between the curves), within the tolerance. When the kernel refuses, larger
// precisions are tried, the short edges that it blames are cleaned, short edges at the edge are
// collapsed, and the kernel is asked to repair the edge. 0 on success; the code of a failed query;
// 1043 when the gap exceeds the tolerance (the precision is then raised to the tolerance); -1 when
// the precision could not be set and nothing was collapsed instead; 1 when the edge's vertices
// cannot be measured.
int SetEdgePrecision(MX_EDGE_t edge, double tolerance, const EdgePrecisionRequest& request = {});

// Sets the precision, growing it towards `maxPrecision` while the kernel refuses, and cleans the
// short edges that the kernel blames before a second attempt; those clean-ups are rolled back
// together if it fails.
bool SetEdgePrecisionChecked(MX_EDGE_t edge, double precision, double maxPrecision, int version,
                             bool smoothFinCurves);

// After vertices and edges were merged: an edge of precision above 1e-6 with a nominal curve of its
// own gets the precision that it needs, any other 1e-6. Always true.
bool SetEdgePrecisionFromNominal(MX_EDGE_t edge, double tolerance);

// Appends the edges at the edge's vertices, other than itself, each once. The code of the last
// vertex asked.
int CollectEdgeNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours);

}  // namespace mendrix
