/*
 * Fits a cubic Bezier to unordered points by least squares on the distances from the points to the
 * curve. FitCubicBezier finds the principal axes, settles the straight case itself, obtains
 * starting control points and hands over to the planar or the spatial fit. Both of those build a
 * local frame centred between the ends and let BezierModel refine the control points there, before
 * the result is carried back to model space. The model keeps a closest parameter per point, which
 * residuals and gradients update as they go.
 */
#include "core/fit/shapes/bezier_fit.h"

#include <vector>

#include "core/fit/principal_frame.h"
#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/polyline/point_cloud.h"

namespace mendrix {
namespace {

constexpr int kEvaluations = 5000;
// The bound is taken from the middle: ends 10 apart keep each local coordinate within 5.25 of the
// origin.
constexpr double kBoxMargin = 1.05;
constexpr double kStraightWidth = 1e-16;
constexpr double kChainThinness = 0.05;
constexpr int kMaxFootSteps = 100;
// The square of a distance along the curve, not of a parameter step.
constexpr double kSettledFootStepSquared = 1e-20;

std::array<double, 4> BernsteinWeights(double t) {
  const double s = 1.0 - t;
  return {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t};
}

// Varies the control points' coordinates, each bounded by a box that is a little larger than the
// curve. Every point keeps its foot, from which the next search for it starts.
template <int kDimension>
class BezierModel {
 public:
  // Coordinate j belongs to control point j / kDimension and axis j % kDimension. In the plane, 5
  // is the second axis of the third control point.
  static constexpr std::size_t kCount = 4 * kDimension;
  using Coordinates = Params<kCount>;

  BezierModel(std::vector<MX_VECTOR_t> points, double reach)
      : points_(std::move(points)), feet_(points_.size(), 0.5), box_{-reach, reach} {}

  bool Refine(CubicBezier& curve, double& largest, double* worstParam) {
    Coordinates x;
    for (std::size_t j = 0; j < kCount; ++j) {
      // The solver works on unbounded values that the box maps back into its range, so the start
      // has to be converted too.
      x[j] = box_.Raw(Coordinate(curve[j / kDimension], static_cast<int>(j % kDimension)));
    }
    BoundedPointModel<BezierModel> user{points_, *this, box_};
    if (!Solver().Solve(int{kCount}, x.data(), static_cast<int>(points_.size()), &user)) {
      return false;
    }

    const Coordinates mapped = box_.Mapped<kCount>(x.data());
    largest = 0.0;
    // Measures again at the final solution, since the feet may still belong to another trial of
    // the solver. The worst parameter then matches the returned curve.
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (const double distance = Residual(points_[i], static_cast<int>(i), mapped);
          distance > largest) {
        largest = distance;
        if (worstParam) *worstParam = feet_[i];
      }
    }
    curve = Curve(mapped);
    return true;
  }

  // Not const: each call moves the point's stored foot.
  double Residual(const MX_VECTOR_t& point, int index, const Coordinates& mapped) {
    return Length(ToFoot(point, index, Curve(mapped)));
  }

  // With the foot held.
  Coordinates Gradient(const MX_VECTOR_t& point, int index, const Coordinates& mapped) {
    // This call updates the foot, so the weights must be taken after it. Moving a control point
    // shifts the foot by its weight, and the distance changes by the part of that shift along
    // `away`: at 0.5 an inner control point counts 0.375.
    const MX_VECTOR_t away = UnitVector(ToFoot(point, index, Curve(mapped)));
    const std::array<double, 4> weights = BernsteinWeights(feet_[index]);
    Coordinates gradient;
    for (std::size_t j = 0; j < kCount; ++j) {
      gradient[j] = weights[j / kDimension] * Coordinate(away, static_cast<int>(j % kDimension));
    }
    return gradient;
  }

