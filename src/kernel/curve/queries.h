// Properties of a curve, and its evaluation. Outputs are zero, false or empty after a failure
// unless something else is said.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/geom.h>

namespace mendrix::ToMXApi::Curve {

int AskPart(MX_CURVE_t curve, MX_PART_t& part);

int AskInterval(MX_CURVE_t curve, MX_INTERVAL_t& interval);
int IsPeriodic(MX_CURVE_t curve, bool& periodic);
int AskParam(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& periodic);
// The same, where a curve that is merely closed counts too.
int AskParamBounded(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& closed);
int AskParamForm(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& periodic, bool& closed);
// Whether both ends are joined, periodically or not.
int IsParamForm18003(MX_CURVE_t curve, bool& joined);

// Whether it is a line, circle or ellipse.
int IsElementary(MX_CURVE_t curve, bool& elementary);
// Whether it is a B-curve in a parameter plane.
int IsTwoDimBCurve(MX_CURVE_t curve, bool& isTwoDim);
int IsIsoparam(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool& isoparam);
// Whether it is degenerate as a whole.
int HasDegeneracy(MX_CURVE_t curve, bool& degenerate);

int Eval(MX_CURVE_t curve, double param, MX_VECTOR_t& position);
// The position, then the first derivative.
int EvalWithDerivative(MX_CURVE_t curve, double param, std::array<MX_VECTOR_t, 2>& values);
// Tangents are unit.
int EvalWithTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& position, MX_VECTOR_t& tangent);
int EvalTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& tangent);
// The limits from lower parameters, or from higher ones.
int EvalWithTanHanded(MX_CURVE_t curve, double param, bool fromBelow, MX_VECTOR_t& position,
                      MX_VECTOR_t& tangent);
int EvalTanHanded(MX_CURVE_t curve, double param, bool fromBelow, MX_VECTOR_t& tangent);

int ParameteriseVector(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param);
// Whether the point at `param` is nearer than `distance` to those at the ends of the interval.
int IsAtIntervalEnds(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double param, double distance,
                     bool& atStart, bool& atEnd);
int FindBox(MX_CURVE_t curve, MX_BOX_t& box, const MX_INTERVAL_t* interval = nullptr);

inline constexpr double kUnmeasuredLength = 1e6;

// The length is kUnmeasuredLength after a failure. From release 32.1.1 an unbounded curve that
// cannot be measured is 10000 long.
int FindLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length);

// The position half way along the interval, by length (untouched after a failure) or by parameter.
int FindVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_VECTOR_t& position,
                bool atMidParam);
// Appends the positions at these fractions of the interval's length.
int FindVectorsVector(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                      std::span<const double> fractions, std::vector<MX_VECTOR_t>& positions);
// The kernel's polyline of the interval, at its default density.
int OutputVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                  std::vector<MX_VECTOR_t>& positions);
int OutputVectorsParams(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        std::vector<MX_VECTOR_t>& positions, std::vector<double>& params);
// The polyline whose chords stay within the tolerance of the curve, however it turns.
int OutputVectorsWithin(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                        std::vector<MX_VECTOR_t>& positions);

int CountDiscontinuities(MX_CURVE_t curve, MX_CONTINUITY_t level, int& count);
int FindDiscontinuities(MX_CURVE_t curve, MX_CONTINUITY_t level, std::vector<double>& params,
                        std::vector<MX_CONTINUITY_t>* kinds = nullptr);
// Despite their names, of the first and second derivatives. A failure leaves the flag untouched.
int IsG1Continuous(MX_CURVE_t curve, bool& continuous);
int IsG2Continuous(MX_CURVE_t curve, bool& continuous);

// The least radius of curvature; the count is 0 where the curve is straight.
int FindMinRadius(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int& count, double& radius,
                  double& param);
int FindMinRadiusParam(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& radius,
                       double& param);
int FindMinRadiusValue(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& radius);
// The same over the whole curve.
int FindMinRadiusAt(MX_CURVE_t curve, int& count, double& radius, double& param);
int FindMinRadiusOverInterval(MX_CURVE_t curve, int& count, double& radius);

}  // namespace mendrix::ToMXApi::Curve
