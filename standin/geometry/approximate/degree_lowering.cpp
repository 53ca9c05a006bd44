/*
 * Lowers the degree of B-curves and B-surfaces by interpolation and refinement. Both overloads
 * hand one spline to the same loop, which interpolates it on a basis of the lower degree, samples
 * the error in each knot span, halves the spans that err too much and starts again from the
 * original. A surface goes in as a spline along one direction whose coefficients are whole rows of
 * points. Afterwards the overloads test whether a periodic result may still be called periodic.
 */
#include "geometry/approximate/degree_lowering.h"

#include "geometry/continuity.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// Compared with the number of distinct knots, this ends a refinement that does not converge.
constexpr int kMaxCoefficients = 20000;

// How the numbers of a coefficient make up points.
struct PointLayout {
  int size;
  bool rational;
};

// Compares point by point, since a coefficient of a surface holds a whole row of them. Rational
// points are divided by their weight first, so that the result is a distance in space.
double GreatestMove(const std::vector<double>& from, const std::vector<double>& to,
                    PointLayout layout) {
  const int coordinates = layout.size - (layout.rational ? 1 : 0);
  double greatest = 0;
  for (std::size_t first = 0; first < from.size(); first += layout.size) {
    const auto position = [&](const std::vector<double>& values) {
      Vec3 point;
      for (int axis = 0; axis < coordinates; ++axis) point[axis] = values[first + axis];
      return layout.rational ? point / values[first + coordinates] : point;
    };
    const double move = Distance(position(from), position(to));
    // std::max would drop a NaN in silence, so a move that is not finite counts as infinite.
    greatest = std::isfinite(move) ? std::max(greatest, move) : kInfinity;
  }
  return greatest;
}

// Takes one Greville site for each coefficient, which makes the interpolation system square. The
// clamp keeps rounding from pushing a site out of the range.
Spline InterpolateOn(const SplineBasis& basis, const Spline& original) {
  std::vector<double> sites, values;
  for (int i = 0; i < basis.Count(); ++i) {
    sites.push_back(basis.Range().Clamp(basis.Greville(i)));
    const std::vector<double> value = original.Evaluate(sites.back());
    values.insert(values.end(), value.begin(), value.end());
  }
  return Interpolate(basis, sites, original.dimension, std::move(values));
}

// Gives the spline lowered from a closed original the original's first derivatives at both ends,
// so that it is as smooth across the seam as the original was: interpolation alone leaves it
// closed but with a corner there, and so no longer periodic.
void KeepEndDerivatives(const Spline& original, Spline& lowered) {
  const SplineBasis& basis = lowered.basis;
  const int degree = basis.degree, count = basis.Count();
  // With three coefficients both assignments below would hit the same one, and with two they would
  // hit the ends.
  if (degree < 2 || count < 4) return;
  const Interval range = basis.Range();
  const std::vector<double> start = original.Evaluate(range.low, 1, Side::kAbove);
  const std::vector<double> end = original.Evaluate(range.high, 1, Side::kBelow);
  // A clamped spline starts with the derivative (c1 - c0) / startStep. For a cubic whose first
  // span is 0.6 long the step is 0.2, so a derivative of 5 puts c1 at c0 + 1.
  const double startStep = (basis.knots[degree + 1] - basis.knots[1]) / degree;
  const double endStep = (basis.knots[count + degree - 1] - basis.knots[count - 1]) / degree;
  for (int k = 0; k < lowered.dimension; ++k) {
    lowered.At(1)[k] = lowered.At(0)[k] + startStep * start[k];
    lowered.At(count - 2)[k] = lowered.At(count - 1)[k] - endStep * end[k];
  }
}

// The first basis has the original's continuity, so a degree that was raised comes back exactly.
std::optional<Spline> Lowered(const Spline& given, int degree, PointLayout layout, double tolerance,
                              bool periodic) {
  const Spline original = Clamped(given);
  std::vector<Knot> knots = original.basis.Distinct();
  for (Knot& knot : knots) {
    // Lowering degree and multiplicity alike keeps the continuity: a double knot of a quartic
    // becomes a simple one of a cubic, both C2. A knot that would vanish stays as a simple one.
    knot.multiplicity = std::max(1, knot.multiplicity - (original.basis.degree - degree));
  }
  while (true) {
    Spline lowered = InterpolateOn(SplineBasis::FromDistinct(degree, knots), original);
    if (periodic) KeepEndDerivatives(original, lowered);
    std::vector<Knot> finer{knots.front()};
    for (std::size_t i = 1; i < knots.size(); ++i) {
      const Interval span{knots[i - 1].value, knots[i].value};
      double error = 0;
      for (const double t : EvenParams(span, original.basis.degree + 2)) {
        error = std::max(error, GreatestMove(original.Evaluate(t), lowered.Evaluate(t), layout));
      }
      if (!std::isfinite(error)) return std::nullopt;
      // The margin of a tenth allows for error between the samples.
      if (error > 0.9 * tolerance) finer.push_back({span.Middle(), 1});
      finer.push_back(knots[i]);
    }
    // No span was split, so all of them met the tolerance.
    if (finer.size() == knots.size()) return lowered;
    if (finer.size() > kMaxCoefficients) return std::nullopt;
    knots = std::move(finer);
  }
}

}  // namespace

BCurvePtr WithLowerDegree(const BCurve& curve, int degree, double tolerance) {
  BCurveForm form = curve.form;
  auto lowered = Lowered(form.spline, degree, {form.spline.dimension, form.rational}, tolerance,
                         form.periodic);
  if (!lowered) return nullptr;
  form.spline = std::move(*lowered);
  // The flag survives only if the seam is still smooth, which a result of degree 1, for one, need
  // not be.
  form.periodic =
      form.periodic && IsContinuousAt(*MakeBCurve(form), curve.Range().low, Continuity::kG1);
  return MakeBCurve(std::move(form));
}

BSurfacePtr WithLowerDegree(const BSurface& surface, ParamDir dir, int degree, double tolerance) {
  const PointLayout layout{surface.form.Dimension(), surface.form.rational};
  auto lowered =
      Lowered(surface.form.Along(dir), degree, layout, tolerance, surface.form[dir].periodic);
  if (!lowered) return nullptr;
  BSurfaceForm form = surface.form.With(dir, std::move(*lowered));
  const UvBox range = surface.Range();
  form[dir].periodic =
      form[dir].periodic &&
      IsContinuousAt(*MakeBSurface(form), dir, range[dir].low, range[Other(dir)], Continuity::kG1);
  return MakeBSurface(std::move(form));
}

}  // namespace standin
