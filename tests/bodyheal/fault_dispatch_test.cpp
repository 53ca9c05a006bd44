// The dispatch of the faults of the body check by token and version: which repair a fault reaches,
// and which tokens give false without a kernel call.
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

// Each test writes a fault record by hand, sends it through Dispatch under a chosen version and
// judges the route by the kernel calls made and the answer given. The block, the options and the
// tracking list live as long as the fixture, so the dispatches of one test share them, and a
// repair in one row can change the body that later rows start from.
class FaultDispatch : public OperationTest {
 protected:
  // The list outlives the fixture, so it is emptied here to keep one test's entries from the next.
  ~FaultDispatch() override { ThreadUnfixedFaults().clear(); }

  // The remover's answer for one fault, and the kernel calls it made.
  struct Answer {
    bool fixed = false;
    int calls = 0;
  };
  // Setting the current fault directly takes the place of a body check, so tokens that the block
  // does not really have can be tried.
  Answer Dispatch(int version, const FaultRecord& fault) {
    RemoveBodyErrors remover(body, &options, nullptr, nullptr, version, &tracking);
    remover.currentFault = fault;
    // Read after the remover is built, so that calls made by its construction are not counted as
    // calls of the repair.
    const int before = CallCount();
    const bool fixed = remover.FixFault();
    return {fixed, CallCount() - before};
  }

  MX_BODY_t body = Block(1, 1, 1);
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
};

TEST_F(FaultDispatch, SendsDetailedStructureFaultsOnOnlyFromTheirRelease) {
  // Two neighbouring releases, so the rows pin the exact step at which the shell tokens begin to
  // be sent on.
  const int before = Release(33, 1, 0);
  const int from = Release(33, 1, 1);
  const FaultRecord shells{MX_FAULT_shell_structure_1, body, 0, {}};
  const FaultRecord irreparable{MX_FAULT_other_structure_1, body, 0, {}};
  // One past the last token of the range, to hold its upper bound.
  const FaultRecord beyond{MX_FAULT_last_structure_detail + 1, body, 0, {}};
  const FaultRecord manifold{MX_FAULT_non_manifold, body, 0, {}};
  for (const auto& [name, version, fault, reaches] :
       std::vector<std::tuple<const char*, int, FaultRecord, bool>>{
           {"shells before", before, shells, false},
           {"shells from", from, shells, true},
           {"shells now", kCurrentBehaviour, shells, true},
           {"irreparable", kCurrentBehaviour, irreparable, false},
           {"beyond the range", kCurrentBehaviour, beyond, false},
           {"non-manifold from", from, manifold, true},
           {"unknown token", kCurrentBehaviour, FaultRecord{13810, body, 0, {}}, false}}) {
    SCOPED_TRACE(name);
    const Answer answer = Dispatch(version, fault);
    // For a fault that is sent on, only the calls count: its repair may answer either way on this
    // sound block.
    EXPECT_EQ(answer.calls > 0, reaches);
    if (!reaches) {
      EXPECT_FALSE(answer.fixed);
    }
  }
}

TEST_F(FaultDispatch, ShellRepairOfASoundBodyKeepsItSound) {
  const Answer answer = Dispatch(kCurrentBehaviour, {MX_FAULT_shell_structure_2, body, 0, {}});
  EXPECT_TRUE(answer.fixed);
  EXPECT_GT(CallCount("MX_BODY_repair_shells"), 0);
}

TEST_F(FaultDispatch, SplitsIntoManifoldBodiesOnlyFromItsRelease) {
  const FaultRecord fault{MX_FAULT_bad_structure, body, 0, {}};
  // No call is made here, so the second dispatch starts from the same untouched block.
  EXPECT_EQ(Dispatch(Release(31, 1, 7), fault).calls, 0);
  EXPECT_GT(Dispatch(Release(31, 1, 8), fault).calls, 0);
}

TEST_F(FaultDispatch, CountsTouchingLaminarEdgesThatAreGoneAsRepairedFromTheirRelease) {
  // The two numbers stand for edges that no longer exist; the body itself plays no part in the
  // record.
  const FaultRecord fault{MX_FAULT_laminar_edges_touch, 999999, 999998, {}};
  EXPECT_FALSE(Dispatch(Release(29, 9, 9), fault).fixed);
  EXPECT_TRUE(Dispatch(kCurrentBehaviour, fault).fixed);
}

}  // namespace
}  // namespace mendrix
