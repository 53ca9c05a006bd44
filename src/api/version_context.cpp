/*
 * Settles which release an operation behaves as and brings the kernel's settings into line with
 * it. A request is checked, lowered to the nearest known release, stored, reported if it differs,
 * and then applied through the two guards that the context holds. Gates elsewhere read the result
 * through the thread's current context and get kCurrentBehaviour where there is none.
 */
#include "api/version_context.h"

#include "api/library_report.h"
#include "api/operation.h"
#include "api/version_table.h"

namespace mendrix {
namespace {

// The numbers that the library skipped when it took over the kernel's.
bool IsInNumberingGap(int version) {
  // The upper end is open: 250305 lies in the gap, 260000 does not.
  return version >= Release(17, 0, 0) && version < Release(26, 0, 0);
}

bool HasSessionBehaviour(int kernelVersion) {
  return IsVersionAtLeast(kernelVersion, Release(28, 1, 0));
}

}  // namespace

int BehaviourInEffect() {
  const VHL_VersionContext* context = GetCurrentVersionContext();
  return context != nullptr ? context->GetVersion() : kCurrentBehaviour;
}

int KernelBehaviourInEffect() {
  const VHL_VersionContext* context = GetCurrentVersionContext();
  return context != nullptr ? context->GetKernelVersion() : kCurrentBehaviour;
}

MND_ERROR_t ErrorCodeOf(VersionOutcome outcome) {
  if (outcome == VersionOutcome::kUnsupported) return MND_ERROR_unsupported_version;
  if (outcome == VersionOutcome::kInvalid) return MND_ERROR_invalid_version;
  return MND_ERROR_no_errors;
}

VersionOutcome VHL_VersionContext::ApplyUpdateVersion(int requested) {
  if (!BehaviourVersion().Set(requested)) return VersionOutcome::kInvalid;
  // Builds do not count as later, so 380109 passes against a library release of 380101 and is
  // lowered by the table lookup.
  if (IsInNumberingGap(requested) || IsLaterRelease(kLibraryRelease, requested)) {
    return VersionOutcome::kUnsupported;
  }
  // As a plain number kCurrentBehaviour would come before every release, so the lookup needs the
  // real one.
  const int wanted = requested == kCurrentBehaviour ? kLibraryRelease : requested;
  const auto release = VersionTable::FindFloor(wanted);
  if (!release) return VersionOutcome::kUnsupported;

  // Every refusal has returned by now, which is what keeps the old versions intact on failure.
  libraryVersion_ = release->library;
  kernelVersion_ = release->kernel;
  const bool isOutermost = owner_ != nullptr && owner_->Enclosing() == nullptr;
  // Compared with `wanted`, not `requested`, so that asking for the current behaviour does not by
  // itself count as a change. Nested operations stay silent.
  if (isOutermost && libraryVersion_ != wanted) {
    ReportChange(MND_REPORT_record_version_change, requested, libraryVersion_);
  }
  SetKernelBehaviour();
  return VersionOutcome::kApplied;
}

void VHL_VersionContext::SetKernelBehaviour() {
  // Both states are saved before either is altered. Software options can be set only under the
  // default session behaviour, so they are cleared before the versioned behaviour goes in, and in
  // the other branch set after the default is back.
  softwareOptions_.Save();
  sessionBehaviour_.Save();
  if (HasSessionBehaviour(kernelVersion_)) {
    softwareOptions_.ClearAll();
    sessionBehaviour_.ApplyVersioned();
  } else {
    sessionBehaviour_.ApplyDefault();
    softwareOptions_.ApplyForKernelVersion();
  }
}

void VHL_VersionContext::ReportChange(int recordType, int asked, int applied) const {
  if (owner_ == nullptr) return;
  // The record points at these locals, which last only until this function returns.
  int versions[] = {asked, applied};
  MX_REPORT_ints_t list{.values = versions, .n_values = 2};
  AddRecordToLibraryReport(GetCurrentReportHolder(),
                           {.type = recordType, .n_int_lists = 1, .int_lists = &list});
}

void VHL_VersionContext::ReportBehaviourChange(int asked, int applied) const {
  ReportChange(MND_REPORT_record_behaviour_change, asked, applied);
}

}  // namespace mendrix
