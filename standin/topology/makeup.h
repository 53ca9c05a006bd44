// What a value worked out from the model is read from, to tell when it must be worked out again.
#pragma once

#include <memory>
#include <vector>

#include "model/geom.h"
#include "topology/records.h"

namespace standin {

// Numbers and geometry values, compared as they were read. It shares the values, so that no other
// value can come to lie at the address of one.
class Makeup {
 public:
  // Lets go of the geometry, and keeps the room.
  void Clear() {
    numbers_.clear();
    values_.clear();
  }

  template <class... Numbers>
  void Add(Numbers... numbers) {
    (numbers_.push_back(numbers), ...);
  }

  void AddValue(std::shared_ptr<const void> value) { values_.push_back(std::move(value)); }

  // The curve's tag and, if it has one, its value, sense and trim.
  void AddCurve(const CurveLink& link) {
    Add(link.curve);
    if (!link.curve) return;
    AddValue(CurveOf(link.curve));
    Add(link.sense, link.interval.low, link.interval.high);
  }

  friend bool operator==(const Makeup&, const Makeup&) = default;

 private:
  std::vector<double> numbers_;
  std::vector<std::shared_ptr<const void>> values_;
};

}  // namespace standin
