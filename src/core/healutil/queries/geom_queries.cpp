/*
 * Wraps kernel checks and evaluations of curves and surfaces into short answers. The sense test
 * samples the first curve, finds the closest point on the second for each sample, and lets the two
 * tangents there vote for the same or the opposite way.
 */
#include "core/healutil/queries/geom_queries.h"

#include <vector>

#include <vormel/errors.h>

#include "core/fit/sampling/curve_points.h"
#include "core/kw/geom.h"
#include "kernel/common/derived_geom.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kCheckFailed = -1;
// Tangents whose dot product lies within this of 0 tell nothing of the sense.
constexpr double kUndecidedDot = 0.1;

}  // namespace

int CountGeomFaults(MX_GEOM_t geom) {
  std::vector<FaultRecord> faults;
  if (ToMXApi::Geom::CheckFaults(geom, faults, kGeomCheckFaultLimit) != MX_ERROR_none)
    return kCheckFailed;
  return static_cast<int>(faults.size());
}

bool AskOffsetUnderlyingSurf(MX_SURF_t offset, MX_SURF_t& underlying) {
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  if (ToMXApi::Common::AskOffset(offset, base, distance) != MX_ERROR_none) return false;
  underlying = base;
  return true;
}

bool CurvesRunSameWay(MX_CURVE_t first, const MX_INTERVAL_t& interval, MX_CURVE_t second,
                      bool& sameWay, int count) {
  std::vector<MX_VECTOR_t> points;
  std::vector<double> params;
  int agreeing = 0, opposing = 0;
  // For 10 samples this is 10 - 3 = 7, and a side must exceed it, so 8 votes decide. With 2
  // samples it is 2, which two votes cannot exceed.
  const int needed = count - count / 3;
  if (SampleCurveEvenly(first, interval, count - 1, points, nullptr, nullptr, &params)) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The samples left cannot change a vote that enough of them have decided.
      const int left = static_cast<int>(points.size() - i);
      // Agreeing votes can stop the loop alone, as the final test looks at them first. Opposing
      // votes must also leave too few samples for agreement to pass.
      if (agreeing > needed || (opposing > needed && agreeing + left <= needed)) break;
      double secondParam = 0.0;
      MX_VECTOR_t closest{}, firstTangent{}, secondTangent{};
      if (ToMXApi::Curve::RangeVector(second, points[i], secondParam, closest) != MX_ERROR_none ||
          ToMXApi::Curve::EvalTangent(first, params[i], firstTangent) != MX_ERROR_none ||
          ToMXApi::Curve::EvalTangent(second, secondParam, secondTangent) != MX_ERROR_none)
        continue;
      // A failed or nearly perpendicular sample votes for neither side, yet the number needed
      // stays the same, so such samples make a decision harder.
      const double dot = Dot(firstTangent, secondTangent);
      if (dot > kUndecidedDot) ++agreeing;
      if (dot < -kUndecidedDot) ++opposing;
    }
  }
  if (agreeing > needed) {
    sameWay = true;
  } else if (opposing > needed) {
    sameWay = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace mendrix
