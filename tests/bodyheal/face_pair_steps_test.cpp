// The steps of the repair of clashing face pairs: opposed normals, faces lying on faces, offsets
// away from the partner, and the small tests of the face-pair passes.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/base.h>
#include <mendrix/clean.h>
#include <vormel/analytic.h>
#include <vormel/faults.h>
#include <vormel/standin_bodies.h>

#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;

constexpr MX_SPHERE_form_t kSphereForm{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, 0.02};
using mendrix::Release;
using mendrix::RemoveBodyErrors;
using testing::ElementsAre;
using testing::IsEmpty;

class FacePairSteps : public OperationTest {
 protected:
  RemoveBodyErrors Remover(MX_BODY_t body, int version = mendrix::kCurrentBehaviour) {
    return RemoveBodyErrors(body, &options_, nullptr, nullptr, version, &tracks_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracks_;
};

// Two squares of a sheet folded back on each other at 45 degrees along x = 1, the second's plane
// lowered so that it cuts through the first just inside their common edge.
MX_BODY_t FoldedSheetClashingNearItsEdge(double gap) {
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0.5}, {0.5, 1, 0.5}},
                 {{0, 1, 2, 3}, {1, 4, 5, 2}}, MX_BODY_type_sheet);
  ShiftSurface(Faces(sheet)[1], {0, 0, -gap});
  return sheet;
}

// A sheet of one whole sphere whose loop is a single vertex on its equator.
MX_BODY_t SphereWithVertexLoop() {
  MX_SPHERE_t sphere = 0;
  EXPECT_EQ(MX_SPHERE_create(&kSphereForm, &sphere), 0);
  const MX_STANDIN_vertex_t vertex{NewPoint({0.02, 0, 0}), 1e-8};
  const MX_STANDIN_loop_t loop{0, 0};
  const MX_STANDIN_face_t face{sphere, MX_LOGICAL_false, 0};
  const MX_STANDIN_tables_t tables{.type = MX_BODY_type_sheet,
                                   .n_vertices = 1,
                                   .vertices = &vertex,
                                   .n_loops = 1,
                                   .loops = &loop,
                                   .n_faces = 1,
                                   .faces = &face};
  MX_BODY_t body = 0;
  EXPECT_EQ(MX_STANDIN_build_body(&tables, &body), 0);
  return body;
}

TEST_F(FacePairSteps, TellsOpposedNormalsByTheSensesOfTheFaces) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_FACE_t side = FaceAt(block, {0.05, 0, 0.05});
  RemoveBodyErrors remover = Remover(block);
  remover.currentFault = {MX_FAULT_faces_clash, top, bottom, {0.05, 0.05, 0.05}};
  bool opposed = false;
  ASSERT_TRUE(remover.AreFaceNormalsOpposed(top, bottom, opposed));
  EXPECT_TRUE(opposed);
  ASSERT_TRUE(remover.AreFaceNormalsOpposed(top, side, opposed));
  EXPECT_FALSE(opposed);
  // A face without a surface gives no answer, and leaves the caller's.
  const MX_BODY_t damaged = Block();
  RemoveGeometry(Faces(damaged)[0]);
  opposed = true;
  EXPECT_FALSE(remover.AreFaceNormalsOpposed(Faces(damaged)[0], Faces(damaged)[1], opposed));
  EXPECT_TRUE(opposed);
}

TEST_F(FacePairSteps, AFaceLiesOnAnotherOnlyWithNoMaterialJustBehindIt) {
  const struct {
    bool solid;
    int version;
    bool lies;
  } cases[] = {{false, mendrix::kCurrentBehaviour, true},
               {true, mendrix::kCurrentBehaviour, false},
               {true, 320000, true}};
  for (const auto& [solid, version, lies] : cases) {
    SCOPED_TRACE(version);
    const MX_BODY_t body = solid ? Block() : RectangleSheet();
    const MX_FACE_t face = Faces(body)[0];
    RemoveBodyErrors remover = Remover(body, version);
    EXPECT_EQ(remover.FaceLiesOnFace(face, face, {}), lies);
  }
  // Edges that stray from the other face beyond the repair tolerance.
  const MX_BODY_t block = Block();
  RemoveBodyErrors remover = Remover(block);
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_FACE_t side = FaceAt(block, {0.05, 0, 0.05});
  EXPECT_FALSE(remover.FaceLiesOnFace(side, top, {}));
}

