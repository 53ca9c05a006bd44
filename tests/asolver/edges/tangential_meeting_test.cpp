// Whether the surfaces of an edge meet exactly in a line, circle or conic, decided from their
// standard forms.
#include "core/asolver/edges/tangential_meeting.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <vormel/attach.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

// Puts chosen surfaces on the two faces at a block's edge and checks the yes or no that
// TestTangentialAnalyticMeeting gives for the pair. EdgeBetween replaces the surfaces of both
// faces but leaves the edge itself alone, so the edge need not lie on the surfaces it now
// separates. With the last argument false the answer has to follow from the surfaces; with true
// the place of the edge's curve counts as well. The first argument is a release number, and 0
// gives the same answer as 160000 where the two are compared.
class TangentialMeeting : public KernelTest {
 protected:
  // An edge of a block whose two faces are given the surfaces, the first on the first face.
  static MX_EDGE_t EdgeBetween(MX_SURF_t first, MX_SURF_t second) {
    const MX_EDGE_t edge = Edges(Block())[0];
    const Tags faces = Faces(edge);
    const MX_SURF_t surfs[] = {first, second};
    for (int i = 0; i < 2; ++i) {
      // A face has to lose its old surface before another can be attached to it.
      RemoveGeometry(faces[i]);
      const MX_LOGICAL_t sense = MX_LOGICAL_true;
      EXPECT_OK(MX_FACE_attach_surfs(1, &faces[i], &surfs[i], &sense));
    }
    return edge;
  }
};

// Several rows differ from a neighbour in one value that turns the answer. The axis at slant is
// only 0.001 rad out of the plane and is refused, while {1, 0, 0.1}, about 0.1 rad out, is
// accepted. The pipe of radius 2 touches the elbow's centre circle of radius 10 at {10, 0, 0};
// raised by 0.5 it no longer fits. The stacked tori are 0.02 apart, twice their minor radius of
// 0.01, so they touch along a circle.
TEST_F(TangentialMeeting, DecidesByThePairOfSurfaces) {
  const double slant = std::numbers::pi / 2 - 0.001;
  const struct {
    const char* what;
    MX_SURF_t first, second;
    bool meets;
  } cases[] = {
      {"crossing planes", NewPlane({0, 0, 0}, {0, 0, 1}), NewPlane({0, 0, 0}, {1, 0, 0}), true},
      {"coplanar planes", NewPlane({0, 0, 0}, {0, 0, 1}), NewPlane({1, 2, 0}, {0, 0, -1}), false},
      {"parallel planes", NewPlane({0, 0, 0}, {0, 0, 1}), NewPlane({0, 0, 1}, {0, 0, 1}), true},
      {"a plane across a cylinder", NewPlane({0, 0, 0}, {0, 0, 1}),
       NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02), true},
      {"a plane along a cylinder", NewPlane({0, 0, 0}, {0, 0, 1}),
       NewCylinder({0, 0, 0}, {1, 0, 0}, 0.02), true},
      {"a plane nearly along a cylinder", NewPlane({0, 0, 0}, {0, 0, 1}),
       NewCylinder({0, 0, 0}, {std::sin(slant), 0, std::cos(slant)}, 0.02), false},
      {"a plane slanting across a cylinder", NewPlane({0, 0, 0}, {0, 0, 1}),
       NewCylinder({0, 0, 0}, {1, 0, 0.1}, 0.02), true},
      {"a pipe entering an elbow", NewTorus({0, 0, 0}, {0, 0, 1}, 10, 2),
       NewCylinder({10, 0, 0}, {0, 1, 0}, 2), true},
      {"a pipe beside an elbow", NewTorus({0, 0, 0}, {0, 0, 1}, 10, 2),
       NewCylinder({10, 0, 0.5}, {0, 1, 0}, 2), false},
      {"concentric spheres", NewSphere({0, 0, 0}, 0.02), NewSphere({0, 0, 0}, 0.03), false},
      {"a sphere on a cylinder's axis", NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02),
       NewSphere({0, 0, 0.1}, 0.02), true},
      {"a sphere off a cylinder's axis", NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02),
       NewSphere({0.01, 0, 0.1}, 0.02), false},
      // The cone comes first, and the test reads its own apex.
      {"a cone whose apex is in the plane", NewCone({0, 0, 0}, {1, 0, 0}, 0, 0.3),
       NewPlane({0, 0, 0}, {0, 0, 1}), true},
      {"a cone along the plane, apex off it", NewCone({0, 0, 0.1}, {1, 0, 0}, 0, 0.3),
       NewPlane({0, 0, 0}, {0, 0, 1}), false},
      {"coaxial cones", NewCone({0, 0, 0}, {0, 0, 1}, 0, 0.3),
       NewCone({0, 0, 1}, {0, 0, 1}, 0, 0.4), true},
      {"a torus and itself again", NewTorus({0, 0, 0}, {0, 0, 1}, 0.05, 0.01),
       NewTorus({0, 0, 0}, {0, 0, 1}, 0.05, 0.01), false},
      {"stacked tori", NewTorus({0, 0, 0}, {0, 0, 1}, 0.05, 0.01),
       NewTorus({0, 0, 0.02}, {0, 0, 1}, 0.05, 0.01), true},
  };
  for (const auto& [what, first, second, meets] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(TestTangentialAnalyticMeeting(0, EdgeBetween(first, second), false), meets);
    // The same pair with the faces exchanged, on a block of its own: the answer must not depend on
    // which face carries which surface.
    EXPECT_EQ(TestTangentialAnalyticMeeting(0, EdgeBetween(second, first), false), meets);
  }
}

