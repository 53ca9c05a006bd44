// Releasing a record that the kernel allocated together with its arrays.
#pragma once

#include <vormel/errors.h>

#include "kernel/common/memory.h"

namespace mendrix {

// For a record in kernel memory of the form {value, array, array}: frees the first array, the
// second, then the record, stopping at the first release that fails. Nothing for a null record.
template <class Record>
int FreeKernelRecordArrays(const Record* record) {
  if (record == nullptr) return MX_ERROR_none;
  const auto& [value, first, second] = *record;
  if (const int code = ToMXApi::Common::FreeMemory(first)) return code;
  if (const int code = ToMXApi::Common::FreeMemory(second)) return code;
  return ToMXApi::Common::FreeMemory(record);
}

}  // namespace mendrix
