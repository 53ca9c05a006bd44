// The working surface recorded on a face, and the owner count on a surface.
#include "core/asolver/surface_attribs.h"

#include <array>

#include <gtest/gtest.h>

#include <vormel/attrib.h>

#include "support/builders.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

// Exercises two kinds of record kept as kernel attributes: the working surface of a face, with its
// sense and origin, and the number of owners of a surface. The views are built afresh on a tag, so
// what one writes the next one reads from the entity. Without a usable record a face answers with
// its own surface. The free plane serves both as the recorded surface and as the bearer of the
// count.
class SurfaceAttribs : public KernelTest {
 protected:
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_SURF_t planned = NewPlane({0, 0, 0}, {0, 0, 1});
};

TEST_F(SurfaceAttribs, RecordAWorkingSurfaceOnAFace) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = false, found = true;
  int origin = -1;
  ASSERT_TRUE(AskFaceWorkingSurf(face, surf, sense, found, &origin));
  EXPECT_EQ(surf, SurfOf(face));
  EXPECT_FALSE(found);
  EXPECT_EQ(origin, kWorkingSurfOwn);

  ASSERT_TRUE(FaceSimpSurfAttrib(face).Set(planned, false, 4));
  ASSERT_TRUE(FaceSimpSurfAttrib(face).Set(planned, false, 6));  // rewrites the one record
  ASSERT_TRUE(AskFaceWorkingSurf(face, surf, sense, found, &origin));
  EXPECT_EQ(surf, planned);
  EXPECT_FALSE(sense);
  EXPECT_TRUE(found);
  EXPECT_EQ(origin, 6);

  FaceSimpSurfAttrib(face).DeleteAttribs();
  ASSERT_TRUE(AskFaceWorkingSurfNoFlag(face, surf, sense, &origin));
  EXPECT_EQ(surf, SurfOf(face));
}

TEST_F(SurfaceAttribs, FallBackOnTheFacesOwnSurfaceForARecordOfTwoValues) {
  FaceSimpSurfAttrib view(face);
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  ASSERT_OK(MX_ATTDEF_find("VHL_ASOLVER_FACE_SIMP_SURF_ATTRIB", &attdef));
  MX_ATTRIB_t attrib = MX_ENTITY_null;
  // Built with kernel calls because Set takes three values and the test needs a record that holds
  // two.
  ASSERT_OK(MX_ATTRIB_create_empty(face, attdef, &attrib));
  const std::array<int, 2> two{planned, 1};
  ASSERT_OK(MX_ATTRIB_set_ints(attrib, 0, 2, two.data()));
  MX_SURF_t surf = 7;
  bool sense = false, found = true;
  int origin = -1;
  // The short record is refused as a whole: even the surface it holds is not handed out, and the
  // outputs are reset to null and true.
  EXPECT_FALSE(view.Ask(surf, sense, &origin));
  EXPECT_EQ(surf, MX_ENTITY_null);
  EXPECT_TRUE(sense);
  ASSERT_TRUE(AskFaceWorkingSurf(face, surf, sense, found, &origin));
  EXPECT_EQ(surf, SurfOf(face));
  EXPECT_EQ(origin, kWorkingSurfOwn);
}

TEST_F(SurfaceAttribs, GiveNoSurfaceForATagThatIsNoFace) {
  // The outputs start at values other than the expected ones, so one left unwritten would fail the
  // test.
  MX_SURF_t surf = 7;
  bool sense = false, found = true;
  EXPECT_FALSE(AskFaceWorkingSurf(Edges(block)[0], surf, sense, found, nullptr));
  EXPECT_EQ(surf, MX_ENTITY_null);
  EXPECT_TRUE(sense);
  EXPECT_FALSE(found);
}

TEST_F(SurfaceAttribs, CountOwnersNeverBelowNone) {
  int count = -1;
  // Releasing from a surface that has no count yet succeeds and gives 0.
  EXPECT_TRUE(ReleaseSurfOwners(count, planned, 1));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(AddSurfOwners(count, planned, 1));
  EXPECT_TRUE(AddSurfOwners(count, planned, 2));
  EXPECT_EQ(count, 3);
  // Three owners less five stops at 0, and the shortfall is not remembered: adding one next gives
  // 1, not -1.
  EXPECT_TRUE(ReleaseSurfOwners(count, planned, 5));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(AddSurfOwners(count, planned, 1));
  EXPECT_EQ(count, 1);
  ASSERT_OK(SurfGroupAttrib(planned, SurfGroupAttrib::kOwnersKind).DeleteAttribs());
  // With the attribute deleted the count starts again from nothing, so this gives 2 and not 3.
  EXPECT_TRUE(AddSurfOwners(count, planned, 2));
  EXPECT_EQ(count, 2);
}

TEST_F(SurfaceAttribs, CountFromNothingWhenTheOwnersCannotBeAsked) {
  int count = -1;
  // Puts the attribute on the surface first, so that the failed query below hides one that exists.
  EXPECT_TRUE(AddSurfOwners(count, planned, 4));
  Fail("MX_ENTITY_ask_attribs", MX_ERROR_failed);
  // A failed query counts as no attribute: a new one is made, and the class refuses a second.
  EXPECT_FALSE(AddSurfOwners(count, planned, 1));
  // The count comes back as 0, neither the 4 already recorded nor 5.
  EXPECT_EQ(count, 0);
  ClearFailures();
  Fail("MX_ENTITY_ask_attribs", MX_ERROR_failed);
  // Releasing fails here too, though it succeeds on a surface that really has no count.
  EXPECT_FALSE(ReleaseSurfOwners(count, planned, 1));
  ClearFailures();
}

}  // namespace
}  // namespace mendrix
