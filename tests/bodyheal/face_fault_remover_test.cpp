// The face fault remover: its runs, its hub and the repairs of its faults.
#include "core/bodyheal/faces/face_fault_remover.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include <vormel/attach.h>
#include <vormel/bspline.h>
#include <vormel/euler.h>
#include <vormel/precision.h>
#include <vormel/session.h>
#include <vormel/surface.h>

#include "core/inspect/tracked_entity_sets.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/common/analytic.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::IsEmpty;

// The knot 1e-11 after the start of a B-surface's u or v range.
constexpr double kCloseKnot = 1e-11;
constexpr double kSide = 0.1;

// A planar square sheet on a bilinear B-surface whose first span in u (or v) is only kCloseKnot
// long, as a model from a system with a finer resolution may have it.
MX_BODY_t CloseKnotSheet(bool inU) {
  const double nearStart = kSide * kCloseKnot;  // at the parameter speed of the rest
  std::vector<double> coordinates;
  const std::vector<double> steps = {0.0, nearStart, kSide};
  const std::vector<double> ends = {0.0, kSide};
  const std::vector<double>& us = inU ? steps : ends;
  const std::vector<double>& vs = inU ? ends : steps;
  for (const double x : us) {
    for (const double y : vs) coordinates.insert(coordinates.end(), {x, y, 0.0});
  }
  std::vector<double> closeKnots = {0.0, kCloseKnot, 1.0};
  std::vector<int> closeMultiplicities = {2, 1, 2};
  std::vector<double> plainKnots = {0.0, 1.0};
  std::vector<int> plainMultiplicities = {2, 2};
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.dimension = 3;
  form.u_degree = 1;
  form.v_degree = 1;
  form.n_u_vertices = static_cast<int>(us.size());
  form.n_v_vertices = static_cast<int>(vs.size());
  form.vertices = coordinates.data();
  form.n_u_knots = inU ? 3 : 2;
  form.n_v_knots = inU ? 2 : 3;
  form.u_knots = inU ? closeKnots.data() : plainKnots.data();
  form.v_knots = inU ? plainKnots.data() : closeKnots.data();
  form.u_multiplicities = inU ? closeMultiplicities.data() : plainMultiplicities.data();
  form.v_multiplicities = inU ? plainMultiplicities.data() : closeMultiplicities.data();
  MX_BSURF_t surf = 0;
  EXPECT_OK(MX_SESSION_set_close_knots(MX_LOGICAL_true));
  EXPECT_OK(MX_BSURF_create(&form, &surf));
  EXPECT_OK(MX_SESSION_set_close_knots(MX_LOGICAL_false));

  BodyTables tables;
  const std::vector<MX_VECTOR_t> corners = {
      {0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}};
  for (const MX_VECTOR_t& corner : corners) tables.AddVertex(corner);
  for (int i = 0; i < 4; ++i)
    tables.AddEdge(i, (i + 1) % 4, NewBCurve({corners[i], corners[(i + 1) % 4]}));
  tables.AddLoopThrough(tables.AddFace(surf), {0, 1, 2, 3});
  return tables.Build(MX_BODY_type_sheet);
}