 private:
  static LeastSquaresSolver Solver() {
    if constexpr (kCount == 12) {
      return {PointModelResidualsBounded12<BezierModel>, PointModelJacobianBounded12<BezierModel>,
              kEvaluations};
    } else {
      return {PointModelResidualsBounded8<BezierModel>, PointModelJacobianBounded8<BezierModel>,
              kEvaluations};
    }
  }

  static CubicBezier Curve(const Coordinates& mapped) {
    // Starts at zero, so in the plane the third coordinate stays zero.
    CubicBezier curve{};
    for (std::size_t j = 0; j < kCount; ++j) {
      Coordinate(curve[j / kDimension], static_cast<int>(j % kDimension)) = mapped[j];
    }
    return curve;
  }

  MX_VECTOR_t ToFoot(const MX_VECTOR_t& point, int index, const CubicBezier& curve) {
    feet_[index] = ClosestBezierParameter(point, curve, feet_[index]);
    return EvalCubicBezier(curve, feet_[index]) - point;
  }

  // Declared before the feet, whose number is taken from it during construction.
  std::vector<MX_VECTOR_t> points_;
  std::vector<double> feet_;
  ParameterBox box_;
};

using BezierModel2D = BezierModel<2>;
using BezierModel3D = BezierModel<3>;

template <class Model>
bool RefineInFrame(PointSpan points, const LocalFrame& frame, const MX_VECTOR_t& end,
                   CubicBezier& curve, double& largest, double* worstParam) {
  // Set first, so that a failed solve leaves this value behind; the caller's curve changes only on
  // success.
  largest = kFailedDeviation;
  CubicBezier local = curve;
  for (MX_VECTOR_t& vertex : local) vertex = frame.LocalPoint(vertex);
  Model model(frame.LocalPoints(points), kBoxMargin * Distance(frame.origin, end));
  if (!model.Refine(local, largest, worstParam)) return false;
  for (std::size_t k = 0; k < curve.size(); ++k) curve[k] = frame.ModelPoint(local[k]);
  return true;
}

// The points at which the curve aims as it leaves its two ends.
std::array<MX_VECTOR_t, 2> TangentTargets(const PointGroups& chains, const CubicBezier& curve) {
  if (chains.size() > 1) return {chains.front().back(), chains.back().front()};
  const std::vector<MX_VECTOR_t>& chain = chains.front();
  // A chain of 10 points gives indices 3 and 6. With fewer than three points each end aims at the
  // other.
  const std::size_t third = chain.size() / 3;
  if (third == 0) return {curve[3], curve[0]};
  return {chain[third], chain[chain.size() - third - 1]};
}

}  // namespace

bool FitCubicBezier(PointSpan points, CubicBezier& curve, double& largest, double* worstParam,
                    BezierStart start) {
  MX_VECTOR_t centre;
  std::array<MX_VECTOR_t, 3> axes;
  std::array<double, 3> halfExtents;
  // Points that all but coincide have no direction to fit along.
  if (!PrincipalFrame(points, centre, axes, halfExtents) || halfExtents[0] < kLinearResolution) {
    return false;
  }
  const MX_VECTOR_t half = halfExtents[0] * axes[0];
  const std::array ends{centre - half, centre + half};
  // Without width the estimate and the solver are both skipped, and the deviation is reported as
  // zero.
  if (halfExtents[1] < kStraightWidth) {
    curve = {ends[0], centre - half / 6.0, centre + half / 6.0, ends[1]};
    largest = 0.0;
    if (worstParam) *worstParam = 0.0;
    return true;
  }

  // With any other start the caller's control points are used as they come in, so they must be
  // set.
  if (start == BezierStart::kEstimated && !EstimateBezierControlPoints(points, curve, false)) {
    return false;
  }
  // A third axis of no length marks points in a plane, whose normal then comes from the other two.
  if (LengthSquared(axes[2]) >= kLinearResolutionSquared) {
    return FitCubicBezier3D(points, ends, curve, largest, worstParam);
  }
  return FitCubicBezier2D(points, ends, {centre, Cross(axes[0], axes[1])}, curve, largest,
                          worstParam);
}

