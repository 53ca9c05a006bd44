// The grouping of entity faults on bodies with mesh faces, and the passes that repair the groups.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/attach.h>
#include <vormel/check.h>
#include <vormel/standin_bodies.h>
#include <vormel/tracking.h>

#include "core/bodyheal/remove_body_errors/fault_groups.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "kernel/common/entity.h"
#include "kernel/face/change.h"
#include "kernel/face/queries.h"
#include "kernel/topol/edits.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using mendrix::EntityFaultCollector;
using mendrix::FaultGroup;
using mendrix::RemoveBodyErrors;
using testing::ElementsAre;
using testing::IsEmpty;

// The remover gets pointers to the options and track list held here, so both have to live as long
// as a test's removers. Collection and repair are kept apart: a test collects groups with Collect
// and hands them to one pass at a time, or lets the remover run its whole stage.
class EntityFaultPasses : public OperationTest {
 protected:
  // Passes the addresses of options_ and tracks_, so two removers made in one test share the same
  // track list.
  RemoveBodyErrors Remover(MX_BODY_t body, int version = mendrix::kCurrentBehaviour) {
    return RemoveBodyErrors(body, &options_, nullptr, nullptr, version, &tracks_);
  }

  // A faceted block whose first mesh face is turned against its mesh, so that the face's check
  // finds every edge of it reversed while the edges' own checks find nothing.
  MX_BODY_t BlockWithTurnedMeshFace(MX_FACE_t& turned) {
    const MX_BODY_t block = Faceted(Block(), 1e-3);
    turned = FacesOfClass(block, MX_CLASS_mesh).at(0);
    MX_SURF_t mesh = 0;
    bool orientation = true;
    // The mesh and its sense are read first, because after the detach the face no longer has a
    // surface to ask for.
    EXPECT_EQ(mendrix::ToMXApi::Face::AskOrientedSurfBool(turned, mesh, orientation), 0);
    // The same mesh goes back on in the next call, so it has to survive the detach.
    EXPECT_EQ(mendrix::ToMXApi::Topol::DetachGeom(turned, false), 0);
    EXPECT_EQ(mendrix::ToMXApi::Face::AttachSurfsChecked(turned, mesh, !orientation), 0);
    return block;
  }

  // Takes the list by value because the collector empties the one it is given. A caller's own
  // vector, such as the touched faces of a pass, therefore stays as it was.
  static std::vector<FaultGroup> Collect(std::vector<int> entities,
                                         int version = mendrix::kCurrentBehaviour) {
    EntityFaultCollector collector(entities, version);
    EXPECT_THAT(entities, IsEmpty());
    return collector.CollectEntityFaults(nullptr);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracks_;
};

TEST_F(EntityFaultPasses, GroupsTheFaultsOfTouchingEntitiesOnceEach) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  // Without this fault on the face, the group expected below could not come about.
  ASSERT_THAT(FaultTokens(turned), testing::Contains(MX_FAULT_curve_reversed));

  // The face listed twice, and a vertex, which is not checked.
  const std::vector<FaultGroup> groups =
      Collect({turned, Vertices(block)[0], turned, Edges(turned)[0]});
  ASSERT_EQ(groups.size(), 1u);
  const FaultGroup& group = groups[0];
  // Each edge of the face is reported once, although the face was checked twice.
  std::vector<int> named;
  for (const mendrix::FaultRecord& fault : group.faults) {
    EXPECT_EQ(fault.token, MX_FAULT_curve_reversed);
    named.push_back(fault.entity1);
  }
  // The matcher compares counts as well as values, so an edge reported a second time for the
  // repeated face would fail here.
  EXPECT_THAT(named, testing::UnorderedElementsAreArray(Edges(turned)));
  // The faults' edges, which touch one another, make one group.
  EXPECT_THAT(group.entities, testing::UnorderedElementsAreArray(Edges(turned)));
  std::vector<int> faces;
  group.AskFaces(faces);
  EXPECT_EQ(faces.size(), 5u);  // the face and its four neighbours

