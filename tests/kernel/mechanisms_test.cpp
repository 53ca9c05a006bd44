// What the wrappers share: collecting, scope holders, and the general entity wrappers.
#include <stdexcept>

#include <gmock/gmock.h>

#include <vormel/group.h>

#include "api/scoped_mark.h"
#include "api/session_guards.h"
#include "kernel/collect.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/marks.h"
#include "kernel/common/owning_groups.h"
#include "kernel/common/shells.h"
#include "kernel/scoped_geom.h"
#include "kernel/scoped_setting.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using namespace ToMXApi::Common;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The block and its faces are built anew for each test. The body has to stay declared above the
// face list, since members are initialised in that order and the list is read from the body.
class Mechanisms : public OperationTest {
 protected:
  const MX_BODY_t body = Block();
  const Tags faces = Faces(body);
};

TEST_F(Mechanisms, CollectingClearsOrKeepsAndStopsAtAFailure) {
  // The stale -1 shows whether a call clears its output. With kKeep it stays in front of the four
  // edges of the face, hence five entries; the later calls clear by default.
  std::vector<MX_EDGE_t> edges{-1};
  EXPECT_OK(Collect(MX_FACE_ask_edges, faces[0], edges, Existing::kKeep));
  EXPECT_EQ(edges.size(), 5u);
  // The body in the middle is no face, so the walk fails there: the edges of faces[0] are already
  // in the list, and faces[1] is not reached.
  EXPECT_NE(CollectOfAll(MX_FACE_ask_edges, Tags{faces[0], body, faces[1]}, edges), 0);
  EXPECT_EQ(edges, Edges(faces[0]));
  EXPECT_NE(Collect(MX_FACE_ask_edges, body, edges), 0);
  EXPECT_THAT(edges, IsEmpty());
}

TEST_F(Mechanisms, AShellListsASheetsFaceOnceOrOncePerSide) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_SHELL_t shell = Shells(sheet).front();
  std::vector<MX_FACE_t> found;
  std::vector<bool> senses;
  EXPECT_OK(AskShellFacesVector(shell, found));
  EXPECT_EQ(found, Faces(sheet));
  EXPECT_OK(AskShellFacesAndSenses(shell, found, senses));
  // A sheet's face has both its sides in the one shell. The plain list gives it once, while the
  // list with senses needs an entry for each side, one true and one false.
  EXPECT_EQ(found.size(), 2u);
  EXPECT_THAT(senses, testing::UnorderedElementsAre(true, false));
}

TEST_F(Mechanisms, AShellsEdgesPassOverAFaceThatCannotBeAsked) {
  std::set<MX_EDGE_t> edges;
  // The first face answers and the second fails. An edge of a block borders two faces, so the five
  // remaining faces still supply the full 12.
  Fail("MX_FACE_ask_edges", MX_ERROR_failed, {.after = 1});
  EXPECT_OK(AskShellFaceEdgesSet(Shells(body).front(), edges));
  EXPECT_EQ(edges.size(), 12u);
  // Now the sixth and last face fails. Its code is returned, but the set is complete already from
  // the first five.
  Fail("MX_FACE_ask_edges", MX_ERROR_failed, {.after = 5});
  EXPECT_EQ(AskShellFaceEdgesSet(Shells(body).front(), edges), MX_ERROR_failed);
  EXPECT_EQ(edges.size(), 12u);
}

TEST_F(Mechanisms, SettingsGoBackWhenAnExceptionPasses) {
  const auto isGeneral = [] { return Get<MX_LOGICAL_t>(MX_SESSION_ask_general_topology) != 0; };
  const bool wasGeneral = isGeneral();
  const auto work = [&] {
    const ScopedSessionFlag general(SessionFlag::kGeneralTopology, !wasGeneral);
    // Has wanted=false, so it must do nothing. If it acted, it would put the flag back to
    // wasGeneral and the check below would fail.
    const ScopedSessionFlag unwanted(SessionFlag::kGeneralTopology, wasGeneral, /*wanted=*/false);
    const CurveNominalStateGuard nominal(body);
    EXPECT_NE(isGeneral(), wasGeneral);
    EXPECT_EQ(Get(MX_BODY_ask_curve_nmnl_state, body), MX_NOMINAL_state_on);
    // Leaves the lambda with the holders still alive, so their destructors are what restores the
    // flag and the nominal state during unwinding.
    throw std::runtime_error("passing");
  };
  EXPECT_THROW(work(), std::runtime_error);
  EXPECT_EQ(isGeneral(), wasGeneral);
  EXPECT_EQ(Get(MX_BODY_ask_curve_nmnl_state, body), MX_NOMINAL_state_off);
}

