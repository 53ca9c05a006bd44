#include "core/simplify/movement_guard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/surface.h>

#include "api/recovery.h"
#include "core/fit/sampling/curve_points.h"
#include "core/inspect/edge_curve.h"
#include "core/inspect/test_points.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/precision.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range_many.h"
#include "kernel/throwing/geometry.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Enough to find an edge or a face that has moved as a whole, or bent away in the middle.
constexpr int kEdgePoints = 9;
// A changed edge curve is measured against the old one at the corners of the kernel's polyline of
// it and in the middle of each chord, or, where that gives fewer points than this, at that many
// even steps of its parameter, which fall between those of the old edge's points.
constexpr int kPathPointsPerChord = 1;
constexpr int kLeastPathPoints = 2 * kEdgePoints - 1;
// A face's points are the centres of the cells of a square grid over its parameter box that lie
// inside it, and about kBoundaryPoints points along its boundary, spread over its fins by length,
// each on the fin's own curve where it has one: a face refitted within its edges' precisions may
// stray furthest from where it lay along them.
constexpr int kGridSide = 7;
constexpr int kBoundaryPoints = 64;
// The points that a fin's length is first estimated from.
constexpr int kFinLengthPoints = 9;
// Where fewer grid points than this land inside, as on a narrow face lying across its box, the
// face is sampled as for its fidelity instead: faceted once, at the density that gives it about
// kFacePoints points over its area, keeping the facet vertices of that faceting up to
// kMostFacePoints; faceting again and again to come nearer the count would cost several
// facetings and guard no better.
constexpr int kFewestGridPoints = 9;
constexpr int kFacePoints = 25;
constexpr int kMostFacePoints = 400;

MovementPoints SampledFacePoints(MX_FACE_t face) {
  double area = 0.0;
  const bool areaFound = EstimateFaceArea(face, area) == MX_ERROR_none;
  // With `refacet`, the face is faceted again towards the count for as long as that comes nearer;
  // without, as though the last faceting had met it, the first stands and its vertices are thinned
  // towards kMostFacePoints.
  const auto sample = [&](bool refacet) -> std::optional<std::vector<MX_VECTOR_t>> {
    TestPointRequest request{
        .topology = face, .max_points = kMostFacePoints, .min_points = kFacePoints};
    if (areaFound) {
      request.face_area = area;
      if (area > 0.0) request.density = kFacePoints / (area * kPointsPerArea);
    }
    if (!refacet) request.last_retry_ratio = 1.0;
    if (GenerateTestPoints(request) != MX_ERROR_none) return std::nullopt;
    return std::vector<MX_VECTOR_t>{request.test_points.begin(), request.test_points.end()};
  };
  // A faceting whose facets are as wide as the face asks for may hold little more than the face's
  // vertices: too few points are made up by faceting finer.
  std::optional<std::vector<MX_VECTOR_t>> points = sample(false);
  if (points && static_cast<int>(points->size()) < kFacePoints) points = sample(true);
  if (!points) return {};
  return {.positions = std::move(*points)};
}

// The grid's points that the face holds, off its edges and vertices: all of them where the face
// fills its box; none where the face has no surface of its own to evaluate, or a query fails.
std::vector<MX_VECTOR_t> GridPointsInside(MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  MX_LOGICAL_t fillsBox = MX_LOGICAL_false;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::AskSurfAndClass(face, surf, surfClass) != MX_ERROR_none ||
      surf == MX_ENTITY_null || surfClass == MX_CLASS_mesh ||
      MX_FACE_is_uvbox(face, &fillsBox, &box) != MX_ERROR_none) {
    return {};
  }
  double us[kGridSide], vs[kGridSide];
  for (int i = 0; i < kGridSide; ++i) {
    us[i] = box.umin + (box.umax - box.umin) * (i + 0.5) / kGridSide;
    vs[i] = box.vmin + (box.vmax - box.vmin) * (i + 0.5) / kGridSide;
  }
  // Row by row in v, u running fastest.
  std::vector<MX_VECTOR_t> grid(kGridSide * kGridSide);
  if (MX_SURF_eval_grid(surf, kGridSide, us, kGridSide, vs, 0, 0, MX_LOGICAL_false, grid.data()) !=
      MX_ERROR_none) {
    return {};
  }
  if (fillsBox) return grid;
  std::vector<int> holders;
  if (ToMXApi::Face::ContainsVectorsVector(face, grid, holders, /*assumeOnSurf=*/true) !=
      MX_ERROR_none) {
    return {};
  }
  std::vector<MX_VECTOR_t> inside;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (holders[k] == face) inside.push_back(grid[k]);
  }
  return inside;
}

// The curve that a fin runs along, and the stretch of it.
struct FinPath {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  double length = 0.0;
};

// Appends `count` points at even parameters from the start of the path, its end left to the next.
int AppendPathPoints(const FinPath& path, int count, std::vector<MX_VECTOR_t>& points) {
  for (int i = 0; i < count; ++i) {
    const double t = path.interval.low + (path.interval.high - path.interval.low) * i / count;
    MX_VECTOR_t position{};
    if (const int code = ToMXApi::Curve::Eval(path.curve, t, position)) return code;
    points.push_back(position);
  }
  return MX_ERROR_none;
}

