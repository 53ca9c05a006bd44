// How errors reach the application, and a call with which it can try out its handler.
#pragma once

#include <mendrix/base.h>
#include <vormel/thread.h>

#ifdef __cplusplus
// The exception for an application to throw, itself or a subclass, from its own callbacks. The
// library never throws or swallows it: it tidies the kernel's thread state and passes it on.
class MND_VISIBLE CClientEndogenousException {};
#endif

// What becomes of any other exception that the application's kernel error handler throws while
// the library raises an error. Each thread has its own policy.
typedef int MND_exception_policy_t;
enum {
  MND_exception_policy_swallow = 10500,
  MND_exception_policy_pass_on = 10501  // The default.
};

MND_API MND_ERROR_t MND_ERROR_set_exception_policy(MND_exception_policy_t policy);
MND_API MND_ERROR_t MND_ERROR_ask_exception_policy(MND_exception_policy_t* policy);

// Who calls the provoking function.
typedef int MND_error_target_t;
enum { MND_error_target_library = 80100, MND_error_target_kernel = 80101 };

typedef void (*MND_DEBUG_try_error_handler_f_t)(MX_POINTER_t context);

typedef struct MND_DEBUG_try_error_handler_o_t {
  int o_t_version;  // 1
  int mnd_version;
  MND_error_target_t error_target;  // Default: MND_error_target_library.
  MX_PMARK_t shared_pmark;          // Not used.
  MND_thread_safety_t thread_safety_policy;
  // The rest is handed to MX_DEBUG_try_error_handler, for MND_error_target_kernel.
  // Default: all off.
  MX_LOGICAL_t use_protected;
  MX_DEBUG_try_smp_t smp;
  MX_LOGICAL_t call_from_one;
  MX_LOGICAL_t use_locks;
} MND_DEBUG_try_error_handler_o_t;

#define MND_DEBUG_try_error_handler_o_defaults                                    \
  {                                                                               \
    .o_t_version = 1, .mnd_version = 0, .error_target = MND_error_target_library, \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain,           \
    .use_protected = MX_LOGICAL_false, .smp = MX_DEBUG_try_smp_no,                \
    .call_from_one = MX_LOGICAL_false, .use_locks = MX_LOGICAL_false              \
  }

// Calls the function as the work of an operation, so that the kernel errors which it provokes
// are handled as in a real repair. A mild or serious error goes back to the function as the code
// of its kernel call, as it would to the library's own code, and the call then returns
// MND_ERROR_no_errors and raises nothing. A fatal error, or one that the kernel cannot go on
// from, unwinds the function: the call returns its code and raises it. With
// MND_error_target_kernel the kernel's own result is returned and raised. No argument may be
// null.
MND_API MND_ERROR_t MND_DEBUG_try_error_handler(MND_DEBUG_try_error_handler_f_t provoking_function,
                                                MX_POINTER_t context,
                                                const MND_DEBUG_try_error_handler_o_t* options);
