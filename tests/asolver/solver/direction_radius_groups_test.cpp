// Snapping the working surfaces of faces to common directions and radii.

#include "core/asolver/solver/direction_radius_groups.h"

#include <cmath>

#include <gtest/gtest.h>

#include "asolver/properties/analytic_surfaces.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace mendrix::testing;
namespace Common = ToMXApi::Common;

// Faces of real bodies whose working surfaces are recorded, as earlier passes leave them.
class DirectionRadiusGroupsTest : public support::KernelTest {
 protected:
  // The tolerances belong to the thread and outlive a test. They are copied in the initialiser,
  // before the body resets them to their defaults; the other order would save the defaults.
  DirectionRadiusGroupsTest() : saved_(ThreadRelationTolerances()) {
    ThreadRelationTolerances() = {};
  }
  ~DirectionRadiusGroupsTest() override { ThreadRelationTolerances() = saved_; }

  // Sets the face's record and counts the face as an owner of the surface. Both are needed, since
  // a surface goes with its last owner. A failed assertion here leaves this helper, not the
  // calling test.
  static void Record(MX_FACE_t face, MX_SURF_t surface) {
    ASSERT_TRUE(FaceSimpSurfAttrib(face).Set(surface, true, kWorkingSurfSolved));
    int count = 0;
    ASSERT_TRUE(AddSurfOwners(count, surface, 1));
  }
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value.
  static MX_SURF_t Recorded(MX_FACE_t face) {
    MX_SURF_t surface = 0;
    bool sense = true;
    EXPECT_TRUE(FaceSimpSurfAttrib(face).Ask(surface, sense));
    return surface;
  }
  // Adding 0 owners reads the count without changing it.
  static int Owners(MX_SURF_t surface) {
    int count = 0;
    AddSurfOwners(count, surface, 0);
    return count;
  }
  static MX_VECTOR_t Axis(MX_SURF_t surface) {
    MX_CYL_form_t form{};
    EXPECT_OK(Common::AskCyl(surface, form));
    return form.placement.axis;
  }

 private:
  RelationTolerances saved_;
};

// The plane leans 1e-5 from the z axis. The whole block is passed, yet the top alone may change,
// because the other faces lie exactly on axis directions.
TEST_F(DirectionRadiusGroupsTest, SnapsANearlyAxialPlaneAndKeepsAnExactOne) {
  const MX_BODY_t block = support::Block(1, 1, 1);
  const MX_FACE_t top = support::FaceAt(block, {0.5, 0.5, 1});
  const MX_SURF_t tilted = Plane({0.5, 0.5, 1}, {0, std::sin(1e-5), std::cos(1e-5)});
  Record(top, tilted);
  const support::Tags faces = support::Faces(block);
  std::set<int> changed;
  ASSERT_TRUE(GroupDirections(0, faces, {}, changed));
  EXPECT_EQ(changed, std::set<int>{top});
  const MX_SURF_t snapped = Recorded(top);
  MX_PLANE_form_t form{};
  ASSERT_OK(Common::AskPlane(snapped, form));
  // Compared exactly, because the axis must become the coordinate direction itself and not merely
  // come closer. The sign is left open.
  EXPECT_EQ(std::fabs(form.placement.axis.z), 1.0);
  EXPECT_EQ(form.placement.axis.y, 0.0);
  EXPECT_EQ(Owners(snapped), 1);
  // The old record had one owner, and goes with it.
  EXPECT_FALSE(Common::EntityExists(tilted));
  // The faces themselves keep their surfaces.
  EXPECT_NE(support::SurfOf(top), snapped);
  // A second run over the snapped record must find nothing to do. The set is emptied first so that
  // it shows this run alone.
  changed.clear();
  ASSERT_TRUE(GroupDirections(0, faces, {}, changed));
  EXPECT_TRUE(changed.empty());
}

// Both axes lean the same way, the held one by 1e-5 and the free one by 3e-5. The free axis is
// thus nearer to the held direction, 2e-5 away, than to z, and still has to take z.
TEST_F(DirectionRadiusGroupsTest, TriesTheAxesBeforeAHeldDirection) {
  const MX_BODY_t first = support::CylinderBody(0.02, 0.05);
  const MX_BODY_t second = support::Translate(support::CylinderBody(0.02, 0.05), {1, 0, 0});
  const MX_FACE_t held = support::FacesOfClass(first, MX_CLASS_cyl).front();
  const MX_FACE_t free = support::FacesOfClass(second, MX_CLASS_cyl).front();
  const MX_SURF_t heldAxis = Cylinder({0, 0, 0}, {0, std::sin(1e-5), std::cos(1e-5)}, 0.02);
  Record(held, heldAxis);
  Record(free, Cylinder({1, 0, 0}, {0, std::sin(3e-5), std::cos(3e-5)}, 0.02));
  std::set<int> changed;
  ASSERT_TRUE(GroupDirections(0, {held, free}, {held}, changed));
  EXPECT_EQ(changed, std::set<int>{free});
  EXPECT_EQ(Recorded(held), heldAxis);
  // Tells the two outcomes apart: the held direction has z = cos(1e-5), about 1 - 5e-11, which is
  // not 1.0 in a double.
  EXPECT_EQ(Axis(Recorded(free)).z, 1.0);
}

