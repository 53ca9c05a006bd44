// Projections of a curve onto a surface. Where one curve is wanted and several result, all of them
// are deleted. An SP-curve runs with the curve if `sameSense` is set, and against it otherwise.
#pragma once

#include <vector>

#include <vormel/project.h>

namespace mendrix::ToMXApi::Curve {

// The output is 0, with MX_ERROR_none, unless exactly one curve results.
int Project(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
            const MX_CURVE_project_o_t& options, MX_CURVE_t& projection);
// An SP-curve within 1e-6, or as the kernel sees fit; else 0 and MX_ERROR_not_one_curve.
int ProjectChecked(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                   bool kernelTolerance, MX_CURVE_t& projection);

// kGoalNotReached, with the output untouched, unless exactly one curve results.
int MakeSPCurves(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool sameSense,
                 double tolerance, MX_SPCURVE_t& spcurve);
int MakeSPCurvesOverInterval(MX_CURVE_t curve, MX_SURF_t surf, bool sameSense, double tolerance,
                             MX_SPCURVE_t& spcurve);
// Appends all that result.
int MakeSPCurvesTolerant(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                         double tolerance, std::vector<MX_SPCURVE_t>& spcurves);

// Replaces `spcurves`; MX_ERROR_unsuitable_entity for none. A null interval is the whole curve.
int MakeSPCurves2Vector(MX_CURVE_t curve, MX_SURF_t surf, double tolerance,
                        std::vector<MX_SPCURVE_t>& spcurves, bool smooth,
                        const MX_INTERVAL_t* interval = nullptr);
// One smooth curve, or 0 and MX_ERROR_unsuitable_entity.
int MakeSPCurvesOnSurf(MX_CURVE_t curve, double tolerance, MX_SURF_t surf, MX_SPCURVE_t& spcurve,
                       const MX_INTERVAL_t* interval = nullptr);
int MakeSPCurves2(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool sameSense,
                  double tolerance, MX_SPCURVE_t& spcurve);

}  // namespace mendrix::ToMXApi::Curve