// Adds the points along the face's boundary, each with its fin; false where a fin has no curve or a
// query fails.
bool AddBoundaryPoints(MX_FACE_t face, MovementPoints& points) {
  std::vector<int> fins;
  if (ToMXApi::Face::AskFinsVector(face, fins) != MX_ERROR_none) return false;
  std::vector<FinPath> paths(fins.size());
  double perimeter = 0.0;
  std::vector<MX_VECTOR_t> along;
  for (std::size_t k = 0; k < fins.size(); ++k) {
    FinPath& path = paths[k];
    bool sense = true;
    if (ToMXApi::Fin::AskGeometry(fins[k], true, path.curve, path.interval, sense) !=
            MX_ERROR_none ||
        path.curve == MX_ENTITY_null) {
      return false;
    }
    along.clear();
    if (AppendPathPoints(path, kFinLengthPoints - 1, along) != MX_ERROR_none) return false;
    MX_VECTOR_t end{};
    if (ToMXApi::Curve::Eval(path.curve, path.interval.high, end) != MX_ERROR_none) return false;
    along.push_back(end);
    for (std::size_t i = 1; i < along.size(); ++i) path.length += Distance(along[i - 1], along[i]);
    perimeter += path.length;
  }
  points.fins.assign(points.positions.size(), MX_ENTITY_null);
  for (std::size_t k = 0; k < fins.size(); ++k) {
    const FinPath& path = paths[k];
    const double share = perimeter > 0.0 ? kBoundaryPoints * path.length / perimeter : 1.0;
    const int count = std::max(1, static_cast<int>(std::lround(share)));
    if (AppendPathPoints(path, count, points.positions) != MX_ERROR_none) return false;
    points.fins.resize(points.positions.size(), fins[k]);
  }
  return true;
}

MovementPoints FacePoints(MX_FACE_t face) {
  MovementPoints points{.positions = GridPointsInside(face)};
  if (static_cast<int>(points.positions.size()) >= kFewestGridPoints &&
      AddBoundaryPoints(face, points)) {
    return points;
  }
  return SampledFacePoints(face);
}

// The stretch of the curve as a B-curve of its own, within the length resolution: a copy of a
// curve that lies on surfaces would copy those surfaces too. Null where none can be made.
std::shared_ptr<const ScopedGeomTag> CopyOfStretch(MX_CURVE_t curve,
                                                   const MX_INTERVAL_t& interval) {
  ScopedGeomTag copy =
      TryOrElse([&] { return MXCall::CurveMakeBCurve(curve, interval, kLinearResolution); },
                [] { return ScopedGeomTag(); });
  if (!copy) return nullptr;
  return std::make_shared<const ScopedGeomTag>(std::move(copy));
}

// Points at even parameters of the edge's curve, both ends included, and the copy of that stretch;
// nothing for an edge without a curve or an interval on it.
MovementPoints EdgePoints(MX_EDGE_t edge) {
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  MX_INTERVAL_t interval{};
  if (curve == MX_ENTITY_null || AskEdgeInterval(edge, curve, interval) != MX_ERROR_none) return {};
  MovementPoints points{.positions = std::vector<MX_VECTOR_t>(kEdgePoints), .curve = curve};
  for (int i = 0; i < kEdgePoints; ++i) {
    const double t = interval.low + (interval.high - interval.low) * i / (kEdgePoints - 1);
    if (ToMXApi::Curve::Eval(curve, t, points.positions[i]) != MX_ERROR_none) return {};
  }
  points.interval = interval;
  points.path = CopyOfStretch(curve, interval);
  return points;
}

MovementPoints PointsOf(MX_TOPOL_t topol, bool isFace) {
  return isFace ? FacePoints(topol) : EdgePoints(topol);
}

// A point that cannot be measured has moved.
bool Beyond(double distance, double tolerance) {
  return !std::isfinite(distance) || distance - tolerance > kLinearResolution;
}

// Whether the face's surface is a plane, cylinder, cone, sphere or torus.
bool HasElementarySurf(MX_FACE_t face, MX_SURF_t& surf) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  return ToMXApi::Face::AskSurfAndClass(face, surf, surfClass) == MX_ERROR_none &&
         surf != MX_ENTITY_null && surfClass >= MX_CLASS_plane && surfClass <= MX_CLASS_torus;
}

}  // namespace

const MovementPoints& MovementOrigins::PointsOf(MX_TOPOL_t topol, bool isFace) {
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
    if (sample.points.positions.empty()) continue;
    const MX_TOPOL_t topol = ToMXApi::Common::EntityExists(sample.topol) ? sample.topol : face_;
    if (topol == face_) {
      if (!FaceKept(sample.points, tolerance)) return false;
      continue;
    }
    for (const MX_VECTOR_t& point : sample.points.positions) {
      double distance = 0.0;
      if (ToMXApi::Topol::RangeVectorDistance(topol, point, distance) != MX_ERROR_none ||
          Beyond(distance, tolerance)) {
        return false;
      }
    }
    if (!PathKept(topol, sample.points, tolerance)) return false;
  }
  return true;
}

