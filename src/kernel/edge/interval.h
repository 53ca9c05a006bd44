// The parameter interval and the length of an edge.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// The interval on the edge's curve, else on its first fin's; 96 when it is shorter than 1e-8.
int FindInterval(MX_EDGE_t edge, MX_INTERVAL_t& interval);

// The same, but for an open edge from where its vertices project onto the curve, which also serves
// when the kernel's interval is wrong. Every failure of that gives 96.
int FindIntervalSafe(MX_EDGE_t edge, MX_INTERVAL_t& interval);

// The length is meaningless after a failure.
int FindLength(MX_EDGE_t edge, double& length);

}  // namespace mendrix::ToMXApi::Edge
