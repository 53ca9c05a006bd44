/*
 * Runs a test's callable as the work of a library operation. The two free functions build an
 * operation for a single call and take it through its checks to Execute. The fixture instead keeps
 * one operation open for the whole test and never executes it: the test body itself takes the
 * place of the work, with the rollback handler started and the behaviour version applied
 * beforehand.
 */
#include "support/library/operation_test.h"

#include "api/error_record.h"
#include "api/export_frame.h"
#include "api/recovery.h"

namespace support {
namespace {

using mendrix::Caller;
using mendrix::FunctionRef;

class TestOperation final : public mendrix::VHL_API {
 public:
  explicit TestOperation(Caller caller, const CallOptions& options = {})
      : VHL_API(caller, {.useWorkPartition = options.useWorkPartition}), options_(options) {}

  using VHL_API::ApplyBehaviourVersion;

  int CheckAndExecute(FunctionRef<int()> work) {
    // Only the address of the parameter is kept, which is enough because Execute returns before
    // the parameter goes out of scope.
    work_ = &work;
    const MND_thread_safety_t policy =
        options_.holdsPartition ? MND_thread_safety_held_partition : MND_thread_safety_chain;
    // The thread-safety policy comes first, then the version. The first nonzero code ends the
    // call, and the work is then not run.
    if (const int code = ApplyThreadSafetyPolicy(policy, options_.target)) return code;
    if (const int code = ApplyBehaviourVersion(options_.version)) return code;
    return Execute();
  }

 private:
  int Run() override { return (*work_)(); }
  MX_ENTITY_t GetTargetEntity() const override { return options_.target; }
  MX_PMARK_t GetSharedPmark() const override { return options_.sharedMark; }
  bool PrepareRollback() override {
    return GetRollbackHandler().MoveBodiesToWorkPartition(options_.target);
  }

  CallOptions options_;
  const FunctionRef<int()>* work_ = nullptr;
};

}  // namespace

// The members are built in this order and destroyed in reverse, so the recovery point lies wholly
// within the life of the operation.
struct OperationTest::Running {
  TestOperation operation{Caller::kApplication};
  mendrix::ProtectedDepthGuard recoveryPoint;
};

OperationTest::OperationTest() : running_(std::make_unique<Running>()) {
  UseBehaviour(mendrix::kCurrentBehaviour);
  running_->operation.GetRollbackHandler().Start(/*useWorkPartition=*/false, /*sharedMark=*/0);
}

OperationTest::~OperationTest() {
  ClearFailures();
  // The marks are counted while the operation still exists. It is then destroyed before the base
  // fixture makes its own checks and stops the session.
  EXPECT_EQ(running_->operation.GetRollbackHandler().OpenMarkCount(), 0u) << "marks left open";
  running_.reset();
  mendrix::TakeThreadErrorRecord();
}

void OperationTest::UseBehaviour(int version) {
  EXPECT_OK(running_->operation.ApplyBehaviourVersion(version)) << "behaviour " << version;
}

int OperationTest::CodeOf(FunctionRef<void()> work) {
  try {
    work();
    return MND_ERROR_no_errors;
  } catch (const mendrix::RecoveryJump&) {
    // The jump is caught only as a signal, and its code is read from the thread's record. The
    // library's exception carries its own code. Other exceptions pass through to the test.
    return mendrix::GetThreadErrorCode();
  } catch (const mendrix::CKWErrorException& error) {
    return error.Code();
  }
}

int RunAsExport(FunctionRef<int()> work, const CallOptions& options) {
  return mendrix::RunExport("MND_TEST_call", [&] {
    return TestOperation(Caller::kApplication, options).CheckAndExecute(work);
  });
}

int RunAsNestedOperation(FunctionRef<int()> work, const CallOptions& options) {
  return TestOperation(Caller::kLibrary, options).CheckAndExecute(work);
}

}  // namespace support