// The recorded radii have nothing to do with the holes' real size; the grouping works from the
// records. Held faces supply the reference radii and keep their own surfaces.
TEST_F(DirectionRadiusGroupsTest, SnapsRadiiToHeldCylindersAndTheRadiiOfTori) {
  const MX_BODY_t plate = support::DrilledPlate(3);
  const support::Tags holes = support::FacesOfClass(plate, MX_CLASS_cyl);
  ASSERT_EQ(holes.size(), 3u);
  Record(holes[0], Cylinder({0, 0, 0}, {0, 0, 1}, 10));
  Record(holes[1], Cylinder({5, 0, 0}, {0, 0, 1}, 10 + 2e-4));
  const MX_SURF_t exact = Cylinder({9, 0, 0}, {0, 0, 1}, 10);
  Record(holes[2], exact);
  std::set<int> changed;
  ASSERT_TRUE(GroupRadii(0, holes, {holes[0]}, changed));
  // A radius exactly the reference's needs no new surface.
  EXPECT_EQ(changed, std::set<int>{holes[1]});
  MX_CYL_form_t form{};
  ASSERT_OK(Common::AskCyl(Recorded(holes[1]), form));
  EXPECT_EQ(form.radius, 10.0);
  // The radius is replaced and the position stays.
  EXPECT_EQ(form.placement.location.x, 5.0);
  EXPECT_EQ(Recorded(holes[2]), exact);

  // Tori: a held (2, 8) gives the references 2, 10 and 6; a free (2 + 1e-4, 4 - 5e-5) then takes
  // the minor radius 2, and its outer radius 6 - 5e-5 takes 6.
  const MX_BODY_t ring = support::TorusBody(8, 2);
  const MX_BODY_t other = support::Translate(support::TorusBody(4, 2), {30, 0, 0});
  const MX_FACE_t heldTorus = support::Faces(ring).front();
  const MX_FACE_t freeTorus = support::Faces(other).front();
  Record(heldTorus, Torus({0, 0, 0}, {0, 0, 1}, 8, 2));
  Record(freeTorus, Torus({30, 0, 0}, {0, 0, 1}, 4 - 5e-5, 2 + 1e-4));
  changed.clear();
  // The free torus comes first in the list, so the held one must supply its references whatever
  // the order of the faces.
  ASSERT_TRUE(GroupRadii(0, {freeTorus, heldTorus}, {heldTorus}, changed));
  EXPECT_EQ(changed, std::set<int>{freeTorus});
  MX_TORUS_form_t torus{};
  ASSERT_OK(Common::AskTorus(Recorded(freeTorus), torus));
  EXPECT_EQ(torus.minor_radius, 2.0);
  // The major radius 4 is none of the references. It follows from the two that were taken: outer
  // radius 6 less minor radius 2.
  EXPECT_EQ(torus.major_radius, 4.0);
}

// Two faces record the same surface, which therefore has two owners. Both must move to one and the
// same replacement; a copy for each face would break the sharing.
TEST_F(DirectionRadiusGroupsTest, GivesSeveralFacesOfOneSurfaceOneNewSurface) {
  const MX_BODY_t plate = support::DrilledPlate(2);
  const support::Tags holes = support::FacesOfClass(plate, MX_CLASS_cyl);
  const MX_SURF_t shared = Cylinder({0, 0, 0}, {1e-5, 0, 1}, 0.01);
  Record(holes[0], shared);
  Record(holes[1], shared);
  std::set<int> changed;
  ASSERT_TRUE(GroupDirections(0, holes, {}, changed));
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_EQ(Recorded(holes[0]), Recorded(holes[1]));
  // Both owners must be counted on the new surface, or it could be deleted while one face still
  // records it.
  EXPECT_EQ(Owners(Recorded(holes[0])), 2);
  EXPECT_EQ(Axis(Recorded(holes[0])).z, 1.0);
}

}  // namespace
}  // namespace mendrix
