/*
 * Fits splines to curves, surfaces and curves in a surface's parameters, all given as functions:
 * it interpolates at sites derived from a set of knots, measures the error between them, divides
 * the spans that fail and starts again. FitKnots owns the knots and turns them into sites, spans
 * and interpolants; Refine drives it and draws its values through Samples. A curve takes one such
 * refinement. A surface refines each direction in turn, over the lines through the other's sites,
 * and then interpolates the coefficients across. DomainOf derives the first knots and the breaks
 * in smoothness from existing geometry.
 */
#include "geometry/function_fit.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>

#include "geometry/continuity.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

using VectorFunction = std::function<void(double, double*)>;

// Places within each span, clear of its ends: with odd degree and even, simple knots the Greville
// sites fall on the knots, where an interpolant has no error to show.
constexpr double kTestFractions[] = {0.125, 0.3125, 0.5, 0.6875, 0.875};
// The error between the tests may be a little greater than at them.
constexpr double kSafety = 0.85;
constexpr int kMaxRounds = 40;
constexpr double kShortestSpan = 2e-9;  // of the range
// Applies to each direction separately. The work of a surface fit grows with the product of the
// two counts.
constexpr int kMaxSurfaceSpans = 384;

// The knots of a fit in one parameter, and interpolation at their Greville sites.
class FitKnots {
 public:
  explicit FitKnots(const FitDomain& domain)
      : degree_(domain.degree),
        maxSpans_(domain.maxSpans),
        range_{domain.breaks.front(), domain.breaks.back()},
        periodic_(domain.periodic && domain.corners.empty()) {
    const int spans = static_cast<int>(domain.breaks.size()) - 1;
    // The ends go in first, then the strictest demands: Add() never moves a knot, so a later value
    // close to an end or a corner merges into it.
    Add({range_.low, range_.high}, 1);
    // A knot as multiple as the degree leaves only the position continuous; one less, as for the
    // joints, keeps the first derivative too.
    Add(domain.corners, degree_);
    Add(domain.joints, std::max(1, degree_ - 1));
    // A periodic fit needs more spans than its degree, since its first `degree` coefficients are
    // repeated at the end. With degree 3, one span is cut into 1 + 3 / 1 = 4, two into 2 each, and
    // four stay as they are.
    Add(Subdivided(domain.breaks, periodic_ ? 1 + degree_ / spans : 1), 1);
  }

  bool IsPeriodic() const { return periodic_; }

  std::vector<Interval> Spans() const {
    std::vector<Interval> spans;
    for (auto low = knots_.begin(), high = std::next(low); high != knots_.end(); low = high++) {
      spans.push_back({low->first, high->first});
    }
    return spans;
  }

  // Divides the span as its error suggests; false if it is too short or there are too many.
  bool Divide(Interval span, double errorOverTolerance) {
    // There is one knot more than there are spans, so this stops once maxSpans_ is reached, though
    // the last division may overshoot it by one. Three parts of a span of 4 * ShortestSpan() are
    // still longer than the distance at which Add() would merge their knots.
    if (std::ssize(knots_) > maxSpans_ || span.Length() < 4 * ShortestSpan()) return false;
    // The error shrinks with the power degree + 1 of the span's length. For a cubic, 16 times the
    // tolerance gives 16^(1/4) = 2 parts and 50 times gives 2.66, so 3. A span that fails only by
    // the safety margin gives 1, which is raised to 2.
    const double parts = std::ceil(std::pow(errorOverTolerance, 1.0 / (degree_ + 1)));
    Add(EvenParams(span, static_cast<int>(std::clamp(parts, 2.0, 3.0))), 1);
    return true;
  }

  // Where Interpolated() needs values, all within the range.
  std::vector<double> Sites() const {
    const SplineBasis basis = Basis(0);
    std::vector<double> sites = GrevilleSites(basis);
    if (!periodic_) return sites;
    // The last `degree` basis functions are the first ones again, one period on. Four simple knots
    // in a cubic period make 7 functions but only 4 sites.
    sites.resize(sites.size() - degree_);
    for (double& site : sites) site = ParamRange::Periodic(range_).Wrap(site);
    return sites;
  }

  // `values` holds `dimension` numbers for each site, in the order of Sites(), and the knots must
  // not have changed since that call.
  Spline Interpolated(int dimension, std::vector<double> values) const {
    if (periodic_) return InterpolatedRound(dimension, values);
    const SplineBasis basis = Basis(0);
    return Interpolate(basis, GrevilleSites(basis), dimension, std::move(values));
  }

