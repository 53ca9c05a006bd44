#include "core/fit/shapes/cone_fit.h"

#include <numbers>

#include "api/version.h"
#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/util/geometry/lines_and_planes.h"

namespace mendrix {
namespace {

constexpr int kFreeEvaluations = 1000;
constexpr int kFixedAxisEvaluations = 200;
constexpr double kRightAngle = std::numbers::pi / 2.0;

bool PutsApexOnAxis(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 0, 0)); }

// The models' cone narrows along its axis. Its size is the clearance, the distance of the axis
// point from the surface, which unlike the apex stays finite as the cone becomes a cylinder.

// Varies the half-angle and the clearance, about the local x axis.
struct ConeFixedAxisModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return p.x * std::sin(x[0]) + std::hypot(p.y, p.z) * std::cos(x[0]) - x[1];
  }
  Params<2> Gradient(const MX_VECTOR_t& p, const double* x) const {
    return {p.x * std::cos(x[0]) - std::hypot(p.y, p.z) * std::sin(x[0]), -1.0};
  }
};

// Varies those two, y and z of the axis point, azimuth and polar angle.
struct ConeModel {
  static MX_VECTOR_t AxisPoint(const double* x) { return {0.0, x[2], x[3]}; }
  static DirectionAngles Axis(const double* x) { return {x[4], x[5]}; }

  // One cone, with its axis, the derivatives of the axis and the angle's sine and cosine worked
  // out once for all the points.
  struct Evaluator {
    explicit Evaluator(const double* x)
        : origin(AxisPoint(x)),
          direction(Axis(x).Direction()),
          byAzimuth(Axis(x).ByAzimuth()),
          byPolar(Axis(x).ByPolar()),
          sine(std::sin(x[0])),
          cosine(std::cos(x[0])),
          clearance(x[1]) {}

    double Residual(const MX_VECTOR_t& p) const {
      return Dot(p - origin, direction) * sine + LineDistance(p, origin, direction) * cosine -
             clearance;
    }

    Params<6> Gradient(const MX_VECTOR_t& p) const {
      const MX_VECTOR_t byPoint =
          cosine * LineDistanceGradPoint(p, origin, direction) - sine * direction;
      const MX_VECTOR_t byDirection =
          cosine * LineDistanceGradDirection(p, origin, direction) + sine * (p - origin);
      return {Dot(p - origin, direction) * cosine - LineDistance(p, origin, direction) * sine,
              -1.0,
              byPoint.y,
              byPoint.z,
              Dot(byDirection, byAzimuth),
              Dot(byDirection, byPolar)};
    }

    MX_VECTOR_t origin;
    MX_VECTOR_t direction;
    MX_VECTOR_t byAzimuth;
    MX_VECTOR_t byPolar;
    double sine;
    double cosine;
    double clearance;
  };

  Evaluator At(const double* x) const { return Evaluator(x); }
  double Residual(const MX_VECTOR_t& p, const double* x) const { return At(x).Residual(p); }
  Params<6> Gradient(const MX_VECTOR_t& p, const double* x) const { return At(x).Gradient(p); }
};

// A solved cone, turned round if its half-angle came out negative.
struct SolvedCone {
  SolvedCone(double solvedAngle, double solvedClearance, const MX_VECTOR_t& axis)
      : halfAngle(solvedAngle), clearance(solvedClearance), narrowing(axis) {
    if (halfAngle < -kAngularResolution && halfAngle > kAngularResolution - kRightAngle) {
      halfAngle = -halfAngle;
      narrowing = -narrowing;
    }
  }

  bool IsFlat() const { return kRightAngle - halfAngle < kAngularResolution; }
  bool HasApex() const { return halfAngle >= kAngularResolution; }
  bool IsAtApex() const { return std::abs(clearance) < kNullLength; }
  double Radius() const { return clearance / std::cos(halfAngle); }
  MX_VECTOR_t ToApex() const { return clearance / std::sin(halfAngle) * narrowing; }

  double halfAngle;
  double clearance;
  MX_VECTOR_t narrowing;
};

}  // namespace

bool FitCone(PointSpan points, ConeShape& cone, Deviation& deviation) {
  return FitConeLM(points, cone, cone, deviation);
}

bool FitConeDefault(PointSpan points, ConeShape& cone, Deviation& deviation) {
  cone.radius = 0.0;
  return FitCone(points, cone, deviation);
}

bool FitConeLM(PointSpan points, ConeShape start, ConeShape& fitted, Deviation& deviation) {
  fitted = {};
  const auto frame = LocalFrame::AlongAxis(start.point, start.direction);
  const auto axis = DirectionAngles::Of(-frame.LocalDirection(start.direction));
  const double clearance = start.radius * std::cos(start.halfAngle);
  Params<6> x{start.halfAngle, clearance, 0.0, 0.0, axis.azimuth, axis.polar};
  if (!FitPointModel(frame.LocalPoints(points), ConeModel{}, x, deviation, kFreeEvaluations)) {
    return false;
  }

  SolvedCone cone(x[0], x[1], frame.ModelVector(ConeModel::Axis(x.data()).Direction()));
  fitted = {frame.ModelPoint(ConeModel::AxisPoint(x.data())), -cone.narrowing, cone.halfAngle, 0.0};
  const bool wantsApex = start.radius < kNullLength;
  if (cone.IsFlat() || (wantsApex && !cone.HasApex())) return false;
  if (cone.IsAtApex()) return true;

  if (std::abs(cone.halfAngle) < kAngularResolution) fitted.halfAngle = cone.halfAngle = 0.0;
  if (!wantsApex && cone.clearance > 0.0) {
    fitted.radius = cone.Radius();
  } else if (cone.HasApex()) {
    fitted.point += cone.ToApex();
  }
  return true;
}

bool FitConeFixedAxis(PointSpan points, const LineShape& axis, int behaviour, ConeShape& cone,
                      Deviation& deviation) {
  return FitConeFixedAxisLM(points, axis, cone, behaviour, cone, deviation);
}

bool FitConeFixedAxisLM(PointSpan points, const LineShape& axis, ConeShape start, int behaviour,
                        ConeShape& fitted, Deviation& deviation) {
  fitted = {};
  const bool widensAlongAxis = Dot(start.direction, axis.direction) > 0.0;
  const auto frame =
      LocalFrame::AlongAxis(ProjectPointOnLine(start.point, axis.point, axis.direction),
                            widensAlongAxis ? -axis.direction : axis.direction);
  Params<2> x{start.halfAngle, start.radius * std::cos(start.halfAngle)};
  if (!FitPointModel(frame.LocalPoints(points), ConeFixedAxisModel{}, x, deviation,
                     kFixedAxisEvaluations)) {
    return false;
  }

  const SolvedCone cone(x[0], x[1], frame.x);
  fitted = {frame.origin, -cone.narrowing, cone.halfAngle, 0.0};
  if (cone.IsFlat() || !cone.HasApex()) return false;
  if (cone.IsAtApex()) return true;

  const bool wantsApex = start.radius < kNullLength;
  if (!wantsApex && cone.clearance > 0.0) {
    fitted.radius = cone.Radius();
  } else if (!wantsApex || PutsApexOnAxis(behaviour)) {
    fitted.point += cone.ToApex();
  } else {
    fitted.point = frame.ModelPoint(cone.ToApex());  // early releases read the step as a local one
  }
  return true;
}

}  // namespace mendrix
