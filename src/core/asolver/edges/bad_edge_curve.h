// The last step of repairing a bad edge: of the candidate curves, the one nearest its present
// curve is turned to run with it and installed.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// What the repair found out about the edge before it gathered candidates.
struct BadEdgeFlags {
  bool ownPrecision = false;  // no curve, or a precision other than the kernel's default
  bool bad = false;
  bool forced = false;      // given a new curve although neither bad nor tolerant
  bool elementary = false;  // its curve is a line, circle or ellipse
};

// Installs the best candidate as the edge's nominal curve (an edge with its own precision, which
// the kernel then tightens) or as its curve, and marks the edge healed. Every candidate is
// installed or deleted. A bad edge without its own precision for which no candidate qualifies gets
// the forced precision repair instead.
void ReplaceBadEdgeCurve(MX_EDGE_t edge, std::vector<int>& candidates, const BadEdgeFlags& flags,
                         double tolerance, int version);

}  // namespace mendrix