TEST_F(FacePairSteps, RefusesToOffsetAFaceThatFailsItsCheck) {
  const MX_BODY_t block = Block();
  RemoveGeometry(Faces(block)[0]);
  const auto before = DigestOf(block);
  RemoveBodyErrors remover = Remover(block);
  EXPECT_EQ(remover.OffsetFace(Faces(block)[0], -1e-5, 4e-6, nullptr), MND_ERROR_unsuitable_entity);
  EXPECT_EQ(DigestOf(block), before);

  const MX_BODY_t sound = Block();
  RemoveBodyErrors offsetting = Remover(sound);
  const MX_FACE_t top = FaceAt(sound, {0.05, 0.05, 0.1});
  ASSERT_EQ(offsetting.OffsetFace(top, -1e-3, 4e-6, nullptr), 0);
  EXPECT_NEAR(Volume(sound), 0.1 * 0.1 * 0.099, 1e-12);
  EXPECT_THAT(sound, ChecksClean());
}

TEST_F(FacePairSteps, KeepsAnOffsetOnlyWhenThePairNoLongerClashes) {
  for (const bool moveFirst : {true, false}) {
    SCOPED_TRACE(moveFirst);
    const MX_BODY_t sheet = FoldedSheetClashingNearItsEdge(4e-6);
    const MX_FACE_t first = Faces(sheet)[0];
    const MX_FACE_t second = Faces(sheet)[1];
    ASSERT_THAT(PairFaults(first, second), testing::Not(IsEmpty()));
    options_.tolerance = 1e-5;
    RemoveBodyErrors remover = Remover(sheet);
    remover.currentFault = {MX_FAULT_faces_clash, first, second, {0.99, 0.5, 0}};
    const auto before = DigestOf(sheet);
    const bool kept = moveFirst ? remover.OffsetFaceFromPartner(first, second)
                                : remover.OffsetFaceFromPartner(second, first);
    if (kept) {
      EXPECT_THAT(PairFaults(first, second), IsEmpty());
      EXPECT_THAT(PairFaults(second, first), IsEmpty());
    } else {
      EXPECT_EQ(DigestOf(sheet), before);
    }
  }
}

TEST_F(FacePairSteps, AClosedSingleLoopFaceIsJoinedOneWayAndJoinedOrPinchedTheOther) {
  const MX_BODY_t block = Block();
  const MX_BODY_t cylinder = CylinderBody();
  RemoveBodyErrors remover = Remover(block);
  EXPECT_FALSE(remover.IsClosedSingleLoopFace(Faces(block)[0]));
  // The side of a cylinder has two loops.
  for (const MX_FACE_t face : FacesOfClass(cylinder, MX_CLASS_cyl)) {
    EXPECT_FALSE(remover.IsClosedSingleLoopFace(face));
  }
  // A sphere's face, joined round its axis and pinched at both poles, whose one loop is a vertex:
  // a loop that later releases leave out.
  const MX_FACE_t sphere = Faces(SphereWithVertexLoop())[0];
  EXPECT_TRUE(Remover(block, 380003).IsClosedSingleLoopFace(sphere));
  EXPECT_FALSE(Remover(block, 380004).IsClosedSingleLoopFace(sphere));
}

TEST_F(FacePairSteps, CollectsTheLaminarEdgesAtTheNearestPlaceOfAFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  std::vector<int> edges{7};
  // Nearest a corner: both edges there, as the vertex lists them, after what was there.
  const MX_VERTEX_t corner = VertexAt(sheet, {0, 0, 0});
  ASSERT_TRUE(mendrix::CollectType3701EdgesNearPoint(face, {-0.01, -0.01, 0}, edges));
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0], 7);
  EXPECT_THAT(std::vector<int>(edges.begin() + 1, edges.end()),
              testing::UnorderedElementsAreArray(Edges(corner)));
  // Nearest the middle of an edge, and over the interior.
  edges.clear();
  ASSERT_TRUE(mendrix::CollectType3701EdgesNearPoint(face, {0.05, -0.01, 0}, edges));
  EXPECT_THAT(edges, ElementsAre(EdgeAt(sheet, {0.05, 0, 0})));
  edges.clear();
  ASSERT_TRUE(mendrix::CollectType3701EdgesNearPoint(face, {0.05, 0.05, 0.01}, edges));
  EXPECT_THAT(edges, IsEmpty());
  // A block's edges each have two faces.
  const MX_BODY_t block = Block();
  ASSERT_TRUE(mendrix::CollectType3701EdgesNearPoint(Faces(block)[0], {-1, -1, -1}, edges));
  EXPECT_THAT(edges, IsEmpty());
}

}  // namespace
