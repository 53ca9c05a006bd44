#include "geometry/spline.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace standin {

SplineBasis SplineBasis::FromDistinct(int degree, std::span<const Knot> distinct) {
  SplineBasis basis{degree, {}};
  for (const Knot& knot : distinct) {
    basis.knots.insert(basis.knots.end(), knot.multiplicity, knot.value);
  }
  return basis;
}

SplineBasis SplineBasis::Clamped(int degree, std::span<const double> breaks,
                                 int interiorMultiplicity) {
  std::vector<Knot> distinct;
  for (double value : breaks) distinct.push_back({value, interiorMultiplicity});
  distinct.front().multiplicity = distinct.back().multiplicity = degree + 1;
  return FromDistinct(degree, distinct);
}

std::vector<Knot> SplineBasis::Distinct() const {
  std::vector<Knot> distinct;
  for (double value : knots) {
    if (distinct.empty() || distinct.back().value != value) distinct.push_back({value, 0});
    ++distinct.back().multiplicity;
  }
  return distinct;
}

int SplineBasis::MultiplicityOf(double t) const {
  const auto [first, last] = std::equal_range(knots.begin(), knots.end(), t);
  return static_cast<int>(last - first);
}

std::vector<double> SplineBasis::Breaks() const { return BreaksIn(*this, false, Range()); }

double SplineBasis::Greville(int index) const {
  double offsets = 0;
  for (int k = 2; k <= degree; ++k) offsets += knots[index + k] - knots[index + 1];
  return knots[index + 1] + offsets / degree;
}

int SplineBasis::FindSpan(double t, Side side) const {
  const double *first = knots.data() + degree + 1, *last = knots.data() + Count();
  const double* next =
      side == Side::kAbove ? std::upper_bound(first, last, t) : std::lower_bound(first, last, t);
  while (next < last && *next <= knots[degree]) ++next;
  while (next > first && next[-1] >= *last) --next;
  return static_cast<int>(next - knots.data()) - 1;
}

namespace {

// Whether FindSpan would find the span `near`, for knots that ascend. Within [degree + 1, Count())
// the search would stop at near + 1, which is where the stretch ends when near is the last span;
// the span is not empty, so it lies within the range, and neither end would move it.
inline bool HoldsSpan(const SplineBasis& basis, double t, Side side, int near) {
  if (!(near >= basis.degree && near < basis.Count())) return false;
  const double low = basis.knots[near], high = basis.knots[near + 1];
  return side == Side::kAbove ? low <= t && t < high : low < t && t <= high;
}

}  // namespace

int SplineBasis::FindSpanNear(double t, Side side, int near) const {
  return HoldsSpan(*this, t, side, near) ? near : FindSpan(t, side);
}

namespace {

// Each level raises the degree by one. A derivative of order k takes the values of k levels before
// the last and carries them through the remaining levels by differences. The usual degrees and
// orders are fixed when compiled, so that the loops unroll; -1 takes them from the arguments.
// Functions are taken two at a time, each lane with the arithmetic of one function, and a level
// with an odd count stores its last function with the new one beside it, so that the next level
// reads in pairs what was stored in pairs. The inverses of the knot differences are read from
// `inverses`, in the order of SplineBasis::Inverses.
template <int kDegree, int kOrder>
void EvaluateBasis(const double* after, double t, int anyDegree, int anyOrder,
                   const double* inverses, BasisValues& values) {
  const int degree = kDegree >= 0 ? kDegree : anyDegree;
  const int order = kOrder >= 0 ? kOrder : anyOrder;
  const int highest = std::min(order, degree);
  const auto load = [](const double* from) {
    Pair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
  };
  const auto store = [](double* to, Pair pair) { std::memcpy(to, &pair, sizeof pair); };
  for (int k = degree + 1; k <= order; ++k) std::fill_n(values[k], degree + 1, 0.0);
  values[0][0] = 1;
  // A fixed degree unrolls whole, so that each level's knots and carried values stay in registers
  // and no loop is counted.
#pragma GCC unroll 16
  for (int level = 1; level <= degree; ++level) {
    const int newest = degree - level + 1;
    if (newest <= order) {
      // A fixed degree copies the whole row, which takes no call; what lies beyond the level is
      // written over before anything reads it.
      if constexpr (kDegree >= 0) {
        std::memcpy(values[newest], values[0], sizeof(double) * (kDegree + 1));
      } else {
        std::copy_n(values[0], level, values[newest]);
      }
    }
    const double* const inverseOf = inverses + level * (level - 1) / 2;
    double carried[4] = {0, 0, 0, 0};
    int r = 0;
#pragma GCC unroll 8
    for (; r + 1 < level; r += 2) {
      const Pair low = load(after + r - level), high = load(after + r);
      const Pair inverse = load(inverseOf + r);
      const Pair share = load(values[0] + r) * inverse;
      const Pair falling = (t - low) * share;
      store(values[0] + r, Pair{carried[0], falling[0]} + (high - t) * share);
      carried[0] = falling[1];
#pragma GCC unroll 3
      for (int k = newest; k <= highest; ++k) {
        const Pair difference = level * inverse * load(values[k] + r);
        store(values[k] + r, Pair{carried[k], difference[0]} - difference);
        carried[k] = difference[1];
      }
    }
    if (r == level) {
      values[0][level] = carried[0];
      for (int k = newest; k <= highest; ++k) values[k][level] = carried[k];
      continue;
    }
    const double low = after[r - level], high = after[r];
    const double inverse = inverseOf[r];
    const double share = values[0][r] * inverse;
    store(values[0] + r, Pair{carried[0] + (high - t) * share, (t - low) * share});
    for (int k = newest; k <= highest; ++k) {
      const double difference = level * inverse * values[k][r];
      store(values[k] + r, Pair{carried[k] - difference, difference});
    }
  }
}

using BasisEvaluator = void (*)(const double*, double, int, int, const double*, BasisValues&);

template <int kDegree>
constexpr std::array<BasisEvaluator, 4> kOrdersOf = {
    EvaluateBasis<kDegree, 0>, EvaluateBasis<kDegree, 1>, EvaluateBasis<kDegree, 2>,
    EvaluateBasis<kDegree, 3>};

// The profiles of translated surfaces of revolution reach degree 12.
constexpr int kFixedDegrees = 15;
constexpr std::array<std::array<BasisEvaluator, 4>, kFixedDegrees + 1> kEvaluators = {
    kOrdersOf<0>,  kOrdersOf<1>,  kOrdersOf<2>,  kOrdersOf<3>, kOrdersOf<4>,  kOrdersOf<5>,
    kOrdersOf<6>,  kOrdersOf<7>,  kOrdersOf<8>,  kOrdersOf<9>, kOrdersOf<10>, kOrdersOf<11>,
    kOrdersOf<12>, kOrdersOf<13>, kOrdersOf<14>, kOrdersOf<15>};

// The functions span - degree to span at t, by the evaluator of the degree and order where both are
// fixed.
inline void EvaluateSpan(const SplineBasis& basis, int span, double t, int order,
                         const double* inverses, BasisValues& values) {
  const int degree = basis.degree;
  const double* const after = basis.knots.data() + span + 1;
  if (degree >= 0 && degree <= kFixedDegrees && order >= 0 && order <= 3) {
    return kEvaluators[degree][order](after, t, degree, order, inverses, values);
  }
  EvaluateBasis<-1, -1>(after, t, degree, order, inverses, values);
}

}  // namespace