  EXPECT_THAT(Collect({}), IsEmpty());
  // An undamaged faceted block gives no groups, which shows that the faults above come from the
  // turned face and not from the faceting.
  EXPECT_THAT(Collect(Faces(Faceted(Block(), 1e-3))), IsEmpty());
}

TEST_F(EntityFaultPasses, AGroupsFacesSkipWhatHasNoFaces) {
  const MX_BODY_t block = Block();
  FaultGroup group;
  group.AddEntity(Faces(block)[0]);
  // The vertex is put between the two faces, so the test also shows that the walk goes on after an
  // entity it skips.
  group.AddEntity(Vertices(block)[0]);
  group.AddEntity(Faces(block)[1]);
  std::vector<int> faces;
  group.AskFaces(faces);
  EXPECT_THAT(faces, testing::UnorderedElementsAre(Faces(block)[0], Faces(block)[1]));
}

TEST_F(EntityFaultPasses, TurnsAMeshFaceBackWhenOnlyItsCheckFindsItsEdgesReversed) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  RemoveBodyErrors remover = Remover(block);
  std::vector<FaultGroup> groups = Collect({turned});
  // The made-up entry shows that the pass replaces the list instead of adding to it: were 12345
  // kept, the size below would be 6 and not 5.
  std::vector<int> touched{12345};
  const std::vector<FaultGroup> left = remover.RepairEdgeCheckFaults(groups, touched);
  EXPECT_THAT(left, IsEmpty());
  // The pass takes the groups out of its input; what it can't repair comes back only in the
  // returned list.
  EXPECT_THAT(groups, IsEmpty());
  // The turned face and the neighbour across each of its four edges: 1 + 4 = 5.
  EXPECT_EQ(touched.size(), 5u);
  EXPECT_THAT(block, ChecksClean());
  // Nothing is left for the next collection on the faces it touched.
  EXPECT_THAT(Collect(touched), IsEmpty());
}

TEST_F(EntityFaultPasses, PassesOfLaterReleasesHandOnEveryGroupBeforeThem) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  const auto before = DigestOf(block);
  // Only the remover gets the earlier release. Collect below uses current behaviour, so there is a
  // group to hand on.
  RemoveBodyErrors remover = Remover(block, mendrix::Release(34, 0, 1));
  using Pass =
      std::vector<FaultGroup> (RemoveBodyErrors::*)(std::vector<FaultGroup>&, std::vector<int>&);
  for (const Pass pass :
       {&RemoveBodyErrors::FixMeshDefects, &RemoveBodyErrors::RepairEdgeCurveFaults,
        &RemoveBodyErrors::RepairEdgeCheckFaults}) {
    // Collected afresh for each pass, since a pass may empty the vector it is given. The body is
    // unchanged, so the same group comes back.
    std::vector<FaultGroup> groups = Collect({turned});
    std::vector<int> touched;
    EXPECT_EQ((remover.*pass)(groups, touched).size(), 1u);
    EXPECT_THAT(touched, IsEmpty());
  }
  EXPECT_EQ(DigestOf(block), before);
}

