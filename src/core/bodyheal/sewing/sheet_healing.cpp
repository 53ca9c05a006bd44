/*
 * Cleans each working sheet before sewing and collects the ones to sew, falling back on the
 * uncleaned sheet when its clean fails. Each sheet has a mark of its own, which the clean shares
 * through its options, so that a failure can be rolled back without touching sheets already done.
 * Some exceptions end the whole call; the others are treated like a failed clean.
 */
#include <mendrix/error.h>
#include <vormel/errors.h>
#include <vormel/thread.h>

#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/operations/body_clean_sheet.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

// Whether a sheet is cleaned with a repair tolerance of its own, twice its cleaning tolerance.
const VersionedInt kRepairsAtTwiceTheTolerance(0, {{0, Release(15, 0, 0)}, {1, Release(15, 1, 0)}});
// Whether a sheet that its clean leaves empty is dropped.
const VersionedInt kDropsEmptySheets(0, {{0, Release(27, 1, 0)}, {1, Release(28, 0, 0)}});

// From this release a kernel crash in a sheet's clean ends the whole call.
bool EndsOnCrashedClean() { return BehaviourAtLeast(Release(31, 0, 0)); }

}  // namespace

// Starts from the defaults, then sets the fields one by one. The repair tolerance is either
// switched on at twice the sheet's, so 0.01 gives 0.02, or switched off with 1e-6 filled in. No
// copy of the input is requested, so undoing a clean depends on the mark passed here.
void VHL_BodyHealAndSew::FillCleanSheetOptions(MND_BODY_clean_sheet_o_t& options,
                                               double sheetTolerance, MX_PMARK_t mark) const {
  const bool ownRepairTolerance = kRepairsAtTwiceTheTolerance.Select().value == 1;
  options = MND_BODY_clean_sheet_o_defaults;
  options.o_t_version = 14;
  options.mnd_version = 0;
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = sheetTolerance;
  options.remove_self_intersections = MX_LOGICAL_true;
  options.self_int_repair = MND_BODY_clean_self_int_refit;
  options.remove_spikes = MX_LOGICAL_true;
  options.spike_tolerance = sheetTolerance;
  options.tolerance = sheetTolerance;
  options.use_repair_tolerance = ownRepairTolerance ? MX_LOGICAL_true : MX_LOGICAL_false;
  options.repair_tolerance = ownRepairTolerance ? 2 * sheetTolerance : 1e-6;
  options.remove_discontinuity = MX_LOGICAL_true;
  options.suppress_surf_modification = MX_LOGICAL_false;
  options.preserve_nominal_geom = MX_LOGICAL_false;
  options.angular_tolerance = options_->angular_tolerance;
  options.simplify = MX_LOGICAL_false;
  options.simplify_geometry_options = nullptr;
  options.facet_quality_options = nullptr;
  options.clean_to_blends = MND_BODY_clean_to_blends_no;
  options.clean_nmnl_geom = MND_BODY_clean_nmnl_geom_no;
  options.clean_copy = MND_ENTITY_copy_input_no;
  options.tracking_type = MND_clean_tracking_none;
  options.clean_report = MND_clean_report_no;
  options.shared_pmark = mark;
  options.thread_safety_policy = MND_thread_safety_chain;
}

// A query that fails keeps the sheet, since dropping it deletes the body.
bool VHL_BodyHealAndSew::IsDiscardableSheet(MX_BODY_t body) const {
  if (kDropsEmptySheets.Select().value != 1) return false;
  bool isEmpty = false;
  return ToMXApi::Body::IsType5608(body, isEmpty) == MX_ERROR_none && isEmpty;
}

// Adds at most one entry to healed for each working body. If the first sheet cleans well, the
// second fails and the third comes out empty, healed gets the cleaned first and the original
// second, and the third is deleted where empty sheets are dropped.
int VHL_BodyHealAndSew::HealSheets(double sheetTolerance, std::vector<int>& healed) {
  for (const MX_BODY_t body : workingBodies_) {
    ScopedMark mark;
    bool failed = false;
    // Tells the handler below whether this sheet already has its entry in healed, in case
    // something throws after the entry was added.
    bool appended = false;
    TryOrElse(
        [&] {
          int code = MND_ERROR_no_errors;
          {
            // On an ordinary failure the inner block destroys the clean before the mark is rolled
            // back.
            VHL_BodyCleanSheet clean(Caller::kLibrary);
            MND_BODY_clean_sheet_o_t options;
            FillCleanSheetOptions(options, sheetTolerance, mark.Tag());
            code = clean.CheckOptions(body, &options);
            if (code == MND_ERROR_no_errors) code = clean.Execute();
            if (code == MND_ERROR_no_errors) {
              // The result has to be claimed before the clean is destroyed at the end of the
              // block.
              clean.KeepWorkingBody();
              const MX_BODY_t result = clean.WorkingBody();
              if (IsDiscardableSheet(result)) {
                ToMXApi::Common::DeleteEntity(result);
              } else {
                healed.push_back(result);
                appended = true;
              }
            } else {
              healed.push_back(body);
              appended = true;
              failed = true;
              // In earlier releases a crash counts as a failed clean, and the sheet goes on
              // unhealed. Here the mark is rolled back before throwing, because the handler passes
              // this exception on without doing so.
              if (code == MX_ERROR_call_crashed && EndsOnCrashedClean()) {
                mark.RollBack();
                throw CKWErrorException(MX_ERROR_call_crashed, Severity::kSerious);
              }
            }
          }
          // The sheet is sewn as it was before its clean.
          if (failed) mark.RollBack();
        },
        [&] {
          // This test comes first so that the crash error thrown above leaves the loop. The thread
          // is tidied before the second test, so that happens for the exceptions passed on there
          // as well as for those absorbed below.
          if (HandledAs<CKWErrorException>()) throw;
          MX_THREAD_tidy();
          if (HandledAs<CClientEndogenousException>()) throw;
          // Any other failure of the clean counts as a clean that failed.
          mark.RollBack();
          // The entry may be the cleaned body, which the rollback has undone, so it is replaced by
          // the original. Adding another would list the sheet twice.
          if (appended) {
            healed.back() = body;
          } else {
            healed.push_back(body);
          }
        });
  }
  return MND_ERROR_no_errors;
}

}  // namespace mendrix
