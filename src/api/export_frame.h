// The frame in which an exported function runs: it opens and closes the library's report, names the
// call in the kernel's journal, turns exceptions into codes and raises a failure to the
// application's error handler.
//
//   MND_ERROR_t MND_GEOM_simplify(MX_GEOM_t geom, const MND_GEOM_simplify_o_t* options,
//                                 MX_GEOM_t* simplified, MX_LOGICAL_t* sense) {
//     return mendrix::RunOperation<mendrix::VHL_GeomSimplify>(
//         __func__, {options, simplified, sense},
//         [&](auto& operation) { return operation.CheckOptions(geom, options); },
//         [&](auto& operation) { operation.Output(*simplified, *sense); });
//   }
#pragma once

#include <initializer_list>
#include <type_traits>

#include <mendrix/base.h>

#include "api/function_ref.h"
#include "api/operation.h"

namespace mendrix {

// Whether a failure that the body returns, rather than throws, reaches the application's handler.
enum class ReturnedCode { kRaised, kNotRaised };

// Runs `body` as the export `name` and returns its code, or that of the exception which ends it.
// Only the application's own exceptions come out.
MND_ERROR_t RunExport(const char* name, FunctionRef<int()> body,
                      ReturnedCode returnedCode = ReturnedCode::kRaised);

// Throws MND_ERROR_bad_value if any of the caller's pointers is null.
void RequirePointers(std::initializer_list<const void*> pointers);

// The export of an operation: tests the `required` pointers, builds Operation(Caller::kApplication)
// and takes it through `check`, Execute and `output`, as far as each gives 0. `output` may return a
// code or nothing. Only a call that gets through all three keeps its work (VHL_API::KeepWork).
template <class Operation, class Check, class Output>
MND_ERROR_t RunOperation(const char* name, std::initializer_list<const void*> required,
                         const Check& check, const Output& output) {
  return RunExport(name, [&]() -> int {
    RequirePointers(required);
    Operation operation(Caller::kApplication);
    if (const int code = check(operation)) return code;
    if (const int code = operation.Execute()) return code;
    if constexpr (std::is_void_v<decltype(output(operation))>) {
      output(operation);
    } else if (const int code = output(operation)) {
      return code;
    }
    operation.KeepWork();
    return MND_ERROR_no_errors;
  });
}

// The same for an operation without results.
template <class Operation, class Check>
MND_ERROR_t RunOperation(const char* name, std::initializer_list<const void*> required,
                         const Check& check) {
  return RunOperation<Operation>(name, required, check, [](Operation&) {});
}

// Ends an export that has no frame: raises `code` as a mild error of `name`, and returns it.
MND_ERROR_t FailWithoutFrame(const char* name, MND_ERROR_t code);

}  // namespace mendrix
