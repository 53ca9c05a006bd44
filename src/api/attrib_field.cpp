#include "api/attrib_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "kernel/collect.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

template <class Value>
std::vector<Value> ReadList(int (*ask)(MX_ATTRIB_t, int, int*, Value**), MX_ATTRIB_t attrib,
                            int field) {
  KernelArray<Value> values;
  ask(attrib, field, values.CountOut(), values.DataOut());
  return std::vector<Value>(values.begin(), values.end());
}

template <class Character>
std::vector<Character> ReadString(int (*ask)(MX_ATTRIB_t, int, Character**), MX_ATTRIB_t attrib,
                                  int field) {
  KernelArray<Character> text;
  ask(attrib, field, text.DataOut());
  if (text.data() == nullptr) return {};
  int length = 0;
  while (text[length] != 0) ++length;
  return {text.data(), text.data() + length + 1};
}

VHL_AttribField::Values Read(MX_ATTRIB_t attrib, int field, MX_FIELD_t type) {
  switch (type) {
    case MX_FIELD_ints:
    case MX_FIELD_tags: return ReadList(MX_ATTRIB_ask_ints, attrib, field);
    case MX_FIELD_doubles: return ReadList(MX_ATTRIB_ask_doubles, attrib, field);
    case MX_FIELD_vectors:
    case MX_FIELD_positions:
    case MX_FIELD_directions: return ReadList(MX_ATTRIB_ask_vectors, attrib, field);
    case MX_FIELD_axes: return ReadList(MX_ATTRIB_ask_axes, attrib, field);
    case MX_FIELD_pointers: return ReadList(MX_ATTRIB_ask_pointers, attrib, field);
    case MX_FIELD_string: return ReadString(MX_ATTRIB_ask_string, attrib, field);
    case MX_FIELD_ustring: return ReadString(MX_ATTRIB_ask_ustring, attrib, field);
    default: return {};
  }
}

struct Writer {
  MX_ATTRIB_t attrib;
  int field;

  void operator()(std::monostate) const {}
  void operator()(const std::vector<int>& values) const { List(MX_ATTRIB_set_ints, values); }
  void operator()(const std::vector<double>& values) const { List(MX_ATTRIB_set_doubles, values); }
  void operator()(const std::vector<MX_VECTOR_t>& values) const {
    List(MX_ATTRIB_set_vectors, values);
  }
  void operator()(const std::vector<MX_AXIS_t>& values) const { List(MX_ATTRIB_set_axes, values); }
  void operator()(const std::vector<MX_POINTER_t>& values) const {
    List(MX_ATTRIB_set_pointers, values);
  }
  void operator()(const std::vector<char>& text) const { String(MX_ATTRIB_set_string, text); }
  void operator()(const std::vector<MX_UCHAR_t>& text) const {
    String(MX_ATTRIB_set_ustring, text);
  }

  void List(auto set, const auto& values) const {
    set(attrib, field, CountOf(values), values.data());
  }
  void String(auto set, const auto& text) const {
    if (!text.empty()) set(attrib, field, text.data());
  }
};

// Each Order is positive if the first value is the greater, 0 if they count as equal.

template <class Exact>
int Order(Exact first, Exact second) {
  return std::greater()(first, second) - std::less()(first, second);
}

int Order(char first, char second) { return Order<signed char>(first, second); }

int Order(double first, double second) {
  return std::abs(first - second) < kLinearResolution ? 0 : Order<double>(first, second);
}

int Order(const MX_VECTOR_t& first, const MX_VECTOR_t& second) {
  if (const int order = Order(first.x, second.x)) return order;
  if (const int order = Order(first.y, second.y)) return order;
  return Order(first.z, second.z);
}

int Order(const MX_AXIS_t& first, const MX_AXIS_t& second) {
  if (const int order = Order(first.direction, second.direction)) return order;
  return Order(first.location, second.location);
}

int OrderOfValues(std::monostate, const VHL_AttribField::Values&) { return 0; }

// The lengths can differ only for strings, where a missing one is the smallest.
template <class Value>
int OrderOfValues(const std::vector<Value>& first, const VHL_AttribField::Values& other) {
  const auto& second = std::get<std::vector<Value>>(other);
  for (std::size_t index = 0; index < std::min(first.size(), second.size()); ++index) {
    if (const int order = Order(first[index], second[index])) return order;
  }
  return Order(first.size(), second.size());
}

// Strings have no count.
struct Counter {
  int operator()(std::monostate) const { return 0; }
  int operator()(const std::vector<char>&) const { return 0; }
  int operator()(const std::vector<MX_UCHAR_t>&) const { return 0; }
  int operator()(const auto& values) const { return CountOf(values); }
};

bool IsKnown(const VHL_AttribField::Values& values) {
  return !std::holds_alternative<std::monostate>(values);
}

}  // namespace

VHL_AttribField::VHL_AttribField(MX_ATTRIB_t attrib, int index, MX_FIELD_t type)
    : type_(type), index_(index), values_(Read(attrib, index, type)) {}

bool VHL_AttribField::Equals(const VHL_AttribField& other) const {
  return IsKnown(values_) && Compare(other) == 0;
}

bool VHL_AttribField::Less(const VHL_AttribField& other) const { return Compare(other) > 0; }

bool VHL_AttribField::WriteTo(MX_ATTRIB_t attrib) const {
  std::visit(Writer{attrib, index_}, values_);
  return IsKnown(values_);
}

int VHL_AttribField::Compare(const VHL_AttribField& other) const {
  const auto shape = [](const VHL_AttribField& field) {
    return std::tuple(field.type_, std::visit(Counter(), field.values_), field.index_);
  };
  if (const int order = Order(shape(*this), shape(other))) return order;
  return std::visit([&](const auto& values) { return OrderOfValues(values, other.values_); },
                    values_);
}

}  // namespace mendrix
