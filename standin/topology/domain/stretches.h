// Intervals of one parameter sorted by where they lie.
#pragma once

#include <span>
#include <vector>

#include "geometry/box.h"

namespace standin {

// Cuts the range of one parameter that a set of intervals spans into even stretches, and lists the
// intervals that reach into each, so that those that may hold a value are found at once: a ray of
// a winding meets only a few of the steps of a long trace, or of the holes of a plate.
class Stretches {
 public:
  Stretches() = default;
  // An empty interval holds nothing; one with an end that is not finite may hold anything.
  explicit Stretches(std::span<const Interval> intervals);

  // Calls visit(index) for each interval that holds the value, and for some others.
  template <class Visit>
  void ForEachHolding(double value, Visit&& visit) const {
    if (!firsts_.empty()) {
      const int stretch = Of(value);
      for (int at = firsts_[stretch]; at < firsts_[stretch + 1]; ++at) visit(indices_[at]);
    }
    for (const int index : unbounded_) visit(index);
  }

 private:
  // Never falls as the value rises, so that a stretch that holds a value holds each interval that
  // does.
  int Of(double value) const;
  // For each interval that is bounded and not empty, calls visit(stretch) for each stretch from
  // that of its low end to that of its high end.
  template <class Visit>
  void ForEachStretchOf(std::span<const Interval> intervals, Visit&& visit) const;

  double low_ = 0;
  double perLength_ = 0;      // stretches per unit of the parameter
  std::vector<int> firsts_;   // into `indices_`, for each stretch and one past the last
  std::vector<int> indices_;  // ascending within each stretch
  std::vector<int> unbounded_;
};

}  // namespace standin
