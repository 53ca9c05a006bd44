// The face fault remover's repairs of face geometry: surfaces rebuilt, vertices and edges fixed,
// slivers removed, and the order of the faults it works through.
#include <algorithm>
#include <memory>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/attach.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>
#include <vormel/imprinting.h>
#include <vormel/precision.h>
#include <vormel/sheets.h>
#include <vormel/surface.h>

#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/faces.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kSide = 0.1;

class FaceGeometry : public OperationTest {
 protected:
  RemoveFaceErrors Remover(MX_FACE_t face) {
    return RemoveFaceErrors(face, BodyOf(face), &options_, false, version_, &tracks_, &sets_);
  }
  // A remover on the face, working on the fault.
  std::unique_ptr<RemoveFaceErrors> At(MX_FACE_t face, const FaultRecord& fault) {
    auto remover = std::make_unique<RemoveFaceErrors>(face, BodyOf(face), &options_, false,
                                                      version_, &tracks_, &sets_);
    remover->SetCurrentFault(fault);
    return remover;
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  int version_ = kCurrentBehaviour;
  std::vector<MX_TOPOL_track_r_t> tracks_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

// A square sheet in the plane z = 0 on the given surface, with straight edges.
MX_BODY_t SquareSheetOn(MX_SURF_t surf) {
  BodyTables tables;
  const std::vector<MX_VECTOR_t> corners = {
      {0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}};
  for (const MX_VECTOR_t& corner : corners) tables.AddVertex(corner);
  for (int i = 0; i < 4; ++i) {
    tables.AddEdge(i, (i + 1) % 4, NewLine(corners[i], corners[(i + 1) % 4]));
  }
  tables.AddLoopThrough(tables.AddFace(surf), {0, 1, 2, 3});
  return tables.Build(MX_BODY_type_sheet);
}

MX_SURF_t Swept(MX_CURVE_t profile, MX_VECTOR_t direction) {
  const MX_SWEPT_form_t form{.profile = profile, .direction = direction};
  MX_SWEPT_t swept = MX_ENTITY_null;
  EXPECT_OK(MX_SWEPT_create(&form, &swept));
  return swept;
}

TEST(FaultOrder, PutsInconsistentLoopsBeforeBoundaryCrossingsAndLeavesOthersInPlace) {
  const auto fault = [](MX_FAULT_t token, int tag) { return FaultRecord{token, tag, 0, {}}; };
  std::vector<FaultRecord> faults = {
      fault(MX_FAULT_boundary_crosses, 1), fault(MX_FAULT_corrupt, 2),
      fault(MX_FAULT_inconsistent_loops, 3), fault(MX_FAULT_boundary_crosses, 4),
      fault(MX_FAULT_inconsistent_loops, 5)};
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  RemoveFaceErrors remover(0, 0, &options, false, kCurrentBehaviour, nullptr, nullptr);
  EXPECT_TRUE(remover.OrderPrioritisedFaults(faults));
  std::vector<int> order;
  for (const FaultRecord& each : faults) order.push_back(each.entity1);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 5, 1, 4}));

  // One of the two tokens alone is never moved.
  std::vector<FaultRecord> single = {fault(MX_FAULT_corrupt, 1),
                                     fault(MX_FAULT_boundary_crosses, 2)};
  remover.OrderPrioritisedFaults(single);
  EXPECT_EQ(single[1].entity1, 2);
  EXPECT_TRUE(
      FaultPriorityGreater(fault(MX_FAULT_boundary_crosses, 0), fault(MX_FAULT_corrupt, 0)));
  EXPECT_FALSE(FaultPriorityGreater(fault(MX_FAULT_corrupt, 0), fault(MX_FAULT_degenerate, 0)));
}

TEST_F(FaceGeometry, RebuildsASweptCircleInItsOwnPlaneAsAPlane) {
  // A circle swept along a direction in its plane sweeps out that plane.
  const MX_SURF_t swept = Swept(NewCircle({0.05, 0.05, 0}, {0, 0, 1}, 0.2), {1, 0, 0});
  const MX_BODY_t sheet = SquareSheetOn(swept);
  const MX_FACE_t face = Faces(sheet)[0];
  const auto remover = At(face, {MX_FAULT_corrupt, swept, 0, {}});
  EXPECT_TRUE(remover->RebuildSweptSurf());
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(SurfOf(face)), MX_CLASS_plane);
  EXPECT_THAT(sheet, support::ChecksClean());
}

