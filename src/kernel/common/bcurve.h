// B-curves: their standard forms, properties and edits.
#pragma once

#include <span>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/spline_fit.h>

#include "kernel/common/memory.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Common {

// The caller releases the form's arrays with FreeBCurveSf, or passes a ScopedBCurveForm.
int AskBCurve(MX_BCURVE_t bcurve, MX_BCURVE_form_t& form);
inline int FreeBCurveForm(const MX_BCURVE_form_t* form) { return FreeBCurveSf(*form); }
using ScopedBCurveForm = KernelResult<MX_BCURVE_form_t, FreeBCurveForm>;

// The tag is 0 after a failure.
int CreateBCurve(const MX_BCURVE_form_t& form, MX_BCURVE_t& bcurve);
// The cubic or other spline of the form through its positions.
int CreateBCurveSplinewise(const MX_BCURVE_splinewise_sf_t& form, MX_BCURVE_t& bcurve);
// The same for a conversion within 1e-6; MX_ERROR_no_spline_made if that gives nothing.
int MakeBCurveFromCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_BCURVE_t& bcurve);

// Zero, false or empty after a failure.
int AskBCurveDegree(MX_BCURVE_t bcurve, int& degree);
int AskBCurveVertexDim(MX_BCURVE_t bcurve, int& dimension);
int AskBCurveFlags(MX_BCURVE_t bcurve, bool& periodic, bool& closed);
int CountBCurveG1Discontinuities(MX_BCURVE_t bcurve, int& count);
int FindBCurveG1Discontinuities(MX_BCURVE_t bcurve, std::vector<double>& params);

// True after a failure.
int IsBCurveRational(MX_BCURVE_t bcurve, bool& rational);
int IsBCurveClamped(MX_BCURVE_t bcurve, bool& clamped);

// Appends the distinct knots.
int AskBCurveKnots(MX_BCURVE_t bcurve, std::vector<double>& knots,
                   std::vector<int>& multiplicities);

// Edits in place.
int AddBCurveKnot(MX_BCURVE_t bcurve, double param);
int ClampBCurveKnots(MX_BCURVE_t bcurve);
int RaiseBCurveDegree(MX_BCURVE_t bcurve, int increase);
int LowerBCurveDegree(MX_BCURVE_t bcurve, int decrease);
// An end whose amount is negligible stays. `smooth` continues the curvature as well as the tangent.
// MX_ERROR_unsuitable_entity if the kernel declines.
int ExtendBCurve(MX_BCURVE_t bcurve, double atStart, double atEnd, bool smooth,
                 MX_BCURVE_EXTEND_t measure);

// Brings the degree into the range. Raising is done in place, and `result` is then the given curve
// whatever the code; lowering gives a copy, or 0.
int ChangeBCurveDegree(MX_BCURVE_t bcurve, int lowest, int highest, MX_BCURVE_t& result);

// The curve itself unless a weight lies below the range; then a new curve of the same shape with
// all weights in the range, or 0, with MX_ERROR_none, if no scale brings them there.
int RescaleBCurveWeights(MX_BCURVE_t bcurve, const MX_INTERVAL_t& range, MX_BCURVE_t& result);

// One curve of the given ones end to end; 0, with MX_ERROR_none, for none. `joins` is replaced by
// the parameters at which they meet.
int JoinBCurves(std::span<const MX_BCURVE_t> bcurves, MX_BCURVE_t& joined, bool deleteInputs,
                std::vector<double>* joins = nullptr);

}  // namespace mendrix::ToMXApi::Common