class FaceFaultRemover : public OperationTest {
 protected:
  RemoveFaceErrors Remover(MX_FACE_t face) {
    return RemoveFaceErrors(face, BodyOf(face), &options_, false, version_, &tracks_, &sets_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  int version_ = kCurrentBehaviour;
  std::vector<MX_TOPOL_track_r_t> tracks_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

TEST_F(FaceFaultRemover, TrimsCloseKnotsOffTheEndOfABSurface) {
  struct Case {
    bool inU;
    MX_FAULT_t token;
  };
  for (const auto& [inU, token] :
       {Case{true, MX_FAULT_close_u_knots}, Case{false, MX_FAULT_close_v_knots}}) {
    SCOPED_TRACE(token);
    const MX_BODY_t sheet = CloseKnotSheet(inU);
    const MX_FACE_t face = Faces(sheet)[0];
    ASSERT_THAT(Faults(face), Contains(IsFault(token, SurfOf(face), SurfOf(face))));

    RemoveFaceErrors remover = Remover(face);
    remover.Run();

    EXPECT_THAT(sheet, ChecksClean());
    EXPECT_THAT(remover.NotedFaults(), IsEmpty());
    MX_UVBOX_t box{};
    ASSERT_OK(MX_SURF_ask_uvbox(SurfOf(face), &box));
    // The cut direction starts past the close knot; the other keeps its whole range.
    EXPECT_GT(inU ? box.umin : box.vmin, kCloseKnot);
    EXPECT_LT(inU ? box.umin : box.vmin, 3 * kCloseKnot);
    EXPECT_DOUBLE_EQ(inU ? box.vmin : box.umin, 0.0);
    EXPECT_DOUBLE_EQ(inU ? box.vmax : box.umax, 1.0);
  }
}

TEST_F(FaceFaultRemover, LeavesACloseKnotFaultThatNamesTwoSurfaces) {
  const MX_BODY_t sheet = CloseKnotSheet(true);
  const MX_FACE_t face = Faces(sheet)[0];
  RemoveFaceErrors remover = Remover(face);
  remover.SetCurrentFault(
      {MX_FAULT_close_u_knots, SurfOf(face), NewPlane({0, 0, 0}, {0, 0, 1}), {kCloseKnot, 0, 0}});
  const std::uint64_t withPlane = Digest();
  EXPECT_FALSE(remover.FixFaceFaults());
  EXPECT_EQ(Digest(), withPlane);
}

TEST_F(FaceFaultRemover, NotesFaultsThatOnlyTellOfAFailedCheck) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  RemoveFaceErrors remover = Remover(face);
  remover.SetCurrentFault({MX_FAULT_check_failed, face, 0, {}});
  EXPECT_TRUE(remover.FixFaceFaults());
  ASSERT_EQ(remover.NotedFaults().size(), 1u);
  EXPECT_EQ(remover.NotedFaults()[0].token, MX_FAULT_check_failed);
  // The run is over once such a fault is met.
  const int checks = CallCount("MX_FACE_check");
  remover.RunNearFaultPoint();
  EXPECT_EQ(CallCount("MX_FACE_check"), checks);
}

TEST_F(FaceFaultRemover, KnowsANotedFaultAsTheOneByOneComparisonDoes) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_FACE_t other = Faces(block)[1];
  const Tags fins = Fins(face);
  const Tags edges = Edges(face);
  RemoveFaceErrors remover = Remover(face);
  const std::vector<FaultRecord> noted = {
      {MX_FAULT_boundary_crosses, fins[0], fins[1], {0.1, 0, 0}},
      {MX_FAULT_faces_clash, face, other, {0, 0, 0}},
      {MX_FAULT_self_intersection, face, 0, {0, 0.1, 0}},
  };
  for (const FaultRecord& fault : noted) remover.NoteFault(fault);
  struct Case {
    FaultRecord fault;
    bool known;
  };
  const Case cases[] = {
      // A crossing is known by its face, whichever fins name it.
      {{MX_FAULT_boundary_crosses, fins[2], fins[3], {0.1, 0, 0}}, true},
      {{MX_FAULT_boundary_crosses, Fins(other)[0], fins[1], {0.1, 0, 0}}, false},
      // A clash names its two faces in either order.
      {{MX_FAULT_faces_clash, other, face, {0, 0, 0}}, true},
      {{MX_FAULT_faces_clash, face, Faces(block)[2], {0, 0, 0}}, false},
      {{MX_FAULT_self_intersection, face, 0, {0, 0.1, 0}}, true},
      {{MX_FAULT_self_intersection, face, 0, {0, 0.2, 0}}, false},
      {{MX_FAULT_degenerate, face, 0, {0, 0.1, 0}}, false},
      {{MX_FAULT_edge_off_face, face, edges[0], {0, 0, 0}}, false},
  };
  for (const auto& [fault, known] : cases) {
    SCOPED_TRACE(::testing::Message() << fault.token << " " << fault.entity1);
    EXPECT_EQ(remover.HasNotedFault(fault), known);
    EXPECT_EQ(known, std::ranges::any_of(noted, [&](const FaultRecord& earlier) {
                return FaultRecordsEqual(earlier, fault);
              }));
  }
  EXPECT_EQ(remover.NotedFaults().size(), noted.size());
}

TEST_F(FaceFaultRemover, LeavesAFaultThatHasNoRepair) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  RemoveFaceErrors remover = Remover(face);
  remover.SetCurrentFault({MX_FAULT_laminar_edges_touch, Edges(face)[0], Edges(face)[1], {}});
  EXPECT_FALSE(remover.FixFaceFaults());
  EXPECT_THAT(remover.NotedFaults(), IsEmpty());
}

