/*
 * Evaluates, reverses and transforms lines, circles and ellipses in closed form. Circles and
 * ellipses share one routine that fills in the point and three derivatives whatever order is asked
 * for. Curves are never changed in place: reversing or transforming one builds a new curve from an
 * altered axis or frame.
 */
#include "geometry/analytic_curves.h"

namespace standin {
namespace {

CurveJet ConicJet(const Frame& frame, double xRadius, double yRadius, double t) {
  const Vec3 x = xRadius * frame.reference, y = yRadius * frame.Second();
  const double cosine = std::cos(t), sine = std::sin(t);
  const Vec3 outwards = cosine * x + sine * y, onwards = cosine * y - sine * x;
  return {frame.location + outwards, onwards, -outwards, -onwards};
}

// Keeping the reference direction while the axis flips leaves t = 0 where it was and makes t run
// the other way, so the new curve at t is the old one at -t.
Frame TurnedOver(const Frame& frame) { return {frame.location, -frame.axis, frame.reference}; }

}  // namespace

CurveJet Line::Evaluate(double t, int, Side) const {
  return {axis.location + t * axis.direction, axis.direction, {}, {}};
}

std::optional<double> Line::ClosestByFormula(Vec3 point) const {
  // Dividing by the squared length gives the right parameter for a direction that is not a unit
  // vector; it must not be zero.
  return Range().Clamp(axis.HeightOf(point) / SquaredLength(axis.direction));
}

CurvePtr Line::Reversed() const {
  return std::make_shared<Line>(Axis{axis.location, -axis.direction});
}

CurvePtr Line::Transformed(const Transform& transform) const {
  return std::make_shared<Line>(transform.Of(axis));
}

CurveJet Circle::Evaluate(double t, int, Side) const { return ConicJet(frame, radius, radius, t); }

std::optional<double> Circle::ClosestByFormula(Vec3 point) const {
  const Vec3 local = frame.ToLocal(point);
  return PolarAngle(local.x, local.y);
}

CurvePtr Circle::Reversed() const { return std::make_shared<Circle>(TurnedOver(frame), radius); }

CurvePtr Circle::Transformed(const Transform& transform) const {
  return std::make_shared<Circle>(transform.Of(frame), transform.scale * radius);
}

CurveJet Ellipse::Evaluate(double t, int, Side) const {
  return ConicJet(frame, firstRadius, secondRadius, t);
}

CurvePtr Ellipse::Reversed() const {
  return std::make_shared<Ellipse>(TurnedOver(frame), firstRadius, secondRadius);
}

CurvePtr Ellipse::Transformed(const Transform& transform) const {
  return std::make_shared<Ellipse>(transform.Of(frame), transform.scale * firstRadius,
                                   transform.scale * secondRadius);
}

CurvePtr LineThrough(Vec3 start, Vec3 end) {
  return std::make_shared<Line>(Axis{start, Unit(end - start)});
}

double PolarAngle(double x, double y) {
  // A direction that is on the seam but for rounding gets 0, not nearly 2 pi.
  constexpr double kSeamRounding = 1e-13;
  // The result of atan2 is in [-pi, pi], so the direction (0, -1) gives -pi / 2 and becomes 3 pi /
  // 2. The direction (0, 0) gives 0, which is what a point on a circle's axis gets.
  const double angle = std::atan2(y, x);
  return angle > 0 ? angle : angle > -kSeamRounding ? 0 : angle + kTwoPi;
}

}  // namespace standin
