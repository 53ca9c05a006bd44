// An edge's curve with the stretch of it that the edge covers; for a tolerant edge, its first
// fin's. Intervals ascend in the curve's parameter, and a sense is true when the edge runs with the
// curve. Outputs are reset first unless a function says otherwise.
#pragma once

#include <array>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int AskCurveOfGeometry(MX_EDGE_t edge, MX_CURVE_t& curve);
int AskGeometry(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval);
// A failure leaves the sense as it was.
int AskGeometryAndSense(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense);
int AskGeometryFull(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                    std::array<MX_VECTOR_t, 2>& ends, bool& sense);
int AskGeometryCurveSense(MX_EDGE_t edge, MX_CURVE_t& curve, std::array<MX_VECTOR_t, 2>& ends,
                          bool& sense);

// These two give the kernel's nominal geometry, which for an exact edge is its own.
int AskGeometryNominalRaw(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval);
int AskGeometryNominalSense(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t* interval,
                            bool* sense);
// These three give the nominal curve only if it is not the edge's own; they never fall back to it.
int AskGeometryNominal(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense);
int AskGeometryNominalOrCurve(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval);
int AskCurveNominalOrCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool& sense);

// For a tolerant edge, the first fin on (or not on) the face that has a curve, with the edge's
// sense on that curve. Always returns MX_ERROR_none; the curve is 0 when there is no such fin.
int AskTolerantFinGeometryOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin, MX_CURVE_t& curve,
                                 MX_INTERVAL_t& interval, bool& sense);
int AskTolerantFinGeometryNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin,
                                    MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense);

// The position and the tangent, in the edge's direction, at its start or end.
int EvalEndTangent(MX_EDGE_t edge, bool atEnd, MX_VECTOR_t& position, MX_VECTOR_t& tangent,
                   bool unit);
// One position in the middle of the edge.
int FindVectors(MX_EDGE_t edge, MX_VECTOR_t& position);
int ContainsVector(MX_EDGE_t edge, const MX_VECTOR_t& position, bool& contains);

}  // namespace mendrix::ToMXApi::Edge
