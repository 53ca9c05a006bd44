// The exported calls of body repair, each the common frame around its operation.

#include <mendrix/clean.h>

#include "api/export_frame.h"
#include "core/bodyheal/operations/body_clean.h"
#include "core/bodyheal/operations/body_clean_sheet.h"
#include "core/bodyheal/operations/topol_clean.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"

using namespace mendrix;

MND_ERROR_t MND_BODY_clean(MX_BODY_t body, const MND_BODY_clean_o_t* options,
                           MX_BODY_t* cleaned_body, MX_TOPOL_track_r_t* tracking) {
  // The input body is not among the listed pointers, since it is a tag that CheckOptions judges.
  return RunOperation<VHL_BodyClean>(
      __func__, {options, cleaned_body, tracking},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) {
        // The cleaned body is handed back also when its tracking cannot be.
        operation.KeepWork();
        return operation.Output(*cleaned_body, *tracking);
      });
}

MND_ERROR_t MND_BODY_clean_sheet(MX_BODY_t body, const MND_BODY_clean_sheet_o_t* options,
                                 MX_BODY_t* cleaned_body) {
  // Written out step by step, because a body may have to be handed back even when the run fails,
  // and the operation must be gone before that is decided.
  return RunExport(__func__, [&]() -> int {
    RequirePointers({options, cleaned_body});
    int code = MND_ERROR_no_errors;
    MX_BODY_t working = MX_ENTITY_null;
    {
      // The inner block ends the operation's life before the existence test below. Its destructor
      // may delete the working copy, and a test made earlier could hand back a tag that is about
      // to die.
      VHL_BodyCleanSheet operation(Caller::kApplication);
      // A refusal leaves through here, so `*cleaned_body` is not written.
      if (const int refused = operation.CheckOptions(body, options)) return refused;
      code = operation.Execute();
      operation.LogResults();
      // Read while the operation still exists; after the block only this local tag is left.
      working = operation.WorkingBody();
      if (code == MND_ERROR_no_errors) {
        operation.WriteCleanReport();
        // Without this the destructor would delete the copy that is about to be returned. It is
        // reached only with a zero code, so a failed run loses its copy when the block closes.
        operation.KeepWorkingBody();
        operation.KeepWork();
      }
    }
    // Once the options are accepted the working body is handed back, whatever the run gave; but
    // not a working copy that a failed run deleted, nor a body that undoing its work took away.
    const bool survives = code == MND_ERROR_no_errors || ToMXApi::Common::EntityExists(working);
    *cleaned_body = survives ? working : MX_ENTITY_null;
    // A non-zero code can come with a body: after a failed clean in place, for instance, the input
    // is still there and is handed back next to the error.
    return code;
  });
}

MND_ERROR_t MND_BODY_heal_and_sew(int n_bodies, const MX_BODY_t* bodies, double tolerance,
                                  const MND_BODY_heal_and_sew_o_t* options, int* n_sewn_bodies,
                                  MX_BODY_t** sewn_bodies, MND_BODY_fault_list_r_t** fault_lists) {
  // The count, the input array and the tolerance are left to CheckOptions; only the options and
  // the result slots are listed as pointers.
  return RunOperation<VHL_BodyHealAndSew>(
      __func__, {options, n_sewn_bodies, sewn_bodies, fault_lists},
      [&](auto& operation) { return operation.CheckOptions(n_bodies, bodies, tolerance, options); },
      [&](auto& operation) {
        return operation.Output(*n_sewn_bodies, *sewn_bodies, *fault_lists);
      });
}

MND_ERROR_t MND_TOPOL_clean(int n_topols, const MX_CLASS_t* classes, int n_relations,
                            const int* parents, const int* children, const int* senses,
                            int* clean_n_topols, MX_CLASS_t* clean_classes, int* clean_n_relations,
                            int* clean_parents, int* clean_children, int* clean_senses) {
  // The six result slots travel as one value, so that the check and the output work on the same
  // set. The pointer list below is empty because CheckOptions tests the slots itself and answers a
  // missing one with MND_ERROR_bad_value.
  const TopolCleanResults results{.nTopols = clean_n_topols,
                                  .classes = clean_classes,
                                  .nRelations = clean_n_relations,
                                  .parents = clean_parents,
                                  .children = clean_children,
                                  .senses = clean_senses};
  return RunOperation<VHL_TopolClean>(
      __func__, {},
      [&](auto& operation) {
        return operation.CheckOptions(n_topols, classes, n_relations, parents, children, senses,
                                      results);
      },
      [&](auto& operation) { operation.Output(results); });
}

MND_ERROR_t MND_BODY_fault_list_r_f(MND_BODY_fault_list_r_t* fault_list) {
  return RunExport(__func__, [&]() -> int {
    RequirePointers({fault_list});
    // This test also makes a second release of the same record harmless: the first one leaves the
    // count at 0, so the call returns here.
    if (fault_list->n_faults <= 0) return MND_ERROR_no_errors;
    if (fault_list->faults == nullptr) return MND_ERROR_bad_value;
    // Each fault's entities are an array of their own, handed out with the list.
    int code = MND_ERROR_no_errors;
    // The entity arrays go before the fault array, since they can be reached only through it.
    for (int i = 0; i < fault_list->n_faults; ++i) {
      MND_BODY_fault_r_t& fault = fault_list->faults[i];
      if (fault.entities != nullptr) code = ToMXApi::Common::FreeMemory(fault.entities);
      fault.entities = nullptr;
      fault.n_entities = 0;
    }
    code = ToMXApi::Common::FreeMemory(fault_list->faults);
    fault_list->n_faults = 0;
    fault_list->faults = nullptr;
    return code;
  });
}
