/*
 * Runs the kernel's body check with differently narrowed options and reduces the faults to a list,
 * a count or a yes-or-no answer. Each check starts from DefaultCheckOptions, is narrowed by
 * FullCheck or SingleCheck, and reaches the kernel through CheckFaults. Functions that return int
 * pass on the error code and put their answer in a reference parameter, so callers should look at
 * the code first. The numbers in the function names do not match across families:
 * CheckFaultsByVersion2 checks boundaries, whereas CountFaultsByVersion2 checks structure.
 */
#include "kernel/body/checks.h"

#include <algorithm>
#include <iterator>

#include "api/kernel_option_defaults.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/checks.h"

namespace mendrix::ToMXApi::Body {
namespace {

constexpr int kDefaultFaultLimit = 10;

bool JudgesStructureInDetail(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }

// Keeps the default set of checks but lifts the limit on faults, so that counts and comparisons
// see the whole list, and takes normal instead of thorough geometry checking.
MX_BODY_check_o_t FullCheck() {
  MX_BODY_check_o_t options = DefaultCheckOptions();
  options.max_faults = kNoFaultLimit;
  options.geometry = MX_CHECK_geometry_normal;
  return options;
}

// Every check off but one.
MX_BODY_check_o_t SingleCheck(int MX_BODY_check_o_t::*field, int on) {
  // The order matters: the reset works on a filled structure, and the chosen field is set last
  // because the reset would otherwise switch it off again.
  MX_BODY_check_o_t options = DefaultCheckOptions();
  Face::ResetCheckOptions(options);
  options.*field = on;
  return options;
}

MX_BODY_check_o_t BoundaryCheck() {
  return SingleCheck(&MX_BODY_check_o_t::boundary, MX_CHECK_boundary_on);
}

MX_BODY_check_o_t LoopCheck() { return SingleCheck(&MX_BODY_check_o_t::loops, MX_CHECK_loops_on); }

MX_BODY_check_o_t ShellCheck() {
  return SingleCheck(&MX_BODY_check_o_t::shells, MX_CHECK_shells_on);
}

MX_BODY_check_o_t StructureCheck() {
  return SingleCheck(&MX_BODY_check_o_t::structure, MX_CHECK_structure_on);
}

int Count(MX_BODY_t body, const MX_BODY_check_o_t& options, int& count) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(body, options, faults);
  // Set whatever the code is, so after a failed check the count says nothing about the body's
  // condition.
  count = CountOf(faults);
  return code;
}

bool IsUnacceptableDetail(MX_FAULT_t token, bool strict) {
  // The two named groups are decided before the range test, so their answer holds wherever their
  // tokens lie numerically. A shell structure fault counts only when `strict` is set, and a
  // harmless one does not count in either case.
  if (IsShellStructureFault(token)) return strict;
  if (IsHarmlessStructureFault(token)) return false;
  // Relies on the numeric order of the tokens: a token added between the first and the last
  // becomes unacceptable unless one of the groups above names it.
  return token >= MX_FAULT_first_structure_detail && token <= MX_FAULT_last_structure_detail;
}

}  // namespace

bool IsShellStructureFault(MX_FAULT_t token) {
  // Listed one by one, so that the test does not depend on the tokens being consecutive. A new
  // token of this kind has to be added here.
  switch (token) {
    case MX_FAULT_shell_structure_1:
    case MX_FAULT_shell_structure_2:
    case MX_FAULT_shell_structure_3:
    case MX_FAULT_shell_structure_4:
    case MX_FAULT_shell_structure_5:
    case MX_FAULT_shell_structure_6:
    case MX_FAULT_shell_structure_7:
    case MX_FAULT_shell_structure_8:
    case MX_FAULT_shell_structure_9:
    case MX_FAULT_shell_structure_10: return true;
    default: return false;
  }
}

bool IsHarmlessStructureFault(MX_FAULT_t token) {
  switch (token) {
    case MX_FAULT_other_structure_1:
    case MX_FAULT_other_structure_2:
    case MX_FAULT_other_structure_3:
    case MX_FAULT_other_structure_4:
    case MX_FAULT_other_structure_5:
    case MX_FAULT_other_structure_6: return true;
    default: return false;
  }
}

