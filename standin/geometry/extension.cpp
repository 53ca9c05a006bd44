/*
 * Carries a spline past its ends, or cuts it short, and builds B-curves and B-surfaces from the
 * result. Extended first cuts to what the old and new ranges share, then Continued adds the high
 * end and the low end, either letting the end polynomial run on or joining a Taylor piece to it.
 * Weights of rational forms travel along as the last coordinate, so they are checked afterwards.
 */
#include "geometry/extension.h"

#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// The end polynomial is followed for this many lengths of its span; beyond that it runs wild.
constexpr double kTrustedSpans = 2;

// The Taylor polynomial of the given order at one end, over the part of `range` beyond that end.
Spline TaylorPiece(const Spline& spline, double end, Interval beyond, int order) {
  // The old spline lies below a stretch that starts at `end`, and above one that stops there.
  const Side inside = end == beyond.low ? Side::kBelow : Side::kAbove;
  const double bounds[] = {beyond.low, beyond.high};
  Spline piece{SplineBasis::Clamped(order, bounds), spline.dimension, {}};
  const std::vector<double> value = spline.Evaluate(end, 0, inside);
  const std::vector<double> slope = spline.Evaluate(end, 1, inside);
  const std::vector<double> bend = spline.Evaluate(end, 2, inside);
  for (int index = 0; index <= order; ++index) {
    // A coefficient is the blossom at its knots.
    const double first = piece.basis.knots[index + 1] - end;
    // For order 2 from 0 over 0 to 2, the knot pairs (0, 0), (0, 2) and (2, 2) give value, value +
    // slope and value + 2 slope + 2 bend. For order 1 both are the same knot.
    const double last = piece.basis.knots[index + order] - end;
    for (int k = 0; k < spline.dimension; ++k) {
      piece.coefficients.push_back(value[k] + 0.5 * (first + last) * slope[k] +
                                   (order == 2 ? 0.5 * first * last * bend[k] : 0));
    }
  }
  return piece;
}

// `beyond` adjoins the range at one of its ends.
Spline Continued(const Spline& spline, Interval beyond, ExtensionShape shape) {
  const std::vector<double> breaks = spline.basis.Breaks();
  const bool atStart = beyond.high == breaks.front();
  const double endSpan = atStart ? breaks[1] - breaks[0] : breaks.back() - breaks.end()[-2];
  const int order = shape == ExtensionShape::kLinear ? 1 : 2;
  Interval whole = spline.basis.Range();
  whole.Add(beyond);
  // A polynomial of degree `order` or less is its own Taylor polynomial, so it runs on for any
  // length. A higher degree does so only for the smooth shape and close by: with an end span of
  // 0.5, up to a length of 1.
  if (spline.basis.degree <= order ||
      (shape == ExtensionShape::kSmooth && beyond.Length() <= kTrustedSpans * endSpan)) {
    return Segment(spline, whole);
  }

  const double end = atStart ? beyond.high : beyond.low;
  const Spline piece = TaylorPiece(spline, end, beyond, order);
  Spline joined = atStart ? Concatenated(piece, spline) : Concatenated(spline, piece);
  // Both sides agree at `end` in the derivatives up to `order`, so the joint needs no sharper
  // break than that.
  return WithoutNeedlessKnot(std::move(joined), end, order);
}

Spline Extended(const Spline& spline, Interval range, ExtensionShape shape) {
  const Interval old = spline.basis.Range();
  // With an old range of 0 to 1 and a new one of -1 to 0.5, this leaves 0 to 0.5, and the low end
  // then gains -1 to 0.
  Spline result = Segment(spline, Common(old, range));
  if (range.high > old.high) result = Continued(result, {old.high, range.high}, shape);
  if (range.low < old.low) result = Continued(result, {range.low, old.low}, shape);
  return result;
}

bool HasPositiveWeights(const std::vector<double>& vertices, int dimension) {
  // The weight ends each vertex: indices 3, 7, 11 for dimension 4. The negated test also rejects
  // NaN.
  for (std::size_t index = dimension - 1; index < vertices.size(); index += dimension) {
    if (!(vertices[index] > 0)) return false;
  }
  return true;
}

}  // namespace

BCurvePtr Extended(const BCurve& curve, Interval range, ExtensionShape shape) {
  Spline spline = Extended(curve.form.spline, range, shape);
  // A weight of 1 that falls with slope -1 reaches zero after a length of 1.
  if (curve.form.rational && !HasPositiveWeights(spline.coefficients, spline.dimension))
    return nullptr;
  return MakeBCurve(std::move(spline), curve.form.rational);
}

BSurfacePtr Extended(const BSurface& surface, const UvBox& range, ExtensionShape shape) {
  BSurfaceForm form = surface.form;
  for (ParamDir dir : kParamDirs) {
    if (range[dir] == surface.Param(dir).range) continue;
    // The second direction works on the result of the first, so the corners are filled too.
    form = form.With(dir, Extended(form.Along(dir), range[dir], shape));
    form[dir].periodic = false;
  }
  if (form.rational && !HasPositiveWeights(form.vertices, form.Dimension())) return nullptr;
  return MakeBSurface(WithTrueClosure(std::move(form)));
}

}  // namespace standin
