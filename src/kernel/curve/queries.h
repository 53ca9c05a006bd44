// Properties of a curve, and its evaluation.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Curve {

int AskParam(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& periodic);
// The same, where a curve that is merely closed counts too.
int AskParamBounded(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& closed);

// Whether it is a line, circle or ellipse.
int IsElementary(MX_CURVE_t curve, bool& elementary);
// Whether it is degenerate as a whole.
int HasDegeneracy(MX_CURVE_t curve, bool& degenerate);

int EvalWithTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& position, MX_VECTOR_t& tangent);
int ParameteriseVector(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param);
int FindLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length);
// One position in the middle of the interval.
int FindVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_VECTOR_t& position,
                bool atMidParam);

int AskInterval(MX_CURVE_t curve, MX_INTERVAL_t& interval);
// Whether each end of its range is joined to the other.
int IsParamForm18003(MX_CURVE_t curve, bool& closed);
int Eval(MX_CURVE_t curve, double param, MX_VECTOR_t& position);
int EvalTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& tangent);
// Whether it runs along a parameter line of the surface over the interval.
int IsIsoparam(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool& isoparam);

}  // namespace mendrix::ToMXApi::Curve