TEST_F(FaceGeometry, RebuildsASweptSurfaceFromABCurveOfItsProfile) {
  const MX_CURVE_t profile = NewBCurve({{0, 0, 0}, {0.05, 0, 0}, {kSide, 0, 0}});
  const MX_SURF_t swept = Swept(profile, {0, 1, 0});
  const MX_BODY_t sheet = SquareSheetOn(swept);
  const MX_FACE_t face = Faces(sheet)[0];
  const auto remover = At(face, {MX_FAULT_corrupt, swept, 0, {}});
  EXPECT_TRUE(remover->RebuildSweptSurf());
  EXPECT_NE(SurfOf(face), swept);
  EXPECT_THAT(sheet, support::ChecksClean());

  // A curve as the fault's entity is not this repair's; one that has gone needs no repair.
  const auto onCurve = At(face, {MX_FAULT_corrupt, NewLine({0, 0, 0}, {1, 0, 0}), 0, {}});
  const MX_SURF_t before = SurfOf(face);
  EXPECT_FALSE(onCurve->RebuildSweptSurf());
  EXPECT_EQ(SurfOf(face), before);
  EXPECT_TRUE(At(face, {MX_FAULT_corrupt, swept, 0, {}})->RebuildSweptSurf());
}

TEST_F(FaceGeometry, RemovesSliverFacesOneAfterAnotherFromOneListOfTheBodysFaces) {
  const MX_BODY_t block = Block();
  const Tags fins = Fins(Faces(block)[0]);
  const MX_FACE_t first = AddSliver(fins[0], 1e-5);
  const MX_FACE_t second = AddSliver(fins[2], 1e-5);
  const std::size_t faces = Faces(block).size();
  RemoveFaceErrors remover = Remover(Faces(block)[1]);
  EXPECT_TRUE(remover.RemoveSliverFace(first, 3e-5));
  EXPECT_TRUE(remover.RemoveSliverFace(second, 3e-5));
  EXPECT_EQ(Faces(block).size(), faces - 2);
  EXPECT_THAT(block, support::ChecksClean());
}

TEST_F(FaceGeometry, RemovesEachSliverOnItsOwnEdges) {
  // Between two removals of one remover another repair gives the edge that the first removal
  // left a new tag; the second removal must not trip over the old one.
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_FIN_t fin = Fins(face)[0];
  const MX_VECTOR_t middle = PositionAlong(fin);
  const std::size_t faces = Faces(block).size();
  RemoveFaceErrors remover = Remover(Faces(block)[1]);
  ASSERT_TRUE(remover.RemoveSliverFace(AddSliver(fin, 1e-5), 3e-5));
  // Split and joined again: one edge as before, under a new tag.
  const MX_EDGE_t left = EdgeAt(block, middle);
  MX_VERTEX_t split = MX_ENTITY_null;
  MX_EDGE_t piece = MX_ENTITY_null;
  ASSERT_EQ(MX_EDGE_euler_split(left, MX_LOGICAL_true, &split, &piece), MX_ERROR_none);
  ASSERT_EQ(MX_VERTEX_euler_merge_edges(split, piece), MX_ERROR_none);
  const Tags ends = Vertices(piece);
  const MX_CURVE_t line = NewLine(Position(ends[0]), Position(ends[1]));
  ASSERT_EQ(MX_EDGE_attach_curves(1, &piece, &line), MX_ERROR_none);
  ASSERT_FALSE(ToMXApi::Common::EntityExists(left));
  ASSERT_THAT(block, support::ChecksClean());

  EXPECT_TRUE(remover.RemoveSliverFace(AddSliver(FinOf(piece, face), 1e-5), 3e-5));
  EXPECT_EQ(Faces(block).size(), faces);
  EXPECT_THAT(block, support::ChecksClean());
}

// A square sheet with a lens-shaped face below its edge along x: that edge, and one from its start
// to its end that bows down by `bow`.
MX_BODY_t LensOnSquare(double bow) {
  BodyTables tables;
  const std::vector<MX_VECTOR_t> corners = {
      {0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}};
  for (const MX_VECTOR_t& corner : corners) tables.AddVertex(corner);
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  const int straight = tables.AddEdge(0, 1, NewLine(corners[0], corners[1]));
  const int bowed =
      tables.AddEdge(0, 1, NewBCurve({corners[0], {0.5 * kSide, -2 * bow, 0}, corners[1]}));
  for (int i = 1; i < 4; ++i)
    tables.AddEdge(i, (i + 1) % 4, NewLine(corners[i], corners[(i + 1) % 4]));
  tables.AddLoop(tables.AddFace(plane), {{straight, true}, {2, true}, {3, true}, {4, true}});
  tables.AddLoop(tables.AddFace(plane), {{bowed, true}, {straight, false}});
  return tables.Build(MX_BODY_type_sheet);
}

TEST_F(FaceGeometry, MergesTheTwoEdgesOfAFaceThatComeCloserThanTheToleranceButNeverCountsAFix) {
  struct Case {
    double bow;
    bool merged;
  };
  for (const auto& [bow, merged] : {Case{2e-6, true}, Case{1e-4, false}}) {
    SCOPED_TRACE(bow);
    const MX_BODY_t sheet = LensOnSquare(bow);
    const MX_FACE_t lens = Faces(sheet)[1];
    const auto remover = At(lens, {MX_FAULT_missing_geometry, lens, 0, {}});
    EXPECT_FALSE(remover->MergeCloseEdgesOfFace());
    EXPECT_EQ(Faces(sheet).size(), merged ? 1u : 2u);
    EXPECT_THAT(sheet, support::ChecksClean());
  }
}

