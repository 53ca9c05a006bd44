#include "core/fit/shapes/plane_circle_fit.h"

#include "core/fit/solver/point_model.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// From a centre nearer than this, a point has no usable direction.
constexpr double kLeastReach = 1e-11;

MX_VECTOR_t Flat(const MX_VECTOR_t& v) { return {v.x, v.y, 0.0}; }

// Varies the radius and the centre.
struct PlaneCircleModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return Distance(Flat(p), {x[1], x[2], 0.0}) - x[0];
  }
  Params<3> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const MX_VECTOR_t inward = UnitVector({x[1] - p.x, x[2] - p.y, 0.0});
    return {-1.0, inward.x, inward.y};
  }
};

// Varies the centre.
struct CircleThroughPointModel {
  PlaneCircle Circle(const double* x) const {
    const MX_VECTOR_t centre{x[0], x[1], 0.0};
    return {centre, Distance(centre, fixed)};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    const auto [centre, radius] = Circle(x);
    return Distance(Flat(p), centre) - radius;
  }
  Params<2> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const auto [centre, radius] = Circle(x);
    const double reach = Distance(Flat(p), centre);
    if (reach < kLeastReach || radius < kLeastReach) return {};
    const MX_VECTOR_t byCentre = (centre - p) / reach - (centre - fixed) / radius;
    return {byCentre.x, byCentre.y};
  }

  MX_VECTOR_t fixed;
};

// Varies the place of the centre on the chord's bisector.
struct ChordCircleModel {
  Params<2> Centre(const double* x) const {
    return {middle.x + x[0] * bisector.x, middle.y + x[0] * bisector.y};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return throughEnd.Residual(p, Centre(x).data());
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const auto [byX, byY] = throughEnd.Gradient(p, Centre(x).data());
    return {byX * bisector.x + byY * bisector.y};
  }

  MX_VECTOR_t middle;
  MX_VECTOR_t bisector;
  CircleThroughPointModel throughEnd;
};

}  // namespace

bool FitPlaneCircle(PointSpan points, PlaneCircle& circle, double& largest) {
  return FitPlaneCircleCore(points, circle, circle, largest);
}

bool FitPlaneCircleCore(PointSpan points, PlaneCircle start, PlaneCircle& fitted, double& largest) {
  fitted = {};
  Params<3> x{start.radius, start.centre.x, start.centre.y};
  if (!FitPointModel(points, PlaneCircleModel{}, x, largest)) return false;
  fitted = {{x[1], x[2], 0.0}, x[0]};
  return true;
}

bool FitCircleThroughPoint2D(PointSpan points, const MX_VECTOR_t& fixed, MX_VECTOR_t startCentre,
                             PlaneCircle& fitted, double& largest) {
  fitted = {};
  const CircleThroughPointModel model{Flat(fixed)};
  Params<2> x{startCentre.x, startCentre.y};
  if (!FitPointModel(points, model, x, largest)) return false;
  fitted = model.Circle(x.data());
  return true;
}

bool FitCircleThroughChord(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                           MX_VECTOR_t startCentre, PlaneCircle& fitted, double& largest) {
  fitted = {};
  largest = kFailedDeviation;
  const MX_VECTOR_t chord = Flat(ends[1] - ends[0]);
  if (Length(chord) < kLinearResolution) return false;
  const ChordCircleModel model{.middle = Midpoint(ends[0], ends[1]),
                               .bisector = UnitVector({-chord.y, chord.x, 0.0}),
                               .throughEnd = {Flat(ends[0])}};
  Params<1> x{Dot(startCentre - model.middle, model.bisector)};
  if (!FitPointModel(points, model, x, largest)) return false;
  fitted = model.throughEnd.Circle(model.Centre(x.data()).data());
  return true;
}

}  // namespace mendrix
