// The inspection and fidelity calls, through the shared library alone.
#include <climits>
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;

// Runs the inspection and fidelity calls on blocks and cylinders and judges them by their return
// codes, the records they give back and a digest of the model. Each test builds its own body and
// then damages it, gives it test points or asks for more points than can be held. Where a call
// must change nothing, the digest taken just before it is compared with one taken after it. Test
// points follow one path: they are generated or attached, read by a check or an ask, and then
// deleted.
class InspectionAndFidelity : public KernelTest {};

TEST_F(InspectionAndFidelity, InspectsABodyWithoutChangingIt) {
  const MX_BODY_t body = Block();
  RemoveGeometry(Faces(body)[2]);
  // Taken after the face has lost its geometry, so that the comparison below covers the inspection
  // alone and not the damage.
  const auto before = Digest();
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  int count = 0;
  MND_inspect_fault_t* faults = nullptr;
  ASSERT_OK(MND_BODY_inspect(body, &options, &count, &faults));
  const std::vector<MND_inspect_fault_t> found = Take(count, faults);
  // Stops the test on any other count, because found[0] is read next.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, MND_inspect_state_missing_geometry);
  EXPECT_EQ(found[0].entity1.entity, Faces(body)[2]);
  EXPECT_EQ(Digest(), before);
  // Null options are refused, not taken as a request for the defaults.
  EXPECT_EQ(MND_BODY_inspect(body, nullptr, &count, &faults), MND_ERROR_bad_value);
}

TEST_F(InspectionAndFidelity, KeepsTestPointsFromGenerationToDeletion) {
  const MX_BODY_t body = CylinderBody();
  const MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
  // Faces and edges get test points and vertices get none, which is why the check below is
  // expected to miss information on the vertices alone.
  for (const MX_FACE_t face : Faces(body)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(face, face, &generate));
  }
  for (const MX_EDGE_t edge : Edges(body)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(edge, edge, &generate));
  }
  MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
  check.find_infidelity = MND_BODY_find_infidelity_all;
  // With missing information not ignored, a topology without test points becomes a record of its
  // own instead of being passed over.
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
  // Once the information is deleted the ask still succeeds, so a null record and not an error code
  // tells that there is none.
  ASSERT_OK(MND_TOPOL_ask_fidelity_info(Faces(body)[0], &left));
  EXPECT_EQ(left, nullptr);
}

// A point off the model is reported at the face nearest it, or at its surface where only the
// geometry is measured.
TEST_F(InspectionAndFidelity, NamesTheFaceOrItsSurfaceNearestAPointOffTheModel) {
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  const MX_VECTOR_t off{0.01, 0.01, 0.001};
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(face, 1, 1, &off));
  // The point is attached once and checked twice, so the second round also relies on the first
  // check leaving it in place.
  for (const bool geometryOnly : {false, true}) {
    SCOPED_TRACE(geometryOnly ? "geometry only" : "topology");
    MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
    check.check_geometrically_only = geometryOnly ? MX_LOGICAL_true : MX_LOGICAL_false;
    int count = -1;
    MND_BODY_check_fidelity_r_t* infidelities = nullptr;
    ASSERT_OK(MND_BODY_check_fidelity(body, &check, &count, &infidelities));
    const std::vector<MND_BODY_check_fidelity_r_t> found = Take(count, infidelities);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].vormel_tag, geometryOnly ? SurfOf(face) : face);
  }
}

// Asked for more points than memory can hold, by its bounds, its count or its density, each call
// ends with the kernel's memory error at once, and stores nothing.
TEST_F(InspectionAndFidelity, EndsARequestThatCannotBeHeldWithTheMemoryError) {
  const MX_BODY_t body = CylinderBody();
  // The digest is taken anew for the face and for the edge, so a change is blamed on the right
  // one.
  for (const MX_TOPOL_t topology : {Faces(body)[0], Edges(body)[0]}) {
    const auto before = Digest();
    MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
    // With the lower bound at INT_MAX as well, no smaller count would satisfy the request. Three
    // coordinates for each of 2147483647 points also exceed the range of an int.
    generate.quantity_lower_bound = INT_MAX;
    generate.quantity_upper_bound = INT_MAX;
    EXPECT_EQ(MND_TOPOL_generate_fidelity_info(topology, 1, &generate), MX_ERROR_out_of_memory);
    // The point array is null, so the error has to come from the count, before a point is read.
    EXPECT_EQ(MND_TOPOL_attach_fidelity_info(topology, 1, INT_MAX, nullptr),
              MX_ERROR_out_of_memory);
    const MND_TOPOL_fidelity_info_t info{.application_entity_id = 1, .n_test_points = INT_MAX};
    EXPECT_EQ(MND_TOPOL_attach_fidelity_info_2(topology, &info), MX_ERROR_out_of_memory);
    // Going back to the defaults drops the two INT_MAX bounds, so that the density is the only
    // field out of the ordinary.
    generate = MND_TOPOL_generate_fidelity_info_o_defaults;
    generate.preferred_density = 1e12;
    EXPECT_EQ(MND_TOPOL_generate_fidelity_info(topology, 1, &generate), MX_ERROR_out_of_memory);
    EXPECT_EQ(Digest(), before);
  }
}

// However dense the sampling, the points generated keep to the bounds asked for.
TEST_F(InspectionAndFidelity, GeneratesTestPointsWithinTheirBounds) {
  const MX_BODY_t body = CylinderBody();
  // The first two pairs allow one count each, 1 or 20, while the last leaves a range from 5 to 40.
  const struct { int lower, upper; } bounds[] = {{1, 1}, {20, 20}, {5, 40}};
  std::vector<MX_TOPOL_t> topologies = Faces(body);
  for (const MX_EDGE_t edge : Edges(body)) topologies.push_back(edge);
  for (const auto [lower, upper] : bounds) {
    for (const MX_TOPOL_t topology : topologies) {
      SCOPED_TRACE(testing::Message() << lower << " to " << upper << ", topology " << topology);
      MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
      generate.quantity_lower_bound = lower;
      generate.quantity_upper_bound = upper;
      // Far denser than 40 points could satisfy, so a count within the bounds shows that they win
      // over the density.
      generate.preferred_density = 1e9;
      ASSERT_OK(MND_TOPOL_generate_fidelity_info(topology, 1, &generate));
      MND_TOPOL_fidelity_info_t* info = nullptr;
      ASSERT_OK(MND_TOPOL_ask_fidelity_info(topology, &info));
      ASSERT_NE(info, nullptr);
      EXPECT_GE(info->n_test_points, lower);
      EXPECT_LE(info->n_test_points, upper);
      // The arrays go first, because their pointers are read from the record, which is freed last.
      MX_MEMORY_free(info->test_points);
      MX_MEMORY_free(info->test_parameters);
      MX_MEMORY_free(info);
      // Clears the points of every topology, so that the next round cannot read those of an
      // earlier one.
      ASSERT_OK(MND_BODY_delete_fidelity_info(body));
    }
  }
}

}  // namespace