// A dome of a bicubic surface over the square [0, kSide]^2 in z = 0 with straight sides, without
// its surface; with `crossed`, a small upright square in the sheet as well, under the dome's top
// and across z = 0.
MX_BODY_t BareDome(bool crossed) {
  constexpr int kLast = 4;
  std::vector<std::vector<MX_VECTOR_t>> rows(kLast + 1);
  for (int i = 0; i <= kLast; ++i) {
    for (int j = 0; j <= kLast; ++j) {
      const bool inside = i > 0 && i < kLast && j > 0 && j < kLast;
      rows[i].push_back({kSide * i / kLast, kSide * j / kLast, inside ? 0.3 * kSide : 0});
    }
  }
  BodyTables tables;
  for (const MX_VECTOR_t corner :
       {MX_VECTOR_t{0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}})
    tables.AddVertex(corner);
  tables.AddLoopThrough(tables.AddFace(NewBSurface(rows)), {0, 1, 2, 3});
  if (crossed) {
    const double middle = kSide / 2, low = 0.4 * kSide, high = 0.6 * kSide, reach = 0.05 * kSide;
    std::vector<int> upright;
    for (const MX_VECTOR_t corner : {MX_VECTOR_t{middle, low, -reach},
                                     {middle, high, -reach},
                                     {middle, high, reach},
                                     {middle, low, reach}})
      upright.push_back(tables.AddVertex(corner));
    tables.AddPolygon(upright);
  }
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  RemoveGeometry(Faces(sheet)[0]);
  return sheet;
}

// A face without its surface is given one fitted to its boundary, here the plane of its square,
// but not where that plane would cut through another face of the body; never a fix.
TEST_F(FaceGeometry, FitsASurfaceToAFaceWithoutOneUnlessItCutsThroughAnotherFace) {
  for (const bool crossed : {false, true}) {
    SCOPED_TRACE(crossed);
    const MX_BODY_t sheet = BareDome(crossed);
    const MX_FACE_t dome = Faces(sheet)[0];
    ASSERT_THAT(FaultTokens(sheet), testing::Contains(MX_FAULT_missing_geometry));
    ASSERT_THAT(FaultTokens(sheet), testing::Not(testing::Contains(MX_FAULT_faces_clash)));
    const auto remover = At(dome, {MX_FAULT_missing_geometry, dome, 0, {}});
    EXPECT_FALSE(remover->MergeCloseEdgesOfFace());
    EXPECT_EQ(SurfOf(dome) == MX_ENTITY_null, crossed);
    EXPECT_THAT(FaultTokens(sheet), testing::Not(testing::Contains(MX_FAULT_faces_clash)));
  }
}

// A lone vertex named by a missing-geometry fault is redundant on its one face, and goes, but only
// in the behaviours that treat vertices; never a fix.
TEST_F(FaceGeometry, DeletesALoneVertexOfAMissingGeometryFaultFromTheBehavioursThatTreatVertices) {
  struct Case {
    int version;
    bool deleted;
  };
  for (const auto& [version, deleted] :
       {Case{kCurrentBehaviour, true}, Case{Release(28, 0, 0), true},
        Case{Release(27, 0, 0), false}}) {
    SCOPED_TRACE(version);
    version_ = version;
    const MX_BODY_t sheet = RectangleSheet();
    const MX_FACE_t face = Faces(sheet)[0];
    MX_VERTEX_t lone = MX_ENTITY_null;
    ASSERT_OK(MX_FACE_imprint_point(face, NewPoint({0.5 * kSide, 0.5 * kSide, 0}), &lone));
    const auto remover = At(face, {MX_FAULT_missing_geometry, lone, 0, {}});
    EXPECT_FALSE(remover->MergeCloseEdgesOfFace());
    EXPECT_EQ(Vertices(face).size(), deleted ? 4u : 5u);
    EXPECT_THAT(sheet, support::ChecksClean());
  }
}

TEST_F(FaceGeometry, WidensTheVertexNearestTheFaultPointToReachIt) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_VERTEX_t corner = VertexAt(sheet, {0, 0, 0});
  const auto remover = At(face, {MX_FAULT_missing_vertex, face, 0, {3e-6, 0, 0}});
  EXPECT_TRUE(remover->FixVertexPrecisionsOnFace());
  EXPECT_DOUBLE_EQ(Precision(corner), 3e-6);
  EXPECT_THAT(sheet, support::ChecksClean());
}

TEST_F(FaceGeometry, CollapsesAnEdgeBetweenTheVerticesAtTheFaultPointOnlyWhenShortEnough) {
  struct Case {
    int version;
    double share;  // of the tolerance
    bool collapsed;
  };
  for (const auto& [version, share, collapsed] :
       {Case{kCurrentBehaviour, 0.4, true}, Case{kCurrentBehaviour, 0.6, false},
        Case{Release(30, 0, 0), 0.6, true}}) {
    SCOPED_TRACE(share);
    version_ = version;
    const MX_BODY_t sheet = RectangleSheet();
    const MX_EDGE_t shortEdge =
        AddShortEdge(EdgeAt(sheet, {0.05, 0, 0}), share * options_.tolerance);
    const Tags ends = Vertices(shortEdge);
    const std::size_t edges = Edges(sheet).size();
    const auto remover = At(Faces(sheet)[0], {MX_FAULT_boundary_crosses, Faces(sheet)[0], 0, {}});
    EXPECT_EQ(remover->CollapseEdgeAtFaultPoint({ends[0], ends[1]}), collapsed);
    EXPECT_EQ(Edges(sheet).size(), collapsed ? edges - 1 : edges);
    EXPECT_THAT(sheet, support::ChecksClean());
  }
}

