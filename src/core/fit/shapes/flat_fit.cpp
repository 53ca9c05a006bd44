#include "core/fit/shapes/flat_fit.h"

#include "core/fit/covariance.h"
#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"

namespace mendrix {
namespace {

// Varies the angles of the normal.
struct PlaneNormalModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return Dot(p - point, DirectionAngles{x[0], x[1]}.Direction());
  }
  Params<2> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const DirectionAngles normal{x[0], x[1]};
    return {Dot(p - point, normal.ByAzimuth()), Dot(p - point, normal.ByPolar())};
  }

  MX_VECTOR_t point;
};

// Varies the angle of the normal about the chord.
struct ChordPlaneModel {
  MX_VECTOR_t Normal(double angle) const {
    return across.ModelVector({std::cos(angle), std::sin(angle), 0.0});
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return Dot(p - across.origin, Normal(x[0]));
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const MX_VECTOR_t local = across.LocalPoint(p);
    return {std::cos(x[0]) * local.y - std::sin(x[0]) * local.x};
  }

  LocalFrame across;  // at right angles to the chord, at its middle
};

// fitMany(line) fits more than two points.
template <class FitMany>
bool FitLine(PointSpan points, LineShape& line, double* largest, const FitMany& fitMany) {
  line = {};
  if (largest) *largest = kFailedDeviation;
  if (points.size() < 2) return false;
  if (points.size() == 2) {
    line = {points[0], UnitVector(points[1] - points[0])};
    if (largest) *largest = 0.0;
    return true;
  }
  if (!fitMany()) return false;
  const auto distance = [&](const MX_VECTOR_t& p) {
    return LineDistance(p, line.point, line.direction);
  };
  if (largest) *largest = MeasureDeviation(points, distance).largest;
  return true;
}

}  // namespace

bool FitLine3D(PointSpan points, LineShape& line, double* largest, bool asPolyline) {
  return FitLine(points, line, largest, [&] {
    MX_VECTOR_t centroid;
    Matrix3 moments;
    asPolyline ? Covariance3Polyline(points, centroid, moments, true)
               : Covariance3(points, centroid, moments);
    std::array<double, 3> values;
    std::array<MX_VECTOR_t, 3> vectors;
    if (!SymmetricEigen3(moments, values, vectors)) return false;
    line = {centroid, vectors.back()};
    return true;
  });
}

bool FitLine2D(PointSpan points, LineShape& line, double& largest, bool asPolyline) {
  return FitLine(points, line, &largest, [&] {
    MX_VECTOR_t centroid;
    Matrix2 moments;
    asPolyline ? Covariance2Polyline(points, centroid, moments, true)
               : Covariance2(points, centroid, moments);
    std::array<double, 2> values;
    std::array<MX_VECTOR_t, 2> vectors;
    SymmetricEigen2(moments, values, vectors);
    if (!std::isfinite(values[0])) return false;
    line = {centroid, vectors[values[0] > values[1] ? 0 : 1]};
    return true;
  });
}

bool FitPlane(PointSpan points, PlaneShape& plane, Deviation& deviation,
              std::array<double, 3>* eigenvalues) {
  plane = {};
  deviation = {};
  if (points.size() < 3) return false;
  MX_VECTOR_t centroid;
  Matrix3 moments;
  Covariance3(points, centroid, moments);
  std::array<double, 3> values;
  std::array<MX_VECTOR_t, 3> vectors;
  if (!SymmetricEigen3(moments, values, vectors)) return false;
  plane = {centroid, vectors.front()};
  deviation = MeasureDeviation(
      points, [&](const MX_VECTOR_t& p) { return Dot(p - plane.point, plane.normal); });
  if (eigenvalues) *eigenvalues = {values[2], values[1], values[0]};
  return true;
}

bool FitPlaneNormal(PointSpan points, PlaneShape start, MX_VECTOR_t& normal, Deviation& deviation) {
  normal = {};
  const auto angles = DirectionAngles::Of(start.normal);
  Params<2> x{angles.azimuth, angles.polar};
  if (!FitPointModel(points, PlaneNormalModel{start.point}, x, deviation)) return false;
  normal = DirectionAngles{x[0], x[1]}.Direction();
  return true;
}

bool FitPlaneThroughChord(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                          MX_VECTOR_t startNormal, PlaneShape& plane, Deviation& deviation) {
  plane = {};
  deviation = {};
  if (Distance(ends[0], ends[1]) < kLinearResolution) return false;
  const ChordPlaneModel model{
      LocalFrame::InPlane(Midpoint(ends[0], ends[1]), UnitVector(ends[1] - ends[0]))};
  const MX_VECTOR_t start = model.across.LocalVector(startNormal);
  Params<1> x{std::atan2(start.y, start.x)};
  if (!FitPointModel(points, model, x, deviation)) return false;
  plane = {model.across.origin, model.Normal(x[0])};
  return true;
}

}  // namespace mendrix
