// B-spline curves in space or in a parameter plane, held exactly as given, even when corrupt.
#pragma once

#include "geometry/curve.h"
#include "geometry/spline.h"

namespace standin {

class BCurve;
using BCurvePtr = std::shared_ptr<const BCurve>;

struct BCurveForm {
  Spline spline;  // 2 or 3 coordinates; if rational they are weighted, and the weight follows
  bool rational = false;
  bool periodic = false;  // claims of the maker, which may be untrue
  bool closed = false;

  // A polynomial curve with the given vertices.
  static BCurveForm Of(SplineBasis basis, std::span<const Vec3> vertices);
  static BCurveForm Of(SplineBasis basis, std::span<const Uv> vertices);

  int Degree() const { return spline.basis.degree; }
  int VertexCount() const { return spline.basis.Count(); }
  int SpaceDimension() const { return spline.dimension - (rational ? 1 : 0); }
  double Weight(int index) const { return rational ? spline.At(index)[spline.dimension - 1] : 1; }
  // The position, without its weight.
  Vec3 Vertex(int index) const;
  void SetVertex(int index, Vec3 position);
};

class BCurve final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kBCurve;
  // The counts of the form must agree and its range must not be empty.
  explicit BCurve(BCurveForm form);

  bool IsTwoDimensional() const { return form.SpaceDimension() == 2; }
  std::vector<double> Breaks(Interval interval) const override;
  CurvePtr Reversed() const override;
  // A two-dimensional curve stays so only if it stays in its plane.
  CurvePtr Transformed(const Transform& transform) const override;

  const BCurveForm form;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;

  // The basis functions at the last parameter. Filled under the session lock, as are the other
  // caches.
  mutable LastBasisValues last_;
};

BCurvePtr MakeBCurve(BCurveForm form);
// The same, flagged closed exactly if its ends meet.
BCurvePtr MakeBCurve(Spline spline, bool rational = false);
// The curve as a B-curve, or null if it is of another class.
BCurvePtr AsBCurve(const CurvePtr& curve);

// Degree 1, from `start` to `end` over `range`.
BCurvePtr StraightBCurve(Vec3 start, Vec3 end, Interval range);
BCurvePtr StraightBCurve(Uv start, Uv end, Interval range);

// The same curve with `spaceDimension` coordinates and, if asked, weights. Weights are never lost.
BCurveForm Widened(const BCurveForm& form, int spaceDimension, bool rational);

// The stretch over `interval`, with the same parameter; see Segment of a Spline.
BCurvePtr Segment(const BCurve& curve, Interval interval);

// The curves end to end, in order and with their own parameter lengths, from the first one's start.
// Any degrees; corners stay. Gaps are closed at their middle.
BCurvePtr Join(std::span<const BCurvePtr> curves);

// A two-dimensional curve with each vertex (u, v) taken to (scale.u u, scale.v v) + shift.
BCurvePtr MappedInPlane(const BCurve& curve, Uv scale, Uv shift);

}  // namespace standin
