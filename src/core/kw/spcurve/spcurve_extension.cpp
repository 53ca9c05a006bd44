// SP-curves extended by a straight stretch in parameter space.
#include <vector>

#include <vormel/errors.h>

#include "core/kw/bcurve/bcurve.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

// A straight join is made again as a curve of this accuracy.
constexpr double kRemadeTolerance = 1e-5;

}  // namespace

int KW_SPCurve::ExtendEndTo(const MX_UV_t& uv) { return Extend(uv, true); }

int KW_SPCurve::ExtendStartFrom(const MX_UV_t& uv) { return Extend(uv, false); }

int KW_SPCurve::Extend(const MX_UV_t& uv, bool atEnd) {
  MX_BCURVE_t curve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  // Both tags still belong to the working SP-curve, so neither goes into a scoped tag that would
  // delete it.
  if (const int code = ToMXApi::Common::AskSPCurveValues(WorkingTag(), curve, surf)) return code;
  MX_INTERVAL_t interval{};
  if (const int code = ToMXApi::Curve::AskInterval(curve, interval)) return code;
  MX_VECTOR_t end{};
  // The B-curve lies in parameter space, so x and y of its end point are u and v.
  if (const int code = ToMXApi::Curve::Eval(curve, atEnd ? interval.high : interval.low, end)) {
    return code;
  }
  // The segment runs in the sense of the curve, so that the join does too. For a curve from (0, 0)
  // to (1, 0), extending the start from (-1, 0) gives a segment from (-1, 0) to (0, 0), which
  // comes first among the pieces.
  const ScopedSingleGeomTag segment(atEnd ? CreateLinearBCurve2D(end.x, end.y, uv.u, uv.v)
                                          : CreateLinearBCurve2D(uv.u, uv.v, end.x, end.y));
  const ScopedSingleGeomTag liftedCurve(LiftBCurveTo3D(curve));
  const ScopedSingleGeomTag liftedSegment(LiftBCurveTo3D(segment.Get()));
  const MX_BCURVE_t pieces[] = {atEnd ? liftedCurve.Get() : liftedSegment.Get(),
                                atEnd ? liftedSegment.Get() : liftedCurve.Get()};
  ScopedSingleGeomTag joined;
  if (const int code = ToMXApi::Common::JoinBCurves(pieces, joined.Out(), false)) return code;

  int corners = 0;
  ToMXApi::Common::CountBCurveG1Discontinuities(joined.Get(), corners);
  // The stretch usually meets the curve at an angle, which leaves a corner at the join. The
  // smoothed curve is made before Reset replaces the joined one it is made from.
  if (corners > 0) {
    KW_BCurve smoothing(joined.Get());
    smoothing.SmoothG1Discontinuities(kEveryCorner);  // every corner of the join
    joined.Reset(smoothing.CreateEntity());
  }

  ScopedSingleGeomTag flat(FlattenBCurveTo2D(joined.Get()));
  int degree = 0;
  ToMXApi::Common::AskBCurveDegree(flat.Get(), degree);
  // Degree 1 is left when the curve was itself a polyline or a line. If it cannot be re-made, the
  // flattened curve is used as it is.
  if (degree == 1) {
    MX_INTERVAL_t whole{};
    ToMXApi::Curve::AskInterval(flat.Get(), whole);
    MX_BCURVE_t remade = MX_ENTITY_null;
    if (ToMXApi::Curve::MakeBCurveRaw(flat.Get(), whole, true, false, kRemadeTolerance, remade) ==
            MX_ERROR_none &&
        remade != MX_ENTITY_null) {
      flat.Reset(remade);
    }
  }
  MX_SPCURVE_t extended = MX_ENTITY_null;
  const int code = ToMXApi::Common::CreateSPCurveOn(surf, flat.Get(), extended, /*unchecked=*/true);
  // Until this succeeds the working curve is untouched, and on failure the scoped tag still owns
  // the new B-curve and deletes it.
  if (code == MX_ERROR_none) {
    flat.Release();  // the SP-curve's now
    SetCurve(extended, true);
  }
  return code;
}

}  // namespace mendrix
