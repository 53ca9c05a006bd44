/*
 * Repairs a body by handing it, with a geometry simplifier and a small-entity remover, to the
 * body-error remover. CheckOptions has to succeed before Run, because it fills in the options, the
 * working body and the behaviour version that Run reads; Output then hands on the body and the
 * tracking that Run left in the members. The repairs may put another body in place of the first,
 * so workingBody_ follows the current one while copy_ keeps the one made at the start. Until a run
 * gets to its end deleteCopy_ stays true, and the destructor then undoes the work and deletes the
 * copy.
 */
#include "core/bodyheal/operations/body_clean.h"

#include <algorithm>
#include <optional>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/errors.h>
#include <vormel/faults.h>

#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/fault_report.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/body.h"
#include "core/smallent/operations/remove_small_entity.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/kernel_result.h"

namespace mendrix {
namespace {

using Options = MND_BODY_clean_o_t;

// From this release tolerances are raised to the least that the kernel resolves.
bool FloorsTolerances(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
// From this release the repair tolerance is the tolerance unless the caller asks for it.
bool RepairsAtToleranceUnlessAsked(int version) {
  return IsVersionAtLeast(version, Release(38, 0, 5));
}
// Before this release a body of mesh or mixed geometry is refused.
bool RefusesMeshBodies() { return !BehaviourAtLeast(Release(33, 1, 1)); }
// From this release a general body is cleaned.
bool CleansGeneralBodies() { return BehaviourAtLeast(Release(38, 1, 0)); }
// From this release a copy made under the kernel-checked policy stays in the body's partition.
bool CopiesIntoOwnPartition() { return BehaviourAtLeast(Release(36, 0, 0)); }
// Before this release short edges are collapsed by the body wrapper before the repairs.
bool CollapsesShortEdgesFirst(int version) {
  // A version of 0 skips the collapse, whatever the comparison would make of it.
  return version != 0 && !IsVersionAtLeast(version, Release(28, 0, 0));
}

constexpr Options kDefaultOptions = MND_BODY_clean_o_defaults;

// Brings the caller's options into the newest layout and then adjusts the tolerances, so the rest
// of the call reads one complete record. A null result makes CheckOptions answer
// MND_ERROR_bad_value.
std::unique_ptr<Options> CopyOptions(const Options* given, CleanSubRecords& owned) {
  // The number in from is the options layout that first has the field; a field without one belongs
  // to the layouts from the start.
  auto copy = CopyCleanOptions(given, kDefaultOptions,
                               {{&Options::mnd_version, {.from = 11}},
                                &Options::remove_small_edges,
                                &Options::min_length,
                                &Options::tolerance,
                                {&Options::use_repair_tolerance, {.from = 2}},
                                {&Options::repair_tolerance, {.from = 2}},
                                &Options::remove_self_intersections,
                                {&Options::self_int_repair, {.from = 9}},
                                &Options::remove_discontinuity,
                                {&Options::suppress_surf_modification, {.from = 3}},
                                {&Options::preserve_nominal_geom, {.from = 3}},
                                &Options::angular_tolerance,
                                {&Options::clean_fa_fa_error, {.from = 4}},
                                {&Options::simplify, {.from = 5}},
                                {&Options::simplify_geometry_options, {.from = 5}},
                                {&Options::facet_quality_options, {.from = 14}},
                                {&Options::clean_to_blends, {.from = 6}},
                                {&Options::clean_nmnl_geom, {.from = 7}},
                                {&Options::clean_copy, {.from = 8}},
                                {&Options::tracking_type, {.from = 10}},
                                {&Options::clean_report, {.from = 12}},
                                {&Options::shared_pmark, {.from = 13}},
                                {&Options::thread_safety_policy, {.from = 15}}},
                               owned);
  if (!copy) return nullptr;
  // The version tested is the one in the options, not the behaviour in effect, because
  // CheckOptions applies that behaviour only after this copy is made.
  if (FloorsTolerances(copy->mnd_version)) {
    // A tolerance that is NaN passes through its floor unchanged, since std::max returns its first
    // argument when the comparison is false, so the floor does not hide it from ValueRefusal.
    copy->tolerance = std::max(copy->tolerance, 1e-8);
    copy->repair_tolerance = std::max(copy->repair_tolerance, 1e-8);
    copy->angular_tolerance = std::max(copy->angular_tolerance, 1e-11);
    // The repair tolerance may not be finer than the tolerance: with 1e-5 and a repair tolerance
    // of 1e-6, both become 1e-5.
    copy->repair_tolerance = std::max(copy->repair_tolerance, copy->tolerance);
    // Without the flag even a coarser repair tolerance is dropped: tolerance 1e-5 and repair
    // tolerance 1e-3 give 1e-5 for both. Code that reads repair_tolerance without looking at the
    // flag then gets the plain tolerance.
    if (RepairsAtToleranceUnlessAsked(copy->mnd_version) && !copy->use_repair_tolerance) {
      copy->repair_tolerance = copy->tolerance;
    }
  }
  return copy;
}

// Numbers that are not finite, tolerances below 0 and tokens outside their sets. The copy mode, the
// tracking and the report give a meaning to every value, so they are not refused. The behaviours
// that floor the tolerances have raised a negative one to its floor by now; the older ones keep 0
// as it is, and a negative tolerance has no meaning in any of them.
int ValueRefusal(const Options& options) {
  // The result is 0 when nothing is refused. min_length only has to be finite, so a negative
  // length passes here.
  return OptionValues()
      .Logical(options.remove_small_edges)
      .Finite(options.min_length)
      .NotNegative(options.tolerance)
      .Logical(options.use_repair_tolerance)
      .NotNegative(options.repair_tolerance)
      .Logical(options.remove_self_intersections)
      .Token(options.self_int_repair, kSelfIntRepairTokens)
      .Logical(options.remove_discontinuity)
      .Logical(options.suppress_surf_modification)
      .Logical(options.preserve_nominal_geom)
      .NotNegative(options.angular_tolerance)
      .Logical(options.clean_fa_fa_error)
      .Logical(options.simplify)
      .Token(options.clean_to_blends, kCleanToBlendsTokens)
      .Token(options.clean_nmnl_geom, kNominalGeomTokens)
      .Refusal();
}

// The tolerance handed to the small-entity removal: with tolerance 1e-5 and repair tolerance 1e-3
// it is 1e-3 if the flag is set, otherwise 1e-5.
double EffectiveTolerance(const Options& options) {
  return options.use_repair_tolerance ? options.repair_tolerance : options.tolerance;
}

// Frees a merged tracking result that the library built record by record.
void FreeMergedTracking(MX_TOPOL_track_r_t& tracking, int recordsFilled) {
  // recordsFilled includes the record whose allocation failed, as its pointers are already set or
  // null. Records beyond that count are raw memory and must not be read. If the record array
  // itself was not allocated, the loop is skipped.
  for (int index = 0; tracking.track_records != nullptr && index < recordsFilled; ++index) {
    const MX_TOPOL_track_record_r_t& record = tracking.track_records[index];
    ToMXApi::Common::FreeEach(
        {record.original_topols, record.original_classes, record.product_topols});
  }
  ToMXApi::Common::FreeEach({tracking.track_records, tracking.internal_origs,
                             tracking.internal_classes, tracking.internal_prods});
  tracking = {};
}

}  // namespace

VHL_BodyClean::VHL_BodyClean(Caller caller)
    : VHL_API(caller, {.useWorkPartition = true, .undoesFailedWork = true}) {}

VHL_BodyClean::~VHL_BodyClean() {
  // The undo brings back the copy as it was made, which the run may have deleted or replaced.
  UndoUnkeptWork();
  // Both handles are tried because they can differ: a refused run sets workingBody_ to null, while
  // copy_ still names the copy that the undo may have restored. The input goes along because a
  // clean in place works on the caller's own body.
  CleanUp([&] {
    if (deleteCopy_) {
      DeleteWorkingCopy(workingBody_, inputBody_);
      DeleteWorkingCopy(copy_, inputBody_);
    }
    // Runs whatever deleteCopy_ says, since a finished run can leave tracking here that Output was
    // never called to collect.
    ToMXApi::Common::FreeTrackResults(trackResults_);
  });
}

// Refusals of options come back as codes, an unfit body as a thrown mild error. The journal
// receives the completed options, with the tolerances already raised. An exit before the working
// body is made leaves workingBody_ and copy_ null, so the destructor has no copy to delete.
int VHL_BodyClean::CheckOptions(MX_BODY_t body, const MND_BODY_clean_o_t* options) {
  options_ = CopyOptions(options, subRecords_);
  if (!options_) return MND_ERROR_bad_value;
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(*options_);
  });
  if (const int code = ValueRefusal(*options_)) return code;
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  inputBody_ = body;
  // Has to follow ApplyBehaviourVersion, because the tests for mesh and general bodies ask for the
  // behaviour in effect, and precedes the copy so that a refused body is not copied first.
  if (const int code = CheckBody(body)) throw CKWMildErrorException(code);
  workingBody_ = MakeWorkingBody(body, options_->clean_copy == MND_ENTITY_copy_input_no,
                                 CopiesIntoOwnPartition() && options_->thread_safety_policy ==
                                                                 MND_thread_safety_held_partition);
  copy_ = workingBody_;
  // Kept for Run, so that its version tests use the behaviour that the body was checked under.
  behaviourVersion_ = BehaviourInEffect();
  geomSimplifier_ = MakeCleanSimplifier(behaviourVersion_, options_->simplify_geometry_options);
  return MND_ERROR_no_errors;
}

