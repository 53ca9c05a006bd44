#include "core/simplify/movement_guard.h"

#include <vormel/errors.h>

#include "core/inspect/edge_curve.h"
#include "core/inspect/test_points.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/face/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// Enough to find an edge or a face that has moved as a whole, or bent away in the middle.
constexpr int kFacePoints = 25;
constexpr int kEdgePoints = 9;
// A face is faceted once, at the density that gives it about kFacePoints points over its area,
// and keeps the facet vertices of that faceting up to this many: faceting again and again to come
// nearer the count would cost several facetings and guard no better.
constexpr int kMostFacePoints = 400;

std::vector<MX_VECTOR_t> FacePoints(MX_FACE_t face) {
  TestPointRequest request{
      .topology = face, .max_points = kMostFacePoints, .min_points = kFacePoints};
  double area = 0.0;
  if (EstimateFaceArea(face, area) == MX_ERROR_none) {
    request.face_area = area;
    if (area > 0.0) request.density = kFacePoints / (area * kPointsPerArea);
  }
  if (GenerateTestPoints(request) != MX_ERROR_none) return {};
  return {request.test_points.begin(), request.test_points.end()};
}

// Points at even parameters of the edge's curve, both ends included; none for an edge without a
// curve or an interval on it.
std::vector<MX_VECTOR_t> EdgePoints(MX_EDGE_t edge) {
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  MX_INTERVAL_t interval{};
  if (curve == MX_ENTITY_null || AskEdgeInterval(edge, curve, interval) != MX_ERROR_none) return {};
  std::vector<MX_VECTOR_t> points(kEdgePoints);
  for (int i = 0; i < kEdgePoints; ++i) {
    const double t = interval.low + (interval.high - interval.low) * i / (kEdgePoints - 1);
    if (ToMXApi::Curve::Eval(curve, t, points[i]) != MX_ERROR_none) return {};
  }
  return points;
}

std::vector<MX_VECTOR_t> PointsOf(MX_TOPOL_t topol, bool isFace) {
  return isFace ? FacePoints(topol) : EdgePoints(topol);
}

}  // namespace

const std::vector<MX_VECTOR_t>& MovementOrigins::PointsOf(MX_TOPOL_t topol, bool isFace) {
  const auto known = points_.find(topol);
  if (known != points_.end()) return known->second;
  return points_.emplace(topol, mendrix::PointsOf(topol, isFace)).first->second;
}

MovementGuard::MovementGuard(MX_FACE_t face, MovementOrigins* origins) : face_(face) {
  const auto take = [&](MX_TOPOL_t topol, bool isFace) {
    return origins ? origins->PointsOf(topol, isFace) : PointsOf(topol, isFace);
  };
  std::vector<int> edges;
  const bool edgesFound = ToMXApi::Face::AskEdgesVector(face, edges) == MX_ERROR_none;
  samples_.reserve(1 + (edgesFound ? edges.size() : 0));
  samples_.push_back({face, take(face, true)});
  if (!edgesFound) return;
  for (const MX_EDGE_t edge : edges) samples_.push_back({edge, take(edge, false)});
}

bool MovementGuard::Kept(double tolerance) const {
  if (!ToMXApi::Common::EntityExists(face_)) return true;
  for (const Sample& sample : samples_) {
    const MX_TOPOL_t topol = ToMXApi::Common::EntityExists(sample.topol) ? sample.topol : face_;
    for (const MX_VECTOR_t& point : sample.points) {
      double distance = 0.0;
      if (ToMXApi::Topol::RangeVectorDistance(topol, point, distance) != MX_ERROR_none ||
          distance - tolerance > kLinearResolution) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace mendrix
