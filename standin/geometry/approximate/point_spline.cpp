/*
 * Interpolates points with C2 cubic splines, one coordinate at a time. CubicCoordinate first finds
 * the slopes at the knots from a tridiagonal system, with given, suggested or periodic ends, and
 * then turns values and slopes into B-spline coefficients. InterpolateCubic uses each value as a
 * knot, while SplineThrough starts from the two end points and adds more until the others are near
 * enough.
 */
#include "geometry/approximate/point_spline.h"

#include <algorithm>

namespace standin {
namespace {

// One coordinate of a spline with continuous curvature, as values and slopes at its knots.
class CubicCoordinate {
 public:
  // Keeps only a view of the parameters, which must outlive the object. There must be at least
  // two.
  CubicCoordinate(std::span<const double> params, std::vector<double> values)
      : params_(params), values_(std::move(values)), last_(static_cast<int>(params.size()) - 1) {}

  std::vector<double> Slopes(std::optional<double> atStart, std::optional<double> atEnd) const {
    return Solve(atStart.value_or(SuggestedSlope(0, 1)), atEnd.value_or(SuggestedSlope(last_, -1)),
                 1);
  }

  // The slopes are linear in the one at the seam, which continuous curvature there then settles.
  std::vector<double> PeriodicSlopes() const {
    // Solves once with zero slope at the seam and once for the effect of a unit slope there, with
    // all values zero. The true slopes are the first plus `seam` times the second.
    std::vector<double> slopes = Solve(0, 0, 1);
    const std::vector<double> response = Solve(1, 1, 0);
    const double before = Step(last_ - 1), after = Step(0);
    // This is the equation that Solve sets up at inner knots, applied across the seam: the last
    // span lies before it and the first one after. Putting in both solutions leaves `seam` as the
    // only unknown.
    const double seam = (3 * (after * Rise(last_ - 1) + before * Rise(0)) -
                         after * slopes[last_ - 1] - before * slopes[1]) /
                        (2 * (before + after) + after * response[last_ - 1] + before * response[1]);
    for (int i = 0; i <= last_; ++i) slopes[i] += seam * response[i];
    return slopes;
  }

  // The B-spline coefficients are the blossoms at each knot and its two neighbours.
  void WriteCoefficients(const std::vector<double>& slopes, int coordinate, Spline& spline) const {
    spline.At(0)[coordinate] = values_.front();
    spline.At(last_ + 2)[coordinate] = values_.back();
    for (int i = 0; i <= last_; ++i) {
      const double before = i > 0 ? Step(i - 1) : 0;
      const double after = i < last_ ? Step(i) : 0;
      // The second derivative at the knot. Both sides agree on it, so the longer span is used,
      // which also avoids the zero step beyond either end.
      const double bend = after > before
                              ? (6 * Rise(i) - 4 * slopes[i] - 2 * slopes[i + 1]) / after
                              : (4 * slopes[i] + 2 * slopes[i - 1] - 6 * Rise(i - 1)) / before;
      // For x squared at 0, 1 and 2 the middle knot has value 1, slope 2 and bend 2. Its
      // coefficient is 1 + 0 - 2 / 6 = 2/3. At an end knot the bend drops out, as one of the steps
      // is zero.
      spline.At(i + 1)[coordinate] =
          values_[i] + (after - before) / 3 * slopes[i] - before * after / 6 * bend;
    }
  }

 private:
  double Step(int span) const { return params_[span + 1] - params_[span]; }
  double Rise(int span) const { return (values_[span + 1] - values_[span]) / Step(span); }

  // The slope of the polynomial through up to four values from an end.
  double SuggestedSlope(int end, int inwards) const {
    const int count = std::min(last_ + 1, 4);
    const auto param = [&](int i) { return params_[end + inwards * i]; };
    double differences[4];
    for (int i = 0; i < count; ++i) differences[i] = values_[end + inwards * i];
    double slope = 0;
    double product = 1;
    for (int order = 1; order < count; ++order) {
      for (int i = 0; i + order < count; ++i) {
        differences[i] = (differences[i + 1] - differences[i]) / (param(i + order) - param(i));
      }
      slope += product * differences[0];
      product *= param(0) - param(order);
    }
    return slope;
  }

  // The tridiagonal system of continuous curvature, with the values scaled by `valueShare`.
  std::vector<double> Solve(double atStart, double atEnd, double valueShare) const {
    std::vector<double> slopes(last_ + 1), upper(last_ + 1);
    slopes[0] = atStart;
    for (int i = 1; i < last_; ++i) {
      const double before = Step(i - 1), after = Step(i);
      // The diagonal outweighs its neighbours and `upper` stays below 1, so the pivot is positive
      // for ascending parameters and no row exchange is needed.
      const double pivot = 2 * (before + after) - after * upper[i - 1];
      upper[i] = before / pivot;
      slopes[i] =
          (3 * valueShare * (after * Rise(i - 1) + before * Rise(i)) - after * slopes[i - 1]) /
          pivot;
    }
    slopes[last_] = atEnd;
    // Stops before index 0, because both end slopes are given.
    for (int i = last_ - 1; i > 0; --i) slopes[i] -= upper[i] * slopes[i + 1];
    return slopes;
  }