// An edge whose curve or interval has not changed lies where it did. One that has no curve of its
// own now, or whose old curve could not be copied or has gone with a rollback to a mark set before
// the copy, is judged by its points alone.
bool MovementGuard::PathKept(MX_EDGE_t edge, const MovementPoints& points, double tolerance) {
  if (!points.path || !ToMXApi::Common::EntityExists(points.path->Get())) return true;
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  if (curve == MX_ENTITY_null) return true;
  MX_INTERVAL_t interval{};
  if (AskEdgeInterval(edge, curve, interval) != MX_ERROR_none) return false;
  if (curve == points.curve && std::abs(interval.low - points.interval.low) <= kParamResolution &&
      std::abs(interval.high - points.interval.high) <= kParamResolution) {
    return true;
  }
  std::vector<MX_VECTOR_t> along;
  std::vector<double> distances;
  return SampleCurvePoints(curve, interval, along, kPathPointsPerChord, /*perSegment=*/true,
                           kLeastPathPoints) &&
         ToMXApi::Geom::RangeVectorManyDistanceVector(points.path->Get(), along, distances) ==
             MX_ERROR_none &&
         distances.size() == along.size() &&
         std::ranges::none_of(distances, [&](double d) { return Beyond(d, tolerance); });
}

// A face's nearest point to a position is its surface's nearest point where the face holds that,
// and else the nearest point of its boundary. An exact fin lies on that boundary, and a tolerant
// one within its edge's or vertices' precision of it, so the boundary is no farther than the
// fin's nearest point and that precision together. So a point within the tolerance of both the
// face's elementary surface and a fin of the face, with the fin's precision added, is within it
// of the face, whichever holds the nearest point. Finding which does costs more than both
// distances, and most points taken along the boundary are settled so; only the rest are measured
// on the face.
bool MovementGuard::FaceKept(const MovementPoints& points, double tolerance) const {
  const std::vector<MX_VECTOR_t>& positions = points.positions;
  // The points taken on a fin that the face still has, and their distances to its surface.
  std::vector<bool> onFin(positions.size(), false);
  std::vector<MX_VECTOR_t> alongFins;
  std::vector<double> fromSurf;
  MX_SURF_t surf = MX_ENTITY_null;
  std::vector<int> fins;
  if (!points.fins.empty() && HasElementarySurf(face_, surf) &&
      ToMXApi::Face::AskFinsVector(face_, fins) == MX_ERROR_none) {
    std::ranges::sort(fins);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const MX_FIN_t fin = points.fins[k];
      onFin[k] = fin != MX_ENTITY_null && std::ranges::binary_search(fins, fin);
      if (onFin[k]) alongFins.push_back(positions[k]);
    }
  }
  // How far each fin of the face may lie off its boundary; infinite where that cannot be asked.
  std::vector<double> finPrecisions(fins.size(), 0.0);
  if (!alongFins.empty()) {
    for (std::size_t i = 0; i < fins.size(); ++i) {
      MX_EDGE_t edge = MX_ENTITY_null;
      double precision = 0.0, startPrecision = 0.0, endPrecision = 0.0;
      const bool asked =
          ToMXApi::Fin::AskEdge(fins[i], edge) == MX_ERROR_none && edge != MX_ENTITY_null &&
          ToMXApi::Edge::AskPrecisions(edge, precision, startPrecision, endPrecision) ==
              MX_ERROR_none;
      const double most = std::max({precision, startPrecision, endPrecision});
      finPrecisions[i] = !asked                   ? std::numeric_limits<double>::infinity()
                         : most > kExactPrecision ? most
                                                  : 0.0;
    }
  }
  const auto precisionOf = [&](MX_FIN_t fin) {
    return finPrecisions[std::ranges::lower_bound(fins, fin) - fins.begin()];
  };
  if (!alongFins.empty() &&
      (ToMXApi::Geom::RangeVectorManyDistanceVector(surf, alongFins, fromSurf) != MX_ERROR_none ||
       fromSurf.size() != alongFins.size())) {
    onFin.assign(positions.size(), false);
  }
  std::vector<MX_VECTOR_t> rest;
  std::size_t along = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    double fromFin = 0.0;
    const bool settled = onFin[k] && !Beyond(fromSurf[along++], tolerance) &&
                         ToMXApi::Topol::RangeVectorDistance(points.fins[k], positions[k],
                                                             fromFin) == MX_ERROR_none &&
                         !Beyond(fromFin + precisionOf(points.fins[k]), tolerance);
    if (!settled) rest.push_back(positions[k]);
  }
  if (rest.empty()) return true;
  // The face answers for all of them in one call.
  std::vector<double> distances;
  return ToMXApi::Geom::RangeVectorManyDistanceVector(face_, rest, distances) == MX_ERROR_none &&
         distances.size() == rest.size() &&
         std::ranges::none_of(distances, [&](double d) { return Beyond(d, tolerance); });
}

}  // namespace mendrix
