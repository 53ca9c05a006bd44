// The precision of edges and vertices, edge repair, loop gaps, and surface replacement among
// tolerant edges.
#include <vormel/analytic.h>
#include <vormel/copy.h>
#include <vormel/group.h>
#include <vormel/thread.h>

#include "modelling/precision/vertex_precision.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/space.h"

namespace {

using namespace support;
using namespace support::space;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr double kExact = 5e-9, kLoose = 1e-5;

class Precisions : public KernelTest {
 protected:
  static void LoosenAll(MX_BODY_t body) {
    for (const MX_EDGE_t edge : Edges(body)) ASSERT_OK(SetEdgePrecision(edge, kLoose));
  }

  static MX_ERROR_t Repair(MX_EDGE_t edge, double tolerance) {
    MX_EDGE_repair_o_t options = MX_EDGE_repair_o_defaults;
    options.have_tolerance = true;
    options.tolerance = tolerance;
    return MX_EDGE_repair(1, &edge, &options, nullptr);
  }
  MX_ERROR_t Repair(double tolerance) const { return Repair(edge_, tolerance); }

  const MX_BODY_t block_ = Block();
  const MX_EDGE_t edge_ = EdgeAt(block_, {0.05, 0, 0});
  const MX_VERTEX_t vertex_ = VertexAt(block_, {0, 0, 0});
};

TEST_F(Precisions, EveryEdgeBecomesTolerantAndExactAgain) {
  for (const MX_BODY_t body : {block_, DrilledPlate(2), ConeBody(), FilletedBlock(), SplineSheet(),
                               AsSplines(DrilledPlate(1)), AsSplines(FilletedBlock())}) {
    SCOPED_TRACE(body);
    const double area = Area(body);
    LoosenAll(body);
    for (const MX_EDGE_t edge : Edges(body)) {
      EXPECT_EQ(CurveOf(edge), 0);
      for (const MX_VERTEX_t vertex : Vertices(edge)) EXPECT_EQ(Precision(vertex), kLoose);
    }
    EXPECT_THAT(body, ChecksClean());

    for (const MX_EDGE_t edge : Edges(body)) {
      EXPECT_EQ(ResetEdgePrecision(edge), MX_RESET_done) << edge;
      EXPECT_EQ(Precision(edge), kExact);
    }
    for (const MX_FIN_t fin : Fins(body)) EXPECT_EQ(CurveOf(fin), 0);
    EXPECT_THAT(body, ChecksClean());
    EXPECT_NEAR(Area(body) / area, 1, 1e-6);
  }
}

TEST_F(Precisions, TheCurveIsKeptAsNominalAndComesBack) {
  const MX_CURVE_t curve = CurveOf(edge_);
  ASSERT_OK(MX_BODY_set_curve_nmnl_state(block_, MX_NOMINAL_state_on));
  ASSERT_OK(SetEdgePrecision(edge_, kLoose));
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge_), curve);
  EXPECT_EQ(ResetEdgePrecision(edge_), MX_RESET_done);
  EXPECT_EQ(CurveOf(edge_), curve);
  EXPECT_EQ(ResetEdgePrecision(edge_), MX_RESET_not_done);
}

TEST_F(Precisions, APrecisionMustCoverTheCurveAndSpareShortEdges) {
  const MX_EDGE_t shortEdge = AddShortEdge(edge_, kLoose);
  const MX_EDGE_t stray = EdgeAt(block_, {0.05, 0.1, 0.1});
  ShiftCurve(stray, {0, 0, 10 * kLoose});
  const auto before = DigestOf(block_);
  EXPECT_EQ(SetEdgePrecision(stray, kLoose), MX_ERROR_bad_tolerance);
  EXPECT_EQ(MX_VERTEX_set_precision(EndsOf(shortEdge)[0], 2 * kLoose), MX_ERROR_bad_tolerance);
  EXPECT_EQ(SetEdgePrecision(edge_, 2 * kLoose), MX_ERROR_short_edges_in_the_way);
  EXPECT_EQ(DigestOf(block_), before);

  MX_EDGE_set_precision_2_o_t options = MX_EDGE_set_precision_2_o_defaults;
  options.short_edges = MX_SHORT_EDGES_named;
  int newEdgeCount = 0;
  ASSERT_EQ(MX_EDGE_set_precision_2(edge_, 2 * kLoose, &options, &newEdgeCount, nullptr),
            MX_ERROR_short_edges_in_the_way);
  MX_LOGICAL_t wasError = false;
  const auto error = Get<MX_ERROR_report_t>(MX_THREAD_ask_last_error, &wasError);
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, error.entity), ElementsAre(shortEdge));
}