  std::span<const double> params_;
  std::vector<double> values_;
  // The index of the last knot, which is also the number of spans.
  int last_;
};

Spline InterpolateWithEnds(std::span<const double> params, std::span<const double> values,
                           int dimension, const SplineEnds& ends) {
  // A clamped cubic has two more coefficients than distinct knots.
  Spline spline{SplineBasis::Clamped(3, params), dimension,
                std::vector<double>((params.size() + 2) * dimension)};
  for (int coordinate = 0; coordinate < dimension; ++coordinate) {
    std::vector<double> column(params.size());
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = values[i * dimension + coordinate];
    const CubicCoordinate cubic(params, std::move(column));
    const auto given = [&](const std::optional<Vec3>& derivative) {
      return derivative ? std::optional((*derivative)[coordinate]) : std::nullopt;
    };
    cubic.WriteCoefficients(
        ends.periodic ? cubic.PeriodicSlopes()
                      : cubic.Slopes(given(ends.startDerivative), given(ends.endDerivative)),
        coordinate, spline);
  }
  return spline;
}

BCurvePtr ThroughChosen(std::span<const Vec3> points, std::span<const double> params,
                        const std::vector<int>& chosen, const SplineEnds& ends) {
  std::vector<double> knots, values;
  for (const int index : chosen) {
    knots.push_back(params[index]);
    values.insert(values.end(), {points[index].x, points[index].y, points[index].z});
  }
  // `closed` is judged by the fixed length resolution, not by the tolerance of the fit.
  return MakeBCurve(
      BCurveForm{.spline = InterpolateWithEnds(knots, values, 3, ends),
                 .periodic = ends.periodic,
                 .closed = Distance(points.front(), points.back()) <= kLengthResolution});
}

// The index strictly between two others whose parameter is nearest to the middle of theirs.
int MiddleIndex(std::span<const double> params, int low, int high) {
  const double middle = 0.5 * (params[low] + params[high]);
  const auto above = static_cast<int>(std::ranges::lower_bound(params, middle) - params.begin());
  const int nearer = params[above] - middle < middle - params[above - 1] ? above : above - 1;
  return std::clamp(nearer, low + 1, high - 1);
}

}  // namespace

// The points (0, 0, 0), (3, 4, 0) and (3, 4, 2) get 0, 5 and 7. Equal neighbours get equal
// parameters, which the splines here cannot take.
std::vector<double> ChordalParams(std::span<const Vec3> points) {
  std::vector<double> params(points.size());
  for (std::size_t i = 1; i < points.size(); ++i) {
    params[i] = params[i - 1] + Distance(points[i - 1], points[i]);
  }
  return params;
}

Spline InterpolateCubic(std::span<const double> params, std::span<const double> values,
                        int dimension, bool periodic) {
  return InterpolateWithEnds(params, values, dimension, {.periodic = periodic});
}

CurveFit SplineThrough(std::span<const Vec3> points, std::span<const double> params,
                       const SplineEnds& ends, double tolerance) {
  // A closed curve starts with four spans, whatever the tolerance.
  const bool closed = Distance(points.front(), points.back()) <= tolerance;
  std::vector<int> chosen{0, static_cast<int>(points.size()) - 1};
  for (int round = 0;; ++round) {
    // The whole spline is computed anew each round, since one more point changes the slopes
    // everywhere.
    CurveFit fit{ThroughChosen(points, params, chosen, ends)};
    std::vector<int> next{0};
    for (std::size_t span = 1; span < chosen.size(); ++span) {
      const int low = chosen[span - 1], high = chosen[span];
      double error = 0;
      for (int i = low + 1; i < high; ++i) {
        error = std::max(error, Distance(fit.curve->Point(params[i]), points[i]));
      }
      fit.error = std::max(fit.error, error);
      // Without a tolerance all points are taken in the end. For a closed curve rounds 0 and 1
      // split regardless of error, from one span to two to four.
      const bool wanted = tolerance == 0 || error > tolerance || (closed && round < 2);
      if (wanted && high > low + 1) next.push_back(MiddleIndex(params, low, high));
      next.push_back(high);
    }
    // Nothing was added, so the fit stands. Each earlier round added at least one point, so the
    // loop ends.
    if (next.size() == chosen.size()) return fit;
    chosen = std::move(next);
  }
}

}  // namespace standin
