// Choosing a bad edge's new curve among candidates, and installing it.
#include "core/asolver/edges/bad_edge_curve.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/asolver/edges/edge_record.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::Not;

constexpr double kTolerance = 1e-6;

class BadEdgeCurve : public OperationTest {
 protected:
  static bool IsHealed(MX_EDGE_t edge) {
    int mark = 0;
    ASolverEdgeRecord(edge).AskMarked(mark);
    return mark == kEdgeMarkHealed;
  }
  // The line along the top's front side, moved by `offset`.
  static MX_CURVE_t Candidate(MX_VECTOR_t offset = {}) {
    return NewLine({offset.x, offset.y, 1 + offset.z}, {1 + offset.x, offset.y, 1 + offset.z});
  }

  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t top = EdgeAt(block, {0.5, 0, 1});
};

TEST_F(BadEdgeCurve, InstallsTheFirstOfTheNearestCandidates) {
  ShiftCurve(top, {0, 0, 5e-7});
  const MX_CURVE_t first = Candidate(), second = Candidate();
  std::vector<int> candidates{first, second};
  ReplaceBadEdgeCurve(top, candidates, {.bad = true, .elementary = true}, kTolerance, 0);
  EXPECT_EQ(CurveOf(top), first);
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(IsHealed(top));
}

TEST_F(BadEdgeCurve, AllowsABadEdgeFiveTimesTheBoundOfASoundOne) {
  for (const bool bad : {true, false}) {
    SCOPED_TRACE(bad ? "bad" : "sound");
    const MX_BODY_t body = Block(1, 1, 1);
    const MX_EDGE_t edge = EdgeAt(body, {0.5, 0, 1});
    const MX_CURVE_t candidate = Candidate({0, 0, 3e-6});
    std::vector<int> candidates{candidate};
    ReplaceBadEdgeCurve(edge, candidates, {.bad = bad, .elementary = true}, kTolerance, 0);
    EXPECT_EQ(IsHealed(edge), bad);
    EXPECT_EQ(Exists(candidate), bad);
  }
}

TEST_F(BadEdgeCurve, NeverChoseACandidateThatMissedTheVerticesBefore31) {
  ShiftCurve(top, {0, 0, 5e-7});
  const MX_CURVE_t missing = Candidate({0, 1e-5, 0});
  std::vector<int> candidates{missing};
  ReplaceBadEdgeCurve(top, candidates, {.bad = true, .elementary = true}, 1e-4, 300000);
  EXPECT_FALSE(IsHealed(top));
  EXPECT_FALSE(Exists(missing));
}

TEST_F(BadEdgeCurve, GivesATolerantEdgeTheCandidateAsItsNominalCurve) {
  MakeTolerant(top, 1e-5);
  ASSERT_EQ(CurveOf(top), MX_ENTITY_null);
  std::vector<int> candidates{Candidate()};
  ReplaceBadEdgeCurve(top, candidates, {.ownPrecision = true, .bad = true}, kTolerance, 0);
  EXPECT_TRUE(IsHealed(top));
  EXPECT_EQ(Precision(top), 5e-9);
}

TEST_F(BadEdgeCurve, KeepsTheVertexPrecisionThatCoversTheNewCurvesCrossings) {
  // A sliver whose corner at the origin is 0.1 rad sharp. The new curve of the bottom side runs
  // 1e-7 above it and crosses the slanted side 1e-6 from the corner, ten times as far as the
  // curve's own end lies from it.
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 0.1, 0}});
  const MX_EDGE_t bottom = EdgeAt(sheet, {0.5, 0, 0});
  std::vector<int> candidates{NewLine({0, 1e-7, 0}, {1, 1e-7, 0})};
  ReplaceBadEdgeCurve(bottom, candidates, {.bad = true, .elementary = true}, kTolerance, 0);
  EXPECT_TRUE(IsHealed(bottom));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(BadEdgeCurve, UndoesAForcedRepairThatMakesTheBoundaryCrossItself) {
  // The sliver above, its bottom side's curve lifted 1e-6 off the plane and moved 1e-7 across it.
  // With no candidate the kernel repairs the edge: it lays a fin curve on the plane 1e-7 from the
  // corner and fits the corner's precision to that. Moved into the sliver, that fin crosses the
  // slanted side 1e-6 from the corner; moved out of it, it meets nothing.
  struct Case {
    const char* name;
    double across;
    bool crosses;
  };
  for (const auto& [name, across, crosses] :
       {Case{"into the sliver", 1e-7, true}, Case{"out of it", -1e-7, false}}) {
    SCOPED_TRACE(name);
    const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 0.1, 0}});
    const MX_EDGE_t bottom = EdgeAt(sheet, {0.5, 0, 0});
    ShiftCurve(bottom, {0, across, 1e-6});
    const MX_CURVE_t damaged = CurveOf(bottom);
    std::vector<int> candidates;
    ReplaceBadEdgeCurve(bottom, candidates, {.bad = true, .elementary = true}, kTolerance, 0);
    EXPECT_FALSE(IsHealed(bottom));
    EXPECT_THAT(FaultTokens(sheet), Not(Contains(MX_FAULT_boundary_crosses)));
    if (crosses) {
      EXPECT_EQ(CurveOf(bottom), damaged);
      EXPECT_EQ(Precision(bottom), 5e-9);
    } else {
      EXPECT_THAT(sheet, ChecksClean());
    }
  }
}

// A sound edge is given an exact curve only to make it simpler. A candidate within the tolerance
// of 1e-5 that lies 3e-6 off the top face, the front face or both would leave the edge off them
// beyond its precision: the edge keeps its curve, and the block stays clean. One on both faces is
// installed.
TEST_F(BadEdgeCurve, KeepsASoundEdgesCurveWhereTheCandidateWouldLeaveItsFaces) {
  for (const MX_VECTOR_t shift : {MX_VECTOR_t{0, 0, 3e-6}, MX_VECTOR_t{0, 3e-6, 0},
                                  MX_VECTOR_t{0, -3e-6, 3e-6}, MX_VECTOR_t{}}) {
    SCOPED_TRACE(testing::Message() << shift.y << " " << shift.z);
    const MX_BODY_t body = Block(1, 1, 1);
    const MX_EDGE_t edge = EdgeAt(body, {0.5, 0, 1});
    const MX_CURVE_t old = CurveOf(edge), candidate = Candidate(shift);
    std::vector<int> candidates{candidate};
    ReplaceBadEdgeCurve(edge, candidates, {.forced = true, .elementary = true}, 1e-5, 0);
    const bool onFaces = shift.y == 0 && shift.z == 0;
    EXPECT_EQ(CurveOf(edge), onFaces ? candidate : old);
    EXPECT_EQ(IsHealed(edge), onFaces);
    EXPECT_EQ(Exists(candidate), onFaces);
    EXPECT_THAT(body, ChecksClean());
  }
}

TEST_F(BadEdgeCurve, DeletesEveryCandidateOfAnEdgeItCannotAsk) {
  const MX_CURVE_t candidate = Candidate();
  std::vector<int> candidates{candidate};
  Fail("MX_EDGE_ask_geometry", MX_ERROR_failed);
  ReplaceBadEdgeCurve(top, candidates, {.bad = true}, kTolerance, 0);
  ClearFailures();
  EXPECT_FALSE(Exists(candidate));
  EXPECT_FALSE(IsHealed(top));
}

}  // namespace
}  // namespace mendrix