// Half a cylinder, given a B-surface a little larger, with the curve of its lower arc reversed:
// the arc takes the other half of its circle, which runs off the surface. Projected, its fin curve
// stops at the ends of the surface, about the radius away from the vertices, which a precision of
// a micrometre does not cover: the precision is refused and the sheet left as it was, where once
// the edge took it and its vertices lay off their fin curve.
TEST_F(Precisions, FinCurvesMadeMustEndWithinTheirVertices) {
  const MX_BODY_t sheet = HalfCylinderSheet();
  GiveSplineSurface(Faces(sheet)[0]);
  ASSERT_THAT(sheet, ChecksClean());
  const MX_EDGE_t arc = EdgeAt(sheet, {0, 0.02, 0});
  ReverseCurve(arc);
  const auto before = DigestOf(sheet);
  EXPECT_EQ(SetEdgePrecision(arc, 1e-6), MX_ERROR_bad_tolerance);
  EXPECT_EQ(DigestOf(sheet), before);
}

TEST_F(Precisions, OptimisingShrinksToWhatIsNeeded) {
  ShiftCurve(edge_, {0, -kLoose, 0});
  ASSERT_OK(SetEdgePrecision(edge_, 1e-3));
  const MX_EDGE_optimise_o_t edgeOptions = MX_EDGE_optimise_o_defaults;
  int outcome = 0;
  const double achievable = Get<double>(MX_EDGE_optimise, edge_, &edgeOptions, &outcome);
  EXPECT_EQ(outcome, MX_EDGE_OPTIMISE_done);
  EXPECT_GT(achievable, kLoose);
  EXPECT_LT(achievable, 2 * kLoose);
  EXPECT_EQ(Precision(edge_), achievable);
  // Once optimised, the edge stays as it is.
  EXPECT_EQ(Get<double>(MX_EDGE_optimise, edge_, &edgeOptions, &outcome), achievable);
  EXPECT_EQ(outcome, MX_EDGE_OPTIMISE_done);

  DisplaceVertex(vertex_, {0, 0, 5e-4});
  MX_VERTEX_optimise_o_t vertexOptions = MX_VERTEX_optimise_o_defaults;
  EXPECT_LT(Get<double>(MX_VERTEX_optimise, vertex_, &vertexOptions, &outcome), 2 * kLoose);
  EXPECT_EQ(outcome, MX_VERTEX_OPTIMISE_done);
  EXPECT_LT(Precision(vertex_), 2 * kLoose);
  EXPECT_THAT(block_, ChecksClean());

  const auto before = Digest();
  vertexOptions.limit = MX_VERTEX_LIMIT_given;
  vertexOptions.max_precision = kLoose / 10;
  Get<double>(MX_VERTEX_optimise, vertex_, &vertexOptions, &outcome);
  EXPECT_EQ(outcome, MX_VERTEX_OPTIMISE_not_done);
  EXPECT_EQ(Digest(), before);
}

TEST_F(Precisions, AVertexIsPlacedWhereItNeedsTheLeastAndToldWhatItNeedsThere) {
  ASSERT_OK(MX_VERTEX_set_precision(vertex_, 1e-3));
  const standin::Vertex vertex(vertex_);
  const MX_VECTOR_t corner = Position(vertex_);
  // Where it is, at the corner of its faces, and then off it within its precision.
  for (const bool displaced : {false, true}) {
    SCOPED_TRACE(displaced);
    if (displaced) DisplaceVertex(vertex_, {0, 0, 5e-4});
    const standin::VertexPlacing best = standin::BestPosition(vertex);
    EXPECT_EQ(best.precision, standin::NeededPrecision(vertex, best.position));
    EXPECT_LT(Distance(best.position, standin::Vec3{corner.x, corner.y, corner.z}), kLoose);
    EXPECT_EQ(best.position == vertex.Position(), !displaced);
    EXPECT_LE(best.precision, standin::NeededPrecision(vertex, vertex.Position()));
  }
}

TEST_F(Precisions, RepairRebuildsAStrayCurveOnlyWithinTheTolerance) {
  ShiftCurve(edge_, {0, kLoose, kLoose});
  ASSERT_THAT(block_, Not(ChecksClean()));
  const auto before = Digest();
  EXPECT_EQ(Repair(kLoose / 10), MX_ERROR_bad_tolerance);
  EXPECT_EQ(Digest(), before);
  EXPECT_OK(Repair(10 * kLoose));
  EXPECT_EQ(Precision(edge_), kExact);
  EXPECT_THAT(block_, ChecksClean());
}

