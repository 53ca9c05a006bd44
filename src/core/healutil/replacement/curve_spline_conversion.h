// Converting curves to B-curves that pass the kernel's self-intersection check. A new curve is the
// caller's; a faulty conversion is deleted and never handed out.
#pragma once

#include <vector>

#include <vormel/geom.h>
#include <vormel/types.h>

namespace mendrix {

// First at 5e-9, which makes `exact` true, then at the tolerance where the kernel says that a
// looser one may do. `cubic` and `polynomial` go to the kernel.
bool SplineConvertCurveGeometry(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic,
                                bool polynomial, double tolerance, MX_CURVE_t& result, bool& exact);

struct CurveConversionDemands {
  bool cubic = false;
  bool knotOption = false;  // passed on to the kernel
  bool hasContinuity = false;
  MX_CONTINUITY_t continuity = 0;
};

// Converts the curves in one kernel call, with `nearExactFirst` first at 5e-9 and then the failures
// at the tolerance. One result, 0 for none, and one exactness flag per curve are appended. False
// when a kernel call fails.
bool SplineConvertCurves(const std::vector<MX_CURVE_t>& curves,
                         const std::vector<MX_INTERVAL_t>& intervals,
                         std::vector<MX_CURVE_t>& results, std::vector<bool>& exact,
                         double tolerance, bool nearExactFirst,
                         const CurveConversionDemands& demands = {});

// Straight B-curves between the ends of the curves' intervals, joined into one; 0 when a piece or
// the join cannot be made.
MX_CURVE_t CreateJoinedBCurve(const std::vector<MX_CURVE_t>& curves,
                              const std::vector<MX_INTERVAL_t>& intervals);

// A copy in space, with z = 0, of a B-curve in a parameter plane. True with no copy for a curve
// already in space; false for any other.
bool LiftBCurveTo3D(MX_CURVE_t bcurve, MX_CURVE_t& result);

}  // namespace mendrix