TEST_F(FaceGeometry, LeavesTheEdgePrecisionsOfAFaceWhoseTwoEdgesWouldMeet) {
  const MX_BODY_t lens = LensOnSquare(5e-7);
  const MX_FACE_t narrow = Faces(lens)[1];
  const auto refused = At(narrow, {MX_FAULT_inconsistent_loops, narrow, 0, {}});
  const double before = Precision(Edges(narrow)[0]);
  EXPECT_FALSE(refused->TightenFaceEdgePrecisions());
  EXPECT_EQ(Precision(Edges(narrow)[0]), before);
  EXPECT_EQ(Faces(lens).size(), 2u);
}

TEST_F(FaceGeometry, PutsTheSurfaceOfASheetFaceWhoseLoopRunsTheWrongWayOnItAgain) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  ReverseLoop(Loops(face).front());
  ASSERT_THAT(FaultTokens(face), testing::ElementsAre(MX_FAULT_inconsistent_loops));
  const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
  EXPECT_TRUE(remover->RepairFaceGeometry());
  EXPECT_THAT(sheet, support::ChecksClean());
}

// A fillet's quarter cylinder whose arc takes the rest of its circle: the loop then winds round the
// cylinder. Tightening the edge precisions does not mend that and leaves the exact edges as they
// were, so that the arc repair after it finds an exact edge to turn onto the short arc again.
TEST_F(FaceGeometry, PutsAnArcThatRunsTheLongWayRoundBackOnItsShortArc) {
  const std::vector<MX_BODY_t> sheets = Explode(FilletedBlock());
  const auto fillet = std::ranges::find_if(sheets, [](MX_BODY_t sheet) {
    return ClassOf(SurfOf(Faces(sheet).front())) == MX_CLASS_cyl;
  });
  ASSERT_NE(fillet, sheets.end());
  const MX_FACE_t face = Faces(*fillet).front();
  const double soundArea = Area(face);
  const Tags edges = Edges(face);
  const auto arc = std::ranges::find_if(
      edges, [](MX_EDGE_t edge) { return ClassOf(CurveOf(edge)) == MX_CLASS_circle; });
  ASSERT_NE(arc, edges.end());
  ReverseCurve(*arc);
  ASSERT_THAT(FaultTokens(face), testing::Contains(MX_FAULT_inconsistent_loops));
  const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
  EXPECT_FALSE(remover->TightenFaceEdgePrecisions());
  for (const MX_EDGE_t edge : edges) EXPECT_EQ(Precision(edge), 5e-9);
  EXPECT_TRUE(remover->RepairFaceGeometry());
  EXPECT_THAT(*fillet, support::ChecksClean());
  EXPECT_NEAR(Area(face), soundArea, 1e-9);
}

// A face in z = 0 with the loops of squares, each anticlockwise or, for a hole, clockwise; with
// `crossed`, a small upright square in the sheet as well, across the middle of the last loop.
MX_BODY_t SquareLoopsSheet(const std::vector<std::pair<MX_VECTOR_t, bool>>& corners, double side,
                           bool crossed) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  for (const auto& [at, hole] : corners) {
    std::vector<int> loop;
    for (const MX_VECTOR_t corner : {MX_VECTOR_t{at.x, at.y, 0},
                                     {at.x + side, at.y, 0},
                                     {at.x + side, at.y + side, 0},
                                     {at.x, at.y + side, 0}})
      loop.push_back(tables.AddVertex(corner));
    if (hole) std::ranges::reverse(loop);
    tables.AddLoopThrough(face, loop);
  }
  if (crossed) {
    const auto [x, y, z] = corners.back().first;
    const double middle = x + side / 2, low = y + side / 4, high = y + 3 * side / 4;
    std::vector<int> upright;
    for (const MX_VECTOR_t corner : {MX_VECTOR_t{middle, low, -side / 4},
                                     {middle, high, -side / 4},
                                     {middle, high, side / 4},
                                     {middle, low, side / 4}})
      upright.push_back(tables.AddVertex(corner));
    tables.AddPolygon(upright);
  }
  return tables.Build(MX_BODY_type_sheet);
}

