/*
 * Checks faces, pairs of faces and meshes with the kernel and hands back the faults as records or
 * as counts. Small builders start from the default options, then narrow them to one kind of fault
 * or lift the limit on their number. The checks of single faces pass through CheckFaults, which
 * runs the kernel check and appends what it found. Counts are taken from collected records, so a
 * limit in the options also caps a count. The functions for several faces add up single counts,
 * and those for pairs and meshes combine two separate searches.
 */
#include "kernel/face/checks.h"

#include <algorithm>
#include <utility>

#include "api/kernel_option_defaults.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"

namespace mendrix::ToMXApi::Face {

namespace {

using Faults = std::vector<FaultRecord>;

// Searched from the top by TranslateSplitToken. A defect without an entry here produces no fault
// record, so AppendMeshDefects passes over it. MX_FAULT_mesh_face is the one token that is
// reported against the face instead of its surface.
constexpr std::pair<int, MX_FAULT_t> kFaultsOfMeshDefects[] = {
    {MX_MESH_defect_corrupt, MX_FAULT_mesh_1},
    {MX_MESH_defect_non_manifold, MX_FAULT_mesh_2},
    {MX_MESH_defect_degenerate_facet, MX_FAULT_mesh_3},
    {MX_MESH_defect_flat_facet, MX_FAULT_mesh_4},
    {MX_MESH_defect_slit, MX_FAULT_mesh_5},
    {MX_MESH_defect_self_intersection, MX_FAULT_mesh_6},
    {MX_MESH_defect_disjoint, MX_FAULT_mesh_7},
    {MX_MESH_defect_foldover, MX_FAULT_mesh_other},
    {MX_MESH_defect_off_boundary, MX_FAULT_mesh_face}};

// The face check and the body check have these fields in common.
void SwitchFaceChecksOff(auto& options) {
  // The fault limit is not touched, so a caller may set it before or after this call. The checks
  // that are wanted must be switched on afterwards.
  options.geometry = MX_CHECK_geometry_off;
  options.continuity = MX_CHECK_continuity_off;
  options.mesh = MX_CHECK_mesh_off;
  options.fit = MX_CHECK_fit_off;
  options.extra = MX_CHECK_extra_off;
  options.boundary = MX_CHECK_boundary_off;
  options.loops = MX_CHECK_loops_off;
}

// Geometry is lowered after the defaults have been filled in, so without `thorough` it is normal
// whatever the defaults say.
MX_FACE_check_o_t AllFaults(bool thorough = false) {
  MX_FACE_check_o_t options = DefaultCheckOptions();
  options.max_faults = kNoFaultLimit;
  if (!thorough) options.geometry = MX_CHECK_geometry_normal;
  return options;
}

MX_FACE_check_o_t BoundaryContactsOnly() {
  MX_FACE_check_o_t options = AllFaults();
  SwitchFaceChecksOff(options);
  options.boundary = MX_CHECK_boundary_on;
  return options;
}

MX_FACE_check_o_t BoundaryOnly() {
  MX_FACE_check_o_t options = AllFaults();
  SwitchFaceChecksOff(options);
  options.fit = MX_CHECK_fit_all;
  options.boundary = MX_CHECK_boundary_on;
  options.loops = MX_CHECK_loops_on;
  return options;
}

// Built on the defaults, not on AllFaults, so the default fault limit stays in force and caps what
// CountFaults can return.
MX_FACE_check_o_t LoopsOnly() {
  MX_FACE_check_o_t options = DefaultCheckOptions();
  SwitchFaceChecksOff(options);
  options.loops = MX_CHECK_loops_on;
  return options;
}

int Count(MX_FACE_t face, const MX_FACE_check_o_t& options, int& count) {
  Faults faults;
  const int code = CheckFaults(face, options, faults);
  count = CountOf(faults);
  return code;
}

int CheckPairOneWay(MX_FACE_t first, MX_FACE_t second, const MX_FACE_check_pair_o_t& options,
                    Faults& faults) {
  // Binds the second face, which gives the pair check the same shape as MX_FACE_check: one face,
  // options, count and records. CollectFaults can then serve both.
  const auto check = [second](MX_FACE_t face, const MX_FACE_check_pair_o_t* given, int* count,
                              MX_FAULT_record_t** found) {
    return MX_FACE_check_pair(face, second, given, count, found);
  };
  return CollectFaults(check, first, options, faults);
}

// False if the face has no mesh or its defects cannot be found.
bool AppendMeshDefects(MX_FACE_t face, const MX_MESH_find_defects_o_t& options, Faults& faults) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  std::vector<MX_MESH_defect_details_t> defects;
  if (AskSurfAndClass(face, surf, surfClass) != MX_ERROR_none || surfClass != MX_CLASS_mesh ||
      Common::FindMeshDefects(surf, options, defects) != MX_ERROR_none)
    return false;
  for (MX_MESH_defect_details_t& details : defects) {
    // A defect of the mesh itself is recorded against the surface, and one that concerns the
    // face's boundary against the face.
    if (MX_FAULT_t token = 0; TranslateSplitToken(details.defect, token))
      faults.push_back({token, token == MX_FAULT_mesh_face ? face : surf});
    // Each details structure is released here, whether or not it gave a fault, so nothing may use
    // it after this point.
    MX_MESH_defect_details_f(&details);
  }
  // True means that the search ran, even if it found nothing. CheckMeshFaults relies on this to
  // decide whether the kernel's own mesh check is still needed.
  return true;
}

}  // namespace

