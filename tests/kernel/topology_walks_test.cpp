// The wrappers that walk topology: face lists and patches, loops, and the fans round a vertex.

#include <algorithm>

#include <gmock/gmock.h>

#include "kernel/face/face_lists.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/glue.h"
#include "kernel/fin/parameters.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/queries.h"
#include "kernel/topol/relation.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"

namespace mendrix::ToMXApi {

namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

// The tests rely on the order in which the block lists its faces: bottom, top, front, then the
// other sides. The members also depend on one another, so their declaration order matters.
class TopologyWalks : public OperationTest {
 protected:
  const MX_BODY_t block = Block();
  const Tags faces = Faces(block);
  const MX_FACE_t bottom = faces[0], top = faces[1], front = faces[2];
};

TEST_F(TopologyWalks, TellsTheRimOfAPatchFromItsInside) {
  const MX_EDGE_t shared = EdgeAt(block, {0.05, 0, 0});
  std::set<int> edges;
  ASSERT_OK(Face::AskBoundaryEdgesOfFacesSet({bottom, front}, edges));
  // Each face has four edges and they share one, which is inside the patch: 4 + 4 - 2 = 6 are left
  // on the rim.
  EXPECT_THAT(edges, SizeIs(6));
  EXPECT_FALSE(edges.contains(shared));
  ASSERT_OK(Face::AskSharedEdgesOfFacesSet({bottom, front}, edges));
  EXPECT_THAT(edges, ElementsAre(shared));

  // These edges touch the bottom at a vertex without belonging to it. They are the four uprights
  // of the block, recognised by a middle at half its height of 0.1.
  ASSERT_OK(Face::AskOuterEdgesAtVertices({bottom}, edges));
  EXPECT_THAT(edges, SizeIs(4));
  for (const MX_EDGE_t edge : edges) EXPECT_NEAR(PositionAlong(edge).z, 0.05, 1e-12);

  const MX_BODY_t box = OpenBox();
  std::vector<int> rim;
  // Where the box is open, the upper edge of a side has a face on one side only, which makes it
  // laminar. The other three edges of that side adjoin further faces.
  ASSERT_OK(Face::AskLaminarEdgesOfFaces({FaceAt(box, {0.05, 0, 0.05})}, rim));
  EXPECT_THAT(rim, ElementsAre(EdgeAt(box, {0.05, 0, 0.1})));
}

TEST_F(TopologyWalks, EachFaceListTreatsADeadFaceInItsOwnWay) {
  const MX_BODY_t gone = RectangleSheet();
  const MX_FACE_t dead = Faces(gone)[0];
  // The tag is kept after its body is deleted, which gives the lists below a face that no longer
  // exists.
  ASSERT_OK(MX_ENTITY_delete(1, &gone));

  std::vector<int> list;
  // The vector form passes over the dead face in the middle and still collects 4 + 4 edges. When
  // the dead face comes last, as in the next call, its code is returned.
  EXPECT_OK(Face::AskEdgesOfFacesVector({bottom, dead, top}, list));
  EXPECT_THAT(list, SizeIs(8));
  EXPECT_EQ(Face::AskEdgesOfFacesVector({bottom, dead}, list), MX_ERROR_dead_tag);
  // Unlike the edge lists, this one gives up what it had: the loop found on the bottom is gone as
  // well.
  EXPECT_EQ(Face::AskLoopsOfFacesVector({bottom, dead}, list), MX_ERROR_dead_tag);
  EXPECT_THAT(list, IsEmpty());

  std::set<int> set;
  // The set form stops at the dead face and keeps the four edges of the bottom. Only with
  // tolerateDeadFaces does it go on to the top and reach eight.
  EXPECT_EQ(Face::AskEdgesOfFacesSet({bottom, dead, top}, set), MX_ERROR_dead_tag);
  EXPECT_THAT(set, SizeIs(4));
  EXPECT_OK(Face::AskEdgesOfFacesSet({bottom, dead, top}, set, {.tolerateDeadFaces = true}));
  EXPECT_THAT(set, SizeIs(8));
}

TEST_F(TopologyWalks, AdjacencyKeepsWhatTheCallerAsksToKeep) {
  std::set<int> found{top};
  ASSERT_OK(Face::AskAdjacentFacesOfFacesSet({bottom}, found, {}, Existing::kKeep));
  // The top is no neighbour of the bottom and is there only because it was kept. With the four
  // sides that makes every face but the bottom, which is faces[0].
  EXPECT_THAT(found, UnorderedElementsAreArray(faces.begin() + 1, faces.end()));

  std::vector<int> grown{bottom};
  // One vector is both input and output, so the call has to read the inputs before it clears the
  // result. The bottom stays first, followed by its four neighbours.
  ASSERT_OK(Face::AskAdjacentFacesOfFacesVector(grown, grown, {.includeInputs = true}));
  EXPECT_THAT(grown, SizeIs(5));
  EXPECT_EQ(grown.front(), bottom);
}

TEST_F(TopologyWalks, PatchesCrossRingEdgesButNotShellsOrRejectedFaces) {
  const Tags cylinder = Faces(CylinderBody());
  std::vector<int> patch;
  // The circular edges of a cylinder carry no vertex, so a walk by vertices alone would stay on
  // the end face. The patch has to cross these edges too.
  ASSERT_OK(Face::AskVertexConnectedFaces(cylinder[1], patch));
  EXPECT_THAT(patch, UnorderedElementsAreArray(cylinder));
  // The faces of the cavity form a shell of their own with no edge in common with the outer one,
  // so the walk ends after six faces.
  ASSERT_OK(Face::AskAdjacentComponent(Faces(HollowBlock())[0], patch));
  EXPECT_THAT(patch, SizeIs(6));

  // Records each face it is asked about, so that the test can see how far the walk went as well as
  // what it accepted.
  struct PlanesOnly : Face::Predicate {
    bool operator()(MX_FACE_t face) override {
      asked.push_back(face);
      return ClassOf(SurfOf(face)) == MX_CLASS_plane;
    }
    Tags asked;
  } planesOnly;
  std::set<int> planar;
  ASSERT_OK(Face::AskVertexConnectedFacesIf(cylinder[1], planar, planesOnly));
  EXPECT_THAT(planar, ElementsAre(cylinder[1]));
  // The starting face is put to the predicate too. The curved face is refused and the walk does
  // not continue through it, so the far end is never asked about although it is a plane.
  EXPECT_THAT(planesOnly.asked, ElementsAre(cylinder[1], cylinder[0]));
}

TEST_F(TopologyWalks, RelatesTopologyByClass) {
  struct Case {
    MX_TOPOL_t topol;
    MX_CLASS_t wanted;
    int code;
    std::size_t count;
  };
  const MX_SHELL_t shell = Shells(block)[0];
  // The counts follow from the block: 6 faces with 4 fins give 24, and an edge has one fin on each
  // of its two faces. Asking for a face's own class gives the face itself. The last two cases
  // separate a pair of classes with no relation from a starting class that is not accepted.
  for (const auto& [topol, wanted, code, count] :
       {Case{shell, MX_CLASS_fin, 0, 24}, Case{shell, MX_CLASS_vertex, 0, 8},
        Case{top, MX_CLASS_face, 0, 1}, Case{Edges(top)[0], MX_CLASS_fin, 0, 2},
        Case{block, MX_CLASS_loop, MX_ERROR_unsuitable_entities, 0},
        Case{Fins(top)[0], MX_CLASS_edge, MX_ERROR_wrong_class, 0}}) {
    // The stale tag must go even when the call fails, since the failing cases expect an empty set.
    std::set<int> related{-1};
    EXPECT_EQ(Topol::AskRelated(topol, wanted, related), code);
    EXPECT_THAT(related, SizeIs(count));
  }
}

TEST_F(TopologyWalks, OffersEachOverlappingPairOnce) {
  struct Recorder : Topol::Relation {
    int Relate(MX_TOPOL_t first, MX_TOPOL_t second) override {
      // A fixed order within the pair is what keeps the same two faces from being offered a second
      // time the other way round.
      EXPECT_GT(first, second);
      // The count is raised before the comparison, so a limit of 0 is never met and that recorder
      // sees the whole walk.
      return ++pairs == limit ? kStop : kGoOn;
    }
    int pairs = 0, limit = 0;
  } all, stopped;
  stopped.limit = 2;
  Topol::RelateOverlappingPairs({faces.begin(), faces.end()}, all);
  Topol::RelateOverlappingPairs({faces.begin(), faces.end()}, stopped);
  // Six faces make 15 pairs, and the three pairs of opposite faces do not touch, which leaves 12.
  EXPECT_EQ(all.pairs, 12);
  EXPECT_EQ(stopped.pairs, 2);
}

TEST_F(TopologyWalks, FinsAtAVertexComeAsArrivingThenLeaving) {
  const Tags fins = Fins(Loops(top)[0]);
  // The corner is where fins[0] starts. The loop has four fins, so fins[3] is the one before it
  // and arrives there.
  const MX_VERTEX_t corner = EndsOf(fins[0])[0];
  std::vector<int> found, leaving;
  ASSERT_OK(Loop::AskFinsAtVertexInOrder(Loops(top)[0], corner, found));
  EXPECT_THAT(found, ElementsAre(fins[3], fins[0]));
  ASSERT_OK(Vertex::AskFinsOnFaceBySense(corner, top, found, leaving));
  EXPECT_THAT(found, ElementsAre(fins[3]));
  EXPECT_THAT(leaving, ElementsAre(fins[0]));
}

TEST_F(TopologyWalks, GluingMayNotCloseOneFanOffFromAnother) {
  // A fan of two triangles and a lone one that meet only at the origin.
  const MX_BODY_t fans =
      Polyhedron({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {1, -1, 0}},
                 {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}}, MX_BODY_type_general);
  const auto finAt = [&](MX_VECTOR_t position) { return Fins(EdgeAt(fans, position))[0]; };
  const MX_FIN_t arriving = finAt({-0.5, 0, 0}), leaving = finAt({0.5, 0, 0});
  MX_FIN_t endOfFan = MX_ENTITY_null;
  // Walks round the origin from the fin that arrives there, across the edge shared by the two
  // triangles, to the fin that leaves at the other end of the same fan.
  ASSERT_OK(Fin::AskVertexToNext(arriving, VertexAt(fans, {0, 0, 0}), endOfFan));
  EXPECT_EQ(endOfFan, leaving);