// The regrouping gives each outer loop a face of its own, and a hole that lies in none becomes a
// face that bounds it. Two squares in one face become two faces, though the sheet is then in two
// pieces, which is for the shell repair to part. A hole beside the face's square, across which
// another face of the sheet stands, would become a square that clashes with that face: the
// regrouping is undone, and the face keeps its loops.
TEST_F(FaceGeometry, RegroupsLoopsUnlessTheBodyIsLeftWorse) {
  constexpr double kSquare = 0.04;
  struct Case {
    const char* name;
    MX_BODY_t sheet;
    bool regrouped;
  };
  for (const auto& [name, sheet, regrouped] :
       {Case{"two squares",
             SquareLoopsSheet({{{0, 0, 0}, false}, {{0.06, 0, 0}, false}}, kSquare, false), true},
        Case{"a hole beside",
             SquareLoopsSheet({{{0, 0, 0}, false}, {{0.06, 0, 0}, true}}, kSquare, true), false}}) {
    SCOPED_TRACE(name);
    const MX_FACE_t face = Faces(sheet)[0];
    ASSERT_THAT(FaultTokens(face), testing::Contains(MX_FAULT_inconsistent_loops));
    const std::size_t faces = Faces(sheet).size();
    const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
    EXPECT_EQ(remover->RegroupFaceLoops(), regrouped);
    EXPECT_EQ(Faces(sheet).size(), faces + (regrouped ? 1 : 0));
    EXPECT_THAT(Loops(face), testing::SizeIs(regrouped ? 1 : 2));
    EXPECT_THAT(FaultTokens(sheet), testing::Not(testing::Contains(MX_FAULT_faces_clash)));
  }
}

// Two faces side by side on one cone, all but a cylinder, facing alike. The face goes onto the cone
// with its axis reversed keeping its side of it; when it does not go there on its own, it goes
// together with its neighbour.
TEST_F(FaceGeometry, PutsAConeFaceOntoTheReversedConeAloneOrWithItsNeighbourThatFacesAlike) {
  for (const bool aloneFails : {false, true}) {
    SCOPED_TRACE(aloneFails);
    const MX_CONE_form_t form{
        .placement = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, .radius = 0.02, .half_angle = 1e-8};
    MX_CONE_t cone = MX_ENTITY_null;
    ASSERT_OK(MX_CONE_create(&form, &cone));
    MX_BODY_t sheet = MX_ENTITY_null;
    ASSERT_OK(MX_SURF_make_sheet_body(cone, {0, 0, 0.5 * 3.141592653589793, 0.02}, &sheet));
    int made = 0;
    ASSERT_OK(MX_FACE_split_at_param(Faces(sheet).front(), 0.25 * 3.141592653589793, MX_DIRECTION_u,
                                     nullptr, nullptr, nullptr, &made, nullptr));
    const Tags faces = Faces(sheet);
    ASSERT_EQ(faces.size(), 2u);
    ASSERT_EQ(SurfOf(faces[1]), cone);
    const double soundArea = Area(faces[0]);
    const auto remover = At(faces[0], {MX_FAULT_vertex_off_face, faces[0], 0, {}});
    if (aloneFails) Fail("MX_FACE_change", MX_ERROR_failed);
    EXPECT_TRUE(remover->ReverseConeOfFaces(faces[0], cone));
    ClearFailures();
    EXPECT_NE(SurfOf(faces[0]), cone);
    EXPECT_EQ(SurfOf(faces[1]) == SurfOf(faces[0]), aloneFails);
    EXPECT_NEAR(Area(faces[0]), soundArea, 1e-9);
    EXPECT_THAT(sheet, support::ChecksClean());
  }
}

// A quarter of a cone whose far arc takes the rest of its circle. Given its surface again, or made
// again as a trimmed sheet, the face would turn over onto the side of the apex, with no vertex
// there: neither counts as a repair, and the arc repair puts the arc back on its short arc.
TEST_F(FaceGeometry, KeepsAConeFaceOffItsApexAndPutsItsArcBack) {
  const MX_CONE_form_t form{
      .placement = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, .radius = 0.02, .half_angle = 0.3};
  MX_CONE_t cone = MX_ENTITY_null;
  ASSERT_OK(MX_CONE_create(&form, &cone));
  MX_BODY_t sheet = MX_ENTITY_null;
  ASSERT_OK(MX_SURF_make_sheet_body(cone, {0, 0, 0.5 * 3.141592653589793, 0.02}, &sheet));
  const MX_FACE_t face = Faces(sheet).front();
  ASSERT_THAT(sheet, support::ChecksClean());
  const double soundArea = Area(face);
  const Tags edges = Edges(face);
  // The arc that lies farther from the apex.
  const auto arc = std::ranges::max_element(edges, {}, [](MX_EDGE_t edge) {
    return ClassOf(CurveOf(edge)) == MX_CLASS_circle ? PositionAlong(edge).z : -1.0;
  });
  ReverseCurve(*arc);
  ASSERT_THAT(FaultTokens(face), testing::Contains(MX_FAULT_inconsistent_loops));
  const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
  EXPECT_TRUE(remover->RepairFaceGeometry());
  EXPECT_THAT(sheet, support::ChecksClean());
  EXPECT_NEAR(Area(Faces(sheet).front()), soundArea, 1e-9);
}

