// Body types, solidity, and the combining and dividing of bodies.
#include <vormel/regions.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"

namespace {

using namespace support;
using ::testing::Each;
using ::testing::SizeIs;

using RegionEdits = KernelTest;

// Hands the kernel's code back unchecked, so that tests can expect a refusal as well as success.
MX_ERROR_t SetType(MX_BODY_t body, MX_BODY_type_t type) {
  const MX_BODY_set_type_o_t options = MX_BODY_set_type_o_defaults;
  return MX_BODY_set_type(body, type, &options);
}

MX_SHELL_REPAIR_t RepairShells(MX_BODY_t body) {
  const MX_BODY_repair_shells_o_t options = MX_BODY_repair_shells_o_defaults;
  MX_SHELL_REPAIR_t status = 0;
  EXPECT_OK(MX_BODY_repair_shells(body, &options, &status, nullptr));
  return status;
}

// Puts the other body into the first region of this one, the void around it. The other body's tag
// is dead afterwards, but its faces live on under their own tags in the body returned.
MX_BODY_t Combined(MX_BODY_t body, MX_BODY_t other) {
  EXPECT_OK(MX_REGION_combine_bodies(Regions(body)[0], other));
  EXPECT_FALSE(Exists(other));
  return body;
}

TEST_F(RegionEdits, TurnSolidsIntoSheetsAndBack) {
  const MX_BODY_t body = HollowBlock();
  const double volume = Volume(body);
  ASSERT_OK(SetType(body, MX_BODY_type_sheet));
  EXPECT_THAT(body, ChecksClean());
  // The faces are turned over while the body is a sheet, so getting the same volume back shows
  // that the change to a solid does not rely on the way they pointed.
  TurnInsideOut(body);
  ASSERT_OK(SetType(body, MX_BODY_type_solid));
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, 1e-12);

  const MX_BODY_t block = Block();
  // Region 1 is the block's inside. With its only solid region made void, the body becomes a
  // sheet, and filling the region again makes it a solid.
  ASSERT_OK(MX_REGION_make_void(Regions(block)[1]));
  EXPECT_EQ(TypeOf(block), MX_BODY_type_sheet);
  TurnInsideOut(block);
  ASSERT_OK(MX_REGION_make_solid(Regions(block)[1]));
  EXPECT_EQ(TypeOf(block), MX_BODY_type_solid);
  EXPECT_NEAR(Volume(block), 1e-3, 1e-12);
}

TEST_F(RegionEdits, RefusalsChangeNothing) {
  const MX_BODY_t box = OpenBox(), block = Block();
  const auto before = Digest();
  EXPECT_EQ(SetType(box, MX_BODY_type_solid), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(SetType(block, MX_BODY_type_wire), MX_ERROR_unsuitable_entity);
  // Region 0 is the unbounded space around the block, which cannot be filled.
  EXPECT_EQ(MX_REGION_make_solid(Regions(block)[0]), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(MX_REGION_combine_bodies(Regions(block)[0], block), MX_ERROR_unsuitable_entities);
  EXPECT_EQ(RepairShells(block), MX_SHELL_REPAIR_not_needed);
  EXPECT_EQ(Digest(), before);
}

TEST_F(RegionEdits, RepairMakesACavityOfASolidInsideAnother) {
  // The small block spans 0.02 to 0.07 each way, so it lies wholly within the large one, yet
  // combining files it under the region outside.
  const MX_BODY_t body = Combined(Block(), Block(0.05, 0.05, 0.05, {0.02, 0.02, 0.02}));
  EXPECT_EQ(RepairShells(body), MX_SHELL_REPAIR_done);
  EXPECT_THAT(body, ChecksClean());
  // The inner block's 0.05 cubed is taken away rather than added: 1e-3 - 1.25e-4 = 8.75e-4.
  EXPECT_NEAR(Volume(body), 1e-3 - 1.25e-4, 1e-12);
}

TEST_F(RegionEdits, DisjoiningKeepsCavitiesAndEndsSharing) {
  const MX_BODY_t hollow = HollowBlock(), block = Block(0.1, 0.1, 0.1, {0.2, 0, 0});
  const double hollowVolume = Volume(hollow);
  const MX_FACE_t bottom = Faces(block)[0];
  // Both bodies stand on z = 0, so the hollow block's plane fits the other block's bottom without
  // moving it.
  const MX_SURF_t plane = SurfOf(FaceAt(hollow, {0.05, 0.05, 0}));
  MX_SURF_t unused = 0;
  // The sense has to be read while the face still has its surface; it is used again when the
  // shared plane is attached.
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, bottom, &unused);
  Combined(hollow, block);
  RemoveGeometry(bottom);
  ASSERT_OK(MX_FACE_attach_surfs(1, &bottom, &plane, &sense));

  const Tags bodies = Ask(MX_BODY_disjoin, hollow);
  // Two bodies and not three: the cavity's shell stays with the block around it.
  ASSERT_THAT(bodies, SizeIs(2));
  EXPECT_THAT(bodies, Each(ChecksClean()));
  EXPECT_NEAR(Volume(hollow), hollowVolume, 1e-12);
  EXPECT_EQ(BodyOf(bottom), bodies[1]);
  // Both bottoms shared one plane while they were in one body. Once apart, the moved face must
  // have a surface of its own.
  EXPECT_NE(SurfOf(bottom), plane);
}

TEST_F(RegionEdits, SplitsTetrahedraThatShareAnEdgeOrAVertex) {
  // Points 0 and 1 are the ends of the common edge. One tetrahedron adds points 2 and 3, the other
  // 4 and 5, so four faces meet along that edge.
  const Polygon alongEdge = {{0, 0, 0},   {0, 0, 0.1},  {0.1, 0, 0},
                             {0, 0.1, 0}, {-0.1, 0, 0}, {0, -0.1, 0}};
  Polygon atVertex = alongEdge;
  // Point 6 takes the place of point 1 in the second tetrahedron, which then hangs below the first
  // and touches it only at point 0.
  atVertex.push_back({0, 0, -0.1});
  for (const MX_BODY_t body : {Polyhedron(alongEdge, {{0, 3, 2},
                                                      {0, 2, 1},
                                                      {0, 1, 3},
                                                      {2, 3, 1},
                                                      {0, 5, 4},
                                                      {0, 4, 1},
                                                      {0, 1, 5},
                                                      {4, 5, 1}}),
                               Polyhedron(atVertex, {{0, 3, 2},
                                                     {0, 2, 1},
                                                     {0, 1, 3},
                                                     {2, 3, 1},
                                                     {0, 4, 5},
                                                     {0, 6, 4},
                                                     {0, 5, 6},
                                                     {5, 4, 6}})}) {
    const Tags bodies = Ask(MX_BODY_make_manifold_bodies, body);
    ASSERT_THAT(bodies, SizeIs(2));
    // The first piece keeps the tag of the body that was divided.
    EXPECT_EQ(bodies[0], body);
    for (const MX_BODY_t piece : bodies) {
      EXPECT_EQ(TypeOf(piece), MX_BODY_type_solid);
      EXPECT_THAT(piece, ChecksClean());
      // Each piece is a corner with three perpendicular legs of 0.1, a sixth of the cube on them.
      EXPECT_NEAR(Volume(piece), 1e-3 / 6, 1e-12);
    }
  }
}

}  // namespace
