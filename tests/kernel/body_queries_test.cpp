// Listing what a body is made of, and telling its type.
#include <gmock/gmock.h>

#include <vormel/attach.h>

#include "kernel/body/geometry.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using BodyQueries = OperationTest;

TEST_F(BodyQueries, FindsTheOnlyOrFirstFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_BODY_t block = Block();
  MX_FACE_t face = 0;
  EXPECT_OK(Body::AskSingleFace(sheet, face));
  EXPECT_EQ(face, Faces(sheet)[0]);
  // The block has more than one face, so the call reports an error but still hands out the first
  // face. Callers may use that face despite the code.
  EXPECT_EQ(Body::AskSingleFace(block, face), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(face, Faces(block)[0]);
  EXPECT_EQ(Body::AskSingleFace(Wire({{0, 0, 0}, {1, 0, 0}}), face), MX_ERROR_unsuitable_entity);

  // With the direct query failing, the first face has to be found by another route, and it must be
  // the same face.
  Fail("MX_BODY_ask_first_face", MX_ERROR_failed);
  EXPECT_OK(Body::AskFirstFace(block, face));
  EXPECT_EQ(face, Faces(block)[0]);
}

TEST_F(BodyQueries, GathersGeometryWithoutNullTagsAndAllOrNothing) {
  const MX_BODY_t block = Block();
  MakeTolerant(Edges(block)[0], 1e-6);
  // Leaves one of the six faces without a surface, so five surfaces are expected and no 0 for the
  // bare face.
  RemoveGeometry(Faces(block).back());

  std::set<int> geoms;
  EXPECT_OK(Body::AskSurfsSet(block, geoms, false));
  EXPECT_THAT(geoms, AllOf(SizeIs(5), Not(Contains(0))));
  EXPECT_OK(Body::AskEdgeAndFinCurvesSet(block, geoms));
  // The tolerant edge has no curve of its own, but each of its two fins has one: 11 edge curves
  // plus 2 fin curves. The five surfaces from the previous call are gone, so the set is replaced
  // and not added to.
  EXPECT_THAT(geoms, AllOf(SizeIs(11 + 2), Not(Contains(0))));

  Fail("MX_BODY_ask_fins", MX_ERROR_failed);
  EXPECT_EQ(Body::AskEdgeAndFinCurvesSet(block, geoms), MX_ERROR_failed);
  // A failure halfway must not leave the edge curves behind as a partial result.
  EXPECT_THAT(geoms, IsEmpty());
}

TEST_F(BodyQueries, KeepsOnlyTheBoundariesThatRunAlongTheFaces) {
  const MX_BODY_t box = OpenBox();
  Tags walls = Faces(box);
  // Takes out the floor, leaving the four walls around the opening.
  std::erase(walls, FaceAt(box, {0.05, 0.05, 0}));

  std::vector<std::vector<int>> chains;
  EXPECT_OK(Body::FindLaminarEdgesOfFaces(walls, chains));
  // The walls have two boundaries, the open rim and the ring along the floor. The floor ring is
  // shared with a face of the body, so its edges are not laminar and only the rim is returned.
  EXPECT_THAT(chains, ElementsAre(UnorderedElementsAreArray(LaminarEdges(box))));
  // With one wall gone, rim, floor and upright edges join into a single boundary. It is no longer
  // laminar throughout, so nothing is returned.
  walls.pop_back();
  EXPECT_OK(Body::FindLaminarEdgesOfFaces(walls, chains));
  EXPECT_THAT(chains, IsEmpty());
  EXPECT_EQ(Body::FindLaminarEdgesOfFaces({}, chains), MX_ERROR_unsuitable_entity);
}

TEST_F(BodyQueries, NamesWhatMakesABodyGeneralAndNothingForOthers) {
  // Three triangles share the edge from corner 0 to corner 1, whose midpoint is (0, 0, 0.5). Three
  // faces on one edge make it non-manifold.
  const Polygon corners{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
  const MX_BODY_t fan =
      Polyhedron(corners, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}, MX_BODY_type_general);
  std::vector<int> topols;
  std::vector<MX_GENERAL_t> reasons;
  EXPECT_OK(Body::IdentifyGeneral(fan, topols, reasons));
  EXPECT_THAT(topols, Contains(EdgeAt(fan, {0, 0, 0.5})));
  // The two lists run in parallel: each topology entry has its reason at the same index.
  EXPECT_THAT(reasons, AllOf(SizeIs(topols.size()), Contains(MX_GENERAL_non_manifold_edge)));

  bool general = true;
  EXPECT_OK(Body::HasGeneralFeatures(Block(), general));
  EXPECT_FALSE(general);
}

}  // namespace
}  // namespace mendrix::ToMXApi
