// B-surfaces: their standard forms, properties and edits.
#pragma once

#include <span>
#include <vector>

#include <vormel/bspline.h>

#include "kernel/common/memory.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Common {

// The caller releases the form's arrays with FreeBSurfSf, or passes a ScopedBSurfForm.
int AskBSurf(MX_BSURF_t bsurf, MX_BSURF_form_t& form);
inline int FreeBSurfForm(const MX_BSURF_form_t* form) { return FreeBSurfSf(*form); }
using ScopedBSurfForm = KernelResult<MX_BSURF_form_t, FreeBSurfForm>;

int CreateBSurf(const MX_BSURF_form_t& form, MX_BSURF_t& bsurf);
int MakeLoftedBSurf(std::span<const MX_BCURVE_t> sections, MX_BSURF_t& bsurf);
// A conversion within 1e-6, or 0; MX_ERROR_no_spline_made if the kernel gives nothing.
int MakeBSurfFromSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_BSURF_t& bsurf);

// The B-curve at constant u or v; 0 after a failure.
int MakeBSurfUIsoparam(MX_BSURF_t bsurf, double u, MX_BCURVE_t& bcurve);
int MakeBSurfVIsoparam(MX_BSURF_t bsurf, double v, MX_BCURVE_t& bcurve);
int MakeBSurfIsoparam(MX_BSURF_t bsurf, bool inU, double param, MX_BCURVE_t& bcurve);

// Both are 1 after a failure.
int AskBSurfDegrees(MX_BSURF_t bsurf, int& uDegree, int& vDegree);
// Replaces `points`, in the kernel's order; a rational surface gives none.
int AskBSurfControlPoints(MX_BSURF_t bsurf, std::vector<MX_VECTOR_t>& points);

// True after a failure.
int IsBSurfClamped(MX_BSURF_t bsurf, bool& inU, bool& inV);
int AreBSurfWeightsWithin(MX_BSURF_t bsurf, const MX_INTERVAL_t& range, bool& within);

// After a failure the counts are 0, the flag is false and the lists are untouched.
int CountBSurfG1Discontinuities(MX_BSURF_t bsurf, int& uCount, int& vCount);
int HasBSurfG1Discontinuity(MX_BSURF_t bsurf, bool& has);
int FindBSurfG1Discontinuities(MX_BSURF_t bsurf, std::vector<double>& uParams,
                               std::vector<double>& vParams);

// Edits in place. Those of the degree do u first, and skip an amount that is not positive.
int AddBSurfKnot(MX_BSURF_t bsurf, MX_DIRECTION_t direction, double param);
int ClampBSurfKnots(MX_BSURF_t bsurf);
int RaiseBSurfDegree(MX_BSURF_t bsurf, int uIncrease, int vIncrease);
int LowerBSurfDegree(MX_BSURF_t bsurf, int uDecrease, int vDecrease);
// The lists are replaced by the knots that remain in that direction.
int RemoveBSurfKnots(MX_BSURF_t bsurf, MX_DIRECTION_t direction,
                     const MX_BSURF_remove_knots_o_t& removal, std::vector<double>& knots,
                     std::vector<int>& multiplicities);

struct ParameterFlips {
  bool transpose = false;
  bool reverseU = false;
  bool reverseV = false;
};
// A null range stays as it is.
int ReparameteriseBSurf(MX_BSURF_t bsurf, const MX_INTERVAL_t* uRange, const MX_INTERVAL_t* vRange,
                        ParameterFlips flips = {});

// Brings both degrees into the range. Raising is done first and in place, and its failure leaves
// the given surface as `result`; lowering gives a copy, or 0.
int ChangeBSurfDegree(MX_BSURF_t bsurf, int lowest, int highest, MX_BSURF_t& result);

// As RescaleBCurveWeights.
int RescaleBSurfWeights(MX_BSURF_t bsurf, const MX_INTERVAL_t& range, MX_BSURF_t& result);

}  // namespace mendrix::ToMXApi::Common
