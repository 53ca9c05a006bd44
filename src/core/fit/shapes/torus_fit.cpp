#include "core/fit/shapes/torus_fit.h"

#include <array>

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/fit/solver/wide_lanes.h"
#include "core/util/geometry/lines_and_planes.h"

namespace mendrix {
namespace {

constexpr int kFreeEvaluations = 1000;

// The places of a torus's values in a full parameter list.
enum Value { kMajor, kMinor, kX, kY, kZ, kAzimuth, kPolar, kValueCount };
using Values = Params<kValueCount>;

MX_VECTOR_t CentreOf(const Values& values) { return {values[kX], values[kY], values[kZ]}; }
DirectionAngles AxisOf(const Values& values) { return {values[kAzimuth], values[kPolar]}; }

// One torus, with what all the points share worked out once: the axis and its derivatives by the
// two angles.
class TorusAt {
 public:
  explicit TorusAt(const Values& values) : TorusAt(values, AxisOf(values).WithRates()) {}

  double Residual(const MX_VECTOR_t& p) const { return CircleOffset(p, spine_).distance - minor_; }

  // By every value, in their order. The derivatives of CircleOffset, each divided once by the
  // distances that it divides by, since a long fit takes them for every point at every step.
  Values Gradient(const MX_VECTOR_t& p) const {
    const CircleOffset offset(p, spine_);
    if (offset.IsOnCircle()) return {};
    const double perDistance = 1.0 / offset.distance;
    const bool onAxis = offset.fromAxis < kNullLength;
    const double perAxis = onAxis ? 0.0 : 1.0 / offset.fromAxis;
    const MX_VECTOR_t leaving = onAxis ? RatesOfLeaving(spine_.normal) : MX_VECTOR_t{};
    const MX_VECTOR_t fromCentre = p - spine_.centre;
    const MX_VECTOR_t byCentre = (offset.outward * (onAxis ? leaving : offset.towards * perAxis) -
                                  offset.height * spine_.normal) *
                                 perDistance;
    const MX_VECTOR_t byAxis =
        (offset.outward * offset.height * (onAxis ? leaving : fromCentre * -perAxis) +
         offset.height * fromCentre) *
        perDistance;
    return {-offset.outward * perDistance,
            -1.0,
            byCentre.x,
            byCentre.y,
            byCentre.z,
            Dot(byAxis, byAzimuth_),
            Dot(byAxis, byPolar_)};
  }

  // What the residuals of a run of points keep for its gradients: each point's distances from the
  // axis and from the spine circle, the two square roots that a point's gradient would take again.
  static constexpr std::size_t kKeptValues = 2;

  // The same of a run of points, four at a time on wide lanes where the processor has them.
  void Residuals(std::span<const MX_VECTOR_t> points, double* residuals, KeptValues kept) const {
    double* const fromAxis = kept.Of(0);
    double* const distance = kept.Of(1);
    std::size_t i = 0;
#if MENDRIX_WIDE_LANES
    if (HasWideLanes()) i = WideResiduals(points, residuals, fromAxis, distance);
#endif
    for (; i < points.size(); ++i) {
      const CircleOffset offset(points[i], spine_);
      residuals[i] = offset.distance - minor_;
      fromAxis[i] = offset.fromAxis;
      distance[i] = offset.distance;
    }
  }

  // Where a gradient goes: entry j to column places[j], of the varied values. Which values have a
  // place is known where the gradients are written: bit j of kPlaced for value j. With kOneRadius,
  // the two radii vary as one, and the sum of their entries goes to the major radius's place.
  struct GradientPlaces {
    std::array<double*, kValueCount> places{};
  };

  // Writes the gradients of the points into the columns: entry j of select(gradient) into column
  // j, four points at a time straight from the lanes to their places.
  template <unsigned kPlaced, bool kOneRadius, class Select>
  void WriteGradients(std::span<const MX_VECTOR_t> points, double* const* columns,
                      const Select& select, [[maybe_unused]] const GradientPlaces& places,
                      [[maybe_unused]] KeptValues kept) const {
    std::size_t i = 0;
#if MENDRIX_WIDE_LANES
    if (HasWideLanes()) {
      i = WideGradients<kPlaced, kOneRadius>(points, columns, select, places, kept);
    }
#endif
    for (; i < points.size(); ++i) WriteGradient(points, columns, select, i);
  }

