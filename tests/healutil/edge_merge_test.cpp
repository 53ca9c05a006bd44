// Merging edges into one, and the records that a merge leaves.
#include "core/healutil/merging/edge_merge.h"

#include <gmock/gmock.h>

#include "core/healutil/merging/edge_pair_queries.h"
#include "core/healutil/merging/face_merges.h"
#include "core/healutil/merging/merge_records.h"
#include "core/healutil/merging/vertex_merging.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using EdgeMerging = OperationTest;

constexpr EdgeMergeOptions kKnitCrack{.allowCommonFace = true, .skipEdgeRepair = true};

TEST_F(EdgeMerging, TwoLaminarEdgesAMicronApartAreKnitted) {
  for (const bool checkOverlap : {false, true}) {
    SCOPED_TRACE(checkOverlap);
    const CrackedSheet sheet(1e-6);
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults{{.token = 1}};
    EdgeMergeOptions options = kKnitCrack;
    options.checkOverlap = checkOverlap;
    options.checkFaces = true;
    ASSERT_EQ(MergeEdgesAtVertices(sheet.left, sheet.right, 1e-5, tracks, faults, options),
              MergeCode::kMerged);
    EXPECT_FALSE(Exists(sheet.right));
    EXPECT_THAT(Fins(sheet.left), SizeIs(2));
    EXPECT_THAT(sheet.body, ChecksClean());
    EXPECT_THAT(faults, IsEmpty());
    EXPECT_THAT(tracks, ElementsAre(TrackRecord::Deletion({sheet.right}, MX_CLASS_edge)));
  }
}

TEST_F(EdgeMerging, AFailedMergeLeavesTheModelAsItWas) {
  struct Case {
    const char* name;
    double width;
    EdgeMergeOptions options;
    int code;
    bool refuseEdgeRepair = false;
    bool refuseDeletion = false;
  };
  for (const auto& [name, width, options, code, refuseEdgeRepair, refuseDeletion] : {
           Case{"common face not allowed",
                1e-6,
                {.skipEdgeRepair = true},
                MergeCode::kLaminarShareFace},
           Case{"too far apart",
                1e-4,
                {.checkOverlap = true, .allowCommonFace = true},
                MergeCode::kNotWithinTolerance},
           Case{"edge repair fails", 1e-6, {.allowCommonFace = true}, MergeCode::kFailed, true},
           // The temporary body that measures the overlap will not go at first.
           Case{"a deletion fails",
                1e-6,
                {.checkOverlap = true, .allowCommonFace = true},
                MergeCode::kFailed,
                false,
                true},
       }) {
    SCOPED_TRACE(name);
    const CrackedSheet sheet(width);
    if (refuseEdgeRepair) {
      // The merged edge's curves cannot be had, so the kernel's repair is not tried.
      Fail("MX_EDGE_ask_curve", MX_ERROR_failed, {.times = kAlways});
      Fail("MX_FIN_ask_curve", MX_ERROR_failed, {.times = kAlways});
    }
    if (refuseDeletion) Fail("MX_ENTITY_delete", MX_ERROR_failed);
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    const auto before = Digest();
    EXPECT_EQ(MergeEdgesAtVertices(sheet.left, sheet.right, 1e-5, tracks, faults, options), code);
    EXPECT_EQ(Digest(), before);
    EXPECT_THAT(tracks, IsEmpty());
    ClearFailures();
  }
}

TEST_F(EdgeMerging, PairsThatCannotBeMergedAreRefusedFirst) {
  const CrackedSheet sheet(1e-6);
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  const MX_EDGE_t ring = Edges(CylinderBody())[0];
  EXPECT_EQ(MergeEdgesAtVertices(sheet.left, sheet.left, 1e-5, tracks, faults, kKnitCrack),
            MergeCode::kSameEdge);
  EXPECT_EQ(MergeEdgesAtVertices(sheet.left, 0, 1e-5, tracks, faults, kKnitCrack),
            MergeCode::kNotAnEntity);
  EXPECT_EQ(MergeEdgesAtVertices(sheet.left, ring, 1e-5, tracks, faults, kKnitCrack),
            MergeCode::kMixedFinsTypes);
}