TEST_F(EntityFaultPasses, PassesLeaveGroupsThatTheirRulesDoNotPick) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  const auto before = DigestOf(block);
  RemoveBodyErrors remover = Remover(block);
  // A group whose one fault names a vertex: no mesh, no edge, no face.
  FaultGroup vertexOnly;
  vertexOnly.AddEntity(Vertices(block)[0]);
  // The record holds the token, two entities and a point; 0 stands for no second entity.
  vertexOnly.AddFault({MX_FAULT_vertex_off_curve, Vertices(block)[0], 0, {}});
  using Pass =
      std::vector<FaultGroup> (RemoveBodyErrors::*)(std::vector<FaultGroup>&, std::vector<int>&);
  for (const Pass pass :
       {&RemoveBodyErrors::FixMeshDefects, &RemoveBodyErrors::RepairEdgeCurveFaults,
        &RemoveBodyErrors::RepairEdgeCheckFaults, &RemoveBodyErrors::RepairGroupEdges,
        &RemoveBodyErrors::RepairFinFaceFaults}) {
    std::vector<FaultGroup> groups{vertexOnly};
    std::vector<int> touched;
    const std::vector<FaultGroup> left = (remover.*pass)(groups, touched);
    // Has to be an assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].entities, vertexOnly.entities);
    EXPECT_THAT(touched, IsEmpty());
  }
  // A turned mesh face has no reversed polyline, and its faults name edges, not meshes.
  for (const Pass pass :
       {&RemoveBodyErrors::FixMeshDefects, &RemoveBodyErrors::RepairEdgeCurveFaults}) {
    // RepairEdgeCheckFaults is left out of this loop because it does repair such a group, and the
    // digest below would then differ.
    std::vector<FaultGroup> groups = Collect({turned});
    std::vector<int> touched;
    EXPECT_EQ((remover.*pass)(groups, touched).size(), 1u);
  }
  // One comparison at the end covers the passes of both loops.
  EXPECT_EQ(DigestOf(block), before);
}

TEST_F(EntityFaultPasses, RepairsTheEdgesOfEveryFaceAtAFaultyEdge) {
  const MX_BODY_t block = Faceted(Block(), 1e-3);
  RemoveBodyErrors remover = Remover(block);
  const MX_EDGE_t edge = Edges(block)[0];
  FaultGroup group;
  group.AddEntity(edge);
  // The fault is made up on a sound block, so the pass is driven by the record alone and must
  // leave the body as clean as it was.
  group.AddFault({MX_FAULT_vertex_off_curve, edge, 0, {}});
  std::vector<FaultGroup> groups{group};
  std::vector<int> touched;
  // Read before the pass, so that calls made earlier don't count towards the comparison below.
  const int repairs = CallCount("MX_EDGE_repair");
  EXPECT_THAT(remover.RepairGroupEdges(groups, touched), IsEmpty());
  // The two faces that meet at the edge.
  EXPECT_EQ(touched.size(), 2u);
  EXPECT_GT(CallCount("MX_EDGE_repair"), repairs);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EntityFaultPasses, TheLaterMeshRepairByFaceTouchesNothing) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  RemoveBodyErrors remover = Remover(block);
  std::vector<FaultGroup> groups = Collect({turned});
  std::vector<int> touched;
  EXPECT_EQ(remover.FixMeshDefectsByFace(groups, touched).size(), 1u);
  // Unlike RepairEdgeCheckFaults, this pass leaves its input in place as well as returning the
  // group.
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_THAT(touched, IsEmpty());
}