  template <class Select>
  void WriteGradient(std::span<const MX_VECTOR_t> points, double* const* columns,
                     const Select& select, std::size_t i) const {
    const auto chosen = select(Gradient(points[i]));
    for (std::size_t j = 0; j < chosen.size(); ++j) columns[j][i] = chosen[j];
  }

#if MENDRIX_WIDE_LANES
  // What all the points share, in every lane, made once for a run of points: with the lanes'
  // values kept in the run's own variables, no store of a result makes them be read again.
  struct WideTorus : WideAxisRates {
    MENDRIX_WIDE explicit WideTorus(const TorusAt& torus)
        : WideAxisRates(torus.byAzimuth_, torus.byPolar_),
          line(torus.spine_.centre, torus.spine_.normal),
          radius(_mm256_set1_pd(torus.spine_.radius)),
          minor(_mm256_set1_pd(torus.minor_)) {}

    WideLine line;  // the axis
    __m256d radius;
    __m256d minor;
  };

  // FourResiduals over every whole four points of the run; gives the number of points done.
  MENDRIX_WIDE std::size_t WideResiduals(std::span<const MX_VECTOR_t> points, double* residuals,
                                         double* fromAxis, double* distance) const {
    const WideTorus torus(*this);
    std::size_t i = 0;
    for (; i + 4 <= points.size(); i += 4) {
      FourResiduals(points.data() + i, torus, residuals + i, fromAxis + i, distance + i);
    }
    return i;
  }

  // FourGradients over every whole four points of the run, each point one at a time where the
  // four cannot be done at once; gives the number of points done.
  template <unsigned kPlaced, bool kOneRadius, class Select>
  MENDRIX_WIDE std::size_t WideGradients(std::span<const MX_VECTOR_t> points,
                                         double* const* columns, const Select& select,
                                         const GradientPlaces& places, KeptValues kept) const {
    const WideTorus torus(*this);
    const GradientPlaces to = places;
    std::size_t i = 0;
    for (; i + 4 <= points.size(); i += 4) {
      if (FourGradients<kPlaced, kOneRadius>(points.data() + i, torus, to, i, kept.Of(0) + i,
                                             kept.Of(1) + i)) {
        continue;
      }
      for (std::size_t k = 0; k < 4; ++k) WriteGradient(points, columns, select, i + k);
    }
    return i;
  }

  // What CircleOffset works out, for four points, one to a lane.
  struct FourOffsets : FourLineOffsets {
    [[gnu::always_inline]] MENDRIX_WIDE FourOffsets(const MX_VECTOR_t* p, const WideTorus& torus)
        : FourLineOffsets(p, torus.line),
          outward(_mm256_sub_pd(fromLine, torus.radius)),
          distance(_mm256_sqrt_pd(
              _mm256_add_pd(_mm256_mul_pd(height, height), _mm256_mul_pd(outward, outward)))) {}
    // The same with the two distances as the residuals kept them.
    [[gnu::always_inline]] MENDRIX_WIDE FourOffsets(const MX_VECTOR_t* p, const WideTorus& torus,
                                                    const double* keptFromAxis,
                                                    const double* keptDistance)
        : FourLineOffsets(p, torus.line, keptFromAxis),
          outward(_mm256_sub_pd(fromLine, torus.radius)),
          distance(_mm256_loadu_pd(keptDistance)) {}

    __m256d outward;
    __m256d distance;
  };

