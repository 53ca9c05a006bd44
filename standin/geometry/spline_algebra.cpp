/*
 * Rewrites splines on other knots, degrees and ranges, and solves for the spline through given
 * values. Most changes first build the wanted basis and then let OnBasis compute each new
 * coefficient from one polynomial piece of the old spline. Going the other way, WithoutKnot takes
 * a knot out if the coefficients allow it. Periodic segments and unclamped splines combine both:
 * Concatenated joins clamped copies, then the surplus knots at the seams are removed. Results are
 * new splines, except in MakeCompatible, which replaces those it is given.
 */
#include "geometry/spline_algebra.h"

#include <map>

namespace standin {
namespace {

constexpr double kRelativeRounding = 1e-12;

// Knots this close to an end of `interval` count as that end.
double KnotRounding(Interval interval) {
  // The end farthest from zero sets the scale: [0, 1] gives 1e-12, [1000, 1001] about 1e-9. The
  // cap of a thousandth of the length keeps a tiny interval far from zero from being swallowed by
  // its own rounding.
  const double magnitude = std::max({-interval.low, interval.high, interval.Length()});
  return std::min(kRelativeRounding * magnitude, 1e-3 * interval.Length());
}

void AddScaled(double* sum, double factor, const double* values, int count) {
  for (int k = 0; k < count; ++k) sum[k] += factor * values[k];
}

// Adds `factor` times the blossom of one span's polynomial at the given arguments.
void AddBlossom(const Spline& spline, int span, const double* arguments, double factor,
                double* sum) {
  const int degree = spline.basis.degree;
  const double* const after = spline.basis.knots.data() + span + 1;
  // The recurrence of the basis functions, but with a separate argument for each level; equal
  // arguments would give the value at that parameter. The weights add up to `factor`, as each
  // level only splits them: a weight of 1 between knots 0 and 1 at argument 0.25 becomes 0.75 and
  // 0.25. The span must not be empty, or the division is by zero.
  double weights[kMaxDegree + 1] = {factor};
  for (int level = 1; level <= degree; ++level) {
    double carried = 0;
    for (int r = 0; r < level; ++r) {
      const double low = after[r - level], high = after[r];
      const double upperShare = weights[r] * ((arguments[level - 1] - low) / (high - low));
      weights[r] = carried + (weights[r] - upperShare);
      carried = upperShare;
    }
    weights[level] = carried;
  }
  for (int r = 0; r <= degree; ++r) {
    AddScaled(sum, weights[r], spline.At(span - degree + r), spline.dimension);
  }
}

// The same function on a basis that can represent it, of the same degree or the next. Each
// coefficient is a blossom at its knots (the Oslo algorithm), or the mean of those that leave one
// knot out.
Spline OnBasis(const Spline& spline, SplineBasis basis) {
  Spline result{std::move(basis), spline.dimension, {}};
  const int degree = result.basis.degree, count = result.basis.Count();
  result.coefficients.resize(std::size_t{1} * count * spline.dimension);
  const Interval range = result.basis.Range();
  // Coefficients whose knots begin at or before the range take the span just inside it, so that an
  // old knot within rounding of the start does not select the piece on its far side.
  const double justInside = range.low + KnotRounding(range);
  for (int index = 0; index < count; ++index) {
    const double* knots = result.basis.knots.data() + index;
    const int span = spline.basis.FindSpan(std::max(knots[0], justInside));
    if (degree == spline.basis.degree) {
      AddBlossom(spline, span, knots + 1, 1, result.At(index));
      continue;
    }
    // Raising degree 1 to 2 on [0, 1], the middle coefficient has the knots 0 and 1 and becomes
    // the mean of the old values at 1 and at 0. The inner copy returns where the outer one goes
    // on, behind the omitted knot.
    for (int omitted = 1; omitted <= degree; ++omitted) {
      double arguments[kMaxDegree];
      std::copy(knots + omitted + 1, knots + degree + 1,
                std::copy(knots + 1, knots + omitted, arguments));
      AddBlossom(spline, span, arguments, 1.0 / degree, result.At(index));
    }
  }
  return result;
}

// The clamped basis over `interval` that has the interior knots of `basis`, each `extra` more
// times.
SplineBasis ClampedBasis(const SplineBasis& basis, Interval interval, int extra = 0) {
  const int degree = basis.degree + extra;
  // Shrunk by the rounding, so that a knot beside an end is dropped instead of leaving a sliver of
  // a span there. Clipping to the old range also drops its end knots when the interval reaches
  // beyond them.
  const Interval inside = Common(basis.Range(), interval.Grown(-KnotRounding(interval)));
  std::vector<Knot> distinct{{interval.low, degree + 1}};
  for (const Knot& knot : basis.Distinct()) {
    if (knot.value > std::max(inside.low, distinct.back().value) && knot.value < inside.high) {
      // Multiplicity grows with the degree, which keeps the smoothness: a double knot of degree 3
      // becomes a triple knot of degree 4, with one continuous derivative in both.
      distinct.push_back({knot.value, std::min(knot.multiplicity + extra, degree + 1)});
    }
  }
  distinct.push_back({interval.high, degree + 1});
  return SplineBasis::FromDistinct(degree, distinct);
}

// The greatest distance between corresponding points of two coefficients.
double Difference(const double* a, const double* b, int dimension, int pointDimension) {
  // 0 takes the whole coefficient as one point; otherwise `dimension` must be a multiple of it.
  // With 6 numbers and points of 3, the result is the larger of two distances.
  if (pointDimension == 0) pointDimension = dimension;
  double greatest = 0;
  for (int start = 0; start < dimension; start += pointDimension) {
    double sum = 0;
    for (int k = start; k < start + pointDimension; ++k) sum += Square(a[k] - b[k]);
    // std::max would pass over a sum that is not a number, so such a sum counts as infinitely far.
    greatest = std::isfinite(sum) ? std::max(greatest, sum) : kInfinity;
  }
  return std::sqrt(greatest);
}

// The last of equal knots: for 0 in 0, 0, 1, 1 this is 1. It is -1 if all knots are greater.
int LastIndexOf(const SplineBasis& basis, double knot) {
  const auto after = std::upper_bound(basis.knots.begin(), basis.knots.end(), knot);
  return static_cast<int>(after - basis.knots.begin()) - 1;
}

// Undoes the insertion of the knot at `knotIndex` in the coefficients `first` to `last`, of which
// one too many remain: working inwards from both ends, they meet in the returned index. `expected`
// is what the coefficient there would be if the knot were needless.
int UndoInsertion(Spline& spline, int knotIndex, int first, int last,
                  std::vector<double>& expected) {
  const std::vector<double>& knots = spline.basis.knots;
  const auto share = [&](int i) {
    return (knots[knotIndex] - knots[i]) / (knots[i + spline.basis.degree + 1] - knots[i]);
  };
  const auto unmix = [&](int i, int neighbour, double ownShare) {
    for (int k = 0; k < spline.dimension; ++k) {
      spline.At(i)[k] = (spline.At(i)[k] - (1 - ownShare) * spline.At(neighbour)[k]) / ownShare;
    }
  };
  int meeting = first;
  // The shares fall as the index rises. Switching sides once they drop below 0.5 means that both
  // loops divide by at least 0.5, so rounding errors are not blown up.
  for (; meeting < last && share(meeting) >= 0.5; ++meeting) {
    unmix(meeting, meeting - 1, share(meeting));
  }
  // Downwards, because each coefficient needs its right neighbour already undone.
  for (int i = last; i > meeting; --i) unmix(i, i + 1, 1 - share(i));
  AddScaled(expected.data(), 1 - share(meeting), spline.At(meeting - 1), spline.dimension);
  AddScaled(expected.data(), share(meeting), spline.At(meeting + 1), spline.dimension);
  return meeting;
}

}  // namespace

// Keeps all old knots, so the function stays the same; a value that is already a knot gains
// multiplicity.
Spline WithKnots(const Spline& spline, std::vector<double> knots) {
  knots.insert(knots.end(), spline.basis.knots.begin(), spline.basis.knots.end());
  std::sort(knots.begin(), knots.end());
  return OnBasis(spline, {spline.basis.degree, std::move(knots)});
}

std::optional<Spline> WithoutKnot(const Spline& spline, double knot, double tolerance,
                                  int pointDimension) {
  const int degree = spline.basis.degree, multiplicity = spline.basis.MultiplicityOf(knot);
  const int knotIndex = LastIndexOf(spline.basis, knot);
  // Only knots strictly inside the range can go. The knot before the first copy must have an index
  // of at least the degree, and the last copy must come before the end of the range.
  if (multiplicity == 0 || knotIndex - multiplicity < degree || knotIndex >= spline.basis.Count()) {
    return std::nullopt;
  }
  Spline result = spline;
  std::vector<double> expected(spline.dimension, 0.0);
  int dropped = knotIndex - degree;
  // Here the spline may jump: the two coefficients beside the knot are its values on either side,
  // and they must agree. In degree 1 with knots 0, 0, 1, 1, 2, 2, these are coefficients 1 and 2.
  if (multiplicity > degree) {
    std::copy_n(spline.At(dropped - 1), spline.dimension, expected.begin());
  } else {
    dropped = UndoInsertion(result, knotIndex, dropped, knotIndex - multiplicity, expected);
  }
  // Negated, so that a comparison with something that is not a number refuses the removal. The
  // work was done on a copy, and the caller's spline is untouched.
  if (!(Difference(expected.data(), result.At(dropped), spline.dimension, pointDimension) <=
        tolerance)) {
    return std::nullopt;
  }
  const auto start = result.coefficients.begin() + (result.At(dropped) - result.At(0));
  result.coefficients.erase(start, start + spline.dimension);
  result.basis.knots.erase(result.basis.knots.begin() + knotIndex);
  return result;
}

// Compares all coefficients in one go without looking at the knots, so both splines need equally
// many numbers.
double CoefficientDistance(const Spline& first, const Spline& second, int pointDimension) {
  return Difference(first.At(0), second.At(0), static_cast<int>(first.coefficients.size()),
                    pointDimension);
}

// Removes up to `times` copies and stops at the first refusal. The tolerance follows the largest
// coefficient, and each number is tested by itself; if all are 0, the tolerance is 0 and the exact
// match still passes.
Spline WithoutNeedlessKnot(Spline spline, double knot, int times) {
  double magnitude = 0;
  for (double value : spline.coefficients) magnitude = std::max(magnitude, std::abs(value));
  for (; times > 0; --times) {
    std::optional<Spline> simpler = WithoutKnot(spline, knot, kRelativeRounding * magnitude, 1);
    if (!simpler) break;
    spline = std::move(*simpler);
  }
  return spline;
}

Spline Clamped(const Spline& spline) { return Segment(spline, spline.basis.Range()); }

Spline Segment(const Spline& spline, Interval interval, bool periodic) {
  const Interval range = spline.basis.Range();
  const double rounding = KnotRounding(interval);
  if (!periodic || range.Contains(interval, rounding)) {
    return OnBasis(spline, ClampedBasis(spline.basis, interval));
  }
  // Moves the start into the base period. For the range [0, 1], [2.75, 3.5] becomes [0.75, 1.5],
  // taken as [0.75, 1] and then [0, 0.5]. Adding the rounding lets a start just short of a seam
  // count as the seam.
  const double shift = range.Length() * std::floor(range.FractionOf(interval.low + rounding));
  Interval left = interval.Shifted(-shift);
  const auto takeOnePeriod = [&] {
    const Interval taken = Common(left, range);
    left = left.Shifted(-range.Length());
    return Segment(spline, taken);
  };
  Spline result = takeOnePeriod();
  while (left.high > range.low + rounding) {
    const double seam = result.basis.Range().high;
    // The joint comes with as many knots as the degree; at most all but one are removed, as far as
    // the pieces fit smoothly.
    result =
        WithoutNeedlessKnot(Concatenated(result, takeOnePeriod()), seam, spline.basis.degree - 1);
  }
  return WithRange(std::move(result), interval);
}

Spline AsBezierChain(const Spline& spline) {
  std::vector<Knot> distinct = ClampedBasis(spline.basis, spline.basis.Range()).Distinct();
  // Adjacent pieces then share just their border coefficient: degree 3 with one simple interior
  // knot gets 4 + 3 + 4 knots and 7 coefficients. Knots of higher multiplicity, where the spline
  // may jump, keep it.
  for (Knot& knot : distinct) knot.multiplicity = std::max(knot.multiplicity, spline.basis.degree);
  return OnBasis(spline, SplineBasis::FromDistinct(spline.basis.degree, distinct));
}

Spline WithDegree(const Spline& spline, int degree) {
  Spline result = Clamped(spline);
  // One degree at a time, since OnBasis can raise by no more. A lower `degree` leaves the spline
  // clamped but otherwise as it is.
  while (result.basis.degree < degree) {
    result = OnBasis(result, ClampedBasis(result.basis, result.basis.Range(), 1));
  }
  return result;
}

Spline Reversed(const Spline& spline) {
  Spline result = spline;
  const Interval range = spline.basis.Range();
  std::transform(spline.basis.knots.rbegin(), spline.basis.knots.rend(), result.basis.knots.begin(),
                 [&](double knot) {
                   // In [1, 4] the knot 2 goes to 3. The start is mapped to the end directly,
                   // because low + (high - low) may round to another number and the end knots must
                   // match the range exactly.
                   return knot == range.low ? range.high : range.low + (range.high - knot);
                 });
  const int count = spline.basis.Count();
  for (int index = 0; index < count; ++index) {
    std::copy_n(spline.At(count - 1 - index), spline.dimension, result.At(index));
  }
  return result;
}

Spline WithRange(Spline spline, Interval range) {
  const Interval old = spline.basis.Range();
  // Mapping a range onto itself could still round the knots.
  if (old == range) return spline;
  for (double& knot : spline.basis.knots) knot = range.At(old.FractionOf(knot));
  return spline;
}

Spline Concatenated(const Spline& first, const Spline& second) {
  const int degree = std::max(first.basis.degree, second.basis.degree);
  Spline result = WithDegree(first, degree);
  const Spline tail = WithDegree(second, degree);
  const double joint = result.basis.Range().high, shift = joint - tail.basis.Range().low;

  double* const shared = result.At(result.basis.Count() - 1);
  // Both ends are clamped, so these coefficients are the end values. They should coincide; a gap
  // is split evenly, which bends both sides a little.
  for (int k = 0; k < result.dimension; ++k) shared[k] = 0.5 * (shared[k] + tail.At(0)[k]);
  result.coefficients.insert(result.coefficients.end(), tail.coefficients.begin() + tail.dimension,
                             tail.coefficients.end());
  // Leaves the joint with as many knots as the degree, the tail's own start knots being skipped,
  // which matches the one coefficient that was merged.
  result.basis.knots.pop_back();
  for (std::size_t k = degree + 1; k < tail.basis.knots.size(); ++k) {
    result.basis.knots.push_back(tail.basis.knots[k] + shift);
  }
  return result;
}

void MakeCompatible(std::span<Spline> splines) {
  if (splines.empty()) return;
  const Interval range = splines[0].basis.Range();
  const double rounding = KnotRounding(range);
  int degree = 1;
  for (const Spline& spline : splines) degree = std::max(degree, spline.basis.degree);

  std::map<double, int> multiplicities;
  for (Spline& spline : splines) {
    spline = WithRange(WithDegree(spline, degree), range);
    for (double& knot : spline.basis.knots) {
      // Knots that differ by rounding from one of an earlier spline take its value; otherwise the
      // common basis would get two knots with almost no span between them.
      const auto known = multiplicities.lower_bound(knot - rounding);
      if (known != multiplicities.end() && known->first <= knot + rounding) knot = known->first;
    }
    for (const Knot& knot : spline.basis.Distinct()) {
      multiplicities[knot.value] = std::max(multiplicities[knot.value], knot.multiplicity);
    }
  }
  std::vector<Knot> distinct;
  for (const auto& [value, multiplicity] : multiplicities)
    distinct.push_back({value, multiplicity});
  const SplineBasis common = SplineBasis::FromDistinct(degree, distinct);
  for (Spline& spline : splines) spline = OnBasis(spline, common);
}

// Chains copies of the spline, thins out the seams between them and keeps the middle one.
Spline Unclamped(const Spline& closed, double tolerance, int pointDimension) {
  const int degree = closed.basis.degree;
  // Enough copies that the middle one has more than `degree` spans on each side, away from the
  // clamped ends: degree 3 with a single span takes 5 on each side, with 8 spans just 1.
  const int copiesEachSide = 1 + (degree + 1) / static_cast<int>(closed.basis.Breaks().size() - 1);
  Spline chain = Clamped(closed);
  std::vector<double> seams;
  for (int copy = 0; copy < 2 * copiesEachSide; ++copy) {
    seams.push_back(chain.basis.Range().high);
    chain = Concatenated(chain, closed);
  }
  for (int multiplicity = degree; multiplicity > 1; --multiplicity) {
    // A round takes one knot out of each seam and counts only if all seams allow it, so that the
    // seams stay alike and the middle copy can repeat.
    std::optional<Spline> thinner = chain;
    for (double seam : seams) {
      if (thinner) thinner = WithoutKnot(*thinner, seam, tolerance, pointDimension);
    }
    if (!thinner) break;
    chain = std::move(*thinner);
  }

  // The middle copy lies between these two seams. With `degree` more knots on either side, it has
  // end - start + degree coefficients.
  const int start = LastIndexOf(chain.basis, seams[copiesEachSide - 1]);
  const int end = LastIndexOf(chain.basis, seams[copiesEachSide]);
  const auto knots = chain.basis.knots.begin();
  Spline result{{degree, {knots + start - degree, knots + end + degree + 1}},
                closed.dimension,
                {chain.At(start - degree), chain.At(end)}};
  // The last coefficients repeat the first exactly, without the rounding of the chain. Ascending
  // order matters when a period has fewer coefficients than the degree: with one per period, the
  // first is passed on from each to the next.
  for (int index = 0; index < degree; ++index) {
    std::copy_n(result.At(index), result.dimension, result.At(index + end - start));
  }
  return WithRange(std::move(result), closed.basis.Range());
}

// The system is banded and totally positive, so elimination needs no pivoting.
Spline Interpolate(const SplineBasis& basis, std::span<const double> sites, int dimension,
                   std::vector<double> values) {
  const int degree = basis.degree, count = basis.Count();
  // Each row stores 2 * degree + 1 columns with the diagonal in the middle: for degree 3, column 3
  // of row 5 is in slot 1.
  std::vector<double> band(std::size_t{1} * count * (2 * degree + 1), 0.0);
  const auto entry = [&](int row, int column) -> double& {
    return band[std::size_t{1} * row * (2 * degree + 1) + (column - row + degree)];
  };
  for (int row = 0; row < count; ++row) {
    const int span = basis.FindSpan(sites[row]);
    BasisValues weights;
    basis.Evaluate(span, sites[row], 0, weights);
    for (int column = span - degree; column <= span; ++column) {
      // If site `row` lies where function `row` is not zero, as the elimination needs, all its
      // weights fall within the band.
      if (std::abs(column - row) <= degree) entry(row, column) = weights[0][column - span + degree];
    }
  }

  Spline spline{basis, dimension, std::move(values)};
  const auto bandEnd = [&](int row) { return std::min(count, row + degree + 1); };
  for (int pivot = 0; pivot < count; ++pivot) {
    for (int row = pivot + 1; row < bandEnd(pivot); ++row) {
      const double factor = -entry(row, pivot) / entry(pivot, pivot);
      if (factor == 0) continue;
      // The pivot row ends at bandEnd(pivot), which every lower row reaches too, so no entry
      // arises outside the band.
      AddScaled(&entry(row, pivot), factor, &entry(pivot, pivot), bandEnd(pivot) - pivot);
      AddScaled(spline.At(row), factor, spline.At(pivot), dimension);
    }
  }
  // Upwards, because each row needs the finished coefficients after it; the given values turn into
  // coefficients in place.
  for (int row = count - 1; row >= 0; --row) {
    for (int column = row + 1; column < bandEnd(row); ++column) {
      AddScaled(spline.At(row), -entry(row, column), spline.At(column), dimension);
    }
    for (int k = 0; k < dimension; ++k) spline.At(row)[k] /= entry(row, row);
  }
  return spline;
}

}  // namespace standin
