// The two encodings of a transmitted part, which is a sequence of records: a word, then values.
//
// As text a record is a line, its items parted by spaces, and numbers read back exactly. In binary
// a word is a string, an int takes 4 bytes and a double 8, in the machine's order. A string is its
// length followed by its bytes, and a list its length followed by its items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/box.h"
#include "geometry/transform.h"

namespace standin {

enum class Encoding { kText, kBinary };

class Writer {
 public:
  explicit Writer(Encoding encoding) : encoding_(encoding) {}

  template <class... Values>
  void Record(std::string_view word, const Values&... values) {
    Begin(word);
    Add(values...);
  }

  // Continues the record.
  template <class... Values>
  void Add(const Values&... values) {
    (Put(values), ...);
  }

  std::string Finish();

 private:
  void Begin(std::string_view word);
  void Put(int value);
  void Put(double value);
  void Put(const std::string& bytes);
  void Put(Vec3 vector) { Add(vector.x, vector.y, vector.z); }
  void Put(Interval interval) { Add(interval.low, interval.high); }
  void Put(const Axis& axis) { Add(axis.location, axis.direction); }
  void Put(const Frame& frame) { Add(frame.location, frame.axis, frame.reference); }

  template <class T>
  void Put(const std::vector<T>& items) {
    Put(static_cast<int>(items.size()));
    for (const T& item : items) Put(item);
  }

  template <class Number>
  void PutNumber(Number value);

  Encoding encoding_;
  std::string bytes_;
};

}  // namespace standin