  [[gnu::always_inline]] MENDRIX_WIDE static void FourResiduals(const MX_VECTOR_t* p,
                                                                const WideTorus& torus,
                                                                double* residuals, double* fromAxis,
                                                                double* distance) {
    const FourOffsets offset(p, torus);
    _mm256_storeu_pd(residuals, _mm256_sub_pd(offset.distance, torus.minor));
    _mm256_storeu_pd(fromAxis, offset.fromLine);
    _mm256_storeu_pd(distance, offset.distance);
  }

  // Writes Gradient's values to their places in the rows from `row` on, from the two distances
  // that the residuals kept; false, with nothing written, when a point lies on the circle or on
  // the axis, where Gradient branches.
  template <unsigned kPlaced, bool kOneRadius>
  [[gnu::always_inline]] MENDRIX_WIDE static bool FourGradients(
      const MX_VECTOR_t* p, const WideTorus& torus, const GradientPlaces& to, std::size_t row,
      const double* fromAxis, const double* distance) {
    const FourOffsets offset(p, torus, fromAxis, distance);
    const __m256d null = _mm256_set1_pd(kNullLength);
    const __m256d branches = _mm256_or_pd(_mm256_cmp_pd(offset.distance, null, _CMP_LT_OQ),
                                          _mm256_cmp_pd(offset.fromLine, null, _CMP_LT_OQ));
    if (_mm256_movemask_pd(branches) != 0) return false;
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d perDistance = _mm256_div_pd(one, offset.distance);
    const __m256d perAxis = _mm256_div_pd(one, offset.fromLine);
    const __m256d againstAxis = _mm256_xor_pd(perAxis, sign);
    const __m256d& h = offset.height;
    const __m256d& w = offset.outward;
    // By the centre: (outward * towards / fromAxis - height * normal) / distance.
    __m256d byCentre[3];
    const __m256d towards[3] = {offset.towardsX, offset.towardsY, offset.towardsZ};
    const __m256d* const normal = torus.line.direction;
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      byCentre[k] =
          _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(towards[k], perAxis), w),
                                      _mm256_mul_pd(normal[k], h)),
                        perDistance);
    }
    // By the axis: (outward * height * -fromCentre / fromAxis + height * fromCentre) / distance,
    // then along the derivatives of the axis by its two angles.
    const __m256d lean = _mm256_mul_pd(w, h);
    __m256d byAxis[3];
    const __m256d fromCentre[3] = {offset.x, offset.y, offset.z};
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      byAxis[k] = _mm256_mul_pd(
          _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(fromCentre[k], againstAxis), lean),
                        _mm256_mul_pd(fromCentre[k], h)),
          perDistance);
    }
    __m256d byAngle[2];
    const __m256d* const angleRates[2] = {torus.byAzimuth, torus.byPolar};
#pragma GCC unroll 2
    for (int a = 0; a < 2; ++a) {
      const __m256d* const v = angleRates[a];
      byAngle[a] = _mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(byAxis[0], v[0]), _mm256_mul_pd(byAxis[1], v[1])),
          _mm256_mul_pd(byAxis[2], v[2]));
    }
    const __m256d byMinor = _mm256_set1_pd(-1.0);
    const __m256d byMajor = _mm256_mul_pd(_mm256_xor_pd(w, sign), perDistance);
    const __m256d entries[kValueCount] = {kOneRadius ? _mm256_add_pd(byMajor, byMinor) : byMajor,
                                          byMinor,
                                          byCentre[0],
                                          byCentre[1],
                                          byCentre[2],
                                          byAngle[0],
                                          byAngle[1]};
#pragma GCC unroll 7
    for (std::size_t j = 0; j < kValueCount; ++j) {
      if ((kPlaced >> j) & 1u) _mm256_storeu_pd(to.places[j] + row, entries[j]);
    }
    return true;
  }
#endif

 private:
  TorusAt(const Values& values, const DirectionAngles::Turning& axis)
      : spine_{CentreOf(values), axis.direction, values[kMajor]},
        minor_(values[kMinor]),
        byAzimuth_(axis.byAzimuth),
        byPolar_(axis.byPolar) {}

  SpaceCircle spine_;
  double minor_;
  MX_VECTOR_t byAzimuth_;
  MX_VECTOR_t byPolar_;
};

