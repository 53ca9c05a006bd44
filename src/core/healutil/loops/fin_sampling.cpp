#include "core/healutil/loops/fin_sampling.h"

#include <algorithm>
#include <array>

#include "core/fit/sampling/chordal_sampling.h"
#include "core/util/polyline/polyline.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool SampleFinCurve(MX_FIN_t fin, const ChordLimits& limits, std::vector<MX_VECTOR_t>& points,
                    bool trimAtVertices, int budget) {
  using namespace ToMXApi;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  double edgePrecision = 0.0;
  std::array<MX_VECTOR_t, 2> ends{};
  std::array<double, 2> radii{};
  const int code = trimAtVertices
                       ? Fin::EvalEnd(fin, curve, interval, sense, edgePrecision, ends, radii)
                       : Fin::AskOrientedGeometry(fin, curve, interval, sense);
  if (code != 0 || curve == MX_ENTITY_null) return false;
  const bool empty = std::abs(interval.high - interval.low) < kParamResolution;
  if (empty && Curve::AskInterval(curve, interval) != 0) return false;
  if (!SampleCurveChordal(curve, interval, limits, {points}, {.maxSegments = budget})) return false;
  if (!sense) std::ranges::reverse(points);
  if (trimAtVertices && Distance(ends[0], ends[1]) > radii[0] + radii[1] + kLinearResolution) {
    std::vector<double> unwanted(points.size());
    ClipSampledCurveBySpheres(points, unwanted, ends, radii);
  }
  return true;
}

}  // namespace mendrix
