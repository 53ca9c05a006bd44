/*
 * Evaluates B-spline curves, plane or spatial, polynomial or rational, and derives new ones by
 * editing their vertices. Vertices are stored with their coordinates already multiplied by the
 * weight, so an edit has to keep coordinates and weight in step. Evaluation picks a variant
 * compiled for the order and kind of curve, sums vertices times basis values, and divides the
 * weight out last. The editing functions end in MakeBCurve: its form overload keeps the flags as
 * given, its spline overload measures whether the ends meet.
 */
#include "geometry/bcurve.h"

#include "geometry/homogeneous.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// The coordinates come back still weighted. A plane vertex gets z = 0 and a polynomial one weight
// 1, so callers can treat all kinds alike.
Homogeneous HomogeneousVertex(const BCurveForm& form, int index) {
  const double* vertex = form.spline.At(index);
  return {{vertex[0], vertex[1], form.SpaceDimension() == 3 ? vertex[2] : 0}, form.Weight(index)};
}

// The order, the kind of vertex and whether it has a third coordinate are template parameters so
// that the inner loops unroll. A plane curve's third coordinate is 0 times each basis value, as
// when its vertices are widened.
template <int kOrder, bool kRational, int kSpaceDimension>
CurveJet EvaluateFixed(const BCurveForm& form, double t, Side side, LastBasisValues& last) {
  const SplineBasis& basis = form.spline.basis;
  int span = 0;
  const BasisValues& values = last.At(basis, t, kOrder, side, span);
  const int dimension = form.spline.dimension;
  PairedPoint paired[kOrder + 1];
  // Only degree + 1 basis functions are nonzero on a span, and they belong to the vertices span -
  // degree to span. A cubic at span 5 reads vertices 2 to 5.
  const double* at = form.spline.At(span - basis.degree);
  for (int r = 0; r <= basis.degree; ++r, at += dimension) {
    const PairedPoint vertex{{at[0], at[1]},
                             {kSpaceDimension == 3 ? at[2] : 0, kRational ? at[dimension - 1] : 0}};
    for (int k = 0; k <= kOrder; ++k) paired[k].Add(values[k][r], vertex);
  }
  Homogeneous sums[kOrder + 1];
  for (int k = 0; k <= kOrder; ++k) sums[k] = paired[k].Unpaired();
  CurveJet jet;
  // The quotient rule, with A the weighted sum and w the weight: C'' = (A'' - 2 w' C' - w'' C) /
  // w. An order uses the finished lower ones, so k must rise. A polynomial form stops at the plain
  // sum, as its weight was summed as 0 and cannot be divided by.
  for (int k = 0; k <= kOrder; ++k) {
    jet[k] = sums[k].weighted;
    if constexpr (!kRational) continue;
    for (int i = 1; i <= k; ++i) jet[k] -= (kBinomial[k][i] * sums[i].weight) * jet[k - i];
    jet[k] = jet[k] / sums[0].weight;
  }
  return jet;
}

using Evaluator = CurveJet (*)(const BCurveForm&, double, Side, LastBasisValues&);

template <int kOrder>
constexpr Evaluator kEvaluatorsOfOrder[2][2] = {
    {EvaluateFixed<kOrder, false, 2>, EvaluateFixed<kOrder, false, 3>},
    {EvaluateFixed<kOrder, true, 2>, EvaluateFixed<kOrder, true, 3>}};

// Indexed by order, by whether the form is rational and by whether it lies in space.
constexpr const Evaluator (*kEvaluators[kMaxDerivative + 1])[2] = {
    kEvaluatorsOfOrder<0>, kEvaluatorsOfOrder<1>, kEvaluatorsOfOrder<2>, kEvaluatorsOfOrder<3>};

// The order indexes the table unchecked, so it must lie in 0 to kMaxDerivative.
CurveJet EvaluateForm(const BCurveForm& form, double t, int order, Side side,
                      LastBasisValues& last) {
  return kEvaluators[order][form.rational][form.SpaceDimension() == 3](form, t, side, last);
}

