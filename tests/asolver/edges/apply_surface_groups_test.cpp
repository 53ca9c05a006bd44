// Putting the working surfaces recorded on faces in place.
#include "core/asolver/edges/apply_surface_groups.h"

#include <set>

#include <gtest/gtest.h>

#include <vormel/attrib.h>

#include "core/asolver/surface_attribs.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

class ApplyingSurfaceGroups : public OperationTest {
 protected:
  // A plan has two sides that must agree: the surface recorded on the face, and the number of
  // owners recorded on the surface.
  static void Record(MX_FACE_t face, MX_SURF_t surf) {
    ASSERT_TRUE(FaceSimpSurfAttrib(face).Set(surf, true, 1));
    int count = 0;
    ASSERT_TRUE(AddSurfOwners(count, surf, 1));
  }
  // A definition that does not exist counts as no attributes, since the kernel may never have been
  // asked to create it.
  static int AttribCount(MX_ENTITY_t entity, const char* name) {
    MX_ATTDEF_t attdef = MX_ENTITY_null;
    if (MX_ATTDEF_find(name, &attdef) != 0 || !attdef) return 0;
    return static_cast<int>(Ask(MX_ENTITY_ask_attribs, entity, attdef).size());
  }

  const MX_BODY_t block = Block(1, 1, 1);
  const Tags faces = Faces(block);
  // The made-up 12345 shows that the call empties the set before filling it.
  std::set<int> changedFaces{12345}, changedEdges;
};

TEST_F(ApplyingSurfaceGroups, PutsTheRecordedSurfacesOnTheFacesAndClearsThePlan) {
  const MX_FACE_t top = faces[1], bottom = faces[0];
  // The same plane as the top face under another tag, so it fits the neighbours and only the tag
  // tells that it was put on.
  const MX_SURF_t copy = NewPlane({0.3, 0.3, 1}, {0, 0, 1});
  // Upright: it cannot meet the left and right sides.
  const MX_SURF_t far = NewPlane({0.5, 0, 0}, {1, 0, 0});
  Record(top, copy);
  Record(bottom, far);
  ApplySurfaceGroups(0, faces, {.tolerance = 1e-6, .secondTolerance = 1e-6}, changedFaces,
                     changedEdges);
  EXPECT_EQ(SurfOf(top), copy);
  EXPECT_EQ(changedFaces, std::set<int>{top});
  for (const MX_EDGE_t edge : Edges(top)) EXPECT_TRUE(changedEdges.contains(edge));
  // The plan is cleared from all faces, including the bottom, whose surface was not used.
  for (const MX_FACE_t face : faces)
    EXPECT_EQ(AttribCount(face, "VHL_ASOLVER_FACE_SIMP_SURF_ATTRIB"), 0);
  EXPECT_EQ(AttribCount(copy, "VHL_ASOLVER_SURF_OWNERS_ATTRIB"), 0);
  // The refused surface is deleted, as no face uses it.
  EXPECT_FALSE(Exists(far));
}

TEST_F(ApplyingSurfaceGroups, ChangesNothingWithoutAPlan) {
  const auto before = Digest();
  ApplySurfaceGroups(0, faces, {.tolerance = 1e-6}, changedFaces, changedEdges);
  // The set is emptied even when there is nothing to apply.
  EXPECT_TRUE(changedFaces.empty());
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