// A thin plate's end face pulled off its edges by exactly twice the tolerance: the fin curves
// that an edge rebuilt tolerant gets lie at the edge of its tube, and each repair either leaves
// them within it as the edge check measures, or refuses and changes nothing. Two of the four once
// reported success with curves that the check found apart.
TEST_F(Precisions, RepairOfAFacePulledApartLeavesFinCurvesTogether) {
  const MX_BODY_t plate = Block(0.054, 0.07, 0.002, {0, 0, 0.148});
  const MX_FACE_t face = FaceAt(plate, {0.054, 0.035, 0.149});
  ShiftSurface(face, {2 * kLoose, 0, 0});
  for (const MX_EDGE_t edge : Edges(face)) {
    SCOPED_TRACE(edge);
    const auto before = Digest();
    if (Repair(edge, kLoose) == MX_ERROR_none) {
      EXPECT_THAT(FaultTokens(edge), Not(Contains(MX_FAULT_fin_curves_apart)));
    } else {
      EXPECT_EQ(Digest(), before);
    }
  }
}

TEST_F(Precisions, RepairRefusesToSwallowAShortEdge) {
  const MX_EDGE_t edge = Edges(RectangleSheet()).front();
  AddShortEdge(edge, 1e-5);
  ShiftCurve(edge, {0, 5e-5, 0});
  const auto before = Digest();
  const MX_EDGE_repair_o_t options{.o_t_version = 3, .have_tolerance = 1, .tolerance = 1e-4};
  EXPECT_EQ(MX_EDGE_repair(1, &edge, &options, nullptr), MX_ERROR_tolerance_too_large);
  EXPECT_EQ(Digest(), before);
}

TEST_F(Precisions, RepairGivesABareOrReversedEdgeItsCurve) {
  for (const auto damage : {RemoveGeometry, ReverseCurve}) {
    damage(edge_);
    EXPECT_OK(Repair(kLoose));
    EXPECT_THAT(block_, ChecksClean());
    EXPECT_NEAR(LengthOf(edge_), 0.1, 1e-9);
  }
}

// A curve that runs past its end vertex and turns back projects onto the face with the same turn,
// which no smoothing within the tolerance takes out: the repair refuses and leaves the edge as it
// was, where it once reported success and left the fin that curve.
TEST_F(Precisions, RepairMakesNoFinCurveThatTurnsBack) {
  for (const double overshoot : {0.005, 0.05}) {
    SCOPED_TRACE(overshoot);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_EDGE_t edge = EdgeAt(sheet, {0.05, 0, 0});
    ReplaceCurve(edge, NewBCurve({{0, 0, kLoose / 20},
                                  {0.05, 0, kLoose / 20},
                                  {0.1 + overshoot, 0, kLoose / 20},
                                  {0.1, 0, kLoose / 20}}));
    const auto before = Digest();
    EXPECT_EQ(Repair(edge, kLoose), MX_ERROR_no_solution);
    EXPECT_EQ(Digest(), before);
  }
}

// An edge whose curve loops a micrometre across within its face: the fin curves projected from it
// would cross themselves as it does, so the edge is not made tolerant with them and stays as it
// was.
TEST_F(Precisions, NoFinCurveIsMadeThatTheCheckFindsFaultWith) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = EdgeAt(sheet, {0.05, 0, 0});
  ReplaceCurve(edge, NewBCurve({{0, 0, 0}, {0.15, 4e-6, 0}, {-0.05, 4e-6, 0}, {0.1, 0, 0}}));
  ASSERT_THAT(FaultTokens(sheet), Contains(MX_FAULT_self_intersection));
  const auto before = Digest();
  EXPECT_EQ(SetEdgePrecision(edge, kLoose), MX_ERROR_no_solution);
  EXPECT_EQ(Digest(), before);
}

// A face without its surface gives nothing to rebuild a fin curve on: the repair refuses and
// leaves the edge its curves.
TEST_F(Precisions, RepairLeavesAnEdgeOfABareFaceAsItWas) {
  ShiftCurve(edge_, {0, kLoose, kLoose});
  ASSERT_OK(SetEdgePrecision(edge_, 4 * kLoose));
  RemoveGeometry(Faces(edge_)[0]);
  const auto before = Digest();
  EXPECT_EQ(Repair(10 * kLoose), MX_ERROR_missing_geometry);
  EXPECT_EQ(Digest(), before);
}