bool FitCubicBezier3D(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends, CubicBezier& curve,
                      double& largest, double* worstParam) {
  const MX_VECTOR_t along = UnitVector(ends[1] - ends[0]);
  // Any direction across the line will do, as the model is free in all three coordinates.
  const MX_VECTOR_t up = PerpendicularUnitVector(along);
  const LocalFrame frame{Midpoint(ends[0], ends[1]), along, Cross(up, along), up};
  return RefineInFrame<BezierModel3D>(points, frame, ends[1], curve, largest, worstParam);
}

bool FitCubicBezier2D(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                      const PlaneShape& plane, CubicBezier& curve, double& largest,
                      double* worstParam) {
  const MX_VECTOR_t first = ProjectPointOnPlane(ends[0], plane.point, plane.normal);
  const MX_VECTOR_t last = ProjectPointOnPlane(ends[1], plane.point, plane.normal);
  // Both axes are built from the normal, so the frame lies in the plane.
  const MX_VECTOR_t across = UnitVector(Cross(plane.normal, UnitVector(last - first)));
  const LocalFrame frame{Midpoint(first, last), Cross(across, plane.normal), across, {}};
  return RefineInFrame<BezierModel2D>(points, frame, ends[1], curve, largest, worstParam);
}

bool EstimateBezierControlPoints(PointSpan points, CubicBezier& curve, bool keepEnds) {
  PointGroups chains;
  if (!FitPolylineToPoints({points.begin(), points.end()}, nullptr, &chains, kChainThinness)) {
    return false;
  }
  // The ends have to be settled before the handles, which are measured from them. With `keepEnds`
  // the caller supplies them.
  if (!keepEnds) {
    curve[0] = chains.front().front();
    curve[3] = chains.back().back();
  }
  // Handles are a third of the chord: ends 9 apart give handles of length 3.
  const double leg = Distance(curve[0], curve[3]) / 3.0;
  const auto [fromStart, fromEnd] = TangentTargets(chains, curve);
  curve[1] = curve[0] + leg * UnitVector(fromStart - curve[0]);
  curve[2] = curve[3] + leg * UnitVector(fromEnd - curve[3]);
  return true;
}

// Newton steps inside a shrinking bracket; one that nears the far side is replaced by bisection.
double ClosestBezierParameter(const MX_VECTOR_t& point, const CubicBezier& curve, double start) {
  double t = start;
  double low = 0.0;
  double high = 1.0;
  for (int count = 0; count < kMaxFootSteps; ++count) {
    const MX_VECTOR_t velocity = EvalCubicBezierDerivatives(curve, t);
    // The floor avoids a division by zero where the curve has no velocity.
    const double speedSquared = std::max(LengthSquared(velocity), kNullLengthSquared);
    const double step = Dot(point - EvalCubicBezier(curve, t), velocity) / speedSquared;
    // At an end, with the step pointing outwards, the end itself is the closest point within
    // reach.
    if (t == (step > 0.0 ? 1.0 : 0.0)) break;
    (step > 0.0 ? low : high) = t;
    t += step;
    // With a bracket from 0.4 to 0.8 the margin is 0.1, so a step to 0.75 is replaced by 0.6. An
    // end still at 0 or 1 has not been tried, so there the step is only clamped and can land on
    // it.
    const double margin = (high - low) / 4.0;
    const bool overshoots =
        step > 0.0 ? high != 1.0 && t > high - margin : low != 0.0 && t < low + margin;
    t = overshoots ? (low + high) / 2.0 : std::clamp(t, 0.0, 1.0);
    // Judges the Newton step by its length in space, even where bisection replaced it.
    if (step * step * speedSquared <= kSettledFootStepSquared) break;
  }
  return t;
}

}  // namespace mendrix
