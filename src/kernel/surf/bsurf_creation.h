// New B-surfaces: converted from a surface, fitted to one, or fitted to points. The new tag is 0
// after a failure unless something else is said.
#pragma once

#include <span>
#include <vector>

#include <vormel/bform.h>
#include <vormel/spline_fit.h>

namespace mendrix::ToMXApi::Surf {

// With continuous first derivatives from release 31.1.3. After a failure `exact` is false.
int MakeBSurfInBox(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic, bool polynomial,
                   double tolerance, MX_BSURF_t& bsurf, bool& exact);
int MakeBSurfExact(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic, bool polynomial,
                   double tolerance, MX_BSURF_t& bsurf, bool& exact);
// The same, of any degree.
int MakeBSurfTolerant(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, MX_BSURF_t& bsurf);
// The same, cubic.
int MakeBSurfInBoxTolerant(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
                           MX_BSURF_t& bsurf);
int MakeBSurfOfUVBox(MX_SURF_t surf, double tolerance, MX_BSURF_t& bsurf);

// `deviation` is a bound on the distance from the surface, and 1000 where none is known. The flag
// is always false.
int MakeBSurf(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
              MX_BFORM_SMOOTHING_t smoothing, MX_CONTINUITY_t continuity, MX_BSURF_t& bsurf,
              double& deviation, bool& flag);

// Appends to each list for each surface and its box, from one kernel call.
int MakeBSurfArray(std::span<const MX_SURF_t> surfs, std::span<const MX_UVBOX_t> boxes,
                   double tolerance, bool polynomial, bool cubic, MX_BFORM_SMOOTHING_t smoothing,
                   MX_CONTINUITY_t continuity, std::vector<MX_BSURF_t>& bsurfs,
                   std::vector<double>& deviations, std::vector<MX_BSURF_MADE_t>& statuses);

// Tries four tolerances from the one to the other; MX_ERROR_fit_rejected if no fit is within the
// larger. The output is not reset.
int CreateFittedBSurf(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, double maxTolerance,
                      MX_BSURF_t& bsurf);
// One try. A fit that misses the tolerance gives 0 with MX_ERROR_none, and is deleted.
int CreateFittedBSurfRaw(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
                         double angularTolerance, MX_BSURF_t& bsurf);

// Needs three points. A fit that misses the tolerance gives 0 and MX_ERROR_failed; other failures
// leave the output untouched.
int CreateConstrainedBSurf(std::span<const MX_VECTOR_t> points, double tolerance,
                           MX_BSURF_t& bsurf);
// Starts from the seed, if not 0, and tries again from a fit that misses; MX_ERROR_failed if that
// misses too. The normals are optional.
int CreateConstrainedBSurfSeeded(std::span<const MX_VECTOR_t> points, double tolerance,
                                 double acceptedTolerance, MX_BSURF_t& bsurf, MX_SURF_t seed,
                                 const std::vector<MX_VECTOR_t>* normals, MX_CONSTRAINED_aim_t aim);

}  // namespace mendrix::ToMXApi::Surf