 private:
  // Never so short that the knots would count as too close, whatever the range.
  double ShortestSpan() const {
    return std::max(
        {kShortestSpan * range_.Length(), 1e-13 * std::abs(range_.high), 2 * kLeastKnotGap});
  }

  void Add(const std::vector<double>& values, int multiplicity) {
    for (double value : values) {
      // A knot already within ShortestSpan() stays where it is and keeps the greater multiplicity:
      // a break at a cubic's corner leaves its 3 alone. The size check lets both ends in even when
      // the range itself is that short. Values outside the range are dropped.
      const auto near = knots_.lower_bound(value - ShortestSpan());
      if (near != knots_.end() && near->first <= value + ShortestSpan() && knots_.size() >= 2) {
        near->second = std::max(near->second, multiplicity);
      } else if (range_.Contains(value)) {
        knots_[value] = multiplicity;
      }
    }
  }

  static std::vector<double> GrevilleSites(const SplineBasis& basis) {
    std::vector<double> sites;
    for (int index = 0; index < basis.Count(); ++index) sites.push_back(basis.Greville(index));
    return sites;
  }

  // Clamped, or periodic with `padding` further basis functions on either side.
  SplineBasis Basis(int padding) const {
    std::vector<Knot> distinct;
    for (const auto& [value, multiplicity] : knots_) distinct.push_back({value, multiplicity});
    if (!periodic_) {
      distinct.front().multiplicity = distinct.back().multiplicity = degree_ + 1;
      return SplineBasis::FromDistinct(degree_, distinct);
    }
    // One period, from the last occurrence of the low end to just before that of the high end.
    distinct.back().multiplicity = distinct.front().multiplicity - 1;
    distinct.front().multiplicity = 1;
    const std::vector<double> period = SplineBasis::FromDistinct(degree_, distinct).knots;
    const int count = static_cast<int>(period.size());
    SplineBasis basis{degree_, {}};
    for (int k = -degree_ - padding; k <= count + degree_ + padding; ++k) {
      // Wraps negative k as well: with 4 knots in the period, k = -3 gives index 1 and turns -1.
      const int index = (k % count + count) % count, turns = (k - index) / count;
      const double knot = period[index];
      // The high end of one turn and the low end of the next must be the same number. Both are
      // therefore computed as the same multiple of the range, as rounding could otherwise leave a
      // tiny span between them.
      const bool isSeam = knot == range_.low || knot == range_.high;
      basis.knots.push_back(isSeam ? range_.At(turns + (knot == range_.high ? 1 : 0))
                                   : knot + turns * range_.Length());
    }
    return basis;
  }

  // The influence of an end dies away within a few knots, so the middle of a clamped interpolant
  // of the repeated values is the periodic one, to rounding.
  Spline InterpolatedRound(int dimension, const std::vector<double>& values) const {
    // For a cubic with 4 sites the padding is 48, and the wide basis has 4 + 3 + 2 * 48 = 103
    // functions.
    const int padding = 16 * degree_, count = static_cast<int>(values.size()) / dimension;
    SplineBasis padded = Basis(padding);
    // Moved outwards by about one span, so that the degree + 1 equal knots at each end do not
    // coincide with a multiple knot beside them, which would leave a basis function without
    // support.
    const Interval reach = padded.Range().Grown(range_.Length() / count);
    std::fill_n(padded.knots.begin(), degree_ + 1, reach.low);
    std::fill_n(padded.knots.rbegin(), degree_ + 1, reach.high);
    std::vector<double> repeated;
    for (int k = 0; k < padded.Count(); ++k) {
      // Function k of the wide basis belongs to site k - padding, counted round the period.
      const auto first = values.begin() + ((k - padding) % count + count) % count * dimension;
      repeated.insert(repeated.end(), first, first + dimension);
    }
    const Spline wide = Interpolate(padded, GrevilleSites(padded), dimension, std::move(repeated));
    Spline result{Basis(0), dimension, {wide.At(padding), wide.At(padding + count)}};
    // Copied from the start of the period instead of read on from `wide`, where the next turn
    // agrees only to rounding, so the repeated coefficients are exactly equal.
    result.coefficients.insert(result.coefficients.end(), wide.At(padding),
                               wide.At(padding + degree_));
    return result;
  }

