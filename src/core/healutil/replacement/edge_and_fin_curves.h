// Exchanging an edge's own curve and its fins' curves as one unit, with the session checks off.
// Fin lists follow the order in which the kernel lists the edge's fins; a null curve means that the
// fin gets, or had, none. From release 32.0.7 a failure is undone by rolling back to a mark; before
// it, by putting back by hand what was taken off, which stops quietly at the first error.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// An edge or a fin that was to get a curve already had one.
inline constexpr int kFinAlreadyHasCurve = -1;
// A vertex cannot be brought onto the new edge curve.
inline constexpr int kVertexNotOnNewCurve = -1;

struct FinCurves {
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
};

// Gives the edge the new curve (none if null) and its fins the new ones, which empty lists leave
// without. Unless `skipVertexCheck`, the vertices are first fitted to the new edge curve. With
// `deleteOld` the old curves that nothing uses any more are deleted. 0, kVertexNotOnNewCurve, or
// the code of the first failure.
int ReattachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t edgeCurve, const FinCurves& finCurves,
                             double tolerance, bool deleteOld, bool skipVertexCheck);

// Takes the curves off the edge and, from release 33.1 or for a tolerant edge, off its fins,
// remembering them. With `undoOnFailure` what was taken is put back after a fin fails.
int DetachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t& edgeCurve, FinCurves& old, int version,
                           bool undoOnFailure);

// Attaches the curves to an edge and fins that have none, the edge's with the kernel's checks of
// vertices and geometry when `checkEdgeCurve`. With `undoOnFailure` what was attached is taken off
// again after a failure. kFinAlreadyHasCurve where a fin had one.
int AttachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t edgeCurve, const FinCurves& finCurves,
                           int version, bool undoOnFailure, bool checkEdgeCurve);

// Gives a tolerant edge whose fins carry polylines a nominal curve built from them, in place of
// those polylines, keeping its precision. False, with nothing changed, when it has no polyline
// fin, the curve cannot be built or attached, or its fins are not all tolerant.
bool AttachNominalEdgeCurve(MX_EDGE_t edge, int version);

}  // namespace mendrix