// Varies the listed values of a torus and holds the others.
template <Value... kVaried>
struct PartlyHeldTorus {
  static constexpr std::size_t kCount = sizeof...(kVaried);

  struct Evaluator {
    double Residual(const MX_VECTOR_t& p) const { return torus.Residual(p); }
    Params<kCount> Gradient(const MX_VECTOR_t& p) const { return Varied(torus.Gradient(p)); }
    void Residuals(std::span<const MX_VECTOR_t> points, double* residuals, KeptValues kept) const {
      torus.Residuals(points, residuals, kept);
    }
    void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns,
                   KeptValues kept) const {
      TorusAt::GradientPlaces to;
      std::size_t j = 0;
      ((to.places[kVaried] = columns[j++]), ...);
      torus.WriteGradients<((1u << kVaried) | ...), false>(points, columns, Varied, to, kept);
    }
    static Params<kCount> Varied(const Values& all) { return {all[kVaried]...}; }

    TorusAt torus;
  };

  static constexpr std::size_t kKeptValues = TorusAt::kKeptValues;

  Params<kCount> Start() const { return {held[kVaried]...}; }
  Values With(const double* x) const {
    Values values = held;
    ((values[kVaried] = *x++), ...);
    return values;
  }

  Evaluator At(const double* x) const { return {TorusAt(With(x))}; }
  double Residual(const MX_VECTOR_t& p, const double* x) const { return At(x).Residual(p); }
  Params<kCount> Gradient(const MX_VECTOR_t& p, const double* x) const { return At(x).Gradient(p); }

  Values held;
};

using TorusModel = PartlyHeldTorus<kMajor, kMinor, kX, kY, kZ, kAzimuth, kPolar>;
using TorusCentreAxisModel = PartlyHeldTorus<kX, kY, kZ, kAzimuth, kPolar>;
using TorusFixedAxisModel = PartlyHeldTorus<kMajor, kMinor, kX, kY, kZ>;
using TorusRadiiModel = PartlyHeldTorus<kMajor, kMinor>;
using TorusCentreModel = PartlyHeldTorus<kX, kY, kZ>;
using TorusAxisLineModel = PartlyHeldTorus<kMajor, kMinor, kX>;  // about the local x axis

// Varies one radius that serves as both, the centre and the axis.
struct HornTorusModel {
  struct Evaluator {
    double Residual(const MX_VECTOR_t& p) const { return torus.Residual(p); }
    Params<6> Gradient(const MX_VECTOR_t& p) const { return OneRadius(torus.Gradient(p)); }
    void Residuals(std::span<const MX_VECTOR_t> points, double* residuals, KeptValues kept) const {
      torus.Residuals(points, residuals, kept);
    }
    void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns,
                   KeptValues kept) const {
      TorusAt::GradientPlaces to;
      to.places[kMajor] = columns[0];
      std::size_t j = 1;
      for (const Value value : {kX, kY, kZ, kAzimuth, kPolar}) to.places[value] = columns[j++];
      constexpr unsigned kPlaced =
          (1u << kMajor) | (1u << kX) | (1u << kY) | (1u << kZ) | (1u << kAzimuth) | (1u << kPolar);
      torus.WriteGradients<kPlaced, true>(points, columns, OneRadius, to, kept);
    }
    static Params<6> OneRadius(const Values& by) {
      return {by[kMajor] + by[kMinor], by[kX], by[kY], by[kZ], by[kAzimuth], by[kPolar]};
    }

    TorusAt torus;
  };

  static constexpr std::size_t kKeptValues = TorusAt::kKeptValues;

  Params<6> Start() const {
    return {held[kMajor], held[kX], held[kY], held[kZ], held[kAzimuth], held[kPolar]};
  }
  static Values With(const double* x) { return {x[0], x[0], x[1], x[2], x[3], x[4], x[5]}; }

  Evaluator At(const double* x) const { return {TorusAt(With(x))}; }
  double Residual(const MX_VECTOR_t& p, const double* x) const { return At(x).Residual(p); }
  Params<6> Gradient(const MX_VECTOR_t& p, const double* x) const { return At(x).Gradient(p); }

  Values held;
};

