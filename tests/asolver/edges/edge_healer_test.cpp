// The steps of the edge healer that make nearly related surfaces exactly related.
#include "core/asolver/edges/edge_healer.h"

#include <cmath>

#include <gtest/gtest.h>

#include <vormel/analytic.h>
#include <vormel/attach.h>

#include "core/util/relations/comparators.h"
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