  int degree_, maxSpans_;
  Interval range_;
  bool periodic_;
  // Multiplicity by parameter. Basis() replaces those of the ends; in a periodic fit, the one at
  // the low end stands for the whole seam.
  std::map<double, int> knots_;
};

// Asks the function only once for each parameter. The values lie side by side in one array, and
// each parameter is found in a table of open addresses: a fit asks for many, mostly new.
class Samples {
 public:
  // Keeps a reference to the function, which must outlive this object.
  Samples(const VectorFunction& function, int dimension)
      : function_(function), dimension_(dimension), slots_(kFirstSlots) {}

  // Valid until the next new parameter is asked for.
  const double* At(double t) {
    std::size_t index = IndexOf(t);
    for (; slots_[index].start != kEmpty; index = (index + 1) & (slots_.size() - 1)) {
      if (slots_[index].t == t) return values_.data() + slots_[index].start;
    }
    const std::size_t start = values_.size();
    slots_[index] = {t, start};
    values_.resize(start + dimension_);
    function_(t, values_.data() + start);
    // At least half the slots stay empty, so every search ends: the 33rd parameter turns 64 slots
    // into 128. Growing moves only the slots, not the values.
    if (2 * ++count_ > slots_.size()) Grow();
    return values_.data() + start;
  }

 private:
  static constexpr std::size_t kEmpty = SIZE_MAX;
  // Has to be a power of two, as the size minus one serves as a bit mask; doubling keeps it so.
  static constexpr std::size_t kFirstSlots = 64;
  struct Slot {
    double t = 0;
    std::size_t start = kEmpty;
  };

  // Zeros of either sign are one parameter. The bits are mixed, since parameters often differ in
  // their highest bits only.
  std::size_t IndexOf(double t) const {
    std::uint64_t bits = t == 0 ? 0 : std::bit_cast<std::uint64_t>(t);
    bits = (bits ^ (bits >> 33)) * 0xFF51AFD7ED558CCDull;
    bits ^= bits >> 33;
    return static_cast<std::size_t>(bits) & (slots_.size() - 1);
  }

  void Grow() {
    std::vector<Slot> old(2 * slots_.size());
    // Swapped before the loop, because IndexOf() takes its mask from the new size.
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.start == kEmpty) continue;
      std::size_t index = IndexOf(slot.t);
      while (slots_[index].start != kEmpty) index = (index + 1) & (slots_.size() - 1);
      slots_[index] = slot;
    }
  }

  const VectorFunction& function_;
  std::size_t dimension_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::vector<double> values_;
};

// The greatest distance between corresponding runs of `pointDimension` numbers.
FitError EuclideanError(int dimension, int pointDimension) {
  // `dimension` must be a multiple of `pointDimension`, or the last run would read past the end.
  return [=](double, const double* exact, const double* fitted) {
    double greatest = 0;
    for (int start = 0; start < dimension; start += pointDimension) {
      double sum = 0;
      for (int k = start; k < start + pointDimension; ++k) sum += Square(exact[k] - fitted[k]);
      // std::max would pass over a NaN in silence, so whatever is not finite becomes infinity,
      // which then stays the greatest.
      greatest = std::isfinite(sum) ? std::max(greatest, sum) : kInfinity;
    }
    return std::sqrt(greatest);
  };
}

SplineFit Refine(FitKnots& knots, const VectorFunction& function, int dimension, double tolerance,
                 const FitError& errorAt) {
  // Outlives the rounds: a span that was not divided is tested at the same parameters again,
  // without new calls.
  Samples samples(function, dimension);
  std::vector<double> fitted;
  for (int round = 1;; ++round) {
    std::vector<double> values;
    for (double site : knots.Sites()) {
      const double* value = samples.At(site);
      // Copied at once, since the next call of At() may move the stored values.
      values.insert(values.end(), value, value + dimension);
    }
    SplineFit fit{knots.Interpolated(dimension, std::move(values)), 0, knots.IsPeriodic()};
    std::vector<std::pair<Interval, double>> failing;
    for (Interval span : knots.Spans()) {
      double worst = 0;
      for (double fraction : kTestFractions) {
        const double t = span.At(fraction);
        const double* exact = samples.At(t);
        fit.spline.EvaluateInto(t, fitted);
        const double error = errorAt(t, exact, fitted.data());
        worst = std::isfinite(error) ? std::max(worst, error) : kInfinity;
      }
      fit.error = std::max(fit.error, worst);
      // With a tolerance of 0.001, a span with an error of 0.0009 is still divided. If that proves
      // impossible, the result is within the tolerance all the same.
      if (worst > kSafety * tolerance) failing.emplace_back(span, worst);
    }
    // Division cannot mend a value that is not finite.
    if (fit.error == kInfinity || round == kMaxRounds) return fit;
    // A bad span spoils its neighbours, which may be good once it has been mended.
    bool divided = false;
    for (const auto& [span, error] : failing) {
      // Only spans within a hundredth of the worst error are divided: of errors 1, 0.02 and 0.005,
      // the last waits for the next round. The operator |= makes every such call happen, where ||
      // would stop at the first success.
      if (error >= 0.01 * fit.error) divided |= knots.Divide(span, error / tolerance);
    }
    // Either no span fails, or none of the chosen ones can be divided any more; fit.error tells
    // which.
    if (!divided) return fit;
  }
}