TEST_F(EdgeMerging, ChangeListsKeepOnlyWhatSurvivesTheMerge) {
  const ScopedMergeChangeLists outer;
  RecordNewEdge(11, 1);
  RecordNewEdge(11, 2);
  RecordNewEdge(12, 1);
  RecordNewFace(21, 3);
  {
    const ScopedMergeChangeLists nested;
    RecordDeletedEdge(12);
    EXPECT_THAT(nested.Lists().deletedEdges, ElementsAre(12));
  }
  EXPECT_THAT(outer.Lists().deletedEdges, IsEmpty());
  RecordDeletedEdge(12);
  RecordDeletedFace(21);
  RecordDeletedFace(22);
  const MergeChangeLists& lists = outer.Lists();
  EXPECT_THAT(lists.newEdges, ElementsAre(11));
  EXPECT_THAT(lists.newEdgeOriginals, ElementsAre(1));
  EXPECT_THAT(lists.newFaces, IsEmpty());
  EXPECT_THAT(lists.deletedFaces, ElementsAre(22));
  std::vector<TrackRecord> tracks;
  AppendMergeTrackRecords(tracks);
  EXPECT_THAT(tracks, ElementsAre(TrackRecord::Deletion({12}, MX_CLASS_edge),
                                  TrackRecord(1, MX_CLASS_edge, TrackType::kSplit, 11),
                                  TrackRecord::Deletion({22}, MX_CLASS_face)));
}

TEST_F(EdgeMerging, EdgePairQueries) {
  const CrackedSheet sheet(1e-6);
  const Tags ring = Edges(CylinderBody());
  EXPECT_EQ(SharedVertexCount(sheet.left, sheet.right), 1);
  EXPECT_EQ(SharedVertexCount(sheet.left, sheet.left), 2);
  EXPECT_EQ(SharedVertexCount(ring[0], ring[0]), 0);
  EXPECT_EQ(CommonFaceOfEdges(sheet.left, sheet.right), Faces(sheet.body)[0]);
  EXPECT_EQ(CommonFaceOfEdges(sheet.left, ring[0]), 0);
  EXPECT_EQ(CommonFaceOfEdges(sheet.left, 0), 0);

  // Edges without a common vertex pair their ends by distance.
  const MX_BODY_t square = RectangleSheet(1, 1);
  const Tags sides = Edges(square);
  VertexPairing a{}, b{};
  EXPECT_EQ(PairEdgeEnds(sides[0], sides[2], a, b), 0);
  EXPECT_EQ(a, (VertexPairing{EndsOf(sides[0])[0], EndsOf(sides[0])[1]}));
  EXPECT_EQ(b, (VertexPairing{EndsOf(sides[2])[1], EndsOf(sides[2])[0]}));
  EXPECT_EQ(PairEdgeEnds(sides[0], sides[1], a, b), 1);
  EXPECT_EQ(a[0], EndsOf(sides[0])[1]);
  EXPECT_EQ(b[0], EndsOf(sides[1])[0]);
}

// A sheet in z = 0 whose faces meet along two edges from the origin that end 1e-6 apart: the
// sliver between them, the face above it and, with `below`, a face under it.
MX_BODY_t SliverBetweenFaces(bool below) {
  const Polygon corners{{0, 0, 0}, {1, 0, 0},  {1, 1e-6, 0}, {1, 1, 0},
                        {0, 1, 0}, {0, -1, 0}, {1, -1, 0}};
  std::vector<std::vector<int>> faces{{0, 1, 2}, {0, 2, 3, 4}};
  if (below) faces.push_back({0, 5, 6, 1});
  return Polyhedron(corners, faces, MX_BODY_type_sheet);
}

MX_EDGE_t EdgeBetween(MX_BODY_t body, MX_VECTOR_t a, MX_VECTOR_t b) {
  const MX_VERTEX_t first = VertexAt(body, a);
  const MX_VERTEX_t second = VertexAt(body, b);
  for (const MX_EDGE_t edge : Edges(first)) {
    const auto ends = EndsOf(edge);
    if ((ends[0] == first && ends[1] == second) || (ends[0] == second && ends[1] == first))
      return edge;
  }
  return 0;
}