TEST_F(FaceFaultRemover, GivesUpNearAFaultPointWhenTheSameFaultComesBack) {
  options_.preserve_nominal_geom = MX_LOGICAL_true;
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  ShiftSurface(face, {0, 0, 0.005});  // too far for any repair at the tolerance
  RemoveFaceErrors remover = Remover(face);
  const int checks = CallCount("MX_FACE_check");
  remover.RunNearFaultPoint();

  // The run ends before its five rounds, when a round's first fault is that of the round before;
  // that fault is noted in each round that met it, and is still there.
  EXPECT_LT(CallCount("MX_FACE_check") - checks, 5);
  ASSERT_FALSE(remover.NotedFaults().empty());
  const FaultRecord last = remover.NotedFaults().back();
  EXPECT_GE(std::ranges::count_if(remover.NotedFaults(),
                                  [&last](const FaultRecord& fault) {
                                    return fault.token == last.token &&
                                           fault.entity1 == last.entity1 &&
                                           fault.entity2 == last.entity2;
                                  }),
            2);
  EXPECT_THAT(Faults(face), Contains(IsFault(last.token, last.entity1, last.entity2)));
}

TEST_F(FaceFaultRemover, RunsNoEdgeTwiceAcrossTheFacesOfABody) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const std::vector<MX_EDGE_t> edges = Edges(face);
  EdgeFaultMap shared;
  shared[edges[0]] = {{MX_FAULT_missing_geometry, edges[0], 0, {}}};
  shared[edges[1]] = {{MX_FAULT_vertex_off_curve, edges[1], 7, {}}};
  sets_.AddEdge(edges[2], false);

  RemoveFaceErrors remover = Remover(face);
  remover.RemoveEdgeErrorsOfFace(shared);

  // The recorded edges come back with their first entity negated, a recorded missing-geometry
  // fault clears both clean flags, the tracked edge is passed over and the last is run.
  ASSERT_EQ(remover.EdgeFaultLists().size(), 3u);
  EXPECT_EQ(remover.EdgeFaultLists()[0].at(0).entity1, -edges[0]);
  EXPECT_EQ(remover.EdgeFaultLists()[1].at(0).entity1, -edges[1]);
  EXPECT_EQ(remover.EdgeFaultLists()[1].at(0).entity2, 7);
  EXPECT_FALSE(remover.EdgesClean());
  EXPECT_FALSE(remover.SecondEdgesClean());
  EXPECT_FALSE(shared.contains(edges[2]));
  EXPECT_TRUE(shared.contains(edges[3]));
  EXPECT_EQ(shared[edges[0]][0].entity1, edges[0]);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

// The face of an open box whose edges all have two faces: its bottom.
MX_FACE_t BottomOf(MX_BODY_t box) {
  for (const MX_FACE_t face : Faces(box)) {
    const std::vector<MX_EDGE_t> edges = Edges(face);
    if (std::ranges::all_of(edges, [](MX_EDGE_t edge) { return Faces(edge).size() == 2; })) {
      return face;
    }
  }
  return 0;
}

TEST_F(FaceFaultRemover, FillsTheHoleOfAFaceFromItsSurface) {
  const MX_BODY_t box = OpenBox();
  const MX_FACE_t face = BottomOf(box);
  ASSERT_NE(face, 0);
  RemoveFaceErrors remover = Remover(face);
  remover.SetCurrentFault({MX_FAULT_inconsistent_loops, face, 0, {}});
  ASSERT_TRUE(remover.FillHole());
  EXPECT_THAT(box, ChecksClean());
  EXPECT_EQ(Faces(box).size(), 5u);
  EXPECT_EQ(LaminarEdges(box).size(), 4u);
}

