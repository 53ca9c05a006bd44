// Rebuilding bad edges from the exact geometry of their faces, edge by edge and over a body.
#include "core/asolver/edges/bad_edge_repair.h"

#include <cmath>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/surface.h>
#include <vormel/tracking.h>

#include "core/asolver/edges/edge_record.h"
#include "kernel/kernel_result.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::IsEmpty;

constexpr double kLift = 5e-7;

class BadEdgeRepair : public OperationTest {
 protected:
  void Repair(std::vector<int> edges, BadEdgeRepairOptions options = {}, int version = 0) {
    tracking.Reset();
    ASSERT_OK(RepairBadEdges(version, edges, options, tracking));
  }
  static bool IsHealed(MX_EDGE_t edge) {
    int mark = 0;
    ASolverEdgeRecord(edge).AskMarked(mark);
    return mark == kEdgeMarkHealed;
  }
  static double OffFaces(MX_EDGE_t edge) {
    double largest = 0;
    for (const MX_FACE_t face : Faces(edge)) {
      for (const double at : {0.0, 0.5, 1.0})
        largest = std::max(largest, DistanceTo(SurfOf(face), PositionAlong(edge, at)));
    }
    return largest;
  }

  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t top = EdgeAt(block, {0.5, 0, 1});
  ScopedTracking tracking;
};

TEST_F(BadEdgeRepair, TracksNothingForNoEdges) {
  tracking.n_track_records = 5;
  Repair({});
  EXPECT_EQ(tracking.n_track_records, 0);
  EXPECT_EQ(tracking.track_records, nullptr);
}

TEST_F(BadEdgeRepair, GivesAnEdgeOffItsFacesTheIntersectionOfTheirSurfaces) {
  ShiftCurve(top, {0, kLift, kLift});
  ASSERT_GT(OffFaces(top), 1e-7);
  Repair(Edges(block), {.tolerance = 1e-6});
  EXPECT_TRUE(IsHealed(top));
  EXPECT_EQ(ClassOf(CurveOf(top)), MX_CLASS_line);
  EXPECT_LT(OffFaces(top), 1e-8);
  EXPECT_THAT(Faults(block), IsEmpty());
}

TEST_F(BadEdgeRepair, TakesNoCurveFartherThanTheBoundAllows) {
  ShiftCurve(top, {0, 0, 1e-5});
  Repair(Edges(block), {.tolerance = 1e-6});
  EXPECT_FALSE(IsHealed(top));
}

TEST_F(BadEdgeRepair, MarksATolerantEdgeOnlyOnceItChecksClean) {
  ASSERT_OK(MX_STANDIN_force_precision(top, 1e-5));
  Repair({top}, {.tolerance = 1e-6});
  EXPECT_TRUE(IsHealed(top));
  EXPECT_EQ(Precision(top), 5e-9);

  // Its vertex lies so far off that no repair within the tolerance brings it back.
  const MX_EDGE_t other = EdgeAt(block, {0.5, 1, 0});
  ASSERT_OK(MX_STANDIN_force_precision(other, 1e-5));
  DisplaceVertex(EndsOf(other)[0], {0, 0, 1e-3});
  Repair({other}, {.tolerance = 1e-6});
  EXPECT_FALSE(IsHealed(other));
}

TEST_F(BadEdgeRepair, UndoesAResetThatMakesTheFaceCrossATolerantNeighbour) {
  // A prism on a sliver of 0.1 rad: its bottom side runs along x from the corner, its slanted side
  // leaves the corner at 0.1 rad. Both sides are tolerant, and on the base their fin curves start
  // 1e-7 beneath the corner, inside its precision of 2e-7. The reset of the bottom side lays it on
  // the line of its faces, through the corner, and the slanted side's fin, which starts beneath
  // that line, crosses it 1e-6 from the corner.
  const double angle = 0.1, away = 1e-7;
  const MX_BODY_t prism = Prism({{0, 0, 0}, {1, 0, 0}, {std::cos(angle), std::sin(angle), 0}}, 0.1);
  const MX_VERTEX_t corner = VertexAt(prism, {0, 0, 0});
  const MX_FACE_t base = FaceAt(prism, {0.5, 0.01, 0});
  const MX_EDGE_t bottom = EdgeAt(prism, {0.5, 0, 0});
  const MX_EDGE_t slanted = EdgeAt(prism, {0.5 * std::cos(angle), 0.5 * std::sin(angle), 0});
  for (const MX_EDGE_t side : {bottom, slanted}) {
    MakeTolerant(side, 1.5 * away);
    const MX_FIN_t fin = FinOf(side, base);
    std::vector<MX_UV_t> ends;
    for (const MX_VERTEX_t vertex : EndsOf(fin)) {
      const MX_VECTOR_t at = vertex == corner ? MX_VECTOR_t{0, -away, 0} : Position(vertex);
      ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, SurfOf(base), at));
    }
    RemoveGeometry(fin);
    const MX_CURVE_t curve = NewSpCurve(SurfOf(base), ends);
    const MX_INTERVAL_t whole{0, 1};
    ASSERT_OK(MX_FIN_attach_curves(1, &fin, &curve, &whole));
  }
  ASSERT_OK(MX_STANDIN_force_precision(corner, 2 * away));
  ASSERT_THAT(Faults(prism), IsEmpty());
  Repair({bottom}, {.tolerance = 1e-6});
  EXPECT_FALSE(IsHealed(bottom));
  EXPECT_EQ(Precision(bottom), 1.5 * away);
  EXPECT_THAT(Faults(prism), IsEmpty());
}

TEST_F(BadEdgeRepair, ReshapesASoundEdgeOnlyWhereTheEdgeSetAndReleaseSayLines) {
  const std::set<int> set{top};
  const BadEdgeRepairOptions reshape{
      .tolerance = 1e-6, .reshapeAnalytic = true, .elementaryEdges = &set};
  const struct {
    int version;
    bool healed;
  } cases[] = {
      {250000, false},  // the set is not read
      {260000, true},   // the planes meet in a line, so the edge is rebuilt
      {0, false},       // a line is tested with verification, and it lies on both planes
  };
  for (const auto& [version, healed] : cases) {
    SCOPED_TRACE(version);
    const MX_BODY_t body = Block(1, 1, 1);
    const MX_EDGE_t edge = EdgeAt(body, {0.5, 0, 1});
    const std::set<int> edgeSet{edge};
    BadEdgeRepairOptions options = reshape;
    options.elementaryEdges = &edgeSet;
    Repair({edge}, options, version);
    EXPECT_EQ(IsHealed(edge), healed);
    EXPECT_THAT(Faults(body), IsEmpty());
  }
}

TEST_F(BadEdgeRepair, LeavesNoAuxiliarySurfaceBehind) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  const MX_EDGE_t edge = Edges(sheet)[0];
  ShiftCurve(edge, {0, 0, kLift});
  const int surfaces = EntityCount(MX_CLASS_surf);
  Repair(Edges(sheet), {.tolerance = 1e-6});
  EXPECT_TRUE(IsHealed(edge));
  EXPECT_LT(DistanceTo(SurfOf(Faces(sheet)[0]), PositionAlong(edge)), 1e-8);
  EXPECT_EQ(EntityCount(MX_CLASS_surf), surfaces);
  EXPECT_THAT(Faults(sheet), IsEmpty());
}

}  // namespace
}  // namespace mendrix