// The evaluators read the inverses of the knot differences, so those of the span come first.
void SplineBasis::Evaluate(int span, double t, int order, BasisValues& values) const {
  double inverses[kMaxDegree * (kMaxDegree + 1) / 2];
  Inverses(span, inverses);
  EvaluateSpan(*this, span, t, order, inverses, values);
}

void SplineBasis::Evaluate(int span, double t, int order, BasisValues& values,
                           const double* inverses) const {
  EvaluateSpan(*this, span, t, order, inverses, values);
}

void SplineBasis::Inverses(int span, double* inverses) const {
  const double* const after = knots.data() + span + 1;
  for (int level = 1; level <= degree; ++level) {
    for (int r = 0; r < level; ++r) *inverses++ = 1 / (after[r] - after[r - level]);
  }
}

void LastBasisValues::Refresh(const SplineBasis& basis, double t, int order, Side side) {
  // HoldsSpan of the last span, from the knots kept for it.
  const bool holds =
      side == Side::kAbove ? spanLow_ <= t && t < spanHigh_ : spanLow_ < t && t <= spanHigh_;
  if (!holds) {
    span_ = basis.FindSpan(t, side);
    const bool isKept = ascends_ && span_ >= basis.degree && span_ < basis.Count();
    spanLow_ = isKept ? basis.knots[span_] : std::numeric_limits<double>::quiet_NaN();
    spanHigh_ = isKept ? basis.knots[span_ + 1] : std::numeric_limits<double>::quiet_NaN();
  }
  if (basis.degree > kKeptDegree) return basis.Evaluate(span_, t, order, values_);
  if (span_ != inverseSpan_) {
    basis.Inverses(span_, inverses_);
    inverseSpan_ = span_;
  }
  EvaluateSpan(basis, span_, t, order, inverses_, values_);
}

std::vector<double> Spline::Evaluate(double t, int order, Side side) const {
  std::vector<double> value;
  EvaluateInto(t, value, order, side);
  return value;
}

void Spline::EvaluateInto(double t, std::vector<double>& value, int order, Side side) const {
  const int span = basis.FindSpan(t, side);
  BasisValues weights;
  basis.Evaluate(span, t, order, weights);
  value.assign(dimension, 0.0);
  for (int r = 0; r <= basis.degree; ++r) {
    const double* coefficient = At(span - basis.degree + r);
    for (int k = 0; k < dimension; ++k) value[k] += weights[order][r] * coefficient[k];
  }
}

std::vector<double> BreaksIn(const SplineBasis& basis, bool periodic, Interval interval) {
  const Interval range = basis.Range();
  const double period = range.Length();
  std::vector<double> breaks{interval.low};
  const auto addShifted = [&](double shift) {
    // Shifted knots are rounded: one that is an end of the interval must not come twice.
    const double rounding = shift == 0 ? 0 : 1e-14 * (std::abs(shift) + std::abs(range.low));
    const auto last = basis.knots.begin() + basis.Count();
    for (auto knot =
             std::lower_bound(basis.knots.begin() + basis.degree, last, interval.low - shift);
         knot != last && *knot + shift < interval.high - rounding; ++knot) {
      const bool isSpanBorder = periodic || (*knot > range.low && *knot < range.high);
      if (isSpanBorder && *knot + shift > breaks.back() + rounding) breaks.push_back(*knot + shift);
    }
  };
  if (periodic) {
    const double firstPeriod = std::floor(range.FractionOf(interval.low));
    for (int k = 0; k < kMostPeriods && range.low + (firstPeriod + k) * period < interval.high;
         ++k) {
      addShifted((firstPeriod + k) * period);
    }
  } else {
    addShifted(0);
  }
  breaks.push_back(interval.high);
  return breaks;
}

}  // namespace standin
