// The steps of the edge healer that make nearly related surfaces exactly related.
#include "core/asolver/edges/edge_healer.h"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <vormel/analytic.h>
#include <vormel/attach.h>
#include <vormel/imprinting.h>

#include "core/util/relations/comparators.h"
#include "kernel/common/entity.h"
#include "kernel/surf/faces.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/local_edits.h"

namespace mendrix {
namespace {

using namespace support;

// A unit block whose top is two faces, on planes of their own.
MX_BODY_t BlockWithSplitTop() {
  const Polygon corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},   {0, 0, 1},
                        {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0, 1}, {0.5, 1, 1}};
  return Polyhedron(corners, {{0, 3, 2, 1},
                              {4, 8, 9, 7},
                              {8, 5, 6, 9},
                              {0, 1, 5, 8, 4},
                              {2, 3, 7, 9, 6},
                              {0, 4, 7, 3},
                              {1, 2, 6, 5}});
}

class EdgeHealer : public OperationTest {
 protected:
  EdgeHealer() { SetASolverTolerances(1e-6, 0.0); }
  ~EdgeHealer() override { ThreadRelationTolerances() = {}; }

  static MX_VECTOR_t NormalOf(MX_FACE_t face) {
    MX_PLANE_form_t plane{};
    EXPECT_OK(MX_PLANE_ask(SurfOf(face), &plane));
    return plane.placement.axis;
  }
  static MX_CYL_form_t CylinderOf(MX_FACE_t face) {
    MX_CYL_form_t cylinder{};
    EXPECT_OK(MX_CYL_ask(SurfOf(face), &cylinder));
    return cylinder;
  }
};

TEST_F(EdgeHealer, TurnsEverySurfaceNearlyAlongAnAxisOntoIt) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_FACE_t bottom = Faces(block)[0];
  // The bottom faces down, so its normal is near (0, 0, -1): the axis is a line.
  TiltSurface(bottom, {{0.5, 0.5, 0}, {1, 0, 0}}, 3e-7);
  ASSERT_GT(std::abs(NormalOf(bottom).y), 1e-7);
  const ASolverEdgeHealer healer(block, 0);
  ASSERT_OK(BuildDirectionDirectory(0, healer));
  EXPECT_EQ(NormalOf(bottom).x, 0.0);
  EXPECT_EQ(NormalOf(bottom).y, 0.0);
  EXPECT_EQ(std::abs(NormalOf(bottom).z), 1.0);
}

// The top of a unit block on a plane tilted by 5e-7 about the line y = 0.5, z = 1, cut in two
// faces along that line. Each face can take the plane turned upright alone, since their edge lies
// on both.
struct TiltedSplitTop {
  TiltedSplitTop()
      : block(Block(1, 1, 1)),
        tilted(NewPlane({0.5, 0.5, 1}, {0, std::sin(kTilt), std::cos(kTilt)})) {
    const MX_FACE_t top = FaceAt(block, {0.5, 0.5, 1});
    EXPECT_EQ(ReplaceSurface(top, tilted), MX_LOCAL_done);
    const MX_CURVE_t cut = NewLine({-1, 0.5, 1}, {2, 0.5, 1});
    EXPECT_OK(MX_FACE_imprint_curve(top, cut, {0, 3}, nullptr, nullptr, nullptr, nullptr));
    faces = {FaceAt(block, {0.5, 0.25, 1}), FaceAt(block, {0.5, 0.75, 1})};
  }
  static constexpr double kTilt = 5e-7;  // inside the angular tolerance of 1e-6

  MX_BODY_t block;
  MX_SURF_t tilted;
  std::array<MX_FACE_t, 2> faces{};
};

TEST_F(EdgeHealer, KeepsAnUprightPlaneForTheFaceThatTakesItWhenTheOtherRefuses) {
  // How many face changes a face's move takes, and how many its refusal.
  TiltedSplitTop taking;
  const int calls = CallCount("MX_FACE_change");
  SnapSurfaceFacesToDirection(0, taking.tilted, {0, 0, 1});
  ASSERT_EQ(SurfOf(taking.faces[0]), SurfOf(taking.faces[1]));
  ASSERT_NE(SurfOf(taking.faces[0]), taking.tilted);
  const int perTaking = (CallCount("MX_FACE_change") - calls) / 2;
  TiltedSplitTop refusing;
  Fail("MX_FACE_change", MX_ERROR_failed, {.times = kAlways});
  SnapSurfaceFacesToDirection(0, refusing.tilted, {0, 0, 1});
  const int perRefusal = ClearFailures() / 2;
  EXPECT_EQ(SurfOf(refusing.faces[0]), refusing.tilted);
  EXPECT_EQ(SurfOf(refusing.faces[1]), refusing.tilted);
  ASSERT_GT(perTaking, 0);
  ASSERT_GT(perRefusal, 0);

  // Whichever face refuses the upright plane, the other keeps it.
  for (const int refused : {0, 1}) {
    SCOPED_TRACE(refused);
    TiltedSplitTop split;
    // In the order in which the faces are moved.
    std::vector<int> faces;
    ASSERT_OK(ToMXApi::Surf::AskFacesVector(split.tilted, faces));
    ASSERT_EQ(faces.size(), 2u);
    Fail("MX_FACE_change", MX_ERROR_failed,
         {.after = refused == 0 ? 0 : perTaking, .times = perRefusal});
    SnapSurfaceFacesToDirection(0, split.tilted, {0, 0, 1});
    EXPECT_EQ(ClearFailures(), perRefusal);
    const MX_FACE_t took = faces[1 - refused];
    const MX_SURF_t upright = SurfOf(took);
    ASSERT_NE(upright, split.tilted);
    EXPECT_TRUE(ToMXApi::Common::EntityExists(upright));
    EXPECT_EQ(SurfOf(faces[refused]), split.tilted);
    EXPECT_EQ(NormalOf(took).x, 0.0);
    EXPECT_EQ(NormalOf(took).y, 0.0);
  }
}

TEST_F(EdgeHealer, SetsRadiiWithinTheToleranceToTheFirstMet) {
  ThreadRelationTolerances().radius = 1e-4;
  const MX_BODY_t plate = DrilledPlate(2);
  const Tags faces = Faces(plate);
  const MX_FACE_t first = faces[faces.size() - 2], second = faces.back();
  const MX_CYL_form_t hole = CylinderOf(second);
  const double wider = kPlateHoleRadius * (1 + 4e-5);
  RemoveGeometry(second);
  const MX_SURF_t replaced = NewCylinder(hole.placement.location, hole.placement.axis, wider);
  const MX_LOGICAL_t sense = MX_LOGICAL_false;
  ASSERT_OK(MX_FACE_attach_surfs(1, &second, &replaced, &sense));
  const ASolverEdgeHealer healer(plate, 0);
  BuildRadiusDirectory(0, healer);
  EXPECT_EQ(CylinderOf(first).radius, kPlateHoleRadius);
  EXPECT_EQ(CylinderOf(second).radius, kPlateHoleRadius);
}

TEST_F(EdgeHealer, MovesTheFacesOfACoincidentSurfaceOntoItsNeighbour) {
  const MX_BODY_t body = BlockWithSplitTop();
  const Tags faces = Faces(body);
  ASSERT_NE(SurfOf(faces[1]), SurfOf(faces[2]));
  ASSERT_OK(ShareGeomAndRelate(0, body));
  EXPECT_EQ(SurfOf(faces[1]), SurfOf(faces[2]));
}

}  // namespace
}  // namespace mendrix
