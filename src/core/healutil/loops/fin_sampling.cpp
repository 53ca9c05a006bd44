#include "core/healutil/loops/fin_sampling.h"

#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/sampling/curve_points.h"
#include "core/healutil/curves/sphere_clipping.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"

namespace mendrix {
namespace {

// The fin's curve and interval, with the spheres at its ends when trimming.
struct FinGeometry {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  std::array<MX_VECTOR_t, 2> ends{};
  std::array<double, 2> radii{};
};

bool AskFinGeometry(MX_FIN_t fin, bool trimAtVertices, FinGeometry& geometry) {
  using namespace ToMXApi;
  double edgePrecision = 0.0;
  const int code =
      trimAtVertices
          ? Fin::EvalEnd(fin, geometry.curve, geometry.interval, geometry.sense, edgePrecision,
                         geometry.ends, geometry.radii)
          : Fin::AskOrientedGeometry(fin, geometry.curve, geometry.interval, geometry.sense);
  return code == MX_ERROR_none && geometry.curve != MX_ENTITY_null;
}

// Orders the points along the fin and keeps them out of the spheres unless those overlap.
void FinishFinPoints(const FinGeometry& geometry, bool trimAtVertices,
                     std::vector<MX_VECTOR_t>& points) {
  if (!geometry.sense) std::ranges::reverse(points);
  if (trimAtVertices) ClipPolylineAtEndSpheres(points, geometry.ends, geometry.radii);
}

}  // namespace

bool SampleFinPoints(MX_FIN_t fin, int steps, std::vector<MX_VECTOR_t>& points,
                     bool trimAtVertices) {
  points.clear();
  FinGeometry geometry;
  if (steps < 1 || !AskFinGeometry(fin, trimAtVertices, geometry) ||
      !SampleCurveEvenly(geometry.curve, geometry.interval, steps, points))
    return false;
  FinishFinPoints(geometry, trimAtVertices, points);
  return true;
}

bool SampleLoopFinsEvenly(const std::vector<int>& fins, int steps,
                          std::vector<MX_VECTOR_t>& points) {
  points.clear();
  std::vector<MX_VECTOR_t> finPoints;
  for (const MX_FIN_t fin : fins) {
    if (!SampleFinPoints(fin, steps, finPoints, /*trimAtVertices=*/true)) return false;
    points.insert(points.end(), finPoints.begin(), finPoints.end());
  }
  return true;
}

bool SampleFinCurve(MX_FIN_t fin, const ChordLimits& limits, std::vector<MX_VECTOR_t>& points,
                    bool trimAtVertices, int budget) {
  FinGeometry geometry;
  if (!AskFinGeometry(fin, trimAtVertices, geometry)) return false;
  MX_INTERVAL_t& interval = geometry.interval;
  const bool empty = std::abs(interval.high - interval.low) < kParamResolution;
  if (empty && ToMXApi::Curve::AskInterval(geometry.curve, interval) != MX_ERROR_none) return false;
  if (!SampleCurveChordal(geometry.curve, interval, limits, {points}, {.maxSegments = budget}))
    return false;
  FinishFinPoints(geometry, trimAtVertices, points);
  return true;
}

}  // namespace mendrix
