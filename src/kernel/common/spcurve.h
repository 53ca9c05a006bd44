// SP-curves: B-curves in the parameter space of a surface. `unchecked` suspends the session's
// continuity check for the creation.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include <vormel/derived_geom.h>

namespace mendrix::ToMXApi::Common {

// A failure leaves the output untouched.
int AskSPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_form_t& form);
int AskSPCurveSurf(MX_SPCURVE_t spcurve, MX_SURF_t& surf);
void AskSPCurveBCurve(MX_SPCURVE_t spcurve, MX_BCURVE_t& bcurve);

// A failure leaves the outputs 0.
int AskSPCurveValues(MX_SPCURVE_t spcurve, MX_BCURVE_t& bcurve, MX_SURF_t& surf);
int CreateSPCurve(const MX_SPCURVE_form_t& form, MX_SPCURVE_t& spcurve, bool unchecked);
int CreateSPCurveOn(MX_SURF_t surf, MX_BCURVE_t bcurve, MX_SPCURVE_t& spcurve, bool unchecked);

// Replaces `spcurves` by those of a two-dimensional curve.
int EmbedCurveInSurf(MX_CURVE_t curve, MX_SURF_t surf, std::vector<MX_SPCURVE_t>& spcurves,
                     bool unchecked);
int EmbedCurveInSurfSimple(std::pair<MX_CURVE_t, MX_SURF_t> curveAndSurf,
                           std::vector<MX_SPCURVE_t>& spcurves, bool unchecked);

// The SP-curves of a straight line in parameter space. With `snapToPeriod`, a span within a tenth
// of a period of the surface becomes exactly that period.
int CreateBCurveOnSurf(MX_SURF_t surf, MX_UV_t start, MX_UV_t end,
                       std::vector<MX_SPCURVE_t>& spcurves, bool snapToPeriod);

// A new curve of the given ones end to end, on the surface of the first; a single one is its own
// join. Every failure gives MX_ERROR_unsuitable_entity and 0.
int JoinSPCurves(std::span<const MX_SPCURVE_t> spcurves, MX_SPCURVE_t& joined);

}  // namespace mendrix::ToMXApi::Common