TEST_F(TangentialMeeting, TakesASlantedPlaneAndConeForAMeetingOnlyFromItsRelease) {
  // The plane's normal is 0.1 rad from the cone's axis, whose half angle is 0.3.
  const MX_EDGE_t edge = EdgeBetween(NewPlane({0, 0, -1}, {0, std::sin(0.1), std::cos(0.1)}),
                                     NewCone({0, 0, 0}, {0, 0, 1}, 0, 0.3));
  EXPECT_TRUE(TestTangentialAnalyticMeeting(0, edge, false));
  EXPECT_TRUE(TestTangentialAnalyticMeeting(160000, edge, false));
  // The plane cuts the cone in an ellipse, yet 150100 refuses it and 160000 accepts it, so the
  // change of behaviour lies between these two releases.
  EXPECT_FALSE(TestTangentialAnalyticMeeting(150100, edge, false));
}

TEST_F(TangentialMeeting, NeedsTwoFacesOnTwoSurfaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  const Tags faces = Faces(edge);
  // Taken from the face that keeps its geometry, so that both faces end up on one and the same
  // surface tag.
  const MX_SURF_t shared = SurfOf(faces[0]);
  RemoveGeometry(faces[1]);
  const MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(MX_FACE_attach_surfs(1, &faces[1], &shared, &sense));
  EXPECT_FALSE(TestTangentialAnalyticMeeting(0, edge, false));
  // An edge of a sheet bounds a single face, so there is no second surface to compare.
  EXPECT_FALSE(TestTangentialAnalyticMeeting(0, Edges(RectangleSheet())[0], false));
}

TEST_F(TangentialMeeting, VerifiesThatTheEdgeStraysFromItsSurfaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  EXPECT_TRUE(TestTangentialAnalyticMeeting(0, edge, false));
  // The untouched edge lies on both of its planes. With verification on, that alone turns the
  // answer to false, although the planes cross as before.
  EXPECT_FALSE(TestTangentialAnalyticMeeting(0, edge, true));
  // Only the curve moves, by 1e-9; the planes stay, so the changed answer below comes from the gap
  // between the edge and its surfaces.
  ShiftCurve(edge, {0, 0, 1e-9});
  EXPECT_TRUE(TestTangentialAnalyticMeeting(0, edge, true));
}

}  // namespace
}  // namespace mendrix