MX_FACE_check_o_t DefaultCheckOptions() {
  MX_FACE_check_o_t options{.o_t_version = 5,
                            .max_faults = 5,
                            .geometry = MX_CHECK_geometry_thorough,
                            .continuity = MX_CHECK_continuity_on,
                            .mesh = MX_CHECK_mesh_on,
                            .fit = MX_CHECK_fit_all,
                            .extra = MX_CHECK_extra_on,
                            .boundary = MX_CHECK_boundary_on,
                            .loops = MX_CHECK_loops_on,
                            .variant = MX_CHECK_variant_usual,
                            .behaviour = MX_CHECK_behaviour_default,
                            .scope = MX_CHECK_scope_default,
                            .reporting = MX_CHECK_reporting_default};
  // Comes last so that it can replace any of the values set above. Callers that need a certain
  // value must set it after DefaultCheckOptions returns.
  KernelOptionDefaults::FillFaceCheckOptions(options);
  return options;
}

void ResetCheckOptions(MX_BODY_check_o_t& options) {
  SwitchFaceChecksOff(options);
  options.face_pairs = MX_CHECK_face_pairs_off;
  options.shells = MX_CHECK_shells_off;
  options.structure = MX_CHECK_structure_off;
  options.variant = MX_CHECK_variant_usual;
}

// Collects into a local vector first, so that with Existing::kKeep the records already in `faults`
// stay in front of the new ones. With Existing::kClear the old records go even if the check then
// fails.
int CheckFaults(MX_FACE_t face, const MX_FACE_check_o_t& options, Faults& faults,
                Existing existing) {
  if (existing == Existing::kClear) faults.clear();
  Faults found;
  const int code = CollectFaults(MX_FACE_check, face, options, found);
  AddAll(faults, found);
  return code;
}

int CheckFaultsByVersion(MX_FACE_t face, Faults& faults, Existing existing) {
  return CheckFaults(face, AllFaults(), faults, existing);
}

int CountFaultsByVersion(MX_FACE_t face, int& count, bool thorough) {
  return Count(face, AllFaults(thorough), count);
}

int CheckFaultsByVersion2(MX_FACE_t face, Faults& faults) {
  return CheckFaults(face, BoundaryContactsOnly(), faults);
}

int CountFaultsByVersion2(MX_FACE_t face, int& count) {
  return Count(face, BoundaryContactsOnly(), count);
}

// Without a match `fault` is still written, with the token MX_FAULT_corrupt as a filler, so
// callers must look at `found` before they use it. Further crossings after the first are not
// reported.
int FindFault13804(MX_FACE_t face, bool& found, FaultRecord* fault) {
  Faults faults;
  const int code = CheckFaultsByVersion2(face, faults);
  const auto first = std::ranges::find(faults, MX_FAULT_boundary_crosses, &FaultRecord::token);
  found = first != faults.end();
  if (fault) *fault = found ? *first : FaultRecord{MX_FAULT_corrupt};
  return code;
}

int CheckBoundaryFaults(MX_FACE_t face, Faults& faults) {
  return CheckFaults(face, BoundaryOnly(), faults);
}

int CheckFaultsByVersion3(MX_FACE_t face, Faults& faults) {
  return CheckFaults(face, LoopsOnly(), faults);
}

int CountFaults(MX_FACE_t face, int& count) { return Count(face, LoopsOnly(), count); }