TEST_F(FaceFaultRemover, LeavesTheHoleUnfilledBeforeItsReleaseOrWhenTheFillFails) {
  const MX_BODY_t box = OpenBox();
  const MX_FACE_t face = BottomOf(box);
  const std::uint64_t before = Digest();
  version_ = Release(15, 0, 0);
  RemoveFaceErrors early = Remover(face);
  early.SetCurrentFault({MX_FAULT_inconsistent_loops, face, 0, {}});
  EXPECT_FALSE(early.FillHole());
  EXPECT_EQ(Digest(), before);

  version_ = kCurrentBehaviour;
  RemoveFaceErrors remover = Remover(face);
  remover.SetCurrentFault({MX_FAULT_inconsistent_loops, face, 0, {}});
  Fail("MX_BODY_fill_hole", MX_ERROR_failed);
  EXPECT_FALSE(remover.FillHole());
  EXPECT_EQ(Digest(), before);
}

TEST_F(FaceFaultRemover, RepairsTheEdgesOffAFaceNearTheFaultPoint) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  ShiftSurface(face, {0, 0, 3e-6});
  ASSERT_THAT(Faults(face), Contains(IsFault(MX_FAULT_edge_off_face, face, ::testing::_)));
  RemoveFaceErrors remover = Remover(face);
  remover.RunNearFaultPoint();
  EXPECT_THAT(face, ChecksClean());
  EXPECT_THAT(remover.NotedFaults(), IsEmpty());
}

TEST_F(FaceFaultRemover, MovesAVertexOntoItsFaceOnlyWithinItsPrecisionAndTheTolerance) {
  struct Case {
    double offset;
    double precision;
    bool moved;
    bool result;
  };
  for (const auto& [offset, precision, moved, result] :
       {Case{1e-9, 1e-8, false, true}, Case{5e-6, 1e-7, true, true},
        Case{5e-5, 1e-7, false, false}}) {
    SCOPED_TRACE(offset);
    const MX_BODY_t block = Block();
    const MX_FACE_t face = Faces(block)[0];
    const MX_VERTEX_t vertex = Vertices(face)[0];
    DisplaceVertex(vertex, {0, 0, offset});
    ASSERT_OK(MX_VERTEX_set_precision(vertex, precision));
    const MX_VECTOR_t before = Position(vertex);
    RemoveFaceErrors remover = Remover(face);
    EXPECT_EQ(remover.MoveVertexOntoSurf(face, vertex, options_.tolerance), result);
    EXPECT_EQ(Position(vertex).z != before.z, moved);
  }
}

