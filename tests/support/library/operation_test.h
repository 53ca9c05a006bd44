// Running the library's internals as they run inside an exported call.
#pragma once

#include <memory>

#include "api/function_ref.h"
#include "api/version.h"
#include "support/kernel_test.h"

namespace support {

// The whole test is the work of one operation in the current partition: marks, the track list (off
// at first), the behaviour version and the handling of kernel errors are all in place. Fails a test
// that leaves one of the operation's marks open.
//
// A kernel error that would end the operation comes out of the test body as mendrix::RecoveryJump;
// use CodeOf to see what the export would return.
class OperationTest : public KernelTest {
 protected:
  OperationTest();
  ~OperationTest() override;

  // The behaviour for the rest of the test, as an export's mnd_version. It starts as the current
  // one.
  void UseBehaviour(int version);

  // 0 if `work` returns, else the code of the jump or the library's exception that ends it.
  static int CodeOf(mendrix::FunctionRef<void()> work);

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

struct CallOptions {
  int version = mendrix::kCurrentBehaviour;
  MX_ENTITY_t target = 0;
  bool useWorkPartition = false;  // the target must then be a body
  MX_PMARK_t sharedMark = 0;
  bool holdsPartition = false;  // the thread-safety policy of a caller that has locked it
};

// Runs `work` as the operation of a whole exported call named MND_TEST_call, and returns its code.
// For tests that are not an OperationTest.
int RunAsExport(mendrix::FunctionRef<int()> work, const CallOptions& options = {});

// Runs `work` as an operation that the library builds inside the running one.
int RunAsNestedOperation(mendrix::FunctionRef<int()> work, const CallOptions& options = {});

}  // namespace support
