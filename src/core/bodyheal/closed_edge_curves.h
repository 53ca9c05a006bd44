// Edges whose curve closes on itself: whether a periodic curve runs away from the edge's faces,
// and the nominal curve of a closed edge remade as a spline.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Whether the edge's periodic curve leaves the surfaces of its faces, and, when it does and
// `missingLength` is given, the length of the stretch of the period that the edge leaves out.
// `offFaces` is false for an edge without a curve or with a curve that is not periodic. False when
// the measurement failed.
bool PeriodicEdgeCurveOffFaces(MX_EDGE_t edge, bool& offFaces, int version,
                               double* missingLength = nullptr);

// Replaces the nominal curve of a closed edge by a spline through samples of it, attached with
// the sense that the faces' loops need. Only curves that close on themselves and are not periodic
// are taken. False leaves the edge as it was.
bool ReplaceClosedNominalCurveBySpline(MX_EDGE_t edge, int version, double tolerance);

// Whether the nominal curve of the edge must be attached with the opposite sense for the loops of
// its faces to wrap round their surfaces as they should. False when a kernel query failed.
bool NominalCurveNeedsReversal(MX_EDGE_t edge, double tolerance, int version, bool& reverse);

}  // namespace mendrix