TEST_F(EdgeMerging, TwoManifoldEdgesFromOneVertexAreZipped) {
  const MX_BODY_t sheet = SliverBetweenFaces(true);
  const MX_EDGE_t upper = EdgeBetween(sheet, {0, 0, 0}, {1, 1e-6, 0});
  const MX_EDGE_t lower = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
  ASSERT_NE(upper * lower, 0);
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  ASSERT_EQ(MergeEdgesAtVertices(upper, lower, 1e-5, tracks, faults,
                                 {.checkOverlap = true, .skipEdgeRepair = true}),
            MergeCode::kMerged);
  EXPECT_FALSE(Exists(lower));
  EXPECT_TRUE(Exists(upper));
  EXPECT_THAT(tracks, ElementsAre(TrackRecord::Deletion({lower}, MX_CLASS_edge)));
}

TEST_F(EdgeMerging, LaterReleasesKeepTheFaultsOfEveryFaceAfterTheFirstFaultyOne) {
  // A zip whose faces are checked, next to a side lifted off its faces.
  for (const auto& [version, keepsFaults] :
       {std::pair{kCurrentBehaviour, true}, std::pair{Release(31, 0, 0), false}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t sheet = SliverBetweenFaces(true);
    const MX_EDGE_t upper = EdgeBetween(sheet, {0, 0, 0}, {1, 1e-6, 0});
    const MX_EDGE_t lower = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
    ShiftCurve(EdgeBetween(sheet, {0, 1, 0}, {0, 0, 0}), {0, 0, 1e-4});
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    ASSERT_EQ(
        MergeEdgesAtVertices(upper, lower, 1e-5, tracks, faults,
                             {.checkOverlap = true, .checkFaces = true, .skipEdgeRepair = true}),
        MergeCode::kMerged);
    // Before, each check emptied the list, and the last face checked has no fault.
    EXPECT_EQ(faults.empty(), !keepsFaults);
  }
}

TEST_F(EdgeMerging, LaterReleasesGiveTheStartOfAMergedEdgeALeastPrecision) {
  for (const auto& [version, precision] :
       {std::pair{kCurrentBehaviour, 5e-8}, std::pair{Release(32, 0, 0), 5e-9}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t sheet = SliverBetweenFaces(true);
    const MX_EDGE_t upper = EdgeBetween(sheet, {0, 0, 0}, {1, 1e-6, 0});
    const MX_EDGE_t lower = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    ASSERT_EQ(MergeEdgesAtVertices(upper, lower, 1e-5, tracks, faults, {.skipEdgeRepair = true}),
              MergeCode::kMerged);
    EXPECT_DOUBLE_EQ(Precision(EndsOf(upper)[0]), precision);
  }
}

TEST_F(EdgeMerging, ALaminarEdgeMergedThroughItsFaceIsRolledBackWhenTheSheetWouldFallApart) {
  const MX_BODY_t sheet = SliverBetweenFaces(false);
  const MX_EDGE_t manifold = EdgeBetween(sheet, {0, 0, 0}, {1, 1e-6, 0});
  const MX_EDGE_t laminar = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
  std::vector<int> loops;
  ASSERT_EQ(CommonLoopsOfEdges(manifold, laminar, loops), 1);
  MX_FIN_t arriving = 0, leaving = 0;
  EXPECT_EQ(FinsAtVertexInLoop(VertexAt(sheet, {0, 0, 0}), loops[0], arriving, leaving), 0);
  EXPECT_EQ(EndsOf(arriving)[1], VertexAt(sheet, {0, 0, 0}));
  EXPECT_EQ(EndsOf(leaving)[0], VertexAt(sheet, {0, 0, 0}));
  // A fin whose loop cannot be asked ends the search.
  Fail("MX_FIN_ask_loop", MX_ERROR_failed);
  EXPECT_EQ(FinsAtVertexInLoop(VertexAt(sheet, {0, 0, 0}), loops[0], arriving, leaving),
            MergeCode::kFailed);
  EXPECT_EQ(ClearFailures(), 1);

  // Closing the corner off leaves the rest of the sliver hanging by a vertex, which the deletion of
  // the corner refuses.
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  const auto before = Digest();
  EXPECT_EQ(MergeEdgesAtVertices(manifold, laminar, 1e-5, tracks, faults, {.skipEdgeRepair = true}),
            MergeCode::kFailed);
  EXPECT_EQ(Digest(), before);
  EXPECT_THAT(tracks, IsEmpty());
}

TEST_F(EdgeMerging, ALaminarEdgeFromAVertexOfAManifoldOneIsMergedThroughTheirFace) {
  // The face below the manifold edge from the origin runs on round a square and back up to the
  // far end of that edge, 1e-6 above the end of the laminar edge.
  const Polygon corners{{0, 0, 0}, {1, 0, 0},    {2, 0, 0}, {2, 2, 0},
                        {1, 2, 0}, {1, 1e-6, 0}, {0, 2, 0}};
  const MX_BODY_t sheet =
      Polyhedron(corners, {{0, 1, 2, 3, 4, 5}, {0, 5, 4, 6}}, MX_BODY_type_sheet);
  const MX_EDGE_t manifold = EdgeBetween(sheet, {0, 0, 0}, {1, 1e-6, 0});
  const MX_EDGE_t laminar = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
  const Tags faces = Faces(sheet);
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  // An edge closing the corner off that cannot be collapsed fails the merge.
  const auto before = Digest();
  Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed);
  EXPECT_EQ(MergeEdgesAtVertices(manifold, laminar, 1e-5, tracks, faults, {.skipEdgeRepair = true}),
            MergeCode::kFailed);
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(Digest(), before);

  ASSERT_EQ(MergeEdgesAtVertices(manifold, laminar, 1e-5, tracks, faults, {.skipEdgeRepair = true}),
            MergeCode::kMerged);
  EXPECT_FALSE(Exists(laminar));
  EXPECT_THAT(Faces(manifold), ElementsAre(faces[1]));
  EXPECT_THAT(Faces(sheet), ::testing::UnorderedElementsAre(faces[0], faces[1]));
  EXPECT_THAT(Edges(faces[0]), SizeIs(4));
  // The corner face made and deleted on the way is no face of the model's.
  EXPECT_THAT(tracks, ElementsAre(TrackRecord::Deletion({laminar}, MX_CLASS_edge)));
}

TEST_F(EdgeMerging, AnEdgeCollapsesToItsMidpointOrToTheEndThatIsKnown) {
  struct Case {
    const char* name;
    const char* failing;  // a kernel call that fails once, or none
    double along;         // where the kept vertex ends, as a share of the way from the first
  };
  for (const auto& [name, failing, along] :
       {Case{"both ends known", nullptr, 0.5}, Case{"first end unknown", "MX_POINT_ask", 1.0},
        Case{"no new point", "MX_POINT_create", 0.0}}) {
    SCOPED_TRACE(name);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
    const auto [first, second] = EndsOf(edge);
    const MX_VERTEX_t kept = std::min(first, second);
    const MX_VECTOR_t from = Position(kept);
    const MX_VECTOR_t start = Position(first);
    const MX_VECTOR_t end = Position(second);
    if (failing) Fail(failing, MX_ERROR_failed);
    ASSERT_EQ(CollapseEdgeToMidpoint(edge), MergeCode::kMerged);
    EXPECT_FALSE(Exists(std::max(first, second)));
    const MX_VECTOR_t expected =
        failing && std::string(failing) == "MX_POINT_create" ? from : start + (end - start) * along;
    EXPECT_LT(Distance(Position(kept), expected), 1e-12);
  }
}

TEST_F(EdgeMerging, LoopsAndVerticesThatAreOneAreNotJoined) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_LOOP_t loop = Loops(sheet)[0];
  const MX_VERTEX_t vertex = Vertices(sheet)[0];
  EXPECT_EQ(JoinLoopsAtVertex(loop, loop, vertex), MergeCode::kTooMuchShared);
  MX_VERTEX_t out = 0;
  EXPECT_TRUE(MergeTwoVertices(vertex, vertex, 0, &out));
  EXPECT_EQ(out, vertex);
  const auto before = Digest();
  EXPECT_FALSE(RemakeClosedEdge(Edges(sheet)[0], &out, true));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(Digest(), before);
}

