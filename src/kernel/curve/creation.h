// Making curves from positions and from curves. The new tag is 0 after a failure unless something
// else is said.
#pragma once

#include <span>
#include <vector>

#include <vormel/bform.h>

namespace mendrix::ToMXApi::Curve {

// A spline through the positions at the given parameters; MX_ERROR_not_one_curve if it misses the
// larger of the two tolerances. `endDerivatives` is null or two vectors, which a periodic spline
// ignores. The closing span of a periodic spline has the parameter speed of the span before it.
int CreateSplineFromPositions(std::span<const MX_VECTOR_t> positions,
                              std::span<const double> params, bool periodic, double tolerance,
                              double acceptedTolerance, MX_BCURVE_t& bcurve,
                              const MX_VECTOR_t* endDerivatives = nullptr);
// The same without a limit on the chords. The closing span has unit speed, and no length at all
// before release 28.1.
int CreateSplineFromVector(std::span<const MX_VECTOR_t> positions, std::span<const double> params,
                           bool periodic, double tolerance, double acceptedTolerance,
                           MX_BCURVE_t& bcurve, const MX_VECTOR_t* endDerivatives = nullptr);

// A fit that misses its tolerance gives 0 with MX_ERROR_none.
int CreateFittedBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                       double angularTolerance, bool allowRational, MX_BCURVE_t& bcurve);
// A smooth B-curve near the whole curve. The output is not reset.
int MakeApprox(MX_CURVE_t curve, double tolerance, MX_CURVE_t& approximation);

// Conversions. Those without an interval, also the ones named OverInterval, take the whole curve.
int MakeBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
               MX_BCURVE_t& bcurve);
int MakeBCurveOverInterval(MX_CURVE_t curve, double tolerance, MX_BCURVE_t& bcurve);
int MakeBCurveRaw(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic, bool polynomial,
                  double tolerance, MX_BCURVE_t& bcurve);
int MakeBCurveExact(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic, bool polynomial,
                    double tolerance, MX_BCURVE_t& bcurve, bool& exact);

// With continuous first derivatives if `smooth`.
int MakeBCurve2OverInterval(MX_CURVE_t curve, double tolerance, bool smooth, MX_BCURVE_t& bcurve);
// With continuous second derivatives.
int MakeBCurve2(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                MX_BCURVE_t& bcurve);
// With continuous tangents and within the tolerance, or else 0 with MX_ERROR_none. A polynomial
// B-curve stays polynomial.
int MakeBCurveWithin(MX_CURVE_t curve, double tolerance, MX_BCURVE_t& bcurve);

struct BCurveDemands {
  bool hasDegree = false;
  int degree = 3;
  bool hasContinuity = false;
  MX_CONTINUITY_t continuity = MX_CONTINUITY_c1;
  bool polynomial = false;
  bool reserved = false;  // passed on to the kernel
  MX_BCURVE_BEHAVE_t behaviour = MX_BCURVE_BEHAVE_current;
};
// Appends a B-curve and a status for each curve and its interval, from one kernel call.
int MakeBCurveArray(std::span<const MX_CURVE_t> curves, std::span<const MX_INTERVAL_t> intervals,
                    std::vector<MX_BCURVE_t>& bcurves, std::vector<MX_BCURVE_MADE_t>& statuses,
                    double tolerance, const BCurveDemands& demands);

// A conversion that makes nothing: the output is 0, and so is the code.
int MakeCurveNoOp(MX_CURVE_t& made);

// The surface that the curve sweeps along the direction, which need not be unit: a plane for a
// line, a cylinder for a circle about the direction, and otherwise a swept surface.
int Sweep(MX_CURVE_t curve, const MX_VECTOR_t& direction, MX_SURF_t& surf);

// The body adopts the curve.
int MakeWireBody(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_BODY_t& body);

int MakeReversed(MX_CURVE_t curve, MX_CURVE_t& reversed);
// Swaps the tag for that of a reversed copy and deletes the old curve. A failure changes nothing.
int ReverseInPlace(MX_CURVE_t& curve);

}  // namespace mendrix::ToMXApi::Curve
