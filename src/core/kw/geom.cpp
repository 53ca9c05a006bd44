/*
 * Checks a wrapped curve or surface with the kernel and swaps in the entities that repairs make.
 * The finders run the geometry check on the working entity and append the faults of the wanted
 * kind to the caller's list, so each call costs a whole check. Commit asks the virtual
 * CreateEntity for a new entity and passes it to ReplaceWorkingEntity, which deletes the one it
 * displaces unless that is the original.
 */
#include "core/kw/geom.h"

#include <vormel/errors.h>

#include "api/recovery.h"
#include "api/trace.h"
#include "kernel/common/entity.h"
#include "kernel/geom/checks.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

void ReportUnreachable(int line) {
  DebugTrace("Assertion failed: %s, file %s, line %d\n", "0", "core/kw/kw_geom", line);
}

void CheckFiltered(MX_GEOM_t geom, MX_FAULT_t token, std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Geom::CheckFaults(geom, found, kGeomCheckFaultLimit);
  AppendFaultsWithToken(found, token, faults);
}

}  // namespace

bool ChecksClean(MX_GEOM_t geom, int faultLimit) {
  int faults = 0;
  // The count starts at 0, so without the error test a check that failed could pass for one that
  // found nothing.
  return Geom::Check(geom, faults, faultLimit) == MX_ERROR_none && faults == 0;
}

bool IntersectsItself(MX_GEOM_t geom) {
  std::vector<FaultRecord> faults;
  KW_Geom(geom).FindSelfIntersections(faults);
  return !faults.empty();
}

void KW_Geom::Check(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Geom::CheckFaults(WorkingTag(), found, kGeomCheckFaultLimit);
  faults.insert(faults.end(), found.begin(), found.end());
}

MX_GEOM_t KW_Geom::CreateEntity() {
  ReportUnreachable(50);
  return MX_ENTITY_null;
}

MX_GEOM_t KW_Geom::NotImplemented() {
  ReportUnreachable(58);
  return MX_ENTITY_null;
}

void KW_Geom::FindSelfIntersections(std::vector<FaultRecord>& faults) {
  CheckFiltered(WorkingTag(), MX_FAULT_self_intersection, faults);
}

void KW_Geom::FindDegeneracies(std::vector<FaultRecord>& faults) {
  CheckFiltered(WorkingTag(), MX_FAULT_degenerate, faults);
}

void KW_Geom::FindCorruptState(std::vector<FaultRecord>& faults) {
  CheckFiltered(WorkingTag(), MX_FAULT_corrupt, faults);
}

void KW_Geom::FindSelfIntOrDegeneracies(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Geom::CheckFaults(WorkingTag(), found, kGeomCheckFaultLimit);
  for (const FaultRecord& fault : found) {
    if (fault.token == MX_FAULT_self_intersection || fault.token == MX_FAULT_degenerate) {
      faults.push_back(fault);
    }
  }
}

bool KW_Geom::HasFaults() {
  std::vector<FaultRecord> faults;
  Check(faults);
  return !faults.empty();
}

bool KW_Geom::Commit() {
  const MX_GEOM_t made = CreateEntity();
  // Tested before anything is replaced, so a failed creation leaves the working entity and its tag
  // as they were.
  if (made < 1) return false;
  ReplaceWorkingEntity(made);
  return true;
}

void KW_Geom::ReplaceWorkingEntity(MX_GEOM_t tag) {
  // Must come before SetWorkingTag, after which the displaced tag could no longer be asked for.
  if (WorkingTag() != OriginalTag()) Common::DeleteEntity(WorkingTag());
  SetWorkingTag(tag);
}

void KW_Geom::DeleteRebuiltEntity() noexcept {
  const MX_GEOM_t working = WorkingTag();
  if (working == MX_ENTITY_null || working == OriginalTag()) return;
  CleanUp([working] { Common::DeleteEntity(working); });
}

}  // namespace mendrix
