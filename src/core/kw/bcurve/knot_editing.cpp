/*
 * Edits a cached B-curve by changing knots and control points in step, so that the knot count
 * stays the point count plus the degree plus one. Knots are stored as distinct values with
 * multiplicities, while the formulas index the expanded sequence U; sums of multiplicities lead
 * from one to the other. InsertKnot is the shared building block and keeps the shape. The corner
 * cut follows it by dropping the corner point, and InsertEndKnots follows it by unclamping the
 * curve into a periodic one.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/kw/bcurve/bcurve.h"
#include "core/util/vector/vector3.h"

namespace mendrix {
namespace {

// Distinct knots closer than this are one knot after unclamping.
constexpr double kKnotMergeGap = 1e-11;
constexpr double kCutBefore = 0.9;  // of the span before the corner, from its start
constexpr double kEndKnotNear = 0.05;
constexpr double kEndKnotFar = 0.1;

// U[i], reading positions beyond either end as the end knots.
class Sequence {
 public:
  explicit Sequence(const KnotVector& knots) : values_(knots.Expanded()) {}
  double operator[](int i) const {
    if (values_.empty()) return 0.0;
    return values_[static_cast<std::size_t>(
        std::clamp(i, 0, static_cast<int>(values_.size()) - 1))];
  }
  int Size() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<double> values_;
};

// Less one, this is the position in U of the last copy of that knot: multiplicities 4, 1, 4 and
// lastKnot 1 give 5, and U[4] is its last copy.
int MultiplicitySum(const KnotVector& knots, int lastKnot) {
  int sum = 0;
  for (int k = 0; k <= lastKnot; ++k) sum += knots.knots[k].multiplicity;
  return sum;
}

// One Boehm insertion of t in the span that ends at U[s + 1]: p - 1 points are replaced by p.
// False, changing nothing, when a span it needs is empty or the points do not reach.
bool InsertOnce(BCurveCache& cache, double t, int s) {
  const int p = cache.Degree();
  if (s - p < 0 || s >= cache.PointCount()) return false;
  const Sequence u(cache.knots);
  ControlPointArray blended(static_cast<std::size_t>(p));
  // For degree 2, U = 0 0 0 1 1 1, t = 0.5 and s = 2, the blends are the midpoints of P0 P1 and of
  // P1 P2, and they take the place of P1. They are built apart from the points, so a refusal
  // midway changes nothing.
  for (int j = 0; j < p; ++j) {
    const double a = u[s + 1 + j - p], b = u[s + 1 + j];
    if (b - a <= 0) return false;
    const double alpha = (b - t) / (b - a);
    blended[j] = alpha * cache.points[s - p + j] + (1 - alpha) * cache.points[s - p + j + 1];
  }
  auto& points = cache.points;
  points.insert(points.begin() + (s - p + 1), blended[0]);
  std::copy(blended.begin() + 1, blended.end(), points.begin() + (s - p + 2));
  return true;
}

}  // namespace

bool BCurveCache::FindSpan(double t, int& span) const {
  span = 0;
  const int n = PointCount(), p = Degree();
  if (n < 1 || knots.knots.empty() || p < 0 || knots.KnotCount() < n + p + 1) return false;
  const Sequence u(knots);
  if (t >= u[n]) {
    span = n - 1;
    return true;
  }
  if (t < u[p]) {
    span = p;
    return true;
  }
  int low = p, high = n, mid = (low + high) / 2;
  // A knot belongs to the span it begins: with degree 2 and U = 0 0 0 1 2 2 2, t = 1 gives span 3.
  // The two cases above leave t between U[p] and U[n], which the search needs in order to end.
  while (t < u[mid] || t >= u[mid + 1]) {
    (u[mid] > t ? high : low) = mid;
    mid = (low + high) / 2;
  }
  span = mid;
  return true;
}

bool BCurveCache::BasisFunctions(int span, double t, std::vector<double>& basis) const {
  const int p = Degree();
  const Sequence u(knots);
  basis.assign(static_cast<std::size_t>(p + 1), 0.0);
  basis[0] = 1.0;
  std::vector<double> left(static_cast<std::size_t>(p + 1)), right(left);
  for (int j = 1; j <= p; ++j) {
    left[j] = t - u[span + 1 - j];
    right[j] = u[span + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = basis[r] / (right[r + 1] + left[j - r]);
      basis[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    basis[j] = saved;
  }
  return true;
}

bool BCurveCache::Evaluate(double t, MX_VECTOR_t& point) const {
  int span = 0;
  if (!FindSpan(t, span)) return false;
  std::vector<double> basis;
  BasisFunctions(span, t, basis);
  ControlPoint sum;
  for (int j = 0; j <= Degree(); ++j) sum += basis[j] * points[span - Degree() + j];
  point = sum.Cartesian(rational);
  return true;
}

// Here r is the multiplicity to reach, not the number to add, so a knot already at r stays as it
// is. The points change before the knots do, and a refused insertion therefore leaves their counts
// matched.
void BCurveCache::InsertKnot(double t, int r) {
  int k = 0;
  const bool found = knots.FindKnot(t, k);
  if (k == 0) return;
  if (!found) {
    if (!InsertOnce(*this, t, MultiplicitySum(knots, k - 1) - 1)) return;
    knots.InsertKnotAt(k, {t, 1});
  }
  for (int s = MultiplicitySum(knots, k) - 1; knots.knots[k].multiplicity < r; ++s) {
    if (!InsertOnce(*this, t, s)) return;
    knots.AddMultiplicity(k, 1);
  }
}

int BCurveCache::CornerPointIndex(int k) const {
  const int c = MultiplicitySum(knots, k) - 1 - Degree();
  return c >= 0 && c < PointCount() ? c : -1;
}

// The angle between the polygon legs into and out of the corner: 0 where they run straight on, pi
// / 2 at a square turn. A knot that cannot be measured as a corner gets pi, which is over any
// smaller limit.
double KW_BCurve::TangentAngleAtKnot(const BCurveCache& cache, double t) {
  int k = 0;
  if (!cache.knots.FindKnot(t, k) || cache.knots.knots[k].multiplicity < cache.Degree())
    return std::numbers::pi;
  const int n = cache.PointCount(), c = cache.CornerPointIndex(k);
  if (c < 0 || n < 3) return std::numbers::pi;
  const int previous = c == 0 ? n - 2 : c - 1;
  const int next = c == n - 1 ? 1 : c + 1;
  const auto at = [&](int i) { return Vector3(cache.points[i].Cartesian(cache.rational)); };
  return (at(c) - at(previous)).AngleTo(at(next) - at(c));
}

bool KW_BCurve::RemoveKnotPoint(BCurveCache& cache, double t) {
  int k = 0;
  if (!cache.knots.FindKnot(t, k) || cache.knots.knots[k].multiplicity < cache.Degree())
    return false;
  const int c = cache.CornerPointIndex(k);
  if (c < 0) return false;
  cache.points.erase(cache.points.begin() + c);
  cache.knots.ReduceMultiplicity(k, 1);
  return true;
}

// True also where the turn is over the limit and nothing is cut; false means that t is not an
// interior knot.
bool BCurveCache::CutCornerAtKnot(double t, double angleLimit) {
  if (KW_BCurve::TangentAngleAtKnot(*this, t) > angleLimit) return true;
  int k = 0;
  if (!knots.FindKnot(t, k) || k <= knots.StartKnotIndex() || k >= knots.EndKnotIndex())
    return false;
  const double before = knots.knots[k - 1].value, after = knots.knots[k + 1].value;
  InsertKnot(before + kCutBefore * (t - before), 1);
  InsertKnot(t + (1 - kCutBefore) * (after - t), 1);
  KW_BCurve::RemoveKnotPoint(*this, t);
  return true;
}

bool BCurveCache::ClosePolygon() {
  if (points.empty()) return false;
  points.back() = points.front();
  closed = true;
  return true;
}

bool BCurveCache::InsertEndKnots(int divisor) {
  const int p = Degree();
  const auto& distinct = knots.knots;
  if (distinct.size() < 2 || distinct.front().multiplicity != p + 1 ||
      distinct.back().multiplicity != p + 1)
    return false;
  // Read into values first, because distinct refers to the very list that the insertions below
  // change.
  const double start = distinct[0].value, firstSpan = distinct[1].value - distinct[0].value;
  const double end = distinct.back().value;
  const double lastSpan = end - distinct[distinct.size() - 2].value;
  // From degree 2 up the two add to p, so the far knot at the start reaches U[2p]. The p points
  // that unclamping moves there act no further than that, and the end mirrors it. Any change of
  // shape thus stays within a tenth of the end span, or less with a larger divisor.
  const auto [nearMultiplicity, farMultiplicity] = p == 2   ? std::pair{1, 1}
                                                   : p == 3 ? std::pair{1, 2}
                                                            : std::pair{2, p - 2};
  InsertKnot(start + kEndKnotNear / divisor * firstSpan, nearMultiplicity);
  InsertKnot(start + kEndKnotFar / divisor * firstSpan, farMultiplicity);
  InsertKnot(end - kEndKnotFar / divisor * lastSpan, farMultiplicity);
  InsertKnot(end - kEndKnotNear / divisor * lastSpan, nearMultiplicity);
  return UnclampToPeriodic();
}

bool BCurveCache::UnclampToPeriodic() {
  const int p = Degree(), n = PointCount();
  if (p < 1 || n < 2 * p || !knots.IsClamped() || knots.KnotCount() != n + p + 1) return false;
  std::vector<double> u = knots.Expanded();
  auto& P = points;

  for (int i = 0; i <= p - 2; ++i) {
    // Spacing is borrowed from the other end: with degree 2, U = 0 0 0 1 2 2 2 becomes -2 -1 0 1 2
    // 3 4. Because j runs down, P[j + 1] is finished for this pass before P[j] uses it.
    u[p - i - 1] = u[p - i] - (u[n - i] - u[n - i - 1]);
    for (int j = i; j >= 0; --j) {
      const double alpha = (u[p] - u[p + j - i - 1]) / (u[p + j + 1] - u[p + j - i - 1]);
      P[j] = (1 / (1 - alpha)) * (P[j] - alpha * P[j + 1]);
    }
  }
  u[0] = u[1] - (u[n - p + 1] - u[n - p]);
  for (int i = 0; i <= p - 2; ++i) {
    u[n + i + 1] = u[n + i] + (u[p + i + 1] - u[p + i]);
    for (int j = i; j >= 0; --j) {
      const int q = n - 1 - j;
      const double alpha = (u[n] - u[q]) / (u[q + i + 2] - u[q]);
      P[q] = (1 / alpha) * (P[q] - (1 - alpha) * P[q - 1]);
    }
  }
  u[n + p] = u[n + p - 1] + (u[2 * p] - u[2 * p - 1]);

  std::vector<KnotRecord> distinct;
  int groupSize = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    ++groupSize;
    if (i + 1 == u.size() || std::abs(u[i + 1] - u[i]) >= kKnotMergeGap) {
      distinct.push_back({u[i], groupSize});
      groupSize = 0;
    }
  }
  // Up to here the curve between U[p] and U[n] has kept its shape. Averaging makes the first p
  // points equal to the last p, as a periodic curve needs, and bends a curve whose ends did not
  // agree already.
  for (int j = 0; j < p; ++j) P[j] = P[n - p + j] = 0.5 * (P[j] + P[n - p + j]);

  KnotVector unclamped(static_cast<unsigned>(p));
  unclamped.knots = std::move(distinct);
  knots = unclamped;
  periodic = true;
  return true;
}

}  // namespace mendrix
