// Making edges tolerant, making them exact again, and rebuilding their geometry.
#pragma once

#include <vormel/precision.h>

#include "topology/handles.h"

namespace standin {

// The greatest distance between two of the edge's fin curves, or a fin curve and the nominal curve.
double WidestGap(Edge edge);

// Whether the edge's tube would hold its curves at that precision.
bool HoldsCurves(Edge edge, double precision);

// See MX_EDGE_set_precision_2. The edge is split where one of its fins needs several curves.
void SetPrecision(Edge edge, double precision, bool nameShortEdges);

// Changes the edge only if the outcome is MX_RESET_done.
MX_RESET_t ResetPrecision(Edge edge, MX_RESET_METHOD_t method);

// See MX_EDGE_repair.
void RepairEdge(Edge edge, double tolerance);

}  // namespace standin
