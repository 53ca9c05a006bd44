/*
 * Searches and edits knots held as distinct values with multiplicities, and answers questions
 * about the expanded sequence by summing the multiplicities on demand. The list must stay
 * ascending because the search is binary; InsertKnotAt puts a record where it is told without
 * comparing values.
 */
#include "core/kw/spline/knot_vector.h"

#include <algorithm>
#include <cmath>

namespace mendrix {

bool KnotVector::FindKnot(double t, int& index) const {
  const auto found = std::ranges::lower_bound(knots, t, {}, &KnotRecord::value);
  index = static_cast<int>(found - knots.begin());
  return found != knots.end() && std::abs(found->value - t) < tolerance;
}

int KnotVector::StartKnotIndex() const {
  if (Order() < 1) return -1;
  int sum = 0;
  for (int k = 0; k < DistinctCount(); ++k) {
    // For order 4, multiplicities 4, 1, 4 stop at index 0, while seven simple knots stop at index
    // 3.
    sum += knots[k].multiplicity;
    if (sum >= Order()) return k;
  }
  return DistinctCount() - 1;
}

int KnotVector::EndKnotIndex() const {
  if (Order() < 1) return DistinctCount();
  int sum = 0;
  for (int k = DistinctCount() - 1; k >= 0; --k) {
    sum += knots[k].multiplicity;
    if (sum >= Order()) return k;
  }
  return 0;
}

bool KnotVector::IsClamped() const {
  return !knots.empty() && knots.front().multiplicity == Order() &&
         knots.back().multiplicity == Order();
}

int KnotVector::KnotCount() const {
  int count = 0;
  for (const KnotRecord& knot : knots) count += knot.multiplicity;
  return count;
}

double KnotVector::KnotAt(int i) const {
  if (knots.empty() || i < 0) return 0.0;
  int reached = -1;
  for (const KnotRecord& knot : knots) {
    // The last expanded index covered so far: multiplicities 4, 1, 4 give 3, 4, 8, so entry 4 is
    // the second knot.
    reached += knot.multiplicity;
    if (reached >= i) return knot.value;
  }
  return knots.back().value;
}

std::vector<double> KnotVector::Expanded() const {
  std::vector<double> sequence;
  sequence.reserve(static_cast<std::size_t>(std::max(KnotCount(), 0)));
  for (const KnotRecord& knot : knots)
    sequence.insert(sequence.end(), std::max(knot.multiplicity, 0), knot.value);
  return sequence;
}

int KnotVector::ReduceMultiplicity(int k, int r) {
  // Equality falls through to the erase: 3 less 3 removes the knot, and the distinct knots after k
  // move down by one index.
  if (knots[k].multiplicity > r) return knots[k].multiplicity -= r;
  knots.erase(knots.begin() + k);
  return 0;
}

int KnotVector::AddMultiplicity(int k, int amount) { return knots[k].multiplicity += amount; }

void KnotVector::InsertKnotAt(int k, const KnotRecord& record) {
  knots.insert(knots.begin() + k, record);
}

}  // namespace mendrix
