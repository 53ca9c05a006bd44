/*
 * Numbers pairs in square shells: if the larger coded id is m, the key lies between m * m and m *
 * m + 2 * m. The integer root of a key therefore gives m back, and the remainder gives the other
 * id and its side.
 */
#include "core/util/sort/keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mendrix {
namespace {

std::uint64_t Coded(int id, IdCoding coding) {
  if (coding == IdCoding::kRaw) return static_cast<std::uint64_t>(id);
  const std::uint32_t doubled = static_cast<std::uint32_t>(id) << 1U;
  // For -3, doubled wraps to 2^32 - 6 and its complement is 5.
  return id < 0 ? ~doubled : doubled;
}

}  // namespace

std::uint64_t PairKey(int a, int b, IdCoding coding) {
  const std::uint64_t x = Coded(a, coding);
  const std::uint64_t y = Coded(b, coding);
  return x <= y ? y * y + x : x * x + 2 * x - y;
}

std::uint64_t UnorderedPairKey(int a, int b, IdCoding coding) {
  const auto [smaller, larger] = std::minmax({Coded(a, coding), Coded(b, coding)});
  return larger * larger + smaller;
}

void UnpairKey(std::uint64_t key, std::uint32_t& x, std::uint32_t& y) {
  const std::uint64_t root = IntegerSqrt(key);
  // Key 14 has root 3 and rest 5, which gives x = 3 and y = 2 * 3 - 5 = 1.
  const std::uint64_t rest = key - root * root;
  x = static_cast<std::uint32_t>(std::min(rest, root));
  y = static_cast<std::uint32_t>(rest <= root ? root : 2 * root - rest);
}

std::uint64_t IntegerSqrt(std::uint64_t n) {
  // The floating-point root is off by one at most.
  constexpr std::uint64_t kLargestRoot = std::numeric_limits<std::uint32_t>::max();
  // The cap keeps root * root within 64 bits when n rounds up to 2^64 as a double.
  const std::uint64_t root =
      std::min(static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n))), kLargestRoot);
  if (root * root > n) return root - 1;
  return n - root * root > 2 * root ? root + 1 : root;
}

double QuantiseValue(double value, int bits) {
  return std::ldexp(std::round(std::ldexp(value, bits)), -bits);
}

}  // namespace mendrix