TEST_F(FaceFaultRemover, CountsASheetFaceWithFaultsButNoLoopPatternAsUnfixed) {
  const MX_BODY_t sheets = OpenBox();
  const MX_FACE_t face = Faces(sheets)[0];
  ShiftSurface(face, {0, 0, 0.001});
  RemoveFaceErrors remover = Remover(face);
  const std::uint64_t before = Digest();
  remover.SetCurrentFault({MX_FAULT_edge_order_at_vertex, face, Vertices(face)[0], {}});
  EXPECT_FALSE(remover.FixFaceFaults());
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

TEST_F(FaceFaultRemover, RespinsAHealedProfileThatStaysOnItsSurface) {
  const MX_CURVE_t profile =
      NewBCurve({{0.02, 0, 0}, {0.025, 0, 0.01}, {0.025, 0, 0.02}, {0.02, 0, 0.03}});
  const MX_SURF_t spun = NewSpun(profile, {0, 0, 0}, {0, 0, 1});
  const MX_BODY_t block = Block();
  RemoveFaceErrors remover = Remover(Faces(block)[0]);
  int respun = 0;
  ASSERT_TRUE(remover.HealSpunProfile(spun, respun));
  ASSERT_NE(respun, 0);
  EXPECT_NE(respun, spun);
  EXPECT_EQ(ClassOf(respun), MX_CLASS_spun);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

// A planar bicubic sheet whose first two rows of control points coincide, so that its surface has
// no normal along the side u = 0.
MX_BODY_t DegenerateSideSheet() {
  std::vector<std::vector<MX_VECTOR_t>> rows(4);
  for (int i = 0; i < 4; ++i) {
    const double x = i == 0 ? 0.0 : kSide * (i - 1) / 2;
    for (int j = 0; j < 4; ++j) rows[i].push_back({x, kSide * j / 3, 0});
  }
  BodyTables tables;
  const std::vector<MX_VECTOR_t> corners = {
      {0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}};
  for (const MX_VECTOR_t& corner : corners) tables.AddVertex(corner);
  for (int i = 0; i < 4; ++i) {
    tables.AddEdge(i, (i + 1) % 4, NewBCurve({corners[i], corners[(i + 1) % 4]}));
  }
  tables.AddLoopThrough(tables.AddFace(NewBSurface(rows)), {0, 1, 2, 3});
  return tables.Build(MX_BODY_type_sheet);
}

TEST_F(FaceFaultRemover, GivesAFaceOnADegenerateSurfaceASoundOne) {
  const MX_BODY_t sheet = DegenerateSideSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_THAT(Faults(face), Contains(IsFault(MX_FAULT_degenerate)));
  RemoveFaceErrors remover = Remover(face);
  remover.Run();
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_THAT(remover.NotedFaults(), IsEmpty());
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

TEST_F(FaceFaultRemover, TriesEachEdgeOffAFaceOnceAndLeavesTrackedEdgesAlone) {
  options_.preserve_nominal_geom = MX_LOGICAL_true;
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  ShiftSurface(face, {0, 0, 0.005});
  const std::vector<MX_EDGE_t> edges = Edges(face);
  sets_.AddEdge(edges[1], false);
  struct Case {
    int version;
    bool firstTry;  // the legacy repair reports its attempt as a repair
  };
  for (const auto& [version, firstTry] :
       {Case{kCurrentBehaviour, false}, Case{Release(25, 0, 0), true}}) {
    SCOPED_TRACE(version);
    version_ = version;
    RemoveFaceErrors remover = Remover(face);
    remover.SetCurrentFault({MX_FAULT_edge_off_face, face, edges[0], {}});
    EXPECT_EQ(remover.FixFaceFaults(), firstTry);
    const std::uint64_t after = Digest();
    EXPECT_FALSE(remover.FixFaceFaults());
    EXPECT_EQ(Digest(), after);
  }
  version_ = kCurrentBehaviour;
  RemoveFaceErrors remover = Remover(face);
  const std::uint64_t before = Digest();
  remover.SetCurrentFault({MX_FAULT_edge_off_face, face, edges[1], {}});
  EXPECT_FALSE(remover.FixFaceFaults());
  EXPECT_EQ(Digest(), before);
}

TEST_F(FaceFaultRemover, TakesTheFlapRoadOfASheetFaceOnlyFromItsRelease) {
  struct Case {
    int version;
    bool fixed;
  };
  for (const auto& [version, fixed] :
       {Case{Release(36, 0, 0), true}, Case{kCurrentBehaviour, false}}) {
    SCOPED_TRACE(version);
    version_ = version;
    const MX_BODY_t box = OpenBox();
    const MX_FACE_t side = Faces(LaminarEdges(box)[0])[0];
    const std::uint64_t before = Digest();
    RemoveFaceErrors remover = Remover(side);
    remover.SetCurrentFault({MX_FAULT_edge_order_at_vertex, side, Vertices(side)[0], {}});
    // A clean face without free edges to remove: before the flap road nothing is left to do; with
    // it, no flap is found.
    EXPECT_EQ(remover.FixFaceFaults(), fixed);
    EXPECT_EQ(Digest(), before);
  }
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

TEST_F(FaceFaultRemover, PutsAConeFaceBackOnTheNappeThatHoldsItsLoops) {
  const MX_BODY_t frustum = ConeBody(0.02, 0.01, 0.05);
  MX_FACE_t conical = 0;
  for (const MX_FACE_t face : Faces(frustum)) {
    if (ClassOf(SurfOf(face)) == MX_CLASS_cone) conical = face;
  }
  ASSERT_NE(conical, 0);
  MX_SURF_t wrongNappe = 0;
  ASSERT_OK(ToMXApi::Common::ReverseConeAtApex(SurfOf(conical), wrongNappe));
  MX_SURF_t surf = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(MX_FACE_ask_oriented_surf(conical, &surf, &sense));
  RemoveGeometry(conical);
  ASSERT_OK(MX_FACE_attach_surfs(1, &conical, &wrongNappe, &sense));
  ASSERT_THAT(frustum, ::testing::Not(ChecksClean()));

  RemoveFaceErrors remover = Remover(conical);
  EXPECT_TRUE(remover.RebuildRotationalFace(conical));
  EXPECT_THAT(frustum, ChecksClean());
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

TEST_F(FaceFaultRemover, MergesTheTwoEdgesOfANarrowFaceBeforeAnySurfaceWork) {
  // A slit between two faces of a block: a face of just two edges, as a sliver leaves once its
  // ends have closed.
  const MX_BODY_t block = Block();
  const MX_FIN_t fin = Fins(block)[0];
  const MX_FACE_t sliver = AddSliver(fin, 1e-6);
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Next(fin)), EndsOf(Next(fin))[1]));
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Previous(fin)), EndsOf(Previous(fin))[0]));
  ASSERT_EQ(Edges(sliver).size(), 2u);
  const int faces = static_cast<int>(Faces(block).size());
  RemoveFaceErrors remover = Remover(sliver);
  remover.SetCurrentFault({MX_FAULT_degenerate, SurfOf(sliver), 0, {}});
  EXPECT_TRUE(remover.FixFaceFaults());
  EXPECT_EQ(static_cast<int>(Faces(block).size()), faces - 1);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

