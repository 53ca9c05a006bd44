/*
 * Measures how far curves, surfaces and point sets reach along directions, and builds boxes from
 * that. Each gauge answers one question, the lowest height along a direction; Extent asks it for a
 * direction and its opposite, and the box builders call Extent for three axes. Curve and surface
 * gauges first take the heights of known points, then run descents only in pieces whose bounds
 * might go lower.
 */
#include "geometry/extent.h"

#include <Eigen/Eigenvalues>

#include "geometry/analytic_curves.h"
#include "geometry/derived_curves.h"
#include "geometry/descent.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr Vec3 kCoordinateAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Takes the box corner that lies furthest against the direction, coordinate by coordinate. For (1,
// -1, 0) and a box from 0 to 2 in each coordinate, that is 0 - 2 = -2.
double LeastHeight(const Box& box, Vec3 direction) {
  double height = 0;
  for (int k = 0; k < 3; ++k) height += direction[k] * (direction[k] > 0 ? box.low : box.high)[k];
  return height;
}

// Measures one stretch of a curve in any number of directions.
class CurveGauge {
 public:
  CurveGauge(const Curve& curve, Interval interval)
      : curve_(Untrimmed(curve)), interval_(interval) {
    // Depends on the order of the enumerators: kinds up to kEllipse get no pieces, so Lowest has
    // just the interval's ends and the circle and ellipse formula for them.
    if (curve_.Kind() > CurveKind::kEllipse) pieces_ = CutIntoPieces(curve_, interval).pieces;
  }

  double Lowest(Vec3 direction) const {
    const auto height = [&](double t) { return Dot(curve_.Point(t), direction); };
    double lowest = std::min(height(interval_.low), height(interval_.high));
    if (curve_.As<Circle>() || curve_.As<Ellipse>()) {
      // With the centre c, the curve is c + a cos t + b sin t, so at 0 d1 is b and d2 is -a. The
      // height is least where (cos t, sin t) points against (a, b) along the direction: for
      // direction a, at half a turn.
      const CurveJet start = curve_.Eval(0, 2);
      const double angle = std::atan2(-Dot(start.d1, direction), Dot(start.d2, direction));
      // Of the angles a whole number of turns apart, the one nearest the middle is inside the
      // interval if any is.
      const double t = curve_.Param().Nearest(angle, interval_.Middle());
      if (interval_.Contains(t)) lowest = std::min(lowest, height(t));
    }
    // All piece ends come before any descent, so that `lowest` is already small and rules out more
    // pieces below.
    for (const CurvePiece& piece : pieces_) lowest = std::min(lowest, Dot(piece.end, direction));
    for (const CurvePiece& piece : pieces_) {
      const double chord = std::min(Dot(piece.start, direction), Dot(piece.end, direction));
      // The sag bounds how far the piece strays from its chord. Ends at heights 3 and 5 with a sag
      // of 1 cannot go below 2, so a `lowest` of 1.5 skips the piece.
      if (!(chord - piece.sag * Length(direction) < lowest)) continue;
      // A descent finds a local minimum, so two starts give a second valley in the piece a chance.
      for (double start : {0.25, 0.75}) {
        const Vec3 point = Descend(curve_, Objective::HeightAlong(direction),
                                   piece.interval.At(start), piece.interval)
                               .point;
        lowest = std::min(lowest, Dot(point, direction));
      }
    }
    return lowest;
  }

 private:
  const Curve& curve_;
  Interval interval_;
  std::vector<CurvePiece> pieces_;
};

class SurfaceGauge {
 public:
  SurfaceGauge(const Surface& surface, const UvBox& box) : surface_(surface) {
    if (box != surface.Range()) own_ = CutIntoPatches(surface, box);
    // Points either into the surface or into this gauge's own member, so the surface must outlive
    // the gauge, and a copied gauge would still point into the one it came from.
    patches_ = box == surface.Range() ? &surface.Patches().patches : &own_.patches;
  }

  double Lowest(Vec3 direction) const {
    double lowest = kInfinity;
    for (const SurfacePatch& patch : *patches_)
      lowest = std::min(lowest, Dot(patch.centre, direction));
    for (const SurfacePatch& patch : *patches_) {
      if (!(LeastHeight(patch.box, direction) < lowest)) continue;
      // Off the middle, where a symmetric patch may have its top.
      const Vec3 point = Descend(surface_, Objective::HeightAlong(direction),
                                 patch.uvBox.At(0.47, 0.52), patch.uvBox)
                             .point;
      lowest = std::min(lowest, Dot(point, direction));
    }
    return lowest;
  }

 private:
  const Surface& surface_;
  SurfacePatches own_;
  const std::vector<SurfacePatch>* patches_;
};