MX_BODY_check_o_t DefaultCheckOptions() {
  // The version tells the kernel which layout the structure has, so it must change together with
  // the fields. Designated initialisers must also follow the order of declaration.
  MX_BODY_check_o_t options{.o_t_version = 6,
                            .max_faults = kDefaultFaultLimit,
                            .geometry = MX_CHECK_geometry_thorough,
                            .continuity = MX_CHECK_continuity_on,
                            .mesh = MX_CHECK_mesh_on,
                            .fit = MX_CHECK_fit_all,
                            .extra = MX_CHECK_extra_on,
                            .boundary = MX_CHECK_boundary_on,
                            .loops = MX_CHECK_loops_on,
                            .face_pairs = MX_CHECK_face_pairs_on,
                            .shells = MX_CHECK_shells_on,
                            .structure = MX_CHECK_structure_on,
                            .variant = MX_CHECK_variant_usual,
                            .behaviour = MX_CHECK_behaviour_default,
                            .detail = MX_CHECK_detail_coarse,
                            .scope = MX_CHECK_scope_default,
                            .reporting = MX_CHECK_reporting_default};
  // Comes after the initialiser, so whatever it sets replaces the values above.
  KernelOptionDefaults::FillBodyCheckOptions(options);
  return options;
}

int CheckFaults(MX_BODY_t body, const MX_BODY_check_o_t& options,
                std::vector<FaultRecord>& faults) {
  return CollectFaults(MX_BODY_check, body, options, faults);
}

int CheckFaultsByVersion(MX_BODY_t body, std::vector<FaultRecord>& faults) {
  return CheckFaults(body, FullCheck(), faults);
}

int CheckFaultsByVersion2(MX_BODY_t body, std::vector<FaultRecord>& faults) {
  return CheckFaults(body, BoundaryCheck(), faults);
}

int CheckFaultsByVersion3(MX_BODY_t body, std::vector<FaultRecord>& faults) {
  return CheckFaults(body, LoopCheck(), faults);
}

// `before` should come from CheckFaultsByVersion too, since the new list is made with that check
// and a narrower one would make the body look worse than it was. `ifUnchecked` is the answer when
// the check itself fails.
bool ChecksWorse(MX_BODY_t body, const std::vector<FaultRecord>& before, bool ifUnchecked,
                 bool shellFaultsApart) {
  std::vector<FaultRecord> after;
  if (CheckFaultsByVersion(body, after) != MX_ERROR_none) return ifUnchecked;
  if (!shellFaultsApart) return IsWorseFaultList(before, after);
  // Both lists pass through the same filter, so that these two faults cannot tip the comparison
  // either way. If `before` is empty and the body now has only MX_FAULT_bad_shell, two empty lists
  // are compared.
  const auto counted = [](const std::vector<FaultRecord>& faults) {
    std::vector<FaultRecord> kept;
    std::ranges::copy_if(faults, std::back_inserter(kept), [](const FaultRecord& fault) {
      return fault.token != MX_FAULT_bad_shell && fault.token != MX_FAULT_bad_regions;
    });
    return kept;
  };
  return IsWorseFaultList(counted(before), counted(after));
}

int CountFaults(MX_BODY_t body, int& count) { return Count(body, FullCheck(), count); }

int CountFaultsByVersion2(MX_BODY_t body, int& count) {
  return Count(body, StructureCheck(), count);
}

int CountFaultsByVersion3(MX_BODY_t body, int& count) {
  return Count(body, BoundaryCheck(), count);
}

int CountFaultsByVersion4(MX_BODY_t body, int& count) { return Count(body, LoopCheck(), count); }

int HasFault13801(MX_BODY_t body, bool& insideOut) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(body, ShellCheck(), faults);
  insideOut = std::ranges::count(faults, MX_FAULT_inside_out, &FaultRecord::token) > 0;
  return code;
}

// Answers for one shell: a clash between two other shells of the body does not count.
int HasFault13834(MX_BODY_t body, MX_SHELL_t shell, bool& clashes) {
  MX_BODY_check_o_t options = ShellCheck();
  // With a limit, the list could end before the fault that names this shell.
  options.max_faults = kNoFaultLimit;
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(body, options, faults);
  clashes = std::ranges::any_of(faults, [&](const FaultRecord& fault) {
    // The fault names two entities, and the shell may be either of them.
    return fault.token == MX_FAULT_shells_clash &&
           (fault.entity1 == shell || fault.entity2 == shell);
  });
  return code;
}

int CheckByVersion(MX_BODY_t body, bool& unacceptable, int version, bool strict) {
  // `version` decides both how finely the kernel checks and which tokens are judged. Below the
  // threshold MX_FAULT_bad_structure is the one token that counts, and `strict` has no effect.
  const bool inDetail = JudgesStructureInDetail(version);
  MX_BODY_check_o_t options = StructureCheck();
  // Has to be set before the check runs, because the token tests below only judge what the kernel
  // reported.
  if (inDetail) options.detail = MX_CHECK_detail_fine;

  std::vector<FaultRecord> faults;
  const int code = CheckFaults(body, options, faults);
  unacceptable =
      code != MX_ERROR_none || std::ranges::any_of(faults, [&](const FaultRecord& fault) {
        return fault.token == MX_FAULT_bad_structure ||
               (inDetail && IsUnacceptableDetail(fault.token, strict));
      });
  return code;
}

}  // namespace mendrix::ToMXApi::Body