// Runs the full check without a fault limit and counts a single token. With a limit, faults of
// other kinds could use it up and hide the ones counted here.
int CheckFaultsByVersion4(MX_FACE_t face, int& count) {
  Faults faults;
  const int code = CheckFaultsByVersion(face, faults);
  count = static_cast<int>(
      std::ranges::count(faults, MX_FAULT_edge_order_at_vertex, &FaultRecord::token));
  return code;
}

int CountFaultsOfFaces(const std::vector<int>& faces, int& count, bool all) {
  count = 0;
  for (const MX_FACE_t face : faces) {
    int own = 0;
    if (const int code = Count(face, AllFaults(), own)) return code;
    count += own;
    // With 0, 3 and 4 faults on three faces the count is 3 without `all`, as the third face is
    // never checked, and 7 with it.
    if (count > 0 && !all) break;
  }
  return MX_ERROR_none;
}

int CountFaultsOfExistingFaces(const std::set<int>& faces, int& count, bool contactsOnly) {
  count = 0;
  const MX_FACE_check_o_t options = contactsOnly ? BoundaryContactsOnly() : AllFaults();
  for (const MX_FACE_t face : faces) {
    // The set may name faces that have been deleted since it was gathered. They are skipped, as
    // checking one would end the count with an error.
    if (!Common::EntityExists(face)) continue;
    int own = 0;
    if (const int code = Count(face, options, own)) return code;
    count += own;
  }
  return MX_ERROR_none;
}

// The neighbours are examined only if the given faces were checked without error and, unless `all`
// is set, had no faults. After a failure the count is at least 1, so a caller that looks only at
// the count does not take the faces for faultless.
int CountFaultsWithAdjacent(const std::vector<int>& faces, int& count, bool all) {
  int code = CountFaultsOfFaces(faces, count, all);
  if (code == MX_ERROR_none && count > 0 && !all) return code;
  std::vector<int> adjacent;
  // Faces that meet the given ones only at a vertex count as neighbours too.
  if (code == MX_ERROR_none)
    code = AskAdjacentFacesOfFacesVector(faces, adjacent, {.acrossVertices = true});
  if (code != MX_ERROR_none) {
    count = 1;
    return code;
  }
  int adjacentCount = 0;
  code = CountFaultsOfFaces(adjacent, adjacentCount, all);
  count += code == MX_ERROR_none ? adjacentCount : 1;
  return code;
}

// The limit of one fault makes the count a yes or no answer, not the number of clashes.
int CheckPair(MX_FACE_t first, MX_FACE_t second, int& count, bool bothWays) {
  Faults faults;
  const int code =
      CheckPairFaults(first, second, {.o_t_version = 1, .max_faults = 1}, faults, bothWays);
  count = CountOf(faults);
  return code;
}

// A clash found in one order is believed only if the other order finds one too. If the first order
// gives 2 faults and the second none, the result is empty; if the second gives 3, the first
// order's 2 are kept.
int CheckPairFaults(MX_FACE_t first, MX_FACE_t second, const MX_FACE_check_pair_o_t& options,
                    Faults& faults, bool bothWays) {
  const int code = CheckPairOneWay(first, second, options, faults);
  if (!bothWays || (code == MX_ERROR_none && faults.empty())) return code;
  Faults reversed;
  // If the second check fails, the first one's code and faults stand as they are.
  if (CheckPairOneWay(second, first, options, reversed) != MX_ERROR_none) return code;
  // Also reached when the first check failed and the second worked; its faults then replace the
  // first's and the call reports success.
  if (code != MX_ERROR_none || reversed.empty()) faults = std::move(reversed);
  return MX_ERROR_none;
}

// `fault` is left unchanged when the result is false.
bool TranslateSplitToken(int defect, MX_FAULT_t& fault) {
  for (const auto& [known, token] : kFaultsOfMeshDefects) {
    if (known != defect) continue;
    fault = token;
    return true;
  }
  return false;
}

int CheckMeshFaults(MX_FACE_t face, const MX_MESH_find_defects_o_t& meshOptions,
                    MX_FACE_check_o_t& options, Faults& faults) {
  faults.clear();
  // The defects are already in `faults`, so leaving the mesh check on could report them a second
  // time. If they could not be searched for, the check stays on and covers the mesh itself.
  if (AppendMeshDefects(face, meshOptions, faults)) options.mesh = MX_CHECK_mesh_off;
  return CheckFaults(face, options, faults, Existing::kKeep);
}

}  // namespace mendrix::ToMXApi::Face
