// The inspection and fidelity calls, through the shared library alone.
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"

namespace {

using namespace support;

class InspectionAndFidelity : public KernelTest {};

TEST_F(InspectionAndFidelity, InspectsABodyWithoutChangingIt) {
  const MX_BODY_t body = Block();
  RemoveGeometry(Faces(body)[2]);
  const auto before = Digest();
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  int count = 0;
  MND_inspect_fault_t* faults = nullptr;
  ASSERT_OK(MND_BODY_inspect(body, &options, &count, &faults));
  const std::vector<MND_inspect_fault_t> found = Take(count, faults);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, MND_inspect_state_missing_geometry);
  EXPECT_EQ(found[0].entity1.entity, Faces(body)[2]);
  EXPECT_EQ(Digest(), before);
  EXPECT_EQ(MND_BODY_inspect(body, nullptr, &count, &faults), MND_ERROR_bad_value);
}

TEST_F(InspectionAndFidelity, KeepsTestPointsFromGenerationToDeletion) {
  const MX_BODY_t body = CylinderBody();
  const MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
  for (const MX_FACE_t face : Faces(body)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(face, face, &generate));
  }
  for (const MX_EDGE_t edge : Edges(body)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(edge, edge, &generate));
  }
  MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
  check.find_infidelity = MND_BODY_find_infidelity_all;
  check.ignore_missing_info = MX_LOGICAL_false;
  int count = -1;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  ASSERT_OK(MND_BODY_check_fidelity(body, &check, &count, &infidelities));
  // Only the vertices lack information.
  const std::vector<MND_BODY_check_fidelity_r_t> found = Take(count, infidelities);
  EXPECT_EQ(found.size(), Vertices(body).size());
  for (const MND_BODY_check_fidelity_r_t& infidelity : found) {
    EXPECT_EQ(infidelity.type, MND_BODY_infidelity_type_missing_info);
  }

  ASSERT_OK(MND_BODY_delete_fidelity_info(body));
  MND_TOPOL_fidelity_info_t* left = nullptr;
  ASSERT_OK(MND_TOPOL_ask_fidelity_info(Faces(body)[0], &left));
  EXPECT_EQ(left, nullptr);
}

}  // namespace
