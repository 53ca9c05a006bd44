// Attaching curves to a bare edge, and attaching and detaching nominal curves.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

struct AttachChecks {
  bool vertices = false;  // of the curve against the edge's vertices
  bool geometry = false;  // of the curve in itself
};

// Without checks, a refusal is followed by the kernel's older attach call.
int AttachCurves(MX_EDGE_t edge, MX_CURVE_t curve, AttachChecks checks = {});
// `sense` is true when the edge is to run with the curve.
int AttachCurvesWithOptions(MX_EDGE_t edge, MX_CURVE_t curve, bool sense, AttachChecks checks = {});
int AttachCurveOverInterval(MX_EDGE_t edge, MX_CURVE_t curve, bool sense,
                            const MX_INTERVAL_t& interval, AttachChecks checks = {});
// Attaches a curve that runs with the edge as it is given. Without `keepDirection` the edge is
// reversed first and then runs against the curve. The older attach call, used before release 32
// and after a refusal, knows no sense: it takes the curve to run with the reversed edge.
int ReverseAndReattach(MX_EDGE_t edge, MX_CURVE_t curve, bool keepDirection);

// With `switchState` nominal curves are switched on in the edge's body for the call.
int AttachCurveNominal(MX_EDGE_t edge, MX_CURVE_t curve, bool switchState);
int AttachCurveNominalAt(MX_EDGE_t edge, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                         bool switchState);
// With `deleteCurve` an edge that has no nominal curve of its own is left alone.
int DetachNominalCurve(MX_EDGE_t edge, bool deleteCurve);

}  // namespace mendrix::ToMXApi::Edge