TEST_F(FaceGeometry, TriesNothingOnAFaceThatAnotherRepairHasTracked) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  sets_.AddEdge(Edges(face)[0], true);
  ASSERT_TRUE(sets_.Faces().contains(face));
  const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
  EXPECT_FALSE(remover->RepairFaceGeometry());
  EXPECT_THAT(block, support::ChecksClean());
}

TEST_F(FaceGeometry, RunsOverTheFaultsOfTheFacesSurfaceAndRecordsNoneOfASoundOne) {
  const MX_BODY_t sheet = RectangleSheet();
  RemoveFaceErrors remover = Remover(Faces(sheet)[0]);
  remover.RunOnSurfFaults();
  EXPECT_TRUE(remover.NotedFaults().empty());
  EXPECT_TRUE(ThreadUnfixedFaults().empty());
}

// A unit-square sheet whose face runs with its plane or against it, its loop turning to suit.
MX_BODY_t SquareFacingUpOrDown(bool down, bool withCurves = true) {
  BodyTables tables;
  const std::vector<MX_VECTOR_t> corners = {
      {0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}};
  for (const MX_VECTOR_t& corner : corners) tables.AddVertex(corner);
  for (int i = 0; i < 4; ++i) {
    tables.AddEdge(i, (i + 1) % 4,
                   withCurves ? NewLine(corners[i], corners[(i + 1) % 4]) : MX_ENTITY_null);
  }
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}), !down);
  tables.AddLoopThrough(face, down ? std::vector<int>{0, 3, 2, 1} : std::vector<int>{0, 1, 2, 3});
  return tables.Build(MX_BODY_type_sheet);
}

// The normal of the face where it meets the line through (x, y) along z.
MX_VECTOR_t FaceNormalAt(MX_FACE_t face, double x, double y) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  EXPECT_OK(MX_FACE_ask_oriented_surf(face, &surf, &sense));
  MX_UV_t uv{};
  EXPECT_OK(ToMXApi::Surf::ParameteriseVector(surf, {x, y, 0}, uv));
  const MX_VECTOR_t normal = SurfNormal(surf, uv);
  return sense ? normal : -normal;
}

TEST_F(FaceGeometry, MakesATrimmedSheetThatFacesAsTheFaceDoesFromItsFinsOrItsTrimData) {
  for (const bool down : {false, true}) {
    for (const bool fromFins : {false, true}) {
      SCOPED_TRACE(testing::Message() << "down " << down << ", from fins " << fromFins);
      const MX_BODY_t source = SquareFacingUpOrDown(down);
      const MX_FACE_t face = Faces(source)[0];
      const std::vector<int> fins = Fins(face);
      std::unique_ptr<MakeTrimSheet> maker =
          fromFins ? std::make_unique<MakeTrimSheet>(version_, fins, 1e-6, false)
                   : std::make_unique<MakeTrimSheet>(version_, face, 0, 1e-6, false);
      MX_BODY_t sheet = MX_ENTITY_null;
      int status = MX_SHEET_valid;
      std::vector<TrackRecord> tracks;
      ASSERT_OK(maker->Make(sheet, status, tracks));
      EXPECT_EQ(status, MX_SHEET_valid);
      EXPECT_THAT(sheet, support::ChecksClean());
      ASSERT_EQ(Faces(sheet).size(), 1u);
      EXPECT_NEAR(Area(sheet), Area(face), 1e-9);
      EXPECT_NEAR(Dot(FaceNormalAt(Faces(sheet)[0], 0.05, 0.05), FaceNormalAt(face, 0.05, 0.05)),
                  1.0, 1e-9);
      EXPECT_FALSE(tracks.empty());
    }
  }
}

TEST_F(FaceGeometry, RefusesToMakeATrimmedSheetFromAFinWithoutAnyCurve) {
  const MX_BODY_t source = SquareFacingUpOrDown(false, false);
  MakeTrimSheet maker(version_, std::vector<int>(Fins(Faces(source)[0])), 1e-6, false);
  MX_BODY_t sheet = MX_ENTITY_null;
  int status = MX_SHEET_valid;
  std::vector<TrackRecord> tracks;
  EXPECT_EQ(maker.Make(sheet, status, tracks), 96);
  EXPECT_EQ(sheet, MX_ENTITY_null);
}

TEST_F(FaceGeometry, TellsWhetherAChainOfFinsTurnsWithTheFace) {
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down);
    const MX_BODY_t sheet = SquareFacingUpOrDown(down);
    const MX_FACE_t face = Faces(sheet)[0];
    const Tags fins = Fins(face);
    SheetFaceCleaner cleaner(face, 1e-6, version_, 0);
    struct Case {
      std::vector<int> chain;
      bool direction;
    };
    // Two fins in loop order turn with the face; the other way round they turn against it; two
    // parallel fins cannot tell.
    for (const auto& [chain, direction] :
         {Case{{fins[0], fins[1]}, true}, Case{{fins[1], fins[0]}, false},
          Case{{fins[0], fins[2]}, true}}) {
      bool found = !direction;
      EXPECT_OK(cleaner.CheckLoopDirection(chain, found));
      EXPECT_EQ(found, direction);
    }
  }
}

