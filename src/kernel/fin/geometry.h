// A fin's curve and the stretch of it that the fin covers. Intervals ascend in the curve's
// parameter, and a sense is true when the fin runs with the curve. Where there is no curve the
// answer is 0, with MX_ERROR_none. Outputs are reset first.
#pragma once

#include <array>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

// The fin's own curve, which only a fin of a tolerant edge has.
int AskCurve(MX_FIN_t fin, MX_CURVE_t& curve);
int AskOrientedCurve(MX_FIN_t fin, MX_CURVE_t& curve, bool& sense);
int AskOwnCurveGeometry(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense);
int AskCurvesSet(const std::set<int>& fins, std::set<int>& curves);

// Whether the fin's own curve is a polyline and one of its vertices has no point, so that the
// kernel cannot tell where on the polyline it ends.
int HasClass100007CurveWithoutPoint(MX_FIN_t fin, bool& has);
// For such a fin, the whole polyline.
int FindInterval(MX_FIN_t fin, MX_INTERVAL_t& interval);

// The fin's own curve, else its edge's. From here on, such a fin gives MX_ERROR_missing_geometry.
int AskGeometry(MX_FIN_t fin, bool wantInterval, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                bool& sense);
int AskOrientedGeometry(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense);
int AskGeometryCurve(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval);
int AskCurveOfGeometry(MX_FIN_t fin, MX_CURVE_t& curve);
// `ends` are in the order of the curve.
int AskGeometryChecked(MX_FIN_t fin, bool wantInterval, MX_CURVE_t& curve, bool& sense,
                       MX_CLASS_t& curveClass, MX_INTERVAL_t& interval,
                       std::array<MX_VECTOR_t, 2>& ends);
// Appends, passing over fins without a curve. A failure empties both vectors.
int AskGeometriesVector(const std::vector<int>& fins, std::vector<int>& curves,
                        std::vector<MX_INTERVAL_t>& intervals);

// From here on pairs are in the fin's direction. Without a curve, not even a nominal one where
// that is allowed, this gives kGoalNotReached.
int AskEndPositions(MX_FIN_t fin, std::array<MX_VECTOR_t, 2>& positions, bool allowNominal);
// The tangents are the curve's, whatever the sense. MX_ERROR_missing_geometry without a curve.
int EvalTangents(MX_FIN_t fin, std::array<MX_VECTOR_t, 2>& positions,
                 std::array<MX_VECTOR_t, 2>& tangents);

// The geometry with the spheres at both ends; for a ring, the curve's point at the low end twice.
int EvalEnd(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
            double& edgePrecision, std::array<MX_VECTOR_t, 2>& positions,
            std::array<double, 2>& precisions);
// For a fin with two vertices and a curve of its own: the vertices whose spheres miss the curve's
// ends, else 0.
int EvalEndsChecked(MX_FIN_t fin, bool& bothMeet, MX_VERTEX_t& badStart, MX_VERTEX_t& badEnd);

// Whether the fin's own curve runs along a parameter line of its surface; false after any failure.
void IsCurveIsoparam(MX_FIN_t fin, bool& isoparam);

// The curve must run with the fin.
int AttachCurves(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                 bool suspendContinuityCheck);

}  // namespace mendrix::ToMXApi::Fin
