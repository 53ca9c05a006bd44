// Queries and creation of geometry that return their result and throw mnd_unexpected when the
// kernel fails. New geometry comes in a holder, which deletes it unless it is released or used.
#pragma once

#include <vormel/bspline.h>
#include <vormel/range.h>

#include "kernel/kernel_array.h"
#include "kernel/scoped_geom.h"
#include "kernel/unexpected.h"

namespace mendrix::MXCall {

MX_VECTOR_t VectorNormalise(const MX_VECTOR_t& vector);
// Whether they are nearer than the tolerance.
bool PointsWithin(MX_POINT_t first, MX_POINT_t second, double tolerance);

// The direction need not be unit.
ScopedGeomTag LineCreate(const MX_VECTOR_t& direction, const MX_VECTOR_t& location);
ScopedGeomTag PlaneCreate(const MX_VECTOR_t& normal, const MX_VECTOR_t& location);
ScopedGeomTag EntityCopy(MX_ENTITY_t entity);

MX_INTERVAL_t CurveAskInterval(MX_CURVE_t curve);
MX_VECTOR_t CurveEval(MX_CURVE_t curve, double param);
ScopedGeomTag CurveMakeBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance);
ScopedGeomTag CurveMakeReversed(MX_CURVE_t curve);
// A trimmed curve on the curve itself, or on a copy. The interval may run either way.
ScopedSingleGeomTag CurveMakeTrimmed(MX_CURVE_t curve, const MX_INTERVAL_t& interval);
ScopedGeomTag CurveMakeTrimmedCopy(MX_CURVE_t curve, const MX_INTERVAL_t& interval);

// The least radius of curvature. Where the curve is straight, it and its parameter are kHugeValue.
double CurveFindMinRadius(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int& count,
                          double& param);
// The same, span by span. A span that fails, by a code or by any exception but the application's
// own, ends the search with the best so far.
double BCurveFindMinRadius(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval,
                           double* param = nullptr);

// The parameters in the record are those on the given curves; its tags are dead.
void CurveRangeOnIntervals(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                           const MX_INTERVAL_t& secondInterval, MX_RANGE_pair_record_t& nearest);
void GeomRangeVector(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest);
bool GeomIsCoincident(MX_GEOM_t first, MX_GEOM_t second);

MX_VECTOR_t SurfEval(MX_SURF_t surf, const MX_UV_t& uv);
KernelIntArray SurfAskFaces(MX_SURF_t surf);
ScopedGeomTag BSurfMakeBCurveUIsoparam(MX_BSURF_t bsurf, double u);
ScopedGeomTag BSurfMakeBCurveVIsoparam(MX_BSURF_t bsurf, double v);

// These do not throw.

// False, with a zero box, after a failure.
bool SurfAskUVBox(MX_SURF_t surf, MX_UVBOX_t& box);
void GeomDeleteSingleIfSet(MX_GEOM_t geom);
void FreeBCurveSf(const MX_BCURVE_form_t& form);

}  // namespace mendrix::MXCall