// A curve that never gets away from its ends is short, not closed.
bool EndsMeet(const BCurveForm& form) {
  const Interval range = form.spline.basis.Range();
  LastBasisValues last(form.spline.basis);
  const Vec3 start = EvaluateForm(form, range.low, 0, Side::kAbove, last).point;
  const Vec3 end = EvaluateForm(form, range.high, 0, Side::kBelow, last).point;
  // Written as a negation so that a NaN distance, from corrupt vertices, also counts as not
  // meeting.
  if (!(Distance(start, end) <= kLengthResolution)) return false;
  for (int index = 0; index < form.VertexCount(); ++index) {
    if (Distance(form.Vertex(index), start) > 10 * kLengthResolution) return true;
  }
  return false;
}

// The periodic flag is believed, but the closed flag is not read: the ends of any other curve are
// measured.
ParamRange ParamOf(const BCurveForm& form) {
  const Interval range = form.spline.basis.Range();
  if (form.periodic) return ParamRange::Periodic(range);
  const Bound bound = EndsMeet(form) ? Bound::kJoined : Bound::kOpen;
  return {range, bound, bound};
}

}  // namespace

BCurveForm BCurveForm::Of(SplineBasis basis, std::span<const Vec3> vertices) {
  BCurveForm form{{std::move(basis), 3, {}}};
  std::vector<double>& coefficients = form.spline.coefficients;
  for (Vec3 vertex : vertices)
    coefficients.insert(coefficients.end(), {vertex.x, vertex.y, vertex.z});
  return form;
}

BCurveForm BCurveForm::Of(SplineBasis basis, std::span<const Uv> vertices) {
  BCurveForm form{{std::move(basis), 2, {}}};
  std::vector<double>& coefficients = form.spline.coefficients;
  for (Uv vertex : vertices) coefficients.insert(coefficients.end(), {vertex.u, vertex.v});
  return form;
}

// A polynomial vertex has weight 1, so the division leaves it as stored.
Vec3 BCurveForm::Vertex(int index) const {
  const Homogeneous vertex = HomogeneousVertex(*this, index);
  return vertex.weighted / vertex.weight;
}

// The weight stays and must be in place beforehand. With weight 0.5, position (4, 2, 0) is stored
// as (2, 1, 0). A plane curve drops the z of `position`.
void BCurveForm::SetVertex(int index, Vec3 position) {
  for (int k = 0; k < SpaceDimension(); ++k) spline.At(index)[k] = Weight(index) * position[k];
}

// The base is built first, so ParamOf still sees the whole argument. After the move only the
// member holds the basis, hence `this->form` for the cache.
BCurve::BCurve(BCurveForm form)
    : Curve(kKind, ParamOf(form)), form(std::move(form)), last_(this->form.spline.basis) {}

CurveJet BCurve::Evaluate(double t, int order, Side side) const {
  return EvaluateForm(form, Param().Wrap(t), order, side, last_);
}

std::vector<double> BCurve::Breaks(Interval interval) const {
  return BreaksIn(form.spline.basis, form.periodic, interval);
}

// The namespace must be spelled out, or the member of the same name would hide the spline
// function.
CurvePtr BCurve::Reversed() const {
  return MakeBCurve({standin::Reversed(form.spline), form.rational, form.periodic, form.closed});
}

// With w the weight, w (s R p + d) = s R (w p) + w d, so weighted coordinates are moved without
// dividing, and the translation alone is multiplied by the weight. Weights were copied by Widened
// and stay. The plane test is exact: the slightest tilt gives a spatial curve.
CurvePtr BCurve::Transformed(const Transform& transform) const {
  const bool keepsPlane =
      transform.rotation[2].x == 0 && transform.rotation[2].y == 0 && transform.translation.z == 0;
  BCurveForm moved = Widened(form, keepsPlane ? form.SpaceDimension() : 3, form.rational);
  for (int index = 0; index < form.VertexCount(); ++index) {
    const Homogeneous vertex = HomogeneousVertex(form, index);
    const Vec3 weighted = transform.scale * transform.OfDirection(vertex.weighted) +
                          vertex.weight * transform.translation;
    for (int k = 0; k < moved.SpaceDimension(); ++k) moved.spline.At(index)[k] = weighted[k];
  }
  return MakeBCurve(std::move(moved));
}

