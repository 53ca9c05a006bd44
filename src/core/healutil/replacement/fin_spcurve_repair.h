// Remaking the SP-curve of a fin of a tolerant edge by projecting a curve of the edge onto the
// fin's surface. A new curve is checked and swapped in with the session checks off; it is deleted
// on every failure, and the fin keeps its old curve until the swap succeeds.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Projects the source over the interval, `sameSense` when the fin runs with the source. Unless
// `skipCheck`, the new curve must pass the kernel's check; from release 26.0 it must also lie
// within the tolerance of the source. Then sets the edge's precision by the version's rule.
bool RemakeFinSPCurve(MX_FIN_t fin, MX_CURVE_t source, const MX_INTERVAL_t& interval,
                      bool sameSense, double tolerance, bool skipCheck, bool secondProjection);

// From the edge's curve, else from the first other fin with one, at the larger of the tolerance
// and the edge's precision.
bool RepairFinCurves(MX_FIN_t fin, double tolerance, bool skipCheck, bool secondProjection);

// From the edge's curve, over the interval that the projection chooses.
bool RemakeFinSPCurveIfNeeded(MX_FIN_t fin, double tolerance, bool skipCheck);

// From the curve of another fin of the edge.
bool RemakeFinCurve(MX_FIN_t fin, MX_FIN_t sourceFin, double tolerance, bool skipCheck);

// Every fin of the edge from the curve, `sameSense` when the edge runs with it. An exact edge is
// first made tolerant, which is rolled back if a fin fails; of a tolerant edge the fins remade
// stay so. False for an edge with a nominal curve of its own, which is kept.
bool RepairEdgeFinCurves(MX_EDGE_t edge, MX_CURVE_t source, const MX_INTERVAL_t& interval,
                         bool sameSense, double tolerance, bool skipCheck);

// Despite its name, remakes nothing: the kernel layer restricts no nominal curve, so this is false.
bool RemakeEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                            bool sameSense, double tolerance, bool skipCheck);

// An SP-curve on the surface through a B-curve of the curve, splitting the tolerance between the
// two steps: a tenth and the rest, then half each. Nothing made is left behind on failure.
bool RemakeSPCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                   double tolerance, MX_CURVE_t& result);

}  // namespace mendrix
