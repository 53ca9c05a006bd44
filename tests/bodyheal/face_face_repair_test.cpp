// The repairs of two clashing faces and of two touching edges: an edge or vertex near the clash is
// given just enough precision to cover it, with a margin where the tolerance allows, and of two
// faces that lie on each other one goes.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "support/builders.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

class ClashRepairs : public OperationTest {
 protected:
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
};

// The clash lies beside the middle of the edge between the top and the front, `distance` from it
// inside the top.
TEST_F(ClashRepairs, AnEdgeBetweenClashingFacesCoversTheClashWithAMarginWhereItCan) {
  options.tolerance = 0.005;
  const struct {
    double distance;
    double precision;  // 0 when the edge is left as it was
  } cases[] = {{0.004, 0.004}, {0.0047, 0.005}, {0.006, 0.0}};
  for (const auto& [distance, precision] : cases) {
    SCOPED_TRACE(distance);
    const MX_BODY_t block = Block();
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_FACE_t front = FaceAt(block, {0.05, 0, 0.05});
    const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0.1});
    const double before = Precision(edge);
    RemoveBodyErrors remover{block, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
    remover.currentFault = {MX_FAULT_faces_clash, top, front, {0.05, distance, 0.1}};
    remover.WidenCommonEdgePrecisions(options.tolerance);
    EXPECT_NEAR(Precision(edge), precision > 0 ? precision : before, 1e-12);
  }
}

// The clash lies `distance` from the corner that two edges of the top share; the repair tolerance
// bounds the precision, with a tenth more where that stays within it.
TEST_F(ClashRepairs, AVertexOfTwoTouchingEdgesCoversTheTouchWithAMarginWhereItCan) {
  options.tolerance = 0.001;
  options.use_repair_tolerance = MX_LOGICAL_true;
  options.repair_tolerance = 0.01;
  const struct {
    double distance;
    double precision;  // 0 when the vertex is left as it was
  } cases[] = {{0.005, 0.0055}, {0.0095, 0.0095}, {0.02, 0.0}};
  for (const auto& [distance, precision] : cases) {
    SCOPED_TRACE(distance);
    const MX_BODY_t block = Block();
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_EDGE_t front = EdgeAt(block, {0.05, 0, 0.1});
    const MX_EDGE_t left = EdgeAt(block, {0, 0.05, 0.1});
    const MX_VERTEX_t corner = VertexAt(block, {0, 0, 0.1});
    const double before = Precision(corner);
    RemoveBodyErrors remover{block, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
    remover.currentFault = {MX_FAULT_laminar_edges_touch, front, left, {distance, 0, 0.1}};
    remover.FixFacePairByVertices(top, top, remover.RepairTolerance());
    EXPECT_NEAR(Precision(corner), precision > 0 ? precision : before, 1e-12);
  }
}

// Two squares of one sheet that lie on each other: the first goes, which counts as the repair only
// from its release.
TEST_F(ClashRepairs, DeletesTheFirstOfTwoCoincidentFacesOfASheet) {
  for (const int version : {kCurrentBehaviour, Release(36, 1, 4)}) {
    SCOPED_TRACE(version);
    const MX_BODY_t sheet = Polyhedron({{0, 0, 0},
                                        {0.1, 0, 0},
                                        {0.1, 0.1, 0},
                                        {0, 0.1, 0},
                                        {0, 0, 0},
                                        {0.1, 0, 0},
                                        {0.1, 0.1, 0},
                                        {0, 0.1, 0}},
                                       {{0, 1, 2, 3}, {4, 5, 6, 7}}, MX_BODY_type_sheet);
    const Tags faces = Faces(sheet);
    ASSERT_EQ(faces.size(), 2u);
    RemoveBodyErrors remover{sheet, &options, nullptr, nullptr, version, &tracking};
    remover.currentFault = {MX_FAULT_faces_clash, faces[0], faces[1], {0.05, 0.05, 0}};
    EXPECT_EQ(remover.RemoveCoincidentFacePair(), version == kCurrentBehaviour);
    EXPECT_THAT(Faces(sheet), testing::ElementsAre(faces[1]));
  }
}

}  // namespace
}  // namespace mendrix