struct PointsGauge {
  std::span<const Vec3> points;

  double Lowest(Vec3 direction) const {
    // Stays infinite without points, which callers have to rule out.
    double lowest = kInfinity;
    for (Vec3 point : points) lowest = std::min(lowest, Dot(point, direction));
    return lowest;
  }
};

template <class Gauge>
Interval Extent(const Gauge& gauge, Vec3 direction) {
  // Heights from 2 to 5 become -5 to -2 along the opposite direction, whose lowest, -5, gives back
  // the high end 5.
  return {gauge.Lowest(direction), -gauge.Lowest(-direction)};
}

template <class Gauge>
Box AlignedBox(const Gauge& gauge) {
  Box box;
  for (int k = 0; k < 3; ++k) {
    const Interval extent = Extent(gauge, kCoordinateAxes[k]);
    box.low[k] = extent.low;
    box.high[k] = extent.high;
  }
  return box;
}

// `first` and `second` must be perpendicular unit vectors; only then do the middles along the
// three axes add up to the centre.
template <class Gauge>
OrientedBox BoxInFrame(const Gauge& gauge, Vec3 first, Vec3 second) {
  OrientedBox box{{}, {first, second, Cross(first, second)}};
  for (int k = 0; k < 3; ++k) {
    const Interval extent = Extent(gauge, box.axes[k]);
    box.centre += extent.Middle() * box.axes[k];
    box.halfExtents[k] = 0.5 * extent.Length();
  }
  return box;
}

// Unlike the volume, this also ranks flat boxes.
double Bulk(const OrientedBox& box) {
  // An eighth of the surface area: half extents 3, 2 and 0 give 6, where the volume is 0.
  const auto& [a, b, c] = box.halfExtents;
  return a * b + b * c + c * a;
}

}  // namespace

Interval ExtentAlong(const Curve& curve, Interval interval, Vec3 direction) {
  return Extent(CurveGauge(curve, interval), direction);
}

Interval ExtentAlong(const Surface& surface, const UvBox& box, Vec3 direction) {
  return Extent(SurfaceGauge(surface, box), direction);
}

Box TightBox(const Curve& curve, Interval interval) {
  return AlignedBox(CurveGauge(curve, interval));
}

Box TightBox(const Surface& surface, const UvBox& box) {
  return AlignedBox(SurfaceGauge(surface, box));
}

OrientedBox OrientedBoxAround(std::span<const Vec3> points) {
  // Without points the extents would run from infinity to minus infinity and have no middle.
  if (points.empty()) return {{}, {kCoordinateAxes[0], kCoordinateAxes[1], kCoordinateAxes[2]}};
  Vec3 mean;
  for (Vec3 point : points) mean += point / static_cast<double>(points.size());
  Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
  for (Vec3 point : points) {
    const Eigen::Vector3d offset(point.x - mean.x, point.y - mean.y, point.z - mean.z);
    spread += offset * offset.transpose();
  }
  const Eigen::Matrix3d axes =
      Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(spread).eigenvectors();
  // Eigen sorts eigenvalues upwards, so column 2 has the widest spread and column 1 the next.
  const auto column = [&](int k) { return Vec3{axes(0, k), axes(1, k), axes(2, k)}; };
  return BoxInFrame(PointsGauge{points}, column(2), column(1));
}

// Principal axes are arbitrary for a square or a short tube, so the surface's own directions at
// the middle compete with them.
OrientedBox OrientedBoxAround(const Surface& surface, const UvBox& box) {
  constexpr int kSteps = 12;
  const std::vector<double> vs = EvenParams(box.v, kSteps);
  std::vector<Vec3> points;
  points.reserve((kSteps + 1) * vs.size());
  for (double u : EvenParams(box.u, kSteps)) {
    for (double v : vs) points.push_back(surface.Point({u, v}));
  }
  OrientedBox best = OrientedBoxAround(points);
  const SurfaceJet middle = surface.Eval(box.Middle(), 1);
  const Vec3 normal = Unit(Cross(middle.du, middle.dv));
  for (Vec3 along : {middle.du, middle.dv}) {
    // Where the tangents vanish or are parallel there is no frame to try, and the principal axes
    // stand.
    if (normal == Vec3{}) break;
    const OrientedBox candidate =
        BoxInFrame(PointsGauge{points}, Unit(along), Cross(normal, Unit(along)));
    // The margin lets the surface's own directions win a tie, as on a square.
    if (Bulk(candidate) < Bulk(best) * (1 + 1e-9)) best = candidate;
  }
  // The samples only choose the axes. The surface may bulge between them, so its own gauge sets
  // the size.
  return BoxInFrame(SurfaceGauge(surface, box), best.axes[0], best.axes[1]);
}

}  // namespace standin