// The curve in which an edge's faces meet runs whichever way their surfaces make it, and an
// attached curve runs with the edge: rebuilt from the faces, each edge of a block, in either
// sense, keeps its place and gets a curve that runs from its start to its end.
TEST_F(FaceFaultRemover, RebuildsAnEdgeCurveFromItsFacesTheWayTheEdgeRuns) {
  for (const bool reversed : {false, true}) {
    const MX_BODY_t block = Block();
    const std::vector<MX_EDGE_t> edges = Edges(block);
    for (MX_EDGE_t edge : edges) {
      SCOPED_TRACE(testing::Message() << "edge " << edge << (reversed ? ", reversed" : ""));
      if (reversed) {
        ASSERT_OK(MX_EDGE_reverse(edge));
      }
      RemoveFaceErrors remover = Remover(Faces(edge)[0]);
      ASSERT_TRUE(remover.RebuildEdgeCurveFromFaces(edge));
      EXPECT_THAT(edge, ChecksClean());
    }
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), 1e-3, 1e-12);
  }
}

// Round a circle both ways lead from one vertex to the other: an arc rebuilt from its faces, in
// either sense, keeps to its own side of the circle, the way through its middle.
TEST_F(FaceFaultRemover, RebuildsAnArcFromItsFacesAlongItsOwnSideOfTheCircle) {
  constexpr double kRadius = 0.02, kHeight = 0.05;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as made");
    const MX_BODY_t cylinder = CylinderBody(kRadius, kHeight);
    std::vector<MX_EDGE_t> arcs;
    for (const MX_EDGE_t ring : Edges(cylinder)) {
      MX_VERTEX_t vertex = MX_ENTITY_null;
      MX_EDGE_t other = MX_ENTITY_null;
      ASSERT_OK(MX_EDGE_split_at_param(ring, 1.0, &vertex, &other));
      ASSERT_OK(MX_EDGE_split_at_param(ring, 4.0, &vertex, &other));
      arcs.insert(arcs.end(), {ring, other});
    }
    ASSERT_THAT(cylinder, ChecksClean());
    for (const MX_EDGE_t arc : arcs) {
      SCOPED_TRACE(testing::Message() << "arc " << arc);
      if (reversed) {
        ASSERT_OK(MX_EDGE_reverse(arc));
      }
      MX_EDGE_t edge = arc;
      RemoveFaceErrors remover = Remover(Faces(edge)[0]);
      ASSERT_TRUE(remover.RebuildEdgeCurveFromFaces(edge));
      EXPECT_THAT(BodyOf(edge), ChecksClean());
    }
    EXPECT_NEAR(Volume(cylinder), std::numbers::pi * kRadius * kRadius * kHeight, 1e-12);
  }
}

}  // namespace
}  // namespace mendrix
