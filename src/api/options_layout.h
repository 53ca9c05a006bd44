// Reading a caller's options, which may be in an older layout, into the newest one.
//
//   using Options = MND_GEOM_simplify_o_t;
//   Options copy = kDefaultOptions;  // its o_t_version is the newest layout
//   const bool known = ReadOptions(given, copy, {{&Options::mnd_version, {.from = 2, .slot = 1}},
//                                                &Options::spcurve_simplification,
//                                                &Options::tolerance,
//                                                {&Options::thread_safety_policy, {.from = 3}}});
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace mendrix {

// The layouts that have a field.
struct InLayouts {
  int from = 1;     // the first in which its value counts
  int slot = from;  // the first in which it takes up room, where that is an earlier one
};

struct OptionSlot {
  std::size_t offset;  // in the newest layout
  std::size_t size;
  std::size_t alignment;
  InLayouts layouts;
};

template <class Options>
struct OptionField : OptionSlot {
  template <class Value>
  OptionField(Value Options::*member, InLayouts presence = {})
      : OptionSlot{OffsetOf(member), sizeof(Value), alignof(Value), presence} {}

 private:
  template <class Value>
  static std::size_t OffsetOf(Value Options::*member) {
    static constexpr Options kProbe{};
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(kProbe.*member)) -
                                    reinterpret_cast<const char*>(&kProbe));
  }
};

// The untyped form of ReadOptions.
bool ReadOptionSlots(const void* given, void* copy, const std::vector<OptionSlot>& slots);

// Copies the fields that the caller's layout has over the defaults in `copy`, and reads no byte
// beyond them. `fields` lists everything after o_t_version in the order of the caller's layout,
// which is taken to be a plain C structure of those present. `copy` keeps its o_t_version; a layout
// above that, or below 1, answers false.
template <class Options>
bool ReadOptions(const Options* given, Options& copy,
                 std::initializer_list<OptionField<std::type_identity_t<Options>>> fields) {
  static_assert(offsetof(Options, o_t_version) == 0);
  return ReadOptionSlots(given, &copy, {fields.begin(), fields.end()});
}

}  // namespace mendrix
