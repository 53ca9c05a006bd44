// The test of a small face, the search for them and their removal, on a block with one corner cut
// off by a tiny triangle.
#include <gmock/gmock.h>

#include <mendrix/base.h>
#include <vormel/attach.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/faces/small_face_collapse.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/small_entities.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace mendrix {
namespace {

using namespace support;
using namespace space;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::SizeIs;
using SmallFaces = OperationTest;

constexpr double kSize = 1e-4;
constexpr double kSide = 1e-5;
// Of the equilateral triangle of side kSide.
const double kTriangleArea = std::sqrt(3.0) / 4.0 * kSide * kSide;

struct Corner {
  MX_BODY_t block = Block();
  double volume = Volume(block);
  MX_FACE_t face = AddCornerFace(VertexAt(block, {0.1, 0.1, 0.1}), kSide);
};

bool Small(MX_FACE_t face, double size, double* value = nullptr) {
  bool isSmall = false;
  double measured = 0.0;
  EXPECT_EQ(IsSmallFace(face, size, isSmall, measured), 0);
  if (value) *value = measured;
  return isSmall;
}

void ExpectBlockAgain(MX_BODY_t block, double volume) {
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(Faces(block), SizeIs(6));
  EXPECT_THAT(Edges(block), SizeIs(12));
  EXPECT_THAT(Vertices(block), SizeIs(8));
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(SmallFaces, FindsTheTinyCornerAndNeitherASliverNorTheBlocksFaces) {
  Corner corner;
  const MX_FACE_t strip = AddSliver(
      FinOf(EdgeAt(corner.block, {0.05, 0, 0}), FaceAt(corner.block, {0.05, 0.05, 0})), kSide);
  ASSERT_THAT(corner.block, ChecksClean());
  double value = 0.0;
  EXPECT_TRUE(Small(corner.face, kSize, &value));
  EXPECT_NEAR(value, kTriangleArea, 1e-3 * kTriangleArea);
  EXPECT_FALSE(Small(strip, kSize));
  for (const MX_FACE_t face : Faces(corner.block)) {
    if (face != corner.face) {
      EXPECT_FALSE(Small(face, kSize)) << face;
    }
  }
  // Its corners lie farther than 1e-6 from its centre.
  EXPECT_FALSE(Small(corner.face, 1e-6));
}

TEST_F(SmallFaces, MarksWhatItFindsOnTheFaceAndItsEdges) {
  Corner corner;
  SmallFaceFinder finder(corner.block, kSize, kCurrentBehaviour);
  EXPECT_EQ(finder.body, corner.block);
  std::vector<int> found;
  std::vector<double> values;
  std::map<int, int> positions;
  EXPECT_EQ(finder.Identify(found, values, &positions), 0);
  ASSERT_THAT(found, ElementsAre(corner.face));
  const auto at = std::ranges::find(finder.faces, corner.face) - finder.faces.begin();
  EXPECT_THAT(positions, ElementsAre(Pair(at, 0)));
  EXPECT_NEAR(values[0], kTriangleArea, 1e-3 * kTriangleArea);

  bool isSmall = false;
  double stored = 0.0;
  EXPECT_EQ(TinyFeatureFaceAttrib(corner.face).AskSmallFace(isSmall, stored), 0);
  EXPECT_TRUE(isSmall);
  EXPECT_EQ(stored, values[0]);
  for (const MX_EDGE_t edge : Edges(corner.face)) {
    bool bounds = false;
    std::vector<int> faces;
    TinyFeatureEdgeAttrib(edge).AskSmallFaces(bounds, faces);
    EXPECT_THAT(faces, ElementsAre(corner.face));
  }
}

TEST_F(SmallFaces, CollapsesTheCornerIntoAVertexThatCoversItsEdges) {
  Corner corner;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  EXPECT_EQ(RemoveSmallFace(corner.face, kCurrentBehaviour, kSize, true, &vertex), 0);
  EXPECT_FALSE(Exists(corner.face));
  ASSERT_TRUE(Exists(vertex));
  EXPECT_THAT(Edges(vertex), SizeIs(3));
  // Well inside the face's size, however far the edges' ends lay apart.
  EXPECT_LT(Precision(vertex), kSize);
  ExpectBlockAgain(corner.block, corner.volume);
}

TEST_F(SmallFaces, RemovesWhatItFoundAndCountsAFaceGoneAlready) {
  Corner corner;
  SmallFaceFinder finder(corner.block, kSize, kCurrentBehaviour);
  std::vector<int> found;
  std::vector<double> values;
  ASSERT_EQ(finder.Identify(found, values), 0);
  std::vector<bool> removed;
  // Listed twice: the second time it is gone already.
  found.push_back(found[0]);
  values.push_back(values[0]);
  EXPECT_EQ(finder.RemoveFaces(found, values, removed, false), 0);
  EXPECT_THAT(removed, ElementsAre(true, true));
  ExpectBlockAgain(corner.block, corner.volume);

  EXPECT_EQ(finder.RemoveFaces({}, {}, removed, false), 0);
  EXPECT_THAT(removed, SizeIs(0));
}

// The corner triangle cut in two from one corner to the middle of the far side.
TEST_F(SmallFaces, RemovesTwoSmallFacesSideBySide) {
  Corner corner;
  const Tags ends = Vertices(corner.face);
  MX_EDGE_t far = MX_ENTITY_null;
  for (const MX_EDGE_t edge : Edges(corner.face)) {
    if (!std::ranges::count(Vertices(edge), ends[0])) far = edge;
  }
  const MX_POINT_t middle = NewPoint(PositionAlong(far));
  ASSERT_OK(MX_EDGE_imprint_point(far, middle, nullptr, nullptr));
  MX_FIN_t toCorner = MX_ENTITY_null, toMiddle = MX_ENTITY_null;
  for (const MX_FIN_t fin : Fins(corner.face)) {
    if (EndsOf(fin)[1] == ends[0]) toCorner = fin;
    if (Distance(Position(EndsOf(fin)[1]), Position(middle)) < 1e-12) toMiddle = fin;
  }
  ASSERT_OK(MX_ENTITY_delete(1, &middle));
  MX_FACE_t half = MX_ENTITY_null;
  const MX_EDGE_t cut =
      Get(MX_LOOP_euler_make_edge_face, Get(MX_FIN_ask_loop, toCorner), toCorner, toMiddle, &half);
  const auto [start, end] = EndsOf(cut);
  const MX_CURVE_t line = NewLine(Position(start), Position(end));
  MX_EDGE_attach_curves_2_o_t options{.o_t_version = 2};
  ASSERT_OK(MX_EDGE_attach_curves_2(1, &cut, &line, &options, nullptr));
  MX_SURF_t surface = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, corner.face, &surface);
  ASSERT_OK(MX_FACE_attach_surfs(1, &half, &surface, &sense));
  ASSERT_THAT(corner.block, ChecksClean());

  SmallFaceFinder finder(corner.block, kSize, kCurrentBehaviour);
  std::vector<int> found;
  std::vector<double> values;
  ASSERT_EQ(finder.Identify(found, values), 0);
  EXPECT_THAT(found, testing::UnorderedElementsAre(corner.face, half));
  std::vector<bool> removed;
  EXPECT_EQ(finder.RemoveFaces(found, values, removed, false), 0);
  EXPECT_THAT(removed, ElementsAre(true, true));
  ExpectBlockAgain(corner.block, corner.volume);
}

// A corner of a unit block whose three edges there are chamfered 1e-5 wide, closed by the small
// triangle where the chamfers meet; each face of the block touches the triangle at one vertex.
MX_BODY_t ChamferedCorner() {
  constexpr double u = kSide, l = 1.0;
  const Polygon corners{{u, u, 0}, {0, u, u}, {u, 0, u}, {u, l, 0}, {0, l, u}, {l, u, 0}, {l, 0, u},
                        {0, u, l}, {u, 0, l}, {l, l, 0}, {l, 0, l}, {0, l, l}, {l, l, l}};
  return Polyhedron(corners, {{3, 9, 5, 0},
                              {2, 6, 10, 8},
                              {7, 11, 4, 1},
                              {9, 12, 10, 6, 5},
                              {4, 11, 12, 9, 3},
                              {7, 8, 10, 12, 11},
                              {0, 1, 4, 3},
                              {0, 5, 6, 2},
                              {1, 2, 8, 7},
                              {2, 1, 0}});
}

// Collapsed, the triangle becomes a vertex that covers the ends of the chamfers' edges, but not
// the triangle's old corners, where the two edges of each block face now cross on their way to
// it: the removal is undone, and the face counts as kept.
TEST_F(SmallFaces, KeepsAFaceWhoseCollapseMakesTheFacesRoundItCross) {
  const MX_BODY_t body = ChamferedCorner();
  ASSERT_THAT(body, ChecksClean());
  SmallFaceFinder finder(body, kSize, kCurrentBehaviour);
  std::vector<int> found;
  std::vector<double> values;
  ASSERT_EQ(finder.Identify(found, values), 0);
  const std::uint64_t before = DigestOf(body);  // with the marks of what was found
  ASSERT_THAT(found, ElementsAre(Faces(body).back()));
  std::vector<bool> removed;
  EXPECT_EQ(finder.RemoveFaces(found, values, removed, false), 0);
  EXPECT_THAT(removed, ElementsAre(false));
  EXPECT_EQ(DigestOf(body), before);
  EXPECT_THAT(body, ChecksClean());
}

TEST_F(SmallFaces, OrdersFacesBySize) {
  EXPECT_THAT(SmallFaceFinder::OrderBySize({3e-11, 1e-11, 2e-11}), ElementsAre(1, 2, 0));
  EXPECT_THAT(SmallFaceFinder::OrderBySize({5e-11}), ElementsAre(0));
  EXPECT_THAT(SmallFaceFinder::OrderBySize({}), SizeIs(0));
}

// The collapse would need a vertex larger than the size it is asked for: it is undone.
TEST_F(SmallFaces, ACollapseBeyondItsSizeLeavesTheModelAsItWas) {
  for (const int version : {kCurrentBehaviour, Release(27, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    Corner corner;
    constexpr double kTooSmall = 2e-6;
    bool noShortSpokes = false;
    double shortest = 0.0;
    // Its links are written before the collapse starts, and stay.
    ASSERT_EQ(LinkSmallFaceNeighbours(corner.face, kTooSmall, noShortSpokes, shortest), 0);
    EXPECT_TRUE(noShortSpokes);
    EXPECT_NEAR(shortest, 0.1 - kSide / std::sqrt(2.0), 1e-9);
    const std::uint64_t before = DigestOf(corner.block);
    const int expected = version == kCurrentBehaviour ? kSmallFaceKept : kLegacyCollapseFailed;
    EXPECT_EQ(RemoveSmallFace(corner.face, version, kTooSmall, false), expected);
    EXPECT_EQ(DigestOf(corner.block), before);
    EXPECT_TRUE(Exists(corner.face));
  }
}

TEST_F(SmallFaces, TheEarlyCollapseAlsoLeavesAVertexThatChecks) {
  UseBehaviour(Release(27, 0, 0));
  Corner corner;
  EXPECT_EQ(RemoveSmallFace(corner.face, Release(27, 0, 0), kSize, true), 0);
  ExpectBlockAgain(corner.block, corner.volume);
}

TEST_F(SmallFaces, RefusesAFaceWithAShortEdgeAtItsCornerButLinksIt) {
  Corner corner;
  // A piece of 1e-5 of an edge that leaves the triangle.
  const MX_VERTEX_t end = Vertices(corner.face)[0];
  MX_EDGE_t spoke = MX_ENTITY_null;
  for (const MX_EDGE_t edge : Edges(end)) {
    if (!std::ranges::count(Edges(corner.face), edge)) spoke = edge;
  }
  const bool startsThere = EndsOf(spoke)[0] == end;
  const MX_EDGE_t piece = AddShortEdge(spoke, startsThere ? LengthOf(spoke) - kSide : kSide);
  const MX_EDGE_t shortEdge = startsThere ? spoke : piece;
  ASSERT_NEAR(LengthOf(shortEdge), kSide, 1e-9);

  const std::uint64_t before = DigestOf(corner.block);
  EXPECT_EQ(RemoveSmallFace(corner.face, kCurrentBehaviour, kSize, true), kSmallFaceKept);
  EXPECT_TRUE(Exists(corner.face));
  std::vector<int> linked;
  EXPECT_EQ(TinyFeatureFaceAttrib(corner.face).AskLinkedSmallEdges(linked), 0);
  EXPECT_THAT(linked, ElementsAre(shortEdge));
  EXPECT_NE(DigestOf(corner.block), before);  // only by the links
  // Without the guard it goes, and the short edge stays.
  EXPECT_EQ(RemoveSmallFace(corner.face, kCurrentBehaviour, kSize, false), 0);
  EXPECT_TRUE(Exists(shortEdge));
  EXPECT_THAT(corner.block, ChecksClean());
  EXPECT_NEAR(Volume(corner.block), corner.volume, 1e-3 * corner.volume);
}

// A disc of radius 1e-6 in the top of a block, bounded by one ring edge.
MX_FACE_t AddDisc(MX_BODY_t block) {
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  MX_FACE_t disc = MX_ENTITY_null;
  EXPECT_OK(MX_FACE_euler_make_ring_face(top, &disc));
  const MX_EDGE_t ring = Edges(disc)[0];
  const MX_CURVE_t circle = NewCircle({0.05, 0.05, 0.1}, {0, 0, 1}, 1e-6);
  MX_EDGE_attach_curves_2_o_t options{.o_t_version = 2};
  EXPECT_OK(MX_EDGE_attach_curves_2(1, &ring, &circle, &options, nullptr));
  MX_SURF_t surface = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, top, &surface);
  EXPECT_OK(MX_FACE_attach_surfs(1, &disc, &surface, &sense));
  return disc;
}

TEST_F(SmallFaces, DeletesARingFaceWithItsEdge) {
  for (const int version : {kCurrentBehaviour, Release(27, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    const MX_FACE_t disc = AddDisc(block);
    ASSERT_THAT(block, ChecksClean());
    EXPECT_TRUE(Small(disc, kSize));
    MX_VERTEX_t vertex = 1;
    EXPECT_EQ(RemoveSmallFace(disc, version, kSize, true, &vertex), 0);
    EXPECT_EQ(vertex, MX_ENTITY_null);
    ExpectBlockAgain(block, volume);
  }
}

// On facets a small face goes by deleting its longest smooth edge; at a corner none is smooth.
TEST_F(SmallFaces, LeavesACornerOfFacetsWhoseEdgesAreAllSharp) {
  Corner corner;
  Faceted(corner.block, 1e-6);
  ASSERT_THAT(corner.block, ChecksClean());
  const std::uint64_t before = DigestOf(corner.block);
  EXPECT_EQ(RemoveSmallFace(corner.face, kCurrentBehaviour, kSize, true),
            MND_ERROR_unsuitable_entity);
  EXPECT_EQ(DigestOf(corner.block), before);
}

TEST_F(SmallFaces, KeepsTheOnlyFaceOfABody) {
  const MX_BODY_t sheet = RectangleSheet(kSide, kSide);
  const MX_FACE_t face = Faces(sheet)[0];
  EXPECT_TRUE(Small(face, kSize));
  EXPECT_EQ(RemoveSmallFace(face, kCurrentBehaviour, kSize, false), kSmallFaceKept);
  EXPECT_TRUE(Exists(face));
}

}  // namespace
}  // namespace mendrix