// An eighth of a sphere of 1 mm, given a rational B-surface, with the pole at a corner; the sides
// from the pole end at their circles' seams. The pole is moved a hair and given a precision that
// covers the move, so that a side from it runs on past the end of the surface, where its
// projection onto the surface stands still. Repaired, each side gets fin curves that the check
// finds sound, or the repair refuses and changes nothing.
TEST_F(Precisions, RepairGivesNoFinACurveThatStandsStill) {
  constexpr double kRadius = 1e-3;
  constexpr MX_VECTOR_t kCentre{0.22261, 0.15162, 0.05234};
  const auto circle = [](MX_VECTOR_t axis, MX_VECTOR_t ref) {
    const MX_CIRCLE_form_t form{{kCentre, axis, ref}, kRadius};
    return Get(MX_CIRCLE_create, &form);
  };
  const MX_VECTOR_t pole = kCentre + Vector{0, kRadius, 0};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    const MX_SPHERE_form_t sphere{{kCentre, {0, -1, 0}, {-1, 0, 0}}, kRadius};
    BodyTables tables;
    for (const MX_VECTOR_t corner :
         {pole, kCentre + Vector{-kRadius, 0, 0}, kCentre + Vector{0, 0, kRadius}}) {
      tables.AddVertex(corner);
    }
    const int down = tables.AddEdge(0, 1, circle({0, 0, 1}, {-1, 0, 0}));
    const int across = tables.AddEdge(1, 2, circle({0, 1, 0}, {-1, 0, 0}));
    const int up = tables.AddEdge(0, 2, circle({1, 0, 0}, {0, 0, 1}));
    tables.AddLoop(tables.AddFace(Get(MX_SPHERE_create, &sphere)), {{down}, {across}, {up, false}});
    const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
    GiveSplineSurface(Faces(sheet)[0]);
    ASSERT_THAT(sheet, ChecksClean());
    DisplaceVertex(VertexAt(sheet, pole), {5e-7, -5e-7, 5e-7});
    ASSERT_OK(MX_VERTEX_set_precision(VertexAt(sheet, pole), 3e-7));

    const MX_EDGE_t edge = Edges(VertexAt(sheet, pole))[side];
    const auto before = Digest();
    const MX_EDGE_repair_o_t options{.o_t_version = 3, .have_tolerance = 1, .tolerance = 1e-6};
    if (MX_EDGE_repair(1, &edge, &options, nullptr) == MX_ERROR_none) {
      EXPECT_THAT(FaultTokens(sheet), Not(Contains(MX_FAULT_degenerate)));
    } else {
      EXPECT_EQ(Digest(), before);
    }
  }
}

TEST_F(Precisions, ClosingGapsMakesFinCurvesMeet) {
  ShiftCurve(edge_, {0, kLoose / 4, 0});
  LoosenAll(block_);
  const MX_LOOP_t loop = Loops(Faces(block_)[0])[0];
  const auto widestGap = [&] {
    double widest = 0;
    for (const MX_FIN_t fin : Fins(loop)) {
      const MX_VECTOR_t end = PositionAlong(fin, 1);
      const MX_VECTOR_t start = PositionAlong(Get(MX_FIN_ask_next_in_loop, fin), 0);
      widest = std::max(widest, std::hypot(end.x - start.x, end.y - start.y, end.z - start.z));
    }
    return widest;
  };
  ASSERT_GT(widestGap(), kLoose / 5);
  MX_LOOP_close_gaps_o_t options = MX_LOOP_close_gaps_o_defaults;
  options.report = MX_GAP_REPORT_remaining;
  EXPECT_THAT(Ask(MX_LOOP_close_gaps, loop, &options), IsEmpty());
  EXPECT_LT(widestGap(), 1e-8);
  EXPECT_THAT(block_, ChecksClean());
}

TEST_F(Precisions, EachFaceTakesItsSplineAndItsOwnSurfaceBack) {
  for (const bool tolerant : {false, true}) {
    for (const MX_BODY_t body : {DrilledPlate(1), FilletedBlock(), ConeBody(), SphereBody()}) {
      SCOPED_TRACE(::testing::Message() << "body " << body << ", tolerant " << tolerant);
      if (tolerant) LoosenAll(body);
      const double volume = Volume(body);
      const Tags faces = Faces(body), edges = Edges(body);
      Tags originals;
      for (const MX_FACE_t face : faces) {
        originals.push_back(Get(MX_ENTITY_copy, SurfOf(face)));
        EXPECT_EQ(ReplaceSurface(face, SurfAsSpline(SurfOf(face), UvBoxOf(face))), MX_LOCAL_done);
      }
      EXPECT_THAT(body, ChecksClean());
      for (std::size_t i = 0; i < faces.size(); ++i)
        EXPECT_EQ(ReplaceSurface(faces[i], originals[i]), MX_LOCAL_done);
      EXPECT_THAT(body, ChecksClean());
      EXPECT_NEAR(Volume(body) / volume, 1, 1e-4);
      for (const MX_EDGE_t edge : edges) EXPECT_EQ(Precision(edge), tolerant ? kLoose : kExact);
    }
  }
}

}  // namespace