BCurvePtr MakeBCurve(BCurveForm form) { return std::make_shared<BCurve>(std::move(form)); }

// The periodic flag stays false here. A caller that wants it set must use the form overload.
BCurvePtr MakeBCurve(Spline spline, bool rational) {
  BCurveForm form{std::move(spline), rational};
  form.closed = EndsMeet(form);
  return MakeBCurve(std::move(form));
}

BCurvePtr AsBCurve(const CurvePtr& curve) {
  return curve && curve->As<BCurve>() ? std::static_pointer_cast<const BCurve>(curve) : nullptr;
}

// The doubled end knots make the curve start and end on its two vertices at constant speed: over
// the range 0 to 2, t = 1 gives the midpoint. The range must not be empty.
BCurvePtr StraightBCurve(Vec3 start, Vec3 end, Interval range) {
  const Vec3 vertices[] = {start, end};
  return MakeBCurve(BCurveForm::Of({1, {range.low, range.low, range.high, range.high}}, vertices));
}

BCurvePtr StraightBCurve(Uv start, Uv end, Interval range) {
  const Uv vertices[] = {start, end};
  return MakeBCurve(BCurveForm::Of({1, {range.low, range.low, range.high, range.high}}, vertices));
}

// Added z coordinates are 0 and added weights 1. Asking for 2 coordinates of a spatial curve drops
// its z.
BCurveForm Widened(const BCurveForm& form, int spaceDimension, bool rational) {
  rational = rational || form.rational;
  BCurveForm wide{{form.spline.basis, spaceDimension + (rational ? 1 : 0), {}},
                  rational,
                  form.periodic,
                  form.closed};
  for (int index = 0; index < form.VertexCount(); ++index) {
    const Homogeneous vertex = HomogeneousVertex(form, index);
    for (int k = 0; k < spaceDimension; ++k) wide.spline.coefficients.push_back(vertex.weighted[k]);
    if (rational) wide.spline.coefficients.push_back(vertex.weight);
  }
  return wide;
}

// The result is not flagged periodic, even over a full period.
BCurvePtr Segment(const BCurve& curve, Interval interval) {
  return MakeBCurve(Segment(curve.form.spline, interval, curve.form.periodic), curve.form.rational);
}

// There must be at least one curve, and none may be null. All are first brought to the same
// coordinates and weights, and clamped so that their end vertices are their end points.
BCurvePtr Join(std::span<const BCurvePtr> curves) {
  int spaceDimension = 2;
  bool rational = false;
  for (const BCurvePtr& curve : curves) {
    spaceDimension = std::max(spaceDimension, curve->form.SpaceDimension());
    rational = rational || curve->form.rational;
  }
  const auto uniform = [&](const BCurvePtr& curve) {
    return Clamped(Widened(curve->form, spaceDimension, rational).spline);
  };
  Spline joined = uniform(curves[0]);
  for (const BCurvePtr& curve : curves.subspan(1)) {
    Spline next = uniform(curve);
    if (rational) {
      // A common factor on all weights changes nothing, and lets the two meet in one weight.
      const double factor = joined.coefficients.back() / next.At(0)[spaceDimension];
      // If `joined` ends in weight 2 and `next` starts with 0.5, the factor is 4. Coordinates and
      // weight both grow by it, so the positions stay.
      for (double& value : next.coefficients) value *= factor;
    }
    joined = Concatenated(joined, next);
  }
  return MakeBCurve(std::move(joined), rational);
}

// The shift is multiplied by the weight because the stored coordinates are. With weight 2, u = 3
// and a shift of 5, the stored 6 becomes 16, which is 2 times 8.
BCurvePtr MappedInPlane(const BCurve& curve, Uv scale, Uv shift) {
  BCurveForm form = curve.form;
  for (int index = 0; index < form.VertexCount(); ++index) {
    double* vertex = form.spline.At(index);
    vertex[0] = scale.u * vertex[0] + form.Weight(index) * shift.u;
    vertex[1] = scale.v * vertex[1] + form.Weight(index) * shift.v;
  }
  return MakeBCurve(std::move(form));
}

}  // namespace standin
