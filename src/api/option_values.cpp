#include "api/option_values.h"

#include <algorithm>
#include <cmath>

#include "api/exceptions.h"

namespace mendrix {

OptionValues& OptionValues::Finite(double value) { return Keep(std::isfinite(value)); }

OptionValues& OptionValues::Positive(double value) {
  return Keep(std::isfinite(value) && value > 0.0);
}

OptionValues& OptionValues::NotNegative(double value) {
  return Keep(std::isfinite(value) && value >= 0.0);
}

OptionValues& OptionValues::Count(int count) { return Keep(count >= 0); }

OptionValues& OptionValues::Counted(int count, const void* array) {
  return Keep(count >= 0 && (count == 0 || array != nullptr));
}

OptionValues& OptionValues::Position(const MX_VECTOR_t& position) {
  return Keep(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
}

OptionValues& OptionValues::Positions(int count, const MX_VECTOR_t* positions) {
  if (positions == nullptr) return *this;
  for (int i = 0; good_ && i < count; ++i) Position(positions[i]);
  return *this;
}

OptionValues& OptionValues::Finites(std::size_t count, const double* values) {
  if (values == nullptr) return *this;
  for (std::size_t i = 0; good_ && i < count; ++i) Finite(values[i]);
  return *this;
}

OptionValues& OptionValues::Logical(MX_LOGICAL_t value) {
  return Keep(value == MX_LOGICAL_false || value == MX_LOGICAL_true);
}

OptionValues& OptionValues::Token(int value, TokenSet tokens) {
  return Keep(std::ranges::find(tokens, value) != tokens.end());
}

OptionValues& OptionValues::Holds(bool condition) { return Keep(condition); }

void OptionValues::Require() const {
  if (!good_) throw CKWMildErrorException(MND_ERROR_bad_value);
}

}  // namespace mendrix