CurveFit AsCurveFit(SplineFit fit) {
  if (!fit.periodic) return {MakeBCurve(std::move(fit.spline)), fit.error};
  return {MakeBCurve({.spline = std::move(fit.spline), .periodic = true, .closed = true}),
          fit.error};
}

void Write(Vec3 point, double* values) {
  std::copy_n(std::array{point.x, point.y, point.z}.data(), 3, values);
}

// Refines the knots of `dir` for all the parameter lines through the other's sites at once.
SplineFit RefineAlong(ParamDir dir, FitKnots& knots, const std::vector<double>& lines,
                      const std::function<Vec3(Uv)>& function, double tolerance) {
  // All the lines form one function with three numbers for each, so they share one set of knots.
  // The error is that of the worst line, not a sum over them.
  const int dimension = 3 * static_cast<int>(lines.size());
  const VectorFunction row = [&](double t, double* values) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      Write(function(UvAlong(dir, t, lines[k])), values + 3 * k);
  };
  return Refine(knots, row, dimension, tolerance, EuclideanError(dimension, 3));
}

// `rows` interpolates along u, for each of the sites of `v`.
BSurfacePtr InterpolateAcross(const SplineFit& rows, const FitKnots& v) {
  // `v` must have the same sites as when `rows` was made, as each point in a row's coefficient
  // belongs to one of them.
  const int uCount = rows.spline.basis.Count(), siteCount = rows.spline.dimension / 3;
  // The coefficients regrouped by site of v. With 7 coefficients along u and 5 sites, this is 5
  // runs of 21 numbers, and each coefficient is then interpolated along v as if it were a point.
  std::vector<double> columns;
  for (int j = 0; j < siteCount; ++j) {
    for (int i = 0; i < uCount; ++i) {
      columns.insert(columns.end(), rows.spline.At(i) + 3 * j, rows.spline.At(i) + 3 * j + 3);
    }
  }
  const BSurfaceForm frame{.u = {rows.spline.basis, rows.periodic},
                           .v = {.basis = {}, .periodic = v.IsPeriodic()},
                           .vertices = {}};
  return MakeBSurface(
      WithTrueClosure(frame.With(ParamDir::kV, v.Interpolated(3 * uCount, std::move(columns)))));
}

// The errors along the two parameters add up in the middle of a span.
double ErrorBetweenLines(const Surface& surface, const std::function<Vec3(Uv)>& function,
                         const FitKnots& u, const FitKnots& v) {
  double worst = 0;
  const std::vector<Interval> vSpans = v.Spans();
  for (Interval uSpan : u.Spans()) {
    for (Interval vSpan : vSpans) {
      // Three points on the diagonal of each cell. The result is only reported; it leads to no
      // further division.
      for (double fraction : {0.15, 0.5, 0.85}) {
        const Uv uv = UvBox{uSpan, vSpan}.At(fraction, fraction);
        const double error = Distance(surface.Point(uv), function(uv));
        worst = std::isfinite(error) ? std::max(worst, error) : kInfinity;
      }
    }
  }
  return worst;
}