// Gives 0 for a body that can be cleaned. A type that cannot be asked is refused like a wrong one.
// A general body is refused under behaviour 38.0.5 and accepted from 38.1.0.
int VHL_BodyClean::CheckBody(MX_BODY_t body) const {
  if (const int code = CheckCleanBody(body, RefusesMeshBodies())) return code;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  if (type == MX_BODY_type_general && !CleansGeneralBodies()) return MND_ERROR_wrong_entity;
  return MND_ERROR_no_errors;
}

bool VHL_BodyClean::PrepareRollback() {
  // The target is workingBody_, so CheckOptions must have set it by now.
  return GetRollbackHandler().MoveBodiesToWorkPartition(GetTargetEntity());
}

// The options are null until CheckOptions has built them, and 0 then stands for no shared pmark.
MX_PMARK_t VHL_BodyClean::GetSharedPmark() const { return options_ ? options_->shared_pmark : 0; }

int VHL_BodyClean::Run() {
  const Options& options = *options_;
  // Tested ahead of every repair. A copy is deleted at once, whereas a body cleaned in place is
  // left alone; workingBody_ becomes null in both cases, so no body is handed on.
  if (HasUncleanableFault(workingBody_, behaviourVersion_)) {
    if (workingBody_ != inputBody_) ToMXApi::Common::DeleteEntity(workingBody_);
    workingBody_ = MX_ENTITY_null;
    if (options.clean_report != MND_clean_report_no) {
      AddUnfixedFault({.fault = {.token = MX_FAULT_bad_structure}});
    }
    AttachErrorToDebugReport(MND_ERROR_cant_clean_body);
    return MND_ERROR_cant_clean_body;
  }
  ApplyCleanSessionChecks(workingBody_, options.remove_self_intersections,
                          options.remove_discontinuity, options.preserve_nominal_geom);
  // Only the report needs records in the track list. For returned tracking the list is off,
  // because Output merges trackResults_ directly.
  if (options.tracking_type != MND_clean_tracking_none) {
    GetTrackList().SetEnabled(options.tracking_type == MND_clean_tracking_report
                                  ? TrackMode::kReportRecords
                                  : TrackMode::kOff);
  }
  const double t = EffectiveTolerance(options);
  if (CollapsesShortEdgesFirst(behaviourVersion_) && options.remove_small_edges) {
    KW_Body(workingBody_, behaviourVersion_)
        .CollapseShortEdges(options.min_length, options.repair_tolerance);
  }
  MND_BODY_remove_small_entity_o_t smallOptions = CleanSmallEntityOptions(t, options.min_length);
  smallOptions.remove_small_edges = options.remove_small_edges;
  // The body-error remover uses smallRemover until the inner block ends, so the small-entity
  // remover may be destroyed only after that block.
  std::optional<SmallEntityRemover> smallEntities;
  SmallEntityRemover& smallRemover =
      MakeSmallEntityRemover(smallEntities, workingBody_, &smallOptions, t, behaviourVersion_);
  {
    RemoveBodyErrors remover(workingBody_, options_.get(), geomSimplifier_.get(), &smallRemover,
                             behaviourVersion_, &trackResults_);
    remover.Run();
    // Must be read before the remover goes out of scope, as the repairs may have ended with
    // another body than the one passed in.
    workingBody_ = remover.body;
  }
  DestroySmallEntityRemover(smallEntities);
  // Reached only if nothing above threw or returned early; from here the destructor leaves the
  // body to the caller.
  deleteCopy_ = false;
  return MND_ERROR_no_errors;
}