TEST_F(EntityFaultPasses, TheStageOfARemoverLeavesNoFaultOfATurnedMeshFace) {
  MX_FACE_t turned = 0;
  const MX_BODY_t block = BlockWithTurnedMeshFace(turned);
  RemoveBodyErrors remover = Remover(block);
  // No groups are passed in: the stage has to find the faults itself before it can repair them.
  remover.RunEntityRepairPasses();
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace

namespace {

using CleanOfMeshFaces = support::KernelTest;

TEST_F(CleanOfMeshFaces, ACleanTurnsAMeshFaceBackTheRightWay) {
  const MX_BODY_t block = support::Faceted(support::Block(), 1e-3);
  const MX_FACE_t turned = support::FacesOfClass(block, MX_CLASS_mesh).at(0);
  MX_SURF_t mesh = 0;
  bool orientation = true;
  ASSERT_EQ(mendrix::ToMXApi::Face::AskOrientedSurfBool(turned, mesh, orientation), 0);
  ASSERT_EQ(mendrix::ToMXApi::Topol::DetachGeom(turned, false), 0);
  ASSERT_EQ(mendrix::ToMXApi::Face::AttachSurfsChecked(turned, mesh, !orientation), 0);
  // Asked of the whole body, since the clean below is given the body and not the turned face.
  ASSERT_THAT(support::FaultTokens(block), testing::Contains(MX_FAULT_curve_reversed));

  const MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  MX_BODY_t cleaned = MX_ENTITY_null;
  MX_TOPOL_track_r_t tracking{};
  ASSERT_EQ(MND_BODY_clean(block, &options, &cleaned, &tracking), MND_ERROR_no_errors);
  EXPECT_EQ(MX_TOPOL_track_r_f(&tracking), 0);
  EXPECT_THAT(cleaned, support::ChecksClean());
  // Six faces and the volume of a cube of side 0.1, 0.1 * 0.1 * 0.1 = 1e-3, show that the face was
  // mended and not removed.
  EXPECT_EQ(support::Faces(cleaned).size(), 6u);
  EXPECT_NEAR(support::Volume(cleaned), 1e-3, 1e-6);
}

}  // namespace

namespace {

using MeshRepairPass = EntityFaultPasses;

// A unit square sheet on a mesh of three triangles, one of which is degenerate.
MX_BODY_t SquareOnDefectiveMesh(MX_SURF_t& mesh) {
  const MX_BODY_t sheet = support::RectangleSheet(1, 1);
  const std::vector<MX_VECTOR_t> positions{
      {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1e-9}};
  // Points 2 and 4 are 1e-9 apart, so the middle triangle 0, 2, 4 has an area of only about 7e-10.
  // The outer two join through it: one ends on the edge 0-2, the other on 0-4.
  const std::vector<int> corners{0, 1, 2, 0, 2, 4, 0, 4, 3};
  EXPECT_EQ(MX_STANDIN_make_mesh(5, positions.data(), 3, corners.data(), &mesh), 0);
  const MX_FACE_t face = support::Faces(sheet)[0];
  // The sheet's own surface is not used again, whereas BlockWithTurnedMeshFace passes false here
  // and puts the same mesh back.
  EXPECT_EQ(mendrix::ToMXApi::Topol::DetachGeom(face, true), 0);
  EXPECT_EQ(mendrix::ToMXApi::Face::AttachSurfs(face, mesh, true), 0);
  return sheet;
}

TEST_F(MeshRepairPass, PutsTheRepairedMeshOnTheFaceAndDropsTheOld) {
  for (const int version : {mendrix::kCurrentBehaviour, mendrix::Release(35, 0, 0)}) {
    SCOPED_TRACE(version);
    MX_SURF_t mesh = 0;
    // Built anew for each version, because the pass changes the sheet.
    const MX_BODY_t sheet = SquareOnDefectiveMesh(mesh);
    const MX_FACE_t face = support::Faces(sheet)[0];
    ASSERT_THAT(support::FaultTokens(sheet), testing::Not(IsEmpty()));
    RemoveBodyErrors remover = Remover(sheet, version);
    std::vector<FaultGroup> groups = Collect({face}, version);
    ASSERT_FALSE(groups.empty());
    std::vector<int> touched;
    const std::vector<FaultGroup> left = remover.FixMeshDefects(groups, touched);
    EXPECT_THAT(left, IsEmpty());
    // The face keeps its tag through the repair; only the surface under it changes.
    EXPECT_THAT(touched, ElementsAre(face));
    EXPECT_NE(support::SurfOf(face), mesh);
    EXPECT_THAT(sheet, support::ChecksClean());
    // From the later release the old mesh goes; before it, it stays unused in the model.
    MX_CLASS_t oldClass = 0;
    // Asking the class of a deleted entity gives an error, so a result of 0 means the old mesh
    // still exists.
    const bool oldThere = mendrix::ToMXApi::Common::AskEntityClass(mesh, oldClass) == 0;
    // For current behaviour the right side is false, so the mesh must be gone; for release 35.0.0
    // it is true, so the mesh must remain.
    EXPECT_EQ(oldThere, version != mendrix::kCurrentBehaviour);
  }
}

}  // namespace