TEST_F(FaceGeometry, TurnsTheOtherOfTwoCutPiecesToFaceAsTheFlaggedOneDoes) {
  const MX_BODY_t up = SquareFacingUpOrDown(false);
  MX_BODY_t first = up;
  MX_BODY_t second = Translate(SquareFacingUpOrDown(true), {0.3, 0, 0});
  SheetFaceCleaner cleaner(Faces(up)[0], 1e-6, version_, 0);

  // Neither flagged on a plane: nothing to judge.
  bool flag1 = false;
  bool flag2 = false;
  EXPECT_TRUE(cleaner.OrientFaces(first, second, flag1, flag2));
  EXPECT_LT(
      Dot(FaceNormalAt(Faces(second)[0], 0.35, 0.05), FaceNormalAt(Faces(first)[0], 0.05, 0.05)),
      0);

  flag1 = true;
  EXPECT_TRUE(cleaner.OrientFaces(first, second, flag1, flag2));
  EXPECT_FALSE(flag1);
  EXPECT_NEAR(
      Dot(FaceNormalAt(Faces(second)[0], 0.35, 0.05), FaceNormalAt(Faces(first)[0], 0.05, 0.05)),
      1.0, 1e-9);
  EXPECT_THAT(second, support::ChecksClean());
}

TEST_F(FaceGeometry, GivesAConeFaceATolerantBSurfaceAndAnswersWhetherItWentOn) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    const MX_BODY_t cone = ConeBody(0.02, 0.01);
    const MX_FACE_t face = FacesOfClass(cone, MX_CLASS_cone)[0];
    // Far from every vertex, and off the face: neither a wider vertex nor an imprint reaches it.
    const auto remover = At(face, {MX_FAULT_missing_vertex, face, 0, {1, 1, 1}});
    if (fails) Fail("MX_FACE_change", MX_ERROR_failed, {.times = kAlways});
    EXPECT_EQ(remover->FixVertexPrecisionsOnFace(), !fails);
    ClearFailures();
    EXPECT_EQ(ToMXApi::Common::AskEntityClass(SurfOf(face)),
              fails ? MX_CLASS_cone : MX_CLASS_bsurf);
    EXPECT_THAT(cone, support::ChecksClean());
  }
}

// A square sheet over a B-surface with a gentle crease along u = 0.5: a roof of height `rise`.
MX_BODY_t CreasedSheet(double rise) {
  std::vector<double> coordinates;
  for (const double x : {0.0, 0.5 * kSide, kSide}) {
    for (const double y : {0.0, kSide}) {
      coordinates.insert(coordinates.end(), {x, y, x == 0.5 * kSide ? rise : 0.0});
    }
  }
  std::vector<double> creased = {0.0, 0.5, 1.0};
  std::vector<int> creasedMultiplicities = {2, 1, 2};
  std::vector<double> plain = {0.0, 1.0};
  std::vector<int> plainMultiplicities = {2, 2};
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.dimension = 3;
  form.u_degree = 1;
  form.v_degree = 1;
  form.n_u_vertices = 3;
  form.n_v_vertices = 2;
  form.vertices = coordinates.data();
  form.n_u_knots = 3;
  form.n_v_knots = 2;
  form.u_knots = creased.data();
  form.v_knots = plain.data();
  form.u_multiplicities = creasedMultiplicities.data();
  form.v_multiplicities = plainMultiplicities.data();
  MX_BSURF_t surf = MX_ENTITY_null;
  EXPECT_OK(MX_BSURF_create(&form, &surf));
  MX_BODY_t sheet = MX_ENTITY_null;
  EXPECT_OK(MX_SURF_make_sheet_body(surf, {0.0, 0.0, 1.0, 1.0}, &sheet));
  return sheet;
}

TEST_F(FaceGeometry, SmoothsTheCreaseOfAFacesBSurface) {
  const MX_BODY_t sheet = CreasedSheet(2e-3);
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_THAT(FaultTokens(face), testing::Contains(MX_FAULT_not_g1));
  RemoveFaceErrors remover = Remover(face);
  remover.Run();
  EXPECT_THAT(FaultTokens(remover.Face()), testing::Not(testing::Contains(MX_FAULT_not_g1)));
  EXPECT_THAT(BodyOf(remover.Face()), support::ChecksClean());
  EXPECT_TRUE(remover.NotedFaults().empty());
}

// A hill over [0, 0.1] x [0, 0.1] whose fourth row of control points lies behind its third:
// the sheet folds over inside.
MX_SURF_t FoldedHill() {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    std::vector<MX_VECTOR_t> row;
    for (int j = 0; j < 5; ++j)
      row.push_back({i == 3 ? 0.02 : 0.02 * i, 0.025 * j, 0.002 * j * (4 - j)});
    rows.push_back(row);
  }
  return NewBSurface(rows);
}

