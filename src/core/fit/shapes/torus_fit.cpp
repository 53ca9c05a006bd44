#include "core/fit/shapes/torus_fit.h"

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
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
  explicit TorusAt(const Values& values)
      : angles_(AxisOf(values)),
        spine_{CentreOf(values), angles_.Direction(), values[kMajor]},
        minor_(values[kMinor]),
        byAzimuth_(angles_.ByAzimuth()),
        byPolar_(angles_.ByPolar()) {}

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

 private:
  DirectionAngles angles_;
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
    Params<kCount> Gradient(const MX_VECTOR_t& p) const {
      const Values all = torus.Gradient(p);
      return {all[kVaried]...};
    }

    TorusAt torus;
  };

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
    Params<6> Gradient(const MX_VECTOR_t& p) const {
      const Values by = torus.Gradient(p);
      return {by[kMajor] + by[kMinor], by[kX], by[kY], by[kZ], by[kAzimuth], by[kPolar]};
    }

    TorusAt torus;
  };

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