// A sheet of one face bounded by two laminar edges, left of a sliver triangle whose short side
// was collapsed.
Tags TwoEdgeSheet() {
  const MX_FACE_t face = Faces(PolygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 1e-6, 0}}))[0];
  const Tags sides = Edges(face);
  for (const MX_EDGE_t side : {sides[0], sides[2]}) MakeTolerant(side, 1e-5);
  EXPECT_EQ(ToMXApi::Edge::MergeVerticesOf(sides[1], true), 0);
  return {face, sides[0], sides[2]};
}

TEST_F(EdgeMerging, AFaceOfTwoEdgesBetweenThemIsDeletedOrLeftAsItWas) {
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  const Tags failing = TwoEdgeSheet();
  const auto before = Digest();
  // The kernel's refusal comes after the body was made general, which is undone too.
  Fail("MX_FACE_delete_from_gen_body", MX_ERROR_failed);
  EXPECT_EQ(MergeEdgesAtVertices(failing[1], failing[2], 1e-5, tracks, faults, {}),
            MergeCode::kFailed);
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(Digest(), before);

  const Tags sheet = TwoEdgeSheet();
  ASSERT_EQ(MergeEdgesAtVertices(sheet[1], sheet[2], 1e-5, tracks, faults, {}), MergeCode::kMerged);
  EXPECT_FALSE(Exists(sheet[0]));
  EXPECT_THAT(tracks, IsEmpty());
}