TEST_F(FaceGeometry, RefitsAFaceWhoseSurfaceFoldsOverInsideIt) {
  const MX_SURF_t hill = FoldedHill();
  ASSERT_THAT(GeomFaultTokens(hill), testing::Contains(MX_FAULT_self_intersection));
  MX_BODY_t sheet = MX_ENTITY_null;
  ASSERT_OK(MX_SURF_make_sheet_body(hill, {0.0, 0.0, 1.0, 1.0}, &sheet));
  const MX_FACE_t face = Faces(sheet)[0];

  // The kernel's fix cannot cut a fold out of the middle: the face keeps its surface.
  const auto fixer = At(face, {MX_FAULT_self_intersection, hill, 0, {}});
  EXPECT_FALSE(fixer->RepairSelfIntersectingSurf());
  EXPECT_EQ(SurfOf(face), hill);

  const auto remover = At(face, {MX_FAULT_self_intersection, hill, 0, {}});
  EXPECT_TRUE(remover->RefitSelfIntersectingSurf());
  EXPECT_NE(SurfOf(face), hill);
  EXPECT_THAT(GeomFaultTokens(SurfOf(face)), testing::IsEmpty());
  // The curves of the edges along u were made through the fold, and keep it: theirs to repair.
  for (const MX_FAULT_record_t& fault : Faults(sheet)) EXPECT_NE(fault.first, SurfOf(face));
}

// A cone spun from a straight profile that leaves the axis at (0, 0, kSide) at 45 degrees, down
// to a ring of radius kSide; its apex vertex lies at `apex`.
MX_BODY_t SpunCone(MX_VECTOR_t apex, bool faceSense, bool ringPositive) {
  const MX_CURVE_t profile =
      NewBCurve({{0, 0, kSide}, {0.5 * kSide, 0, 0.75 * kSide}, {kSide, 0, 0}});
  MX_SURF_t spun = MX_ENTITY_null;
  EXPECT_OK(MX_CURVE_spin(profile, {{0, 0, 0}, {0, 0, 1}}, &spun));
  BodyTables tables;
  const int vertex = tables.AddVertex(apex);
  const int ring = tables.AddRing(NewCircle({0, 0, 0}, {0, 0, 1}, kSide));
  const int face = tables.AddFace(spun, faceSense);
  tables.AddLoop(face, {{ring, ringPositive}});
  tables.loops.push_back({.face = face, .vertex = vertex});
  return tables.Build(MX_BODY_type_sheet);
}

TEST_F(FaceGeometry, LeavesASpunFaceWhosePoleIsNotJustOffTheAxis) {
  // On the axis, too far off it, or on a surface that is not spun: nothing is tried. Just off it,
  // the profile is extended through the axis to the pole, which the stand-in's face change
  // refuses; the face keeps its surface.
  for (const double offset : {0.0, 2e-6, 5e-8}) {
    SCOPED_TRACE(offset);
    const MX_BODY_t body = SpunCone({offset, 0, kSide + 0.5 * offset}, true, true);
    const MX_FACE_t face = Faces(body)[0];
    const MX_SURF_t spun = SurfOf(face);
    const auto remover = At(face, {MX_FAULT_inconsistent_loops, face, 0, {}});
    EXPECT_FALSE(remover->RepairIfVextexDisplacedFromSpinAxis(face));
    EXPECT_EQ(SurfOf(face), spun);
  }
  const MX_BODY_t cylinder = CylinderBody();
  const MX_FACE_t side = FacesOfClass(cylinder, MX_CLASS_cyl)[0];
  const auto remover = At(side, {MX_FAULT_inconsistent_loops, side, 0, {}});
  EXPECT_FALSE(remover->RepairIfVextexDisplacedFromSpinAxis(side));
}

// A gently curved B-surface of degree 5 in u, over [0, 2 kSide] x [0, kSide].
MX_SURF_t QuinticStrip() {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    const double x = 0.04 * i;
    rows.push_back({{x, 0, 0.002 * i * (5 - i)}, {x, kSide, 0.002 * i * (5 - i)}});
  }
  return NewBSurface(rows);
}

TEST_F(FaceGeometry, PutsTheFacesOfAHighDegreeSurfaceOnALowerDegreeOne) {
  const MX_SURF_t strip = QuinticStrip();
  MX_BODY_t sheet = MX_ENTITY_null;
  ASSERT_OK(MX_SURF_make_sheet_body(strip, {0.0, 0.0, 1.0, 1.0}, &sheet));
  AddSliver(Fins(Faces(sheet)[0])[0], 0.01);
  std::vector<int> faces;
  ASSERT_OK(ToMXApi::Surf::AskFacesVector(strip, faces));
  ASSERT_EQ(faces.size(), 2u);
  // The remover's face comes second on the surface.
  const MX_FACE_t own = faces.back();
  const auto remover = At(own, {MX_FAULT_self_intersection, strip, 0, {}});
  EXPECT_TRUE(remover->RepairSurfFault());
  EXPECT_NE(SurfOf(own), strip);
  EXPECT_EQ(SurfOf(faces.front()), SurfOf(own));
  EXPECT_THAT(sheet, support::ChecksClean());
}

}  // namespace
}  // namespace mendrix
