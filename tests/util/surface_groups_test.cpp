// Groups of surfaces that move together, joined through the attribute that names each member's
// group.
#include "core/util/relations/surface_groups.h"

#include <gmock/gmock.h>

#include <vormel/attrib.h>
#include <vormel/group.h>

#include "support/builders.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::UnorderedElementsAre;
using SurfaceGroups = KernelTest;

MX_ATTDEF_t NewGroupDefinition() {
  const MX_CLASS_t owner = MX_CLASS_face;
  const MX_FIELD_t field = MX_FIELD_ints;
  const MX_ATTDEF_sf_t form{
      "VHL_ASOLVER_SURF_GROUP_ATTRIB", MX_ATTRIB_class_single, 1, &owner, 1, &field};
  return Get(MX_ATTDEF_create, &form);
}

// A group of the faces, each of which names it in its attribute.
MX_GROUP_t NamedGroup(MX_BODY_t body, MX_ATTDEF_t definition, const Tags& faces) {
  const MX_GROUP_t group = CreateGroupFromEntities(body, faces);
  for (const MX_FACE_t face : faces) {
    EXPECT_OK(MX_ATTRIB_set_ints(Get(MX_ATTRIB_create_empty, face, definition), 0, 1, &group));
  }
  return group;
}

TEST_F(SurfaceGroups, TheMembersOfTheSecondGroupJoinTheFirst) {
  const MX_BODY_t block = Block();
  const Tags faces = Faces(block);
  EXPECT_FALSE(MergeSurfaceGroups(faces[0], faces[2]));
  EXPECT_EQ(SurfaceGroupOfEntity(faces[0]), 0);

  const MX_ATTDEF_t definition = NewGroupDefinition();
  const MX_GROUP_t first = NamedGroup(block, definition, {faces[0], faces[1]});
  const MX_GROUP_t second = NamedGroup(block, definition, {faces[2], faces[3]});
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(SurfaceGroupOfEntity(faces[3]), second);
  EXPECT_EQ(SurfaceGroupOfEntity(faces[4]), 0);

  // A face without a group, and a face of the same group, change nothing.
  EXPECT_TRUE(MergeSurfaceGroups(faces[0], faces[4]));
  EXPECT_TRUE(MergeSurfaceGroups(faces[0], faces[1]));
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, first), UnorderedElementsAre(faces[0], faces[1]));

  EXPECT_TRUE(MergeSurfaceGroups(faces[1], faces[2]));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SurfaceGroupOfEntity(faces[i]), first) << i;
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, first),
              UnorderedElementsAre(faces[0], faces[1], faces[2], faces[3]));
}

}  // namespace
}  // namespace mendrix
