// Tightening the tolerant edges that narrow-region removal leaves, and deleting edges.
#include <vormel/surface.h>

#include "core/healutil/tightening/edge_deletion.h"
#include "core/healutil/tightening/tolerant_edge_tightening.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tightening = OperationTest;

// A square face with a slit: an edge from a corner inwards, used by the loop both ways.
MX_BODY_t SquareWithSlit() { return SlitSquare({{0.05, 0.05, 0}}); }

// A square face holding a loose edge inside it, both of whose vertices have only that edge.
MX_BODY_t SquareWithLooseEdge() {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  std::vector<int> c;
  for (const MX_VECTOR_t corner : {MX_VECTOR_t{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}})
    c.push_back(tables.AddVertex(corner));
  tables.AddLoopThrough(face, c);
  const int a = tables.AddVertex({0.03, 0.05, 0}), b = tables.AddVertex({0.07, 0.05, 0});
  tables.AddLoop(face, {tables.Between(a, b), tables.Between(b, a)});
  return tables.Build(MX_BODY_type_sheet);
}

// Two squares side by side, each on a flat B-surface that ends where the face does.
MX_BODY_t TightSplineSquares() {
  BodyTables tables;
  std::vector<int> c;
  for (const double x : {0.0, 0.1, 0.2})
    for (const double y : {0.0, 0.1}) c.push_back(tables.AddVertex({x, y, 0}));
  for (const int i : {0, 2}) {
    const double x = i == 0 ? 0.0 : 0.1;
    const int face = tables.AddFace(
        NewBSurface({{{x, 0, 0}, {x, 0.1, 0}}, {{x + 0.1, 0, 0}, {x + 0.1, 0.1, 0}}}));
    tables.AddLoopThrough(face, {c[i], c[i + 2], c[i + 3], c[i + 1]});
  }
  return tables.Build(MX_BODY_type_sheet);
}

MX_EDGE_t SlitEdge(MX_BODY_t sheet) { return EdgeAt(sheet, {0.075, 0.025, 0}); }

TEST_F(Tightening, NothingToDoChangesNothing) {
  std::vector<int> none;
  auto before = Digest();
  EXPECT_TRUE(RemoveNarrowFeatureTopology(none, kCurrentBehaviour));
  EXPECT_EQ(Digest(), before);

  const MX_BODY_t block = Block();
  std::vector<int> exact = Edges(Faces(block)[0]);
  EXPECT_TRUE(RemoveNarrowFeatureTopology(exact, kCurrentBehaviour));
  EXPECT_EQ(exact.size(), 4u);
  EXPECT_EQ(CallCount("MX_FACE_change"), 0);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Tightening, ATolerantEdgeBetweenPlanesIsResetWithoutReplacingSurfaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(Faces(block)[0])[0];
  MakeTolerant(edge, 1e-5);
  std::vector<int> edges{edge};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(edges, kCurrentBehaviour));
  EXPECT_EQ(CallCount("MX_FACE_change"), 0);
  EXPECT_LT(Precision(edge), 1e-5);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Tightening, ATolerantEdgeBetweenSplinesIsRecomputedOnExtendedSurfaces) {
  const MX_BODY_t block = AsSplines(Block());
  const MX_EDGE_t edge = Edges(Faces(block)[0])[0];
  MakeTolerant(edge, 1e-5);
  std::vector<int> edges{edge};
  const MX_SURF_t surf = SurfOf(Faces(block)[0]);
  EXPECT_TRUE(RemoveNarrowFeatureTopology(edges, kCurrentBehaviour));
  EXPECT_EQ(edges, std::vector<int>{edge});
  EXPECT_LT(Precision(edge), 1e-5);
  // Those surfaces reach past the faces: each face is given its own again.
  EXPECT_EQ(SurfOf(Faces(block)[0]), surf);
  EXPECT_GT(CallCount("MX_FACE_change"), 0);
  EXPECT_NEAR(Volume(block), 1e-3, 1e-9);
  EXPECT_THAT(block, ChecksClean());

  // Surfaces that end with their faces are extended first, and the faces take the copies.
  const MX_BODY_t squares = TightSplineSquares();
  const MX_EDGE_t shared = EdgeAt(squares, {0.1, 0.05, 0});
  MakeTolerant(shared, 1e-5);
  const std::vector<int> before{SurfOf(Faces(squares)[0]), SurfOf(Faces(squares)[1])};
  std::vector<int> list{shared};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(list, kCurrentBehaviour));
  EXPECT_LT(Precision(shared), 1e-5);
  for (std::size_t i = 0; i < 2; ++i) {
    const MX_SURF_t extended = SurfOf(Faces(squares)[i]);
    EXPECT_NE(extended, before[i]);
    const MX_UVBOX_t box = SurfBox(extended);
    EXPECT_GT(box.umax - box.umin, 1.0);
  }
  EXPECT_THAT(squares, ChecksClean());
}

