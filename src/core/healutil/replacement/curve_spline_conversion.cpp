/*
 * Replaces curves by B-curves, one at a time or in one array call, and also joins chords into a
 * B-curve or lifts a planar one into space. Both conversions can try the tight kNearExactTolerance
 * first and go back to the caller's tolerance only for what failed. A converted curve sits in a
 * scoped tag until it has passed the self-intersection test, and only Release hands it to the
 * caller.
 */
#include "core/healutil/replacement/curve_spline_conversion.h"

#include <vormel/bform.h>
#include <vormel/errors.h>

#include "core/kw/geom.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// A conversion within this counts as exact.
constexpr double kNearExactTolerance = 5e-9;
constexpr int kCubic = 3;

bool IsMadeWithin(MX_BCURVE_MADE_t status) {
  return status == MX_BCURVE_MADE_exact || status == MX_BCURVE_MADE_within_tolerance;
}

}  // namespace

bool SplineConvertCurveGeometry(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic,
                                bool polynomial, double tolerance, MX_CURVE_t& result,
                                bool& exact) {
  result = MX_ENTITY_null;
  ScopedSingleGeomTag bcurve;
  bool kernelExact = false;
  int code = Curve::MakeBCurveExact(curve, interval, cubic, polynomial, kNearExactTolerance,
                                    bcurve.Out(), kernelExact);
  // Settled by the first attempt alone, so a curve that needs the looser tolerance is reported as
  // not exact. The flag is set before the self-intersection test and means something only when the
  // function returns true.
  exact = code == MX_ERROR_none && bcurve;
  if (code == MX_ERROR_tolerance_not_met)
    code = Curve::MakeBCurveExact(curve, interval, cubic, polynomial, tolerance, bcurve.Out(),
                                  kernelExact);
  if (code != MX_ERROR_none || !bcurve || IntersectsItself(bcurve.Get())) return false;
  result = bcurve.Release();
  return true;
}

bool SplineConvertCurves(const std::vector<MX_CURVE_t>& curves,
                         const std::vector<MX_INTERVAL_t>& intervals,
                         std::vector<MX_CURVE_t>& results, std::vector<bool>& exact,
                         double tolerance, bool nearExactFirst,
                         const CurveConversionDemands& demands) {
  // New entries go behind those already there: with 2 results on entry and 3 curves, entries 2 to
  // 4 are filled. The two lists share this offset, so they should come in with equal lengths.
  const std::size_t first = results.size();
  results.resize(first + curves.size(), MX_ENTITY_null);
  exact.resize(first + curves.size(), false);

  std::vector<MX_BCURVE_t> made;
  std::vector<MX_BCURVE_MADE_t> statuses;
  const Curve::BCurveDemands kernelDemands{.hasDegree = demands.cubic,
                                           .degree = kCubic,
                                           .hasContinuity = demands.hasContinuity,
                                           .continuity = demands.continuity,
                                           .reserved = demands.knotOption};
  if (Curve::MakeBCurveArray(curves, intervals, made, statuses,
                             nearExactFirst ? kNearExactTolerance : tolerance,
                             kernelDemands) != MX_ERROR_none)
    return false;

  std::vector<std::size_t> again;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    // A list shorter than the input reads as a failure, and the status is looked at only where a
    // curve was made.
    ScopedSingleGeomTag bcurve(i < made.size() ? made[i] : MX_ENTITY_null);
    if (bcurve && IsMadeWithin(statuses[i]) && !IntersectsItself(bcurve.Get())) {
      results[first + i] = bcurve.Release();
      // In the tight pass, within tolerance already means within 5e-9. In a pass at the caller's
      // tolerance only the kernel's own exact status counts.
      exact[first + i] = nearExactFirst || statuses[i] == MX_BCURVE_MADE_exact;
    } else {
      again.push_back(i);
    }
  }
  if (!nearExactFirst || again.empty()) return true;

  std::vector<MX_CURVE_t> looser;
  std::vector<MX_INTERVAL_t> looserIntervals;
  for (const std::size_t i : again) {
    looser.push_back(curves[i]);
    looserIntervals.push_back(intervals[i]);
  }
  std::vector<MX_CURVE_t> looserResults;
  std::vector<bool> looserExact;
  // The second pass runs with nearExactFirst off, so it cannot recurse again; a curve that fails
  // there keeps a null result while the call still succeeds.
  if (!SplineConvertCurves(looser, looserIntervals, looserResults, looserExact, tolerance, false,
                           demands)) {
    // The conversions made so far would be lost to the caller.
    for (std::size_t i = first; i < results.size(); ++i) {
      // The loop starts at first, so results the caller had before this call are left alone.
      if (results[i] != MX_ENTITY_null) Geom::DeleteSingle(results[i]);
      results[i] = MX_ENTITY_null;
    }
    return false;
  }
  for (std::size_t k = 0; k < again.size(); ++k) {
    // again maps back to the input: if curves 1 and 3 failed, looserResults[1] belongs to entry
    // first + 3.
    results[first + again[k]] = looserResults[k];
    exact[first + again[k]] = looserExact[k];
  }
  return true;
}

// Only the end points of each interval are evaluated, so the shape between them is lost: a quarter
// circle from (1,0) to (0,1) becomes its chord. On failure the pieces made so far are deleted.
MX_CURVE_t CreateJoinedBCurve(const std::vector<MX_CURVE_t>& curves,
                              const std::vector<MX_INTERVAL_t>& intervals) {
  std::vector<MX_BCURVE_t> pieces;
  const auto discard = [&pieces] {
    Common::DeleteExistingEntities(pieces);
    return MX_ENTITY_null;
  };
  for (std::size_t i = 0; i < curves.size(); ++i) {
    MX_VECTOR_t start{}, end{};
    if (Curve::Eval(curves[i], intervals[i].low, start) != MX_ERROR_none ||
        Curve::Eval(curves[i], intervals[i].high, end) != MX_ERROR_none)
      return discard();
    const MX_CURVE_t piece = CreateLinearBCurve(start, end);
    if (piece == MX_ENTITY_null) return discard();
    pieces.push_back(piece);
  }
  MX_BCURVE_t joined = MX_ENTITY_null;
  if (Common::JoinBCurves(pieces, joined, true) != MX_ERROR_none || joined == MX_ENTITY_null)
    return discard();
  return joined;
}

bool LiftBCurveTo3D(MX_CURVE_t bcurve, MX_CURVE_t& result) {
  result = MX_ENTITY_null;
  Common::ScopedBCurveForm form;
  if (Common::AskBCurve(bcurve, form) != MX_ERROR_none) return false;
  // The dimension of a rational curve includes the weight, so dimension 3 can mean a plain curve
  // in space or a rational one in a parameter plane.
  const int coordinates = form.dimension - (form.is_rational ? 1 : 0);
  if (coordinates == Common::kSpatialCoordinates) return true;
  if (coordinates != Common::kPlanarCoordinates) return false;
  result = LiftBCurveTo3D(bcurve);
  return result != MX_ENTITY_null;
}

}  // namespace mendrix
