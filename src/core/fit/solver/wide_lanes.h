// Four doubles to an instruction, where the processor has the lanes for it. Code that uses them
// does each lane's arithmetic in the order that the plain code does it, with no step fused into
// another, so that a result is the same to the last bit on every processor.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MENDRIX_WIDE_LANES 1
#define MENDRIX_WIDE __attribute__((target("avx2")))
#endif

namespace mendrix {

// Whether the processor has the lanes, and they are allowed.
bool HasWideLanes();

// For the tests that hold the plain code and the wide one to the same bits.
void AllowWideLanes(bool allowed);

}  // namespace mendrix
