// The knots of a B-spline cache: distinct values with their multiplicities.
#pragma once

#include <vector>

namespace mendrix {

struct KnotRecord {
  double value = 0.0;
  int multiplicity = 0;
};

// The expanded knot sequence repeats each distinct value as often as its multiplicity says.
class KnotVector {
 public:
  static constexpr double kDefaultTolerance = 1e-8;

  explicit KnotVector(unsigned degree = 0) : degree(degree) {}
  // A copy takes the default tolerance, an assignment the source's.
  KnotVector(const KnotVector& other) : degree(other.degree), knots(other.knots) {}
  KnotVector& operator=(const KnotVector& other) = default;

  // The first distinct knot not below t: its index (the count when there is none), and whether it
  // lies within the tolerance of t. A knot just below t is not compared.
  bool FindKnot(double t, int& index) const;

  // The distinct knot at which the multiplicities, summed from the first knot, reach the order;
  // -1 for a degree that has no order. EndKnotIndex sums from the last knot (the count for a
  // degree without order).
  int StartKnotIndex() const;
  int EndKnotIndex() const;
  // Whether both end knots have the order as their multiplicity.
  bool IsClamped() const;

  // The length of the expanded sequence.
  int KnotCount() const;
  // Entry i of the expanded sequence; the last knot for i at the end or beyond, 0.0 for a negative
  // i or without knots.
  double KnotAt(int i) const;
  // The expanded sequence.
  std::vector<double> Expanded() const;

  // Lowers the multiplicity of distinct knot k by r and answers the new one; a knot whose
  // multiplicity would not stay positive is removed, and the answer is 0.
  int ReduceMultiplicity(int k, int r);
  // Adds the signed amount to the multiplicity of distinct knot k, and answers the new one.
  int AddMultiplicity(int k, int amount);
  // Inserts before distinct knot k; k equal to the count appends.
  void InsertKnotAt(int k, const KnotRecord& record);

  int Order() const { return static_cast<int>(degree) + 1; }
  int DistinctCount() const { return static_cast<int>(knots.size()); }

  unsigned degree = 0;
  std::vector<KnotRecord> knots;  // ascending
  double tolerance = kDefaultTolerance;
};

}  // namespace mendrix