TEST_F(EdgeMerging, AClosedLaminarEdgeIsRemade) {
  // The last two sides of a sliver triangle, merged at both ends into one edge from a vertex back
  // to it.
  const Tags sheet = TwoEdgeSheet();
  ASSERT_EQ(ToMXApi::Edge::MergeVerticesOf(sheet[1], true), 0);
  const MX_EDGE_t closed = Exists(sheet[1]) ? sheet[1] : sheet[2];
  ASSERT_THAT(Edges(sheet[0]), ElementsAre(closed));
  const MX_VERTEX_t vertex = EndsOf(closed)[0];
  ASSERT_EQ(EndsOf(closed)[1], vertex);
  MX_VERTEX_t out = 0;
  // A failure on the way is rolled back under the mark.
  const auto before = Digest();
  Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed);
  EXPECT_FALSE(RemakeClosedEdge(closed, &out, true));
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(RemakeClosedEdge(closed, &out, true));
  EXPECT_EQ(out, vertex);
  EXPECT_TRUE(Exists(vertex));
  EXPECT_THAT(Loops(sheet[0]), SizeIs(1));
}

TEST_F(EdgeMerging, EdgesThatOverlapInPartAreTrimmedToTheOverlapFirst) {
  // Two squares of one sheet, the upper shifted by half a side, 1e-6 apart.
  const Polygon corners{{0, 0, 0},          {1, 0, 0},          {1, 1, 0},   {0, 1, 0},
                        {0.5, 1 + 1e-6, 0}, {1.5, 1 + 1e-6, 0}, {1.5, 2, 0}, {0.5, 2, 0}};
  const MX_BODY_t sheet = Polyhedron(corners, {{0, 1, 2, 3}, {4, 5, 6, 7}}, MX_BODY_type_sheet);
  const MX_EDGE_t top = EdgeBetween(sheet, {1, 1, 0}, {0, 1, 0});
  const MX_EDGE_t bottom = EdgeBetween(sheet, {0.5, 1 + 1e-6, 0}, {1.5, 1 + 1e-6, 0});
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  const auto before = Digest();
  EXPECT_EQ(MergeEdgesAtVertices(top, bottom, 1e-5, tracks, faults,
                                 {.checkOverlap = true, .skipEdgeRepair = true}),
            MergeCode::kOverlapNeedsTrim);
  EXPECT_EQ(Digest(), before);

  ASSERT_EQ(MergeEdgesAtVertices(top, bottom, 1e-5, tracks, faults,
                                 {.checkOverlap = true, .allowTrim = true, .skipEdgeRepair = true}),
            MergeCode::kMerged);
  EXPECT_THAT(Fins(top), SizeIs(2));
  EXPECT_NEAR(LengthOf(top), 0.5, 1e-5);
  EXPECT_THAT(sheet, ChecksClean());
  // The two pieces cut off are new edges split from the merged ones.
  ASSERT_THAT(tracks, SizeIs(3));
  EXPECT_EQ(tracks[0], TrackRecord::Deletion({bottom}, MX_CLASS_edge));
  EXPECT_THAT(tracks[1].Originals(), ElementsAre(top));
  EXPECT_THAT(tracks[2].Originals(), ElementsAre(bottom));
}

