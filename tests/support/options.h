// Conveniences for the option records that the exports take.
#pragma once

#include <type_traits>

namespace support {

// A copy of the options with one field changed.
template <class Options, class Field>
Options With(Options options, Field Options::*field, std::type_identity_t<Field> value) {
  options.*field = value;
  return options;
}

}  // namespace support
