// The handling of kernel errors while an operation lives.
#pragma once

#include <vormel/thread.h>

namespace mendrix {

// Decides what a failing kernel call does to the code that made it:
//  - memory exhausted, an unrecoverable or a fatal error: jumps to the outermost recovery point;
//  - a crashed call or an abandoned operation: jumps to the innermost recovery point;
//  - a serious error in a repair, precision, fitting, sewing or filling function: throws
//    CKWErrorException;
//  - anything else, and everything while no recovery point is live: the call returns its code.
int KernelErrorCallback(MX_ERROR_report_t* report);

// Registers KernelErrorCallback for its own life, in place of the thread's callbacks, and sets
// memory aside for unwinding once the kernel has run out. The outermost one on a thread sets it
// aside for all within it.
class CKWOutwardError {
 public:
  CKWOutwardError();
  CKWOutwardError(const CKWOutwardError&) = delete;
  CKWOutwardError& operator=(const CKWOutwardError&) = delete;
  ~CKWOutwardError();

 private:
  MX_THREAD_error_cbs_t replaced_{};
  bool setAside_ = false;  // whether this one set the memory aside
};

}  // namespace mendrix