// Solves in a frame along the start's axis, and writes only the free parts back.
template <class Model>
bool FitParts(PointSpan points, const MX_VECTOR_t& origin, FreeParts free, TorusShape& torus,
              Deviation& deviation,
              int evaluationLimit = LeastSquaresSolver::kDefaultEvaluationLimit) {
  const auto frame = LocalFrame::AlongAxis(origin, torus.axis);
  const MX_VECTOR_t centre = frame.LocalPoint(torus.centre);
  const auto axis = DirectionAngles::Of(frame.LocalDirection(torus.axis));
  const Model model{{torus.majorRadius, torus.minorRadius, centre.x, centre.y, centre.z,
                     axis.azimuth, axis.polar}};
  auto x = model.Start();
  TorusShape fitted{};
  const bool solved =
      FitPointModel(frame.LocalPoints(points), model, x, deviation, evaluationLimit);
  if (solved) {
    const Values values = model.With(x.data());
    fitted = {frame.ModelPoint(CentreOf(values)), frame.ModelVector(AxisOf(values).Direction()),
              values[kMajor], values[kMinor]};
  }
  if (free.position) torus.centre = fitted.centre;
  if (free.direction) torus.axis = fitted.axis;
  if (free.size) {
    torus.majorRadius = fitted.majorRadius;
    torus.minorRadius = fitted.minorRadius;
  }
  return solved;
}

constexpr FreeParts kAllFree{.position = true, .direction = true, .size = true};
constexpr FreeParts kAxisHeld{.position = true, .size = true};

}  // namespace

bool FitTorus(PointSpan points, TorusShape& torus, Deviation& deviation) {
  return FitParts<TorusModel>(points, {}, kAllFree, torus, deviation, kFreeEvaluations);
}

bool FitTorusLM(PointSpan points, TorusShape start, TorusShape& fitted, Deviation& deviation) {
  fitted = start;
  return FitTorus(points, fitted, deviation);
}

bool FitTorusConstrained(PointSpan points, FreeParts free, TorusShape& torus,
                         Deviation& deviation) {
  if (!free.position) {
    return free.size && !free.direction &&
           FitParts<TorusRadiiModel>(points, {}, free, torus, deviation);
  }
  if (free.direction) return (free.size ? FitTorus : FitTorusCentreAxis)(points, torus, deviation);
  if (free.size) return FitTorusCentreRadii(points, torus, deviation);
  return FitParts<TorusCentreModel>(points, {}, free, torus, deviation);
}

bool FitTorusCentreAxis(PointSpan points, TorusShape& torus, Deviation& deviation) {
  return FitParts<TorusCentreAxisModel>(points, {}, {.position = true, .direction = true}, torus,
                                        deviation);
}

bool FitTorusCentreRadii(PointSpan points, TorusShape& torus, Deviation& deviation) {
  return FitParts<TorusFixedAxisModel>(points, {}, kAxisHeld, torus, deviation);
}

bool FitTorusFixedRadius(PointSpan points, MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& radius,
                         Deviation& deviation) {
  TorusShape torus{centre, axis, radius, radius};
  const bool solved =
      FitParts<HornTorusModel>(points, {}, kAllFree, torus, deviation, kFreeEvaluations);
  centre = torus.centre;
  axis = torus.axis;
  radius = torus.majorRadius;
  return solved;
}

bool FitTorusFromCircles(PointSpan points, LineShape axis, TorusShape& torus,
                         Deviation& deviation) {
  const MX_VECTOR_t foot = ProjectPointOnLine(torus.centre, axis.point, axis.direction);
  torus.centre = foot;
  torus.axis = axis.direction;
  if (FitParts<TorusAxisLineModel>(points, foot, kAxisHeld, torus, deviation)) return true;
  torus = {};
  return false;
}

}  // namespace mendrix
