#include "core/simplify/movement_guard.h"

#include <vormel/errors.h>

#include "core/inspect/test_points.h"
#include "kernel/common/entity.h"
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

std::vector<MX_VECTOR_t> PointsOf(MX_TOPOL_t topol, int count) {
  TestPointRequest request{.topology = topol, .max_points = count, .min_points = count};
  if (ToMXApi::Common::AskEntityClass(topol) == MX_CLASS_face) {
    request.max_points = kMostFacePoints;
    double area = 0.0;
    if (EstimateFaceArea(topol, area) == MX_ERROR_none) {
      request.face_area = area;
      if (area > 0.0) request.density = count / (area * kPointsPerArea);
    }
  }
  if (GenerateTestPoints(request) != MX_ERROR_none) return {};
  return {request.test_points.begin(), request.test_points.end()};
}

}  // namespace

const std::vector<MX_VECTOR_t>& MovementOrigins::PointsOf(MX_TOPOL_t topol, int count) {
  const auto known = points_.find(topol);
  if (known != points_.end()) return known->second;
  return points_.emplace(topol, mendrix::PointsOf(topol, count)).first->second;
}

MovementGuard::MovementGuard(MX_FACE_t face, MovementOrigins* origins) : face_(face) {
  const auto take = [&](MX_TOPOL_t topol, int count) {
    return origins ? origins->PointsOf(topol, count) : PointsOf(topol, count);
  };
  samples_.push_back({face, take(face, kFacePoints)});
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return;
  for (const MX_EDGE_t edge : edges) samples_.push_back({edge, take(edge, kEdgePoints)});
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