  bool blocked = true;
  // This pair joins the fan to the lone triangle, so the vertex keeps both in one fan and nothing
  // is blocked.
  ASSERT_OK(Fin::IsGlueBlocked({arriving, finAt({-0.5, -0.5, 0})}, blocked));
  EXPECT_FALSE(blocked);
  // Gluing the two ends of one fan would close it and cut the lone triangle off at the origin, so
  // it is refused. Under release 33 the check below does not report the same pair as blocked.
  EXPECT_EQ(Fin::EulerGlue(leaving, arriving, false), MX_ERROR_too_many_faces_at_edge);
  UseBehaviour(Release(33, 0, 0));
  ASSERT_OK(Fin::IsGlueBlocked({leaving, arriving}, blocked));
  EXPECT_FALSE(blocked);
}

TEST_F(TopologyWalks, FinGeometryFollowsTheFinsDirection) {
  for (const MX_FIN_t fin : Fins(block)) {
    std::array<MX_VECTOR_t, 2> ends;
    ASSERT_OK(Fin::AskEndPositions(fin, ends, false));
    EXPECT_LT(Distance(ends[0], Position(EndsOf(fin)[0])), 1e-12);
    std::vector<MX_UV_t> samples;
    MX_UV_t atEnd{};
    ASSERT_OK(Fin::FindSurfParameters(fin, 3, samples));
    // A parameter of 7.0 lies past the end of the fin, yet it must give the same point as the last
    // of the three samples, which is the end.
    ASSERT_OK(Fin::FindSurfParametersAt(fin, 7.0, atEnd));
    EXPECT_NEAR(samples.at(2).u, atEnd.u, 1e-12);
    EXPECT_NEAR(samples.at(2).v, atEnd.v, 1e-12);
  }

  const Tags fins = Fins(top);
  // An edge without a curve is left out of the result instead of failing the call, so four fins
  // give three curves.
  RemoveGeometry(EdgeOf(fins[1]));
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  ASSERT_OK(Fin::AskGeometriesVector(fins, curves, intervals));
  EXPECT_THAT(curves, SizeIs(3));
}

