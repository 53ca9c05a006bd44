// Taking and releasing kernel memory. Where a scope can own the memory, KernelArray and
// KernelResult are the better choice.
//
// A function that releases several arrays stops at the first that fails and returns its code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include <vormel/errors.h>
#include <vormel/tracking.h>

#include "kernel/kernel_array.h"

struct MX_BCURVE_form_t;
struct MX_BSURF_form_t;
struct MX_TOPOL_local_r_t;

namespace mendrix::ToMXApi::Common {

// Null on failure.
int AllocMemory(std::size_t size, void*& memory);

// A copy of `values` in kernel memory, to hand to the application; null if there are none.
template <class Range, class Element>
int AllocCopy(const Range& values, Element*& copy) {
  copy = nullptr;
  if (std::empty(values)) return MX_ERROR_none;
  void* memory = nullptr;
  if (const int code = AllocMemory(std::size(values) * sizeof(Element), memory)) return code;
  copy = static_cast<Element*>(memory);
  std::copy(std::begin(values), std::end(values), copy);
  return MX_ERROR_none;
}
// The same into an array that the library keeps; empty if there are none.
template <class Range, class Element>
int AllocCopy(const Range& values, KernelArray<Element>& copy) {
  Element* memory = nullptr;
  if (const int code = AllocCopy(values, memory)) return code;
  copy = KernelArray<Element>(memory, static_cast<int>(std::size(values)));
  return MX_ERROR_none;
}

// Null is skipped without a kernel call.
int FreeMemory(const void* memory);
int FreeEach(std::initializer_list<const void*> blocks);

// The arrays of a standard form that the kernel filled.
int FreeBCurveSf(const MX_BCURVE_form_t& form);
int FreeBSurfSf(const MX_BSURF_form_t& form);

// For a record of the form {kind, array, count}, such as a sewing problem group.
template <class Record>
int FreeRecordArray(const Record& record) {
  const auto& [kind, array, count] = record;
  return count > 0 ? FreeMemory(array) : 0;
}

// The arrays of such records, and then the array of records.
template <class Record>
int FreeArrayOfArrays(int count, const Record* records) {
  for (int index = 0; records != nullptr && index < count; ++index) {
    if (const int code = FreeRecordArray(records[index])) return code;
  }
  return FreeMemory(records);
}

// For any record of the form {count, array, array}, despite the name.
template <class Record>
int FreeFacetResult(const Record& record) {
  const auto& [count, first, second] = record;
  return count > 0 ? FreeEach({first, second}) : 0;
}

// The entities of a local operation's result, despite the name.
int FreeTrackRecordArray(const MX_TOPOL_local_r_t& result);

int FreeTrackResult(MX_TOPOL_track_r_t& tracking);
// Frees every result, whatever the others give, and empties the list.
void FreeTrackResults(std::vector<MX_TOPOL_track_r_t>& results);

}  // namespace mendrix::ToMXApi::Common
