// Keys for sets and maps: one integer for a pair of ids, and doubles rounded to a binary grid.
#pragma once

#include <cstdint>

namespace mendrix {

// How an id enters a pair key: as it is (meant for non-negative ids), or with 0, -1, 1, -2, ...
// mapped to 0, 1, 2, 3, ...
enum class IdCoding { kRaw, kZigZag };

// A different key for every ordered pair.
std::uint64_t PairKey(int a, int b, IdCoding coding = IdCoding::kZigZag);

// The same key for (a, b) and (b, a).
std::uint64_t UnorderedPairKey(int a, int b, IdCoding coding);

// The two coded ids of a PairKey; the zig-zag coding is not undone.
void UnpairKey(std::uint64_t key, std::uint32_t& x, std::uint32_t& y);

// The square root rounded down, exact for every n.
std::uint64_t IntegerSqrt(std::uint64_t n);

// The nearest multiple of 2^-bits, halves going away from zero.
double QuantiseValue(double value, int bits);

}  // namespace mendrix
