// Edges whose curves and precisions do not fit their vertices.
#include <cmath>

#include <gmock/gmock.h>

#include <vormel/standin.h>
#include <vormel/surface.h>

#include "bodyheal/edge_fix_fixture.h"
#include "core/bodyheal/edges/fin_curve_fixes.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/space.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Not;
using EdgeTolerance = EdgeFixTest;

constexpr MX_VECTOR_t kFrontEdgeMiddle{0.05, 0, 0};

FaultRecord RecordOf(const MX_FAULT_record_t& fault) {
  return {fault.token, fault.first, fault.second, fault.point};
}

// The first fault of the token that the edge's check reports.
FaultRecord FaultOf(MX_EDGE_t edge, MX_FAULT_t token) {
  for (const MX_FAULT_record_t& fault : Faults(edge))
    if (fault.token == token) return RecordOf(fault);
  ADD_FAILURE() << "no fault " << token;
  return {};
}

TEST_F(EdgeTolerance, AnExactCurveRunningBetweenTheWrongVerticesIsTurnedRound) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  ReverseCurve(edge);
  ASSERT_THAT(edge, Not(ChecksClean()));
  EXPECT_TRUE(Remover(edge).OrientEdgeCurveToVertices(edge, 0, 1e-5));
  EXPECT_THAT(block, ChecksClean());
  // Turned round, it runs the right way and is left alone.
  const auto before = Digest();
  EXPECT_FALSE(Remover(edge).OrientEdgeCurveToVertices(edge, 0, 1e-5));
  EXPECT_EQ(Digest(), before);
}

TEST_F(EdgeTolerance, EachFinCurveOfATolerantEdgeIsTurnedRoundOnItsOwn) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  MakeTolerant(edge, 1e-6);
  ASSERT_THAT(block, ChecksClean());
  const MX_FIN_t turned = Fins(edge)[1];
  ReverseCurve(turned);
  ASSERT_THAT(edge, Not(ChecksClean()));
  EXPECT_FALSE(OrientFinCurveToVertices(Fins(edge)[0], 0, 1e-5));
  EXPECT_TRUE(Remover(edge).OrientEdgeCurveToVertices(edge, 0, 1e-5));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgeTolerance, AVertexOffItsEdgesIsRepaired) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  DisplaceVertex(EndsOf(edge)[1], {0, 1e-5, 1e-5});
  const FaultRecord fault = FaultOf(edge, MX_FAULT_vertex_off_curve);
  EXPECT_TRUE(Remover(edge, fault).FixEdgeTolerance());
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgeTolerance, TheRemoverRepairsAVertexOffItsEdgesInItsChecks) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  DisplaceVertex(EndsOf(edge)[1], {0, 1e-5, 1e-5});
  ASSERT_THAT(FaultTokens(edge), testing::Contains(MX_FAULT_vertex_off_curve));
  RemoveEdgeErrors& remover = Remover(edge);
  remover.Run();
  EXPECT_TRUE(remover.leftFaults.empty());
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgeTolerance, AFinCurveOffTheOthersIsGivenUpForATolerance) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  MakeTolerant(edge, 1e-6);
  // One fin's curve runs 3e-5 off the edge, into its face.
  const MX_FIN_t stray = Fins(edge)[1];
  const MX_SURF_t surf = SurfOf(FaceOf(stray));
  const MX_VECTOR_t inward =
      3e-5 * support::space::Unit(CentreOf(FaceOf(stray)) - PositionAlong(stray));
  std::vector<MX_UV_t> ends;
  for (const MX_VERTEX_t vertex : EndsOf(stray))
    ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(vertex) + inward));
  const MX_CURVE_t off = PolylineSPCurve(surf, ends, {0.0, 1.0});
  ASSERT_EQ(ReplaceFinCurve(stray, off, {0.0, 1.0}), MX_ERROR_none);
  ASSERT_THAT(edge, Not(ChecksClean()));

  bool nothingToDo = true;
  EXPECT_TRUE(Remover(edge).RepairEdgePrecisionToCurves(edge, nothingToDo));
  EXPECT_FALSE(nothingToDo);
  EXPECT_THAT(block, ChecksClean());
}

// The edge along the 11 degree corner of a triangular sheet has its line moved 5e-7 off the sheet,
// beyond the tolerance of 3e-7. Put back on the sheet with the vertices grown to reach it, a line
// moved across the corner's other side as well would cross that side 3e-6 from the corner, outside
// the vertex: that repair is undone and the sheet is left as it was. Moved only off the sheet, the
// line comes back onto it and the sheet checks clean.
TEST_F(EdgeTolerance, AnEdgeIsNotPutBackOnItsFaceAcrossItsNeighbour) {
  options_.tolerance = 3e-7;
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across);
    const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.05, 0, 0}, {0.05, 0.01, 0}});
    const MX_EDGE_t edge = EdgeAt(sheet, {0.025, 0.005, 0});
    ShiftCurve(edge, {across ? 5e-7 : 0.0, across ? -5e-7 : 0.0, 5e-7});
    ASSERT_THAT(FaultTokens(sheet), Not(testing::Contains(MX_FAULT_boundary_crosses)));
    const auto before = Digest();
    bool nothingToDo = true;
    EXPECT_EQ(Remover(edge).RepairEdgePrecisionToCurves(edge, nothingToDo), !across);
    EXPECT_FALSE(nothingToDo);
    EXPECT_THAT(FaultTokens(sheet), Not(testing::Contains(MX_FAULT_boundary_crosses)));
    if (across) {
      EXPECT_EQ(Digest(), before);
    } else {
      EXPECT_THAT(sheet, ChecksClean());
    }
  }
}

TEST_F(EdgeTolerance, AnEdgeFarOffItsFacesIsRememberedFromItsRelease) {
  for (const int version : {kCurrentBehaviour, Release(38, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
    // 150 tolerances off both faces, while its vertices stay where the other edges meet.
    ShiftCurve(edge, {0, -1.5e-3 / std::sqrt(2.0), -1.5e-3 / std::sqrt(2.0)});
    RemoveEdgeErrors& remover = Remover(edge, {}, version);
    double deviation = 0.0;
    EXPECT_TRUE(remover.EdgeCurveDeviationFromFaces(edge, deviation));
    EXPECT_GT(deviation, 100 * options_.tolerance);
    bool nothingToDo = true;
    const bool repaired = remover.RepairEdgePrecisionToCurves(edge, nothingToDo);
    EXPECT_FALSE(nothingToDo);
    if (version == kCurrentBehaviour) {
      EXPECT_FALSE(repaired);
      EXPECT_TRUE(Sets().Edges().contains(edge));
    } else {
      EXPECT_FALSE(Sets().Edges().contains(edge));
    }
  }
}

TEST_F(EdgeTolerance, ARememberedVertexIsLeftAlone) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  DisplaceVertex(EndsOf(edge)[1], {0, 1e-5, 1e-5});
  const FaultRecord fault = FaultOf(edge, MX_FAULT_vertex_off_curve);
  RemoveEdgeErrors& remover = Remover(edge, fault);
  Sets().AddVertex(fault.entity2, false, false);
  const auto before = Digest();
  EXPECT_FALSE(remover.FixEdgeTolerance());
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