template <class FindFailures, class HoldsAt>
FitDomain DomainFrom(const ParamRange& param, std::vector<double> breaks, int degree,
                     const FindFailures& failures, const HoldsAt& holdsAt) {
  // Taken before `breaks` is moved into the domain.
  const Interval interval{breaks.front(), breaks.back()};
  FitDomain domain{
      .breaks = std::move(breaks),
      .corners = failures(Continuity::kC1),
      .periodic = param.IsOnePeriod(interval) && holdsAt(interval.low, Continuity::kC1),
      .degree = degree,
      .joints = failures(Continuity::kC2)};
  // The seam is smooth enough to stay periodic but its second derivative jumps. As a joint at the
  // low end it becomes a knot of multiplicity degree - 1 there.
  if (domain.periodic && !holdsAt(interval.low, Continuity::kC2)) {
    domain.joints.insert(domain.joints.begin(), interval.low);
  }
  return domain;
}

}  // namespace

SplineFit FitSpline(const VectorFunction& function, int dimension, const FitDomain& domain,
                    double tolerance, const FitError& error) {
  FitKnots knots(domain);
  return Refine(knots, function, dimension, tolerance,
                error ? error : EuclideanError(dimension, dimension));
}

CurveFit FitCurve(const std::function<Vec3(double)>& function, const FitDomain& domain,
                  double tolerance) {
  return AsCurveFit(FitSpline([&](double t, double* values) { Write(function(t), values); }, 3,
                              domain, tolerance));
}

CurveFit FitUvCurve(const std::function<Uv(double)>& function, const Surface& surface,
                    const FitDomain& domain, double tolerance) {
  const auto write = [&](double t, double* values) {
    const Uv uv = function(t);
    values[0] = uv.u;
    values[1] = uv.v;
  };
  // Compares points on the surface, so where it moves 10 units for each unit of u, a slip of 0.001
  // in u counts as 0.01.
  const auto error = [&](double, const double* exact, const double* fitted) {
    return Distance(surface.Point({exact[0], exact[1]}), surface.Point({fitted[0], fitted[1]}));
  };
  return AsCurveFit(FitSpline(write, 2, domain, tolerance, error));
}

SurfaceFit FitSurface(const std::function<Vec3(Uv)>& function, const FitDomain& u,
                      const FitDomain& v, double tolerance) {
  constexpr int kMaxAlternations = 4;
  const auto limited = [](FitDomain domain) {
    domain.maxSpans = std::min(domain.maxSpans, kMaxSurfaceSpans);
    return FitKnots(domain);
  };
  FitKnots uKnots = limited(u), vKnots = limited(v);
  // The two directions together may use 0.9 of the tolerance, which leaves a little for the errors
  // between the lines.
  const double share = 0.45 * tolerance;
  SplineFit rows = RefineAlong(ParamDir::kU, uKnots, vKnots.Sites(), function, share);
  double vError = 0;
  for (int alternation = 0; alternation < kMaxAlternations; ++alternation) {
    const std::size_t vCount = vKnots.Sites().size();
    vError = RefineAlong(ParamDir::kV, vKnots, uKnots.Sites(), function, share).error;
    // Knots are only ever added, so an equal count means the same sites, and `rows` still fits
    // them. Otherwise the rows are made anew. However the loop ends, `rows` holds one point for
    // each present site of v, as InterpolateAcross() requires.
    if (vKnots.Sites().size() == vCount) break;
    const std::size_t uCount = uKnots.Sites().size();
    rows = RefineAlong(ParamDir::kU, uKnots, vKnots.Sites(), function, share);
    // The lines along v were fitted through these same sites of u, so vError still holds. If the
    // alternations run out first, it may refer to fewer lines, and the check between the lines has
    // to show what that missed.
    if (uKnots.Sites().size() == uCount) break;
  }
  const BSurfacePtr surface = InterpolateAcross(rows, vKnots);
  return {surface,
          std::max({rows.error, vError, ErrorBetweenLines(*surface, function, uKnots, vKnots)})};
}

FitDomain DomainOf(const Curve& curve, Interval interval, int degree) {
  return DomainFrom(
      curve.Param(), curve.Breaks(interval), degree,
      [&](Continuity level) { return FindDiscontinuities(curve, interval, level); },
      [&](double t, Continuity level) { return IsContinuousAt(curve, t, level); });
}

FitDomain DomainOf(const Surface& surface, ParamDir dir, const UvBox& box, int degree) {
  return DomainFrom(
      surface.Param(dir), surface.Breaks(dir, box[dir]), degree,
      [&](Continuity level) { return FindDiscontinuities(surface, dir, box, level); },
      [&](double t, Continuity level) {
        // The seam is judged over the box's stretch of the other parameter, not at a single point.
        return IsContinuousAt(surface, dir, t, box[Other(dir)], level);
      });
}

}  // namespace standin
