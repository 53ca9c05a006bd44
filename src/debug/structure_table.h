// The notation in which the tables of structures.h are written. In a row, `value` is the structure.
#pragma once

#include <span>

#include <mendrix/mendrix.h>

#include "debug/part_references.h"
#include "debug/structures.h"

namespace mendrix {

// A caller's array as it came: null, or a negative count, makes it empty.
template <class T>
std::span<const T> CallerArray(int count, const T* values) {
  // The count is tested before it becomes an unsigned size, where -1 would turn into a huge
  // length. The span only refers to the caller's memory and must not outlive it.
  return values && count > 0 ? std::span(values, count) : std::span<const T>();
}

template <class T>
Argument NumberArray(std::string type, std::string name, int count, const T* values,
                     ArgumentForm form = ArgumentForm::kArray) {
  // The values are copied out of the span, so the argument stays valid after the caller's array is
  // gone.
  const std::span<const T> array = CallerArray(count, values);
  return std::make_unique<serial_linear_arg<T>>(std::move(type), std::move(name),
                                                std::vector<T>(array.begin(), array.end()), form);
}

template <class Options>
Argument NestedOptions(std::string type, const char* name, const Options* options) {
  // A null pointer still gives an element with the type and name but no children, which shows that
  // the field was there.
  return options ? GetArguments(*options, name) : CompoundArgument(std::move(type), name);
}

}  // namespace mendrix

// Use these tables inside namespace mendrix, since they specialise its GetArguments. ArgumentList
// appends from left to right, so the order of the rows is the order of the fields.
#define OPTIONS_TABLE(Type, ...)                                                               \
  template <>                                                                                  \
  Argument GetArguments(const Type& value, const char* name) {                                 \
    return std::make_unique<serial_options>(value.o_t_version, #Type, name ? name : "options", \
                                            ArgumentList(__VA_ARGS__));                        \
  }

#define STRUCTURE_TABLE(Type, journalType, usualName, ...)                                    \
  template <>                                                                                 \
  Argument GetArguments(const Type& value, const char* name) {                                \
    return CompoundArgument(journalType, name ? name : usualName, ArgumentList(__VA_ARGS__)); \
  }

// VALUE(n_threads) becomes ValueArgument("n_threads", value.n_threads), so the spelling of the
// field is also its name in the report.
#define VALUE(field) ValueArgument(#field, value.field)
#define TOKEN(Type, field) TokenArgument(#Type, #field, value.field)
// `count` is pasted as written, without a "value." in front, so a row must give the whole
// expression, such as value.n_x.
#define NUMBERS(Type, field, count) NumberArray(#Type, #field, count, value.field)
#define MEMBER(field) GetArguments(value.field, #field)
// For a field that is a pointer and may be null; MEMBER is for a structure held by value.
#define NESTED(Type, field) NestedOptions<Type>(#Type, #field, value.field)
#define STRUCTURES(Type, field, count) StructureArray<Type>(#Type, #field, count, value.field)

// The tags of `field`, counted by `n_<field>`, each mentioned through the function `refer`.
#define PARTS(type, field, refer, embed)                                    \
  PartArray(type, #field, CallerArray(value.n_##field, value.field), refer, \
            serial_qv_part::Embed::embed)
