/*
 * Runs the kernel's checkers on a body, face, edge or pair of faces and hands the faults to tests
 * as vectors and matchers. Faults chooses the checker by the entity's class, and Run makes the
 * call and collects its output through Take. FaultTokens and ChecksClean both build on Faults, so
 * the same options mean the same checks in each.
 */
#include "support/checks.h"

#include <algorithm>
#include <limits>

// Has to stand in the global namespace beside the record's type, where GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const MX_FAULT_record_t& fault, std::ostream* out) {
  *out << "fault " << fault.token << " of " << fault.first << " and " << fault.second << " at ("
       << fault.point.x << ", " << fault.point.y << ", " << fault.point.z << ")";
}

namespace support {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();

template <class Check, class... Arguments>
std::vector<MX_FAULT_record_t> Run(Check check, Arguments... arguments) {
  // The checkers take these two outputs last. They start as 0 and null, so that Take gets an empty
  // result if a check returns without writing them.
  int count = 0;
  MX_FAULT_record_t* faults = nullptr;
  EXPECT_OK(check(arguments..., &count, &faults));
  return Take(count, faults);
}

template <class Options>
Options Narrowed(const MX_BODY_check_o_t& options) {
  // Copies just the settings that edge and face options share; Faults adds three more for a face.
  Options narrowed{};
  narrowed.max_faults = options.max_faults;
  narrowed.geometry = options.geometry;
  narrowed.continuity = options.continuity;
  narrowed.fit = options.fit;
  return narrowed;
}

MATCHER_P(HasNoFaults, options, negation ? "has faults" : "checks clean") {
  // The matcher holds its own copy of the options, so a temporary such as the default AllChecks()
  // may be gone by the time this runs.
  const std::vector<MX_FAULT_record_t> faults = Faults(arg, options);
  for (const MX_FAULT_record_t& fault : faults) {
    *result_listener << "\n  " << ::testing::PrintToString(fault);
  }
  return faults.empty();
}

}  // namespace

MX_BODY_check_o_t AllChecks() {
  // Fields not set below keep their values from NoChecks: extra stays off and detail stays coarse.
  MX_BODY_check_o_t options = NoChecks();
  options.geometry = MX_CHECK_geometry_thorough;
  options.continuity = MX_CHECK_continuity_on;
  options.mesh = MX_CHECK_mesh_on;
  options.fit = MX_CHECK_fit_all;
  options.boundary = MX_CHECK_boundary_on;
  options.loops = MX_CHECK_loops_on;
  options.face_pairs = MX_CHECK_face_pairs_on;
  options.shells = MX_CHECK_shells_on;
  options.structure = MX_CHECK_structure_on;
  return options;
}

MX_BODY_check_o_t NoChecks() {
  return {.o_t_version = 6,
          .max_faults = kNoLimit,
          .geometry = MX_CHECK_geometry_off,
          .continuity = MX_CHECK_continuity_off,
          .mesh = MX_CHECK_mesh_off,
          .fit = MX_CHECK_fit_off,
          .extra = MX_CHECK_extra_off,
          .boundary = MX_CHECK_boundary_off,
          .loops = MX_CHECK_loops_off,
          .face_pairs = MX_CHECK_face_pairs_off,
          .shells = MX_CHECK_shells_off,
          .structure = MX_CHECK_structure_off,
          .variant = MX_CHECK_variant_usual,
          .behaviour = MX_CHECK_behaviour_default,
          .detail = MX_CHECK_detail_coarse,
          .scope = MX_CHECK_scope_default,
          .reporting = MX_CHECK_reporting_default};
}

// With AllChecks, an edge is checked for geometry, continuity and fit, a face also for mesh,
// boundary and loops. The settings for face pairs, shells and structure count only in the last
// call, which takes whatever is neither edge nor face.
std::vector<MX_FAULT_record_t> Faults(MX_TOPOL_t topol, const MX_BODY_check_o_t& options) {
  if (ClassOf(topol) == MX_CLASS_edge) {
    const auto edgeOptions = Narrowed<MX_EDGE_check_o_t>(options);
    return Run(MX_EDGE_check, topol, &edgeOptions);
  }
  if (ClassOf(topol) == MX_CLASS_face) {
    auto faceOptions = Narrowed<MX_FACE_check_o_t>(options);
    faceOptions.mesh = options.mesh;
    faceOptions.boundary = options.boundary;
    faceOptions.loops = options.loops;
    return Run(MX_FACE_check, topol, &faceOptions);
  }
  return Run(MX_BODY_check, topol, &options);
}

std::vector<MX_FAULT_record_t> PairFaults(MX_FACE_t first, MX_FACE_t second) {
  const MX_FACE_check_pair_o_t options{.o_t_version = 1, .max_faults = kNoLimit};
  return Run(MX_FACE_check_pair, first, second, &options);
}

std::vector<MX_FAULT_t> FaultTokens(MX_TOPOL_t topol, const MX_BODY_check_o_t& options) {
  std::vector<MX_FAULT_t> tokens;
  for (const MX_FAULT_record_t& fault : Faults(topol, options)) {
    // A search of the list keeps the order that a set would lose: tokens 5, 7, 5 give 5, 7.
    if (std::ranges::count(tokens, fault.token) == 0) tokens.push_back(fault.token);
  }
  return tokens;
}

::testing::Matcher<MX_TOPOL_t> ChecksClean(const MX_BODY_check_o_t& options) {
  return HasNoFaults(options);
}

::testing::Matcher<MX_FAULT_record_t> IsFault(MX_FAULT_t token,
                                              const ::testing::Matcher<MX_ENTITY_t>& first,
                                              const ::testing::Matcher<MX_ENTITY_t>& second) {
  using ::testing::Field;
  // The field names show up in the message of a failed match.
  return ::testing::AllOf(Field("token", &MX_FAULT_record_t::token, token),
                          Field("first", &MX_FAULT_record_t::first, first),
                          Field("second", &MX_FAULT_record_t::second, second));
}

}  // namespace support