TEST_F(Tightening, AFailedReplacementLeavesNoExtendedCopyBehind) {
  // Now the replacement is undone on its own and the precisions are still seen to.
  const MX_BODY_t squares = TightSplineSquares();
  const MX_EDGE_t shared = EdgeAt(squares, {0.1, 0.05, 0});
  MakeTolerant(shared, 1e-5);
  const std::vector<int> surfs{SurfOf(Faces(squares)[0]), SurfOf(Faces(squares)[1])};
  const int bsurfs = EntityCount(MX_CLASS_bsurf);
  Fail("MX_FACE_change", MX_ERROR_failed, {.times = kAlways});
  std::vector<int> list{shared};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(list, kCurrentBehaviour));
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(SurfOf(Faces(squares)[0]), surfs[0]);
  EXPECT_EQ(SurfOf(Faces(squares)[1]), surfs[1]);
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), bsurfs);
  EXPECT_LT(Precision(shared), 1e-5);
  EXPECT_THAT(squares, ChecksClean());

  // Older releases gave the whole step up, and everything it did is undone.
  const MX_BODY_t older = TightSplineSquares();
  const MX_EDGE_t olderShared = EdgeAt(older, {0.1, 0.05, 0});
  MakeTolerant(olderShared, 1e-5);
  const auto before = Digest();
  Fail("MX_FACE_change", MX_ERROR_failed, {.times = kAlways});
  std::vector<int> olderList{olderShared};
  EXPECT_FALSE(RemoveNarrowFeatureTopology(olderList, Release(29, 0, 0)));
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(Digest(), before);
}

TEST_F(Tightening, LaminarAndDeadEdgesLeaveTheList) {
  const MX_BODY_t sheet = SquareWithSlit();
  std::vector<int> edges{SlitEdge(sheet)};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(edges, kCurrentBehaviour));
  EXPECT_THAT(edges, IsEmpty());
  EXPECT_EQ(Edges(sheet).size(), 4u);
  EXPECT_THAT(sheet, ChecksClean());

  const MX_BODY_t older = SquareWithSlit();
  std::vector<int> kept{SlitEdge(older)};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(kept, Release(29, 0, 0)));
  EXPECT_EQ(kept.size(), 1u);

  const MX_CURVE_t gone = NewLine({0, 0, 0}, {1, 0, 0});
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  std::vector<int> dead{gone};
  EXPECT_TRUE(RemoveNarrowFeatureTopology(dead, kCurrentBehaviour));
  EXPECT_THAT(dead, IsEmpty());
  dead = {gone};
  EXPECT_FALSE(RemoveNarrowFeatureTopology(dead, Release(38, 0, 0)));
}

TEST_F(Tightening, ALooseEdgeGoesWithItsVerticesAndItsLoop) {
  const MX_BODY_t sheet = SquareWithLooseEdge();
  const MX_EDGE_t loose = EdgeAt(sheet, {0.05, 0.05, 0});
  ASSERT_TRUE(DeleteEdge(loose));
  EXPECT_EQ(Edges(sheet).size(), 4u);
  EXPECT_EQ(Vertices(sheet).size(), 4u);
  EXPECT_EQ(Loops(Faces(sheet)[0]).size(), 1u);
  EXPECT_THAT(sheet, ChecksClean());

  // An edge between two faces joins them; a failure is undone.
  const MX_BODY_t block = Block();
  const auto before = Digest();
  Fail("MX_EDGE_euler_delete_with_loop", MX_ERROR_failed);
  EXPECT_FALSE(DeleteEdge(Edges(block)[0]));
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