// Merges the two edges of a sheet's strip 1e-6 wide along y = 0 from x = 0 to 1. The unslit keeps
// one of the two, which then lies between the faces above and below (the second and third).
void JoinAcrossTheStrip(MX_BODY_t sheet) {
  const MX_EDGE_t upper = EdgeBetween(sheet, {0, 1e-6, 0}, {1, 1e-6, 0});
  const MX_EDGE_t lower = EdgeBetween(sheet, {0, 0, 0}, {1, 0, 0});
  const Tags faces = Faces(sheet);
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  ASSERT_EQ(MergeEdgesAtVertices(upper, lower, 1e-5, tracks, faults, {.skipEdgeRepair = true}),
            MergeCode::kMerged);
  ASSERT_NE(Exists(upper), Exists(lower));
  const MX_EDGE_t survivor = Exists(upper) ? upper : lower;
  EXPECT_THAT(Faces(survivor), ::testing::UnorderedElementsAre(faces[1], faces[2]));
}

TEST_F(EdgeMerging, ManifoldEdgesWithoutACommonVertexAreJoinedAcrossTheirFace) {
  // A strip 1e-6 wide between a face above and a face below.
  const Polygon corners{{0, 0, 0}, {1, 0, 0}, {1, 1e-6, 0}, {0, 1e-6, 0},
                        {1, 1, 0}, {0, 1, 0}, {0, -1, 0},   {1, -1, 0}};
  const MX_BODY_t sheet =
      Polyhedron(corners, {{0, 1, 2, 3}, {3, 2, 4, 5}, {0, 6, 7, 1}}, MX_BODY_type_sheet);
  ASSERT_NO_FATAL_FAILURE(JoinAcrossTheStrip(sheet));
}

TEST_F(EdgeMerging, ManifoldEdgesAcrossAStripOfAWiderFaceAreJoined) {
  // The face holds a strip 1e-6 wide between a face above it and one below, and widens into a
  // square at either end of the strip.
  const Polygon corners{{0, 0, 0}, {1, 0, 0},  {1, -1, 0},   {2, -1, 0},
                        {2, 1, 0}, {1, 1, 0},  {1, 1e-6, 0}, {0, 1e-6, 0},
                        {0, 1, 0}, {-1, 1, 0}, {-1, -1, 0},  {0, -1, 0}};
  const MX_BODY_t sheet =
      Polyhedron(corners, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {7, 6, 5, 8}, {0, 11, 2, 1}},
                 MX_BODY_type_sheet);
  const Tags faces = Faces(sheet);
  ASSERT_NO_FATAL_FAILURE(JoinAcrossTheStrip(sheet));
  // The strip is gone, and the squares at its ends are left as faces of five edges.
  EXPECT_THAT(Faces(sheet), SizeIs(4));
  for (const MX_FACE_t face : Faces(sheet))
    EXPECT_THAT(Edges(face), SizeIs(face == faces[1] || face == faces[2] ? 4 : 5));
}

TEST_F(EdgeMerging, TheVerticesAtTheMouthOfACrackAreMergedIntoOne) {
  const CrackedSheet sheet(1e-6);
  const MX_VERTEX_t a = VertexAt(sheet.body, {0.5, 0, 0});
  const MX_VERTEX_t b = VertexAt(sheet.body, {0.5 + 1e-6, 0, 0});
  MX_VERTEX_t out = 0;
  ASSERT_TRUE(MergeTwoVertices(a, b, 0, &out));
  EXPECT_NE(Exists(a), Exists(b));
  EXPECT_EQ(out, Exists(a) ? a : b);
  EXPECT_THAT(Vertices(sheet.body), SizeIs(6));
}

TEST_F(EdgeMerging, TwoLoopsThatTouchAtAVertexAreJoinedIntoOne) {
  // A hole whose corner lies 1e-6 from a corner of the outline, merged into it.
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                       {{{0.5, 1e-6, 0}, {0.4, 0.1, 0}, {0.6, 0.1, 0}}});
  const MX_VERTEX_t outer = VertexAt(sheet, {0.5, 0, 0});
  const MX_VERTEX_t inner = VertexAt(sheet, {0.5, 1e-6, 0});
  MX_VERTEX_t vertex = 0;
  ASSERT_TRUE(MergeTwoVertices(outer, inner, 0, &vertex));
  const Tags loops = Loops(sheet);
  ASSERT_THAT(loops, SizeIs(2));
  ASSERT_EQ(JoinLoopsAtVertex(loops[0], loops[1], vertex), MergeCode::kMerged);
  EXPECT_THAT(Loops(sheet), SizeIs(1));
  EXPECT_THAT(Edges(sheet), SizeIs(8));
}

}  // namespace
}  // namespace mendrix
