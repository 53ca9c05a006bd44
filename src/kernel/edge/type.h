// What kind of edge a tag is. A flag is false after a failure unless a function says otherwise.
#pragma once

#include <vormel/topology.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int IsEdge(MX_ENTITY_t tag, bool& isEdge);

int AskType(MX_EDGE_t edge, MX_EDGE_type_t& type);
int IsType3701(MX_EDGE_t edge, bool& hasOneFin);
int IsType3702(MX_EDGE_t edge, bool& hasTwoFins);
// Despite their names these three ask about vertices. The first answers true after a failure.
int IsFinsType3650(MX_EDGE_t edge, bool& hasTwoVertices);
int IsFinsType3651(MX_EDGE_t edge, bool& hasOneVertex);
int IsFinsType3652(MX_EDGE_t edge, bool& hasNoVertex);

// Whether the faces meet within the angle, in radians. A failure leaves the flag as it was.
int IsSmooth(MX_EDGE_t edge, double angle, bool& smooth);
int IsSmoothWithin05Deg(MX_EDGE_t edge, bool& smooth);

}  // namespace mendrix::ToMXApi::Edge
