/*
 * Checks how a kernel fault token becomes an inspection state, and how a fault's entities and raw
 * coordinates are spread over the fields of an MND_inspect_fault_t. Which fields get filled
 * depends on the token, because the same three numbers can be a position or surface parameters.
 * The other tests watch session state: the self-intersection check must have its earlier value
 * again once a fault has been built, even if putting it back fails at first.
 */
#include "core/inspect/inspect_fault.h"

#include <vector>

#include <mendrix/inspect.h>
#include <vormel/surface.h>

#include "kernel/common/session.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

class InspectFault : public KernelTest {};

TEST_F(InspectFault, MapsKernelTokensToStates) {
  // Numbered mesh tokens count from 1 and map by offset, so MX_FAULT_mesh_7 lands on the first
  // mesh defect plus 6. Numbers with no state of their own, such as 99999, give the unknown state.
  const std::vector<std::pair<MX_FAULT_t, MND_inspect_state_t>> cases{
      {MX_FAULT_missing_geometry, MND_inspect_state_missing_geometry},
      {MX_FAULT_self_intersection, MND_inspect_state_self_intersecting_geometry},
      {MX_FAULT_vertices_touch, MND_inspect_state_vertices_touch},
      {MX_FAULT_inconsistent_loops, MND_inspect_state_bad_loops},
      {MX_FAULT_nominal_reversed, MND_inspect_state_edge_against_nominal_curve},
      {MX_FAULT_laminar_edges_touch, MND_inspect_state_laminar_edges_touch},
      {MX_FAULT_bad_u_parameterisation_2, MND_inspect_state_bad_u_parameters_2},
      {MX_FAULT_bad_u_ends, MND_inspect_state_corrupt_geometry},
      {25763, MND_inspect_state_unknown},
      {MX_FAULT_mesh_7, MND_inspect_state_first_mesh_defect + 6},
      {MX_FAULT_mesh_face, MND_inspect_state_mesh_face_defect},
      {MX_FAULT_mixed_edge_too_precise, MND_inspect_state_mesh_edge_too_precise},
      {16404, MND_inspect_state_unknown},
      {99999, MND_inspect_state_unknown},
  };
  for (const auto& [token, state] : cases) EXPECT_EQ(InspectStateOfFault(token), state) << token;
}

TEST_F(InspectFault, FillsWhatEachKindOfFaultHas) {
  MND_inspect_fault_t out{};
  // For this token the second entity, 12, is dropped and the point does not reach entity1.
  ASSERT_OK(MakeInspectFault(out, {MX_FAULT_corrupt, 11, 12, {1, 2, 3}}));
  EXPECT_EQ(out.state, MND_inspect_state_corrupt_geometry);
  EXPECT_EQ(out.entity1.entity, 11);
  EXPECT_EQ(out.entity2.entity, 0);
  EXPECT_EQ(out.entity1.position.x, 0.0);

  ASSERT_OK(MakeInspectFault(out, {99999, 11, 12, {1, 2, 3}}));
  EXPECT_EQ(out.state, MND_inspect_state_unknown);
  EXPECT_EQ(out.entity2.entity, 12);
  EXPECT_EQ(out.entity2.position.z, 3.0);
  EXPECT_EQ(out.entity1.param_box.umax, 0.0);

  const MX_SURF_t bsurf = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}});
  // Here 0.25 is a u parameter, not a length: the box is flat in u (0.25 to 0.25) but keeps a real
  // range in v. The second entity gets the matching point on the surface, x = 0.25 and y = 0.
  ASSERT_OK(MakeInspectFault(out, {MX_FAULT_close_u_knots, bsurf, bsurf, {0.25, 0, 0}}));
  EXPECT_EQ(out.entity1.position.x, 0.0);
  EXPECT_EQ(out.entity1.param_box.umin, 0.25);
  EXPECT_EQ(out.entity1.param_box.umax, 0.25);
  EXPECT_LT(out.entity1.param_box.vmin, out.entity1.param_box.vmax);
  EXPECT_NEAR(out.entity2.position.x, 0.25, 1e-12);
  EXPECT_NEAR(out.entity2.position.y, 0.0, 1e-12);

  ASSERT_OK(MakeInspectFault(out, {MX_FAULT_mesh_1, 0, 0, {0.5, 0.75, 0}}));
  EXPECT_EQ(out.entity1.param_box.umin, 0.5);
  EXPECT_EQ(out.entity1.param_box.vmin, 0.75);
  EXPECT_EQ(out.entity1.param_box.umax, 0.5);
  EXPECT_EQ(out.entity1.param_box.vmax, 0.75);
}

TEST_F(InspectFault, LeavesTheSelfIntersectionCheckAsItWas) {
  for (const bool checked : {true, false}) {
    ASSERT_OK(ToMXApi::Common::SetSessionCheckSelfInt(checked));
    MND_inspect_fault_t out{};
    MakeInspectFault(out, {MX_FAULT_self_intersection, 12345, 0, {0, 0, 0}});
    // Starting from the opposite value makes the comparison fail if the query leaves the variable
    // untouched.
    bool now = !checked;
    ASSERT_OK(ToMXApi::Common::AskSessionCheckSelfInt(now));
    EXPECT_EQ(now, checked);
  }
  AcceptSettings();
}

TEST_F(InspectFault, FailsWhenTheSelfIntersectionCheckCannotBePutBack) {
  // Set before the failure is armed, so this call does not use up the one that is let through.
  ASSERT_OK(ToMXApi::Common::SetSessionCheckSelfInt(true));
  // Switching the check off goes through; putting it back is refused once.
  Fail("MX_SESSION_set_check_self_int", MX_ERROR_failed, {.after = 1});
  MND_inspect_fault_t out{};
  EXPECT_EQ(MakeInspectFault(out, {MX_FAULT_self_intersection, 12345, 0, {0, 0, 0}}),
            MX_ERROR_failed);
  // One refusal was met, and the setting must still read true below: the error is reported, but
  // the check does not stay off.
  EXPECT_EQ(ClearFailures(), 1);
  bool now = false;
  ASSERT_OK(ToMXApi::Common::AskSessionCheckSelfInt(now));
  EXPECT_TRUE(now);
  AcceptSettings();
}

}  // namespace
}  // namespace mendrix