TEST_F(Mechanisms, HoldersDeleteOnlyGeometryThatIsNeitherUsedNorReleased) {
  const auto copyOf = [](MX_GEOM_t geom) {
    MX_GEOM_t copy = 0;
    EXPECT_OK(CopyEntity(geom, copy));
    return copy;
  };
  const MX_SURF_t usedSurf = SurfOf(faces[0]);
  const MX_CURVE_t usedCurve = CurveOf(Edges(body)[0]);
  const Tags temporary{copyOf(usedSurf), copyOf(usedCurve), copyOf(usedCurve), NewPoint({0, 0, 0})};
  const MX_SURF_t released = copyOf(usedSurf);
  {
    ScopedGeomTag holder(temporary[0]);
    // Each assignment drops the tag held before. The holder deletes temporary[0] when it takes
    // usedSurf and temporary[1] when it takes usedCurve, but leaves the used surface and curve
    // because the block needs them. It ends up holding `released`, which Release() then lets go
    // undeleted.
    for (const MX_GEOM_t geom : {usedSurf, temporary[1], usedCurve, released}) {
      holder = ScopedGeomTag(geom);
    }
    holder.Release();
    const ScopedSingleGeomTag single(temporary[2]);
    const ScopedEntity point(temporary[3]);
  }
  for (const MX_GEOM_t geom : temporary) EXPECT_FALSE(Exists(geom));
  for (const MX_GEOM_t geom : {usedSurf, usedCurve, released}) EXPECT_TRUE(Exists(geom));
}

TEST_F(Mechanisms, FindsThePartAndTheGroupsOfAnEntity) {
  const MX_GROUP_t group = Get(MX_GROUP_create_from_entities, body, MX_CLASS_entity, 1, &faces[0]);
  MX_PART_t part = 0;
  // The body, a face, the surface under that face and the group must lead to the same part, which
  // is the body itself.
  for (const MX_ENTITY_t entity : {body, faces[0], SurfOf(faces[0]), group}) {
    EXPECT_OK(AskEntityPart(entity, part));
    EXPECT_EQ(part, body);
  }
  const MX_CLASS_t owner = MX_CLASS_face;
  MX_ATTDEF_t attdef = 0;
  ASSERT_OK(FindOrCreateAttdef({"flag", MX_ATTRIB_class_single, 1, &owner}, attdef));
  // An attribute definition belongs to no part, so the question is refused with a code.
  EXPECT_EQ(AskEntityPart(attdef, part), MX_ERROR_unsuitable_entity);

  std::set<MX_GROUP_t> groups;
  EXPECT_OK(AskOwningGroupsSet(body, groups));
  EXPECT_THAT(groups, ElementsAre(group));
  EXPECT_OK(AskOwningGroupsSet(faces[1], groups));
  EXPECT_THAT(groups, IsEmpty());
}

TEST_F(Mechanisms, ADefinitionMadeMeanwhileCountsAsCreated) {
  const MX_CLASS_t owner = MX_CLASS_face;
  const MX_ATTDEF_sf_t form{"raced", MX_ATTRIB_class_single, 1, &owner};
  const MX_ATTDEF_t existing = Get(MX_ATTDEF_create, &form);
  // The lookup misses a definition that is there, so the call goes on to create one under a name
  // already taken. It must still succeed and hand back the existing tag.
  Fail("MX_ATTDEF_find", MX_ERROR_failed);
  MX_ATTDEF_t found = 0;
  EXPECT_OK(FindOrCreateAttdef(form, found));
  EXPECT_EQ(found, existing);
}

TEST_F(Mechanisms, CountsTheEntitiesDeletedSinceAMark) {
  const ScopedMark mark;
  // Adds a face after the mark, which must not enter the count. Deleting the block then removes
  // six, so the answer is 6, not 5 or 7.
  RectangleSheet();
  ASSERT_OK(DeleteEntity(body));
  int count = 0;
  EXPECT_OK(CountPMarkEntities(mark.Tag(), MX_CLASS_face, count));
  EXPECT_EQ(count, 6);
}

}  // namespace
}  // namespace mendrix
