// The curves that carry an edge. An exact edge has its own; a tolerant one has one per fin and
// perhaps a nominal curve. Where there is none the answer is 0, with MX_ERROR_none. A sense is true
// when the edge runs with the curve.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int AskCurve(MX_EDGE_t edge, MX_CURVE_t& curve);
int AskOrientedCurveRaw(MX_EDGE_t edge, MX_CURVE_t& curve, MX_LOGICAL_t& sense);
// The edge's own curve, else that of any fin.
int AskAnyCurve(MX_EDGE_t edge, MX_CURVE_t& curve);
// The edge's own curve, else its first fin's. A sense that cannot be found is true.
int AskOrientedCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool* sense = nullptr);
// The edge's own curve, else that of its first fin on another face.
int AskOrientedCurveNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_CURVE_t& curve);

// The kernel's answer, which for an exact edge is its own curve.
int AskCurveNominalRaw(MX_EDGE_t edge, MX_CURVE_t& curve);
// The nominal curve only if it is not the edge's own.
int AskCurveNominal(MX_EDGE_t edge, MX_CURVE_t& curve);

// One entry per edge, as AskOrientedCurve gives it. A failure leaves the vector as it was.
int AskCurvesVector(const std::vector<int>& edges, std::vector<int>& curves);
// These two empty the set first, skip edges without such a curve and stop at the first failure.
int AskCurvesSet(const std::set<int>& edges, std::set<int>& curves);
int AskNominalCurvesSet(const std::set<int>& edges, std::set<int>& curves);

// Appends the nominal curve (or else, with `withOwnCurve`, the edge's own) and then the fin curves.
int AskCurvesAndIntervals(MX_EDGE_t edge, std::vector<int>& curves,
                          std::vector<MX_INTERVAL_t>* intervals, bool withOwnCurve);

// Whether the edge's own curve is a line, circle or ellipse.
int IsCurveElementary(MX_EDGE_t edge, bool& elementary);
// Whether it has no own, nominal or fin curve; true when the queries fail.
int HasNoCurve(MX_EDGE_t edge, bool& bare);
// Whether each of its curves is degenerate as a whole; true without curves.
int AreCurvesDegenerate(MX_EDGE_t edge, bool& degenerate);

}  // namespace mendrix::ToMXApi::Edge
