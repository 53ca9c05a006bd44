#include "core/fit/shapes/cone_fit.h"

#include <numbers>

#include "api/version.h"
#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/fit/solver/wide_lanes.h"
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
  static constexpr std::size_t kKeptValues = 1;  // a point's distance from the axis

  static MX_VECTOR_t AxisPoint(const double* x) { return {0.0, x[2], x[3]}; }
  static DirectionAngles Axis(const double* x) { return {x[4], x[5]}; }

  // One cone, with its axis, the derivatives of the axis and the angle's sine and cosine worked
  // out once for all the points.
  struct Evaluator {
    explicit Evaluator(const double* x) : Evaluator(x, Axis(x).WithRates()) {}
    Evaluator(const double* x, const DirectionAngles::Turning& axis)
        : origin(AxisPoint(x)),
          direction(axis.direction),
          byAzimuth(axis.byAzimuth),
          byPolar(axis.byPolar),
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

    // The same of a run of points, four at a time on wide lanes where the processor has them.
    // Each point's distance from the axis is kept for its gradient, which would take its square
    // root again.
    void Residuals(std::span<const MX_VECTOR_t> points, double* residuals, KeptValues kept) const {
      double* const fromAxis = kept.Of(0);
      std::size_t i = 0;
#if MENDRIX_WIDE_LANES
      if (HasWideLanes()) i = WideResiduals(points, residuals, fromAxis);
#endif
      for (; i < points.size(); ++i) {
        residuals[i] = Residual(points[i]);
        fromAxis[i] = LineDistance(points[i], origin, direction);
      }
    }

    void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns,
                   [[maybe_unused]] KeptValues kept) const {
      std::size_t i = 0;
#if MENDRIX_WIDE_LANES
      if (HasWideLanes()) i = WideGradients(points, columns, kept.Of(0));
#endif
      for (; i < points.size(); ++i) WriteGradient(points, columns, i);
    }

    void WriteGradient(std::span<const MX_VECTOR_t> points, double* const* columns,
                       std::size_t i) const {
      const Params<6> gradient = Gradient(points[i]);
      for (std::size_t j = 0; j < gradient.size(); ++j) columns[j][i] = gradient[j];
    }

#if MENDRIX_WIDE_LANES
    // What all the points share, in every lane, made once for a run of points: with the lanes'
    // values kept in the run's own variables, no store of a result makes them be read again.
    struct WideCone : WideAxisRates {
      MENDRIX_WIDE explicit WideCone(const Evaluator& cone)
          : WideAxisRates(cone.byAzimuth, cone.byPolar),
            line(cone.origin, cone.direction),
            sine(_mm256_set1_pd(cone.sine)),
            cosine(_mm256_set1_pd(cone.cosine)),
            clearance(_mm256_set1_pd(cone.clearance)),
            alongY(_mm256_set1_pd(cone.direction.y * cone.sine)),
            alongZ(_mm256_set1_pd(cone.direction.z * cone.sine)) {}

      WideLine line;  // the axis
      __m256d sine;
      __m256d cosine;
      __m256d clearance;
      __m256d alongY;  // sine times the direction's y and z
      __m256d alongZ;
    };

    // FourResiduals over every whole four points of the run; gives the number of points done.
    MENDRIX_WIDE std::size_t WideResiduals(std::span<const MX_VECTOR_t> points, double* residuals,
                                           double* fromAxis) const {
      const WideCone cone(*this);
      std::size_t i = 0;
      for (; i + 4 <= points.size(); i += 4) {
        FourResiduals(points.data() + i, cone, residuals + i, fromAxis + i);
      }
      return i;
    }

    // FourGradients over every whole four points of the run, each point one at a time where the
    // four cannot be done at once; gives the number of points done.
    MENDRIX_WIDE std::size_t WideGradients(std::span<const MX_VECTOR_t> points,
                                           double* const* columns, const double* fromAxis) const {
      const WideCone cone(*this);
      double* const to[6] = {columns[0], columns[1], columns[2],
                             columns[3], columns[4], columns[5]};
      std::size_t i = 0;
      for (; i + 4 <= points.size(); i += 4) {
        if (FourGradients(points.data() + i, cone, to, i, fromAxis + i)) continue;
        for (std::size_t k = 0; k < 4; ++k) WriteGradient(points, columns, i + k);
      }
      return i;
    }

    [[gnu::always_inline]] MENDRIX_WIDE static void FourResiduals(const MX_VECTOR_t* p,
                                                                  const WideCone& cone,
                                                                  double* residuals,
                                                                  double* fromAxis) {
      const FourLineOffsets offset(p, cone.line);
      const __m256d along = _mm256_add_pd(_mm256_mul_pd(offset.height, cone.sine),
                                          _mm256_mul_pd(offset.fromLine, cone.cosine));
      _mm256_storeu_pd(residuals, _mm256_sub_pd(along, cone.clearance));
      _mm256_storeu_pd(fromAxis, offset.fromLine);
    }

    // Writes Gradient's values to the rows from `row` on, with the distances from the axis that
    // the residuals kept; false, with nothing written, when a point lies on the axis, where
    // Gradient branches.
    [[gnu::always_inline]] MENDRIX_WIDE static bool FourGradients(const MX_VECTOR_t* p,
                                                                  const WideCone& cone,
                                                                  double* const (&columns)[6],
                                                                  std::size_t row,
                                                                  const double* fromAxis) {
      const FourLineOffsets offset(p, cone.line, fromAxis);
      const __m256d null = _mm256_set1_pd(kNullLength);
      if (_mm256_movemask_pd(_mm256_cmp_pd(offset.fromLine, null, _CMP_LT_OQ)) != 0) return false;
      const __m256d s = cone.sine;
      const __m256d c = cone.cosine;
      const __m256d& h = offset.height;
      const __m256d& l = offset.fromLine;
      const __m256d byAngle = _mm256_sub_pd(_mm256_mul_pd(h, c), _mm256_mul_pd(l, s));
      // By the axis point: cosine * towards / distance - sine * direction.
      const __m256d byPointY =
          _mm256_sub_pd(_mm256_mul_pd(_mm256_div_pd(offset.towardsY, l), c), cone.alongY);
      const __m256d byPointZ =
          _mm256_sub_pd(_mm256_mul_pd(_mm256_div_pd(offset.towardsZ, l), c), cone.alongZ);
      // By the direction: cosine * height * (origin - point) / distance + sine * offset.
      const __m256d from[3] = {offset.x, offset.y, offset.z};
      __m256d byDirection[3];
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        const __m256d back = _mm256_sub_pd(cone.line.origin[k], offset.point[k]);
        const __m256d lean = _mm256_mul_pd(_mm256_div_pd(back, l), h);
        byDirection[k] = _mm256_add_pd(_mm256_mul_pd(lean, c), _mm256_mul_pd(from[k], s));
      }
      const __m256d* const rates[2] = {cone.byAzimuth, cone.byPolar};
      __m256d byRates[2];
#pragma GCC unroll 2
      for (int a = 0; a < 2; ++a) {
        const __m256d* const v = rates[a];
        byRates[a] = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(byDirection[0], v[0]), _mm256_mul_pd(byDirection[1], v[1])),
            _mm256_mul_pd(byDirection[2], v[2]));
      }
      const __m256d entries[6] = {byAngle,  _mm256_set1_pd(-1.0), byPointY,
                                  byPointZ, byRates[0],           byRates[1]};
#pragma GCC unroll 6
      for (std::size_t j = 0; j < 6; ++j) _mm256_storeu_pd(columns[j] + row, entries[j]);
      return true;
    }
#endif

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
