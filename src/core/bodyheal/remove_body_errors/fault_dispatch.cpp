// The faults of the body check, each sent by its token to the repair that can remove it, and the
// short repairs of the body's structure.

#include <vormel/entity.h>
#include <vormel/faults.h>

#include "api/group_manager.h"
#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/body/checks.h"
#include "kernel/body/manifold.h"
#include "kernel/body/regions.h"
#include "kernel/body/type.h"

namespace mendrix {
namespace {

// The check after a split into manifold bodies: structure, shells and fits of the faces.
MX_BODY_check_o_t ManifoldSplitCheck() {
  return {.o_t_version = 6,
          .max_faults = 1000,
          .geometry = MX_CHECK_geometry_off,
          .continuity = MX_CHECK_continuity_off,
          .mesh = MX_CHECK_mesh_off,
          .fit = MX_CHECK_fit_all,
          .extra = MX_CHECK_extra_off,
          .boundary = MX_CHECK_boundary_on,
          .loops = MX_CHECK_loops_on,
          .face_pairs = MX_CHECK_face_pairs_off,
          .shells = MX_CHECK_shells_off,
          .structure = MX_CHECK_structure_off,
          .variant = MX_CHECK_variant_usual,
          .behaviour = MX_CHECK_behaviour_default,
          .detail = MX_CHECK_detail_coarse,
          .scope = MX_CHECK_scope_default,
          .reporting = MX_CHECK_reporting_default};
}

}  // namespace

// Tokens with a repair of their own are settled in the switch; the rest can only be details of the
// structure. False means that nothing was repaired for the current fault.
bool RemoveBodyErrors::FixFault() {
  const MX_FAULT_t token = currentFault.token;
  switch (token) {
    case MX_FAULT_laminar_edges_touch: return FixFacePairAtEdge();
    case MX_FAULT_inside_out: return ReverseInsideOutBody();
    case MX_FAULT_bad_structure: return FixByManifoldSplit();
    case MX_FAULT_faces_clash: return FixFaceFaceFault();
    case MX_FAULT_bad_shell: return RebuildRegionsByOrientation();
    case MX_FAULT_bad_regions: return RebuildRegionsByDisjoin();
    case MX_FAULT_bad_identifiers: return RectifyIdentifiers();
    default: break;
  }
  // Both ends of the range belong to the structure details. Releases before 33.1.1 leave these
  // faults alone.
  if (token < MX_FAULT_first_structure_detail || token > MX_FAULT_last_structure_detail ||
      !IsVersionAtLeast(behaviourVersion, Release(33, 1, 1))) {
    return false;
  }
  // The order matters: shell faults get the narrower repair, harmless ones are left unrepaired
  // with false, and only what remains leads to the split of the whole body.
  if (ToMXApi::Body::IsShellStructureFault(token)) return RepairShells();
  if (ToMXApi::Body::IsHarmlessStructureFault(token)) return false;
  return FixByManifoldSplit();
}

// Makes the body general, checks it and then splits it into manifold bodies. Each failing step
// goes through `fail`, which rolls back to the mark, so the body is never left general but unsplit
// by a false return.
bool RemoveBodyErrors::FixByManifoldSplit() {
  if (!IsVersionAtLeast(behaviourVersion, Release(31, 1, 8))) return false;
  ScopedMark mark;
  const auto fail = [&] {
    mark.RollBack();
    return false;
  };
  if (ToMXApi::Body::SetType(body, MX_BODY_type_general, false) != MX_ERROR_none) return fail();
  bool unacceptable = false;
  // Both a check that cannot run and a body found unacceptable end the attempt before the split is
  // made.
  if (ToMXApi::Body::CheckByVersion(body, unacceptable, behaviourVersion, false) != MX_ERROR_none ||
      unacceptable) {
    return fail();
  }
  if (ToMXApi::Body::MakeManifoldVector(body, false) != MX_ERROR_none) return fail();
  std::vector<FaultRecord> left;
  // Faults found here do not undo the split, but a check that itself fails does.
  if (ToMXApi::Body::CheckFaults(body, ManifoldSplitCheck(), left) != MX_ERROR_none) return fail();
  // The split stands even with faults left; they are reported once, here.
  if (!left.empty() && reportFaults) AddUnfixedFaults(left, false, 0);
  return true;
}

// Reversal is meant for a body that is no sheet and whose first region has a single shell. From
// 26.0.0 the other cases go to the shell repair; earlier releases reverse them as well.
bool RemoveBodyErrors::ReverseInsideOutBody() {
  const MX_BODY_t faultBody = currentFault.entity1;
  bool sheet = false;
  if (ToMXApi::Body::IsType5602(faultBody, sheet) != MX_ERROR_none) return false;
  bool severalShells = false;
  // A sheet is not asked about its shells, so `severalShells` stays false for it and the test
  // below relies on `sheet` alone.
  if (!sheet &&
      ToMXApi::Body::FirstRegionHasSeveralShells(faultBody, severalShells) != MX_ERROR_none) {
    return false;
  }
  if ((sheet || severalShells) && IsVersionAtLeast(behaviourVersion, Release(26, 0, 0))) {
    return RepairShells();
  }
  return ToMXApi::Body::ReverseOrientation(faultBody) == MX_ERROR_none;
}

bool RemoveBodyErrors::RectifyIdentifiers() {
  return MX_PART_rectify_identifiers(currentFault.entity1) == MX_ERROR_none;
}

bool RemoveBodyErrors::RepairShells() {
  // The groups of shells and regions are recorded before the repair, because afterwards they have
  // to be brought up to date from its track records.
  MND_GroupManager groups;
  if (!groups.ResetFromEntities(body, {MX_CLASS_shell, MX_CLASS_region})) return false;
  ScopedMark mark;
  // Without a mark a failed repair could not be undone, so none is begun.
  if (!mark.Exists()) return false;
  std::vector<TrackRecord> records;
  if (ToMXApi::Body::RepairShells(body, &records) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  std::vector<TrackRecord> failed;
  groups.UpdateFromTracksKeepFailed(records, failed);
  // The group changes reach the current track list only when the caller asked for tracking to be
  // reported; the repair itself is the same either way.
  if (options->tracking_type == MND_clean_tracking_report) {
    std::vector<TrackRecord> groupRecords;
    groups.MakeTrackRecords(groupRecords);
    GetCurrentTrackList().AppendAll(groupRecords);
  }
  return true;
}

}  // namespace mendrix