// A failed merge does not stop the rest: the body is set first, the results are still logged, and
// the code is returned last.
int VHL_BodyClean::Output(MX_BODY_t& cleanedBody, MX_TOPOL_track_r_t& tracking) {
  tracking = {};
  cleanedBody = workingBody_;
  const Options& options = *options_;
  if (options.clean_report != MND_clean_report_no) ReportBodyFaults();
  int code = MND_ERROR_no_errors;
  switch (options.tracking_type) {
    case MND_clean_tracking_none: break;
    case MND_clean_tracking_report:
      for (const MX_TOPOL_track_r_t& result : trackResults_) {
        GetTrackList().AppendKernelTracking(result);
      }
      GetTrackList().WriteToReport();
      break;
    case MND_clean_tracking_returned: code = MergeTrackResults(trackResults_, tracking); break;
    default: break;
  }
  // After a merge the vector is already empty; this call serves the other tracking types, whose
  // results are still held.
  ToMXApi::Common::FreeTrackResults(trackResults_);
  LogResults(cleanedBody, tracking);
  return code;
}

// Counts the records first, allocates the outer arrays once, then copies record by record. Results
// with 2 and 3 records give 5 slots, and the second result starts at slot 2.
int MergeTrackResults(std::vector<MX_TOPOL_track_r_t>& results, MX_TOPOL_track_r_t& tracking) {
  tracking = {};
  // Every result is freed, merged or not.
  const FreedTrackResults freed{results};
  int total = 0;
  for (const MX_TOPOL_track_r_t& result : results) total += result.n_track_records;
  if (total == 0) return MND_ERROR_no_errors;
  // A count of 0 succeeds with a null array, so a record without products is not mistaken for a
  // lack of memory.
  const auto allocate = [](std::size_t count, std::size_t size, auto*& array) {
    void* memory = nullptr;
    const bool allocated =
        count == 0 ||
        (ToMXApi::Common::AllocMemory(count * size, memory) == MX_ERROR_none && memory != nullptr);
    array = static_cast<std::remove_reference_t<decltype(array)>>(memory);
    return allocated;
  };
  const auto count = static_cast<std::size_t>(total);
  int filled = 0;
  const auto fail = [&] {
    FreeMergedTracking(tracking, filled);
    return MND_ERROR_insufficient_memory;
  };
  tracking.n_track_records = total;
  // The chain stops at the first failure, and the arrays not reached are still null from the reset
  // above, which lets fail release whatever was obtained.
  if (!allocate(count, sizeof(MX_TOPOL_track_record_r_t), tracking.track_records) ||
      !allocate(count, sizeof(MX_TOPOL_t), tracking.internal_origs) ||
      !allocate(count, sizeof(MX_CLASS_t), tracking.internal_classes) ||
      !allocate(count, sizeof(MX_TOPOL_t), tracking.internal_prods)) {
    return fail();
  }
  for (MX_TOPOL_track_r_t& result : results) {
    for (int index = 0; index < result.n_track_records; ++index) {
      const MX_TOPOL_track_record_r_t& source = result.track_records[index];
      MX_TOPOL_track_record_r_t& target = tracking.track_records[filled];
      // Sets the three array pointers to null before the record is counted. Counting it first
      // would let a failure free pointers read from raw memory.
      target = {.track = source.track,
                .n_original_topols = source.n_original_topols,
                .n_product_topols = source.n_product_topols};
      ++filled;
      // A negative count is taken as 0; cast directly to size_t it would become an enormous one.
      const auto originals = static_cast<std::size_t>(std::max(source.n_original_topols, 0));
      const auto products = static_cast<std::size_t>(std::max(source.n_product_topols, 0));
      if (!allocate(originals, sizeof(MX_TOPOL_t), target.original_topols) ||
          !allocate(originals, sizeof(MX_CLASS_t), target.original_classes) ||
          !allocate(products, sizeof(MX_TOPOL_t), target.product_topols)) {
        return fail();
      }
      std::copy_n(source.original_topols, originals, target.original_topols);
      std::copy_n(source.original_classes, originals, target.original_classes);
      std::copy_n(source.product_topols, products, target.product_topols);
      // filled has already moved past this record, so its slot is filled - 1. The internal arrays
      // run parallel to the records, one entry for each.
      tracking.internal_origs[filled - 1] = result.internal_origs[index];
      tracking.internal_classes[filled - 1] = result.internal_classes[index];
      tracking.internal_prods[filled - 1] = result.internal_prods[index];
    }
  }
  return MND_ERROR_no_errors;
}

void VHL_BodyClean::LogResults(MX_BODY_t cleanedBody, const MX_TOPOL_track_r_t& tracking) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddEntity("BODY", "cleaned_body", cleanedBody);
    arguments.AddStructure(tracking);
  });
}

}  // namespace mendrix