TEST_F(TopologyWalks, ParametersOutOfRangeAreProjectedOnlyInLaterReleases) {
  for (const auto& [version, count] : {std::pair{kCurrentBehaviour, 3}, {Release(30, 0, 0), 2}}) {
    UseBehaviour(version);
    // The first sample succeeds and the second is reported out of range. Current behaviour
    // projects it and keeps three samples; release 30 drops it and keeps two. Both return success,
    // so a caller must not assume that it gets as many samples as it asked for.
    Fail("MX_FIN_find_surf_parameters", MX_ERROR_parameter_out_of_range, {.after = 1});
    std::vector<MX_UV_t> samples;
    EXPECT_OK(Fin::FindSurfParameters(Fins(top)[0], 3, samples));
    EXPECT_THAT(samples, SizeIs(count));
  }
}

TEST_F(TopologyWalks, FindsTheSideOfTheSurfaceThatEachFinRunsAlong) {
  std::set<Surf::Side> sides;
  for (const MX_FIN_t fin : Fins(SplineSheet())) {
    Surf::Side side{};
    double parameter = 0;
    bool spansSide = false;
    ASSERT_OK(Fin::FindSideOfFaceBox(fin, side, parameter, spansSide, 1e-6));
    EXPECT_TRUE(spansSide);
    sides.insert(side);
  }
  // Four different values from the fins of one sheet mean that no side was reported twice.
  // Together with the check on kNone, each fin has found a side of its own.
  EXPECT_THAT(sides, SizeIs(4));
  EXPECT_FALSE(sides.contains(Surf::Side::kNone));
}

}  // namespace

}  // namespace mendrix::ToMXApi
