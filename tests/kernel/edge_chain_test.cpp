// Deleting edges, and one curve for a chain of them.
#include <gmock/gmock.h>

#include <vormel/curve.h>
#include <vormel/euler.h>

#include "kernel/common/polyline.h"
#include "kernel/edge/chain_curve.h"
#include "kernel/edge/deletion.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeChain = OperationTest;

TEST_F(EdgeChain, DeletingAnEdgeMergesItsFaces) {
  // A unit square cut along the diagonal from corner 0 to corner 2. The edge looked up at (0.5,
  // 0.5) is that diagonal, the one edge between the two faces.
  const MX_BODY_t sheet = Polyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                     {{0, 1, 2}, {0, 2, 3}}, MX_BODY_type_sheet);
  ASSERT_OK(Edge::DeleteGuarded(EdgeAt(sheet, {0.5, 0.5, 0}), true));
  EXPECT_THAT(Faces(sheet), SizeIs(1));
  EXPECT_EQ(FaultCount(sheet), 0);
}

TEST_F(EdgeChain, TheCurveRunsWithTheReferenceEdge) {
  // The corner at x = 0.5 lies on the straight side from 0 to 1, so the first two edges can share
  // one line.
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const Tags chain{Edges(sheet)[0], Edges(sheet)[1]};
  for (const double direction : {1.0, -1.0}) {
    MX_CURVE_t curve = 0;
    ASSERT_OK(Edge::MakeCurve(chain, 1e-6, chain[0], curve));
    // With direction 1 the start is x = 0 and the end x = 1; with -1 they trade places. The
    // parameter must grow from start to end.
    const MX_VECTOR_t start{0.5 - 0.5 * direction, 0, 0};
    const MX_VECTOR_t end{0.5 + 0.5 * direction, 0, 0};
    EXPECT_LT(Get<double>(MX_CURVE_parameterise_vector, curve, start),
              Get<double>(MX_CURVE_parameterise_vector, curve, end));
    // Turns the reference edge alone. The next pass expects the curve to turn with it although the
    // other edge still runs as before.
    ASSERT_OK(MX_EDGE_reverse(chain[0]));
  }
}

TEST_F(EdgeChain, JoinsPolylinesWhicheverWayTheyRun) {
  BodyTables tables;
  for (const double x : {0, 1, 2, 3}) tables.AddVertex({x, 0, 0});
  // The pieces run 1 to 2, 3 to 2 and 0 to 1, so neither their order nor their directions follow
  // the chain.
  for (const auto& [from, to] : {std::pair{1, 2}, {3, 2}, {0, 1}}) {
    MX_PLINE_t piece = 0;
    ASSERT_OK(Common::CreatePline(
        {{1.0 * from, 0, 0}, {0.5 * (from + to), 0.1, 0}, {1.0 * to, 0, 0}}, piece));
    tables.AddEdge(from, to, piece);
  }
  const Tags edges = Edges(tables.Build(MX_BODY_type_wire));

  // edges[0] runs towards larger x, so the joined line goes from 0 to 3. edges[1] runs from 3 to
  // 2, so the line goes from 3 to 0. Three pieces of three points share two joints, which gives 9
  // - 2 = 7 positions.
  for (const auto& [reference, startX] : {std::pair{edges[0], 0.0}, {edges[1], 3.0}}) {
    MX_PLINE_t joined = 0;
    ASSERT_OK(Edge::JoinPolylineCurves(edges, 0, reference, joined));
    Polygon positions;
    ASSERT_OK(Common::AskPlinePositions(joined, positions));
    ASSERT_THAT(positions, SizeIs(7));
    EXPECT_EQ(positions.front().x, startX);
    EXPECT_EQ(positions.back().x, 3.0 - startX);
  }

  MX_PLINE_t none = 0;
  // These two pieces cover 2 to 3 and 0 to 1 and have no vertex in common, so they form no chain.
  EXPECT_EQ(Edge::JoinPolylineCurves({edges[1], edges[2]}, 0, edges[1], none),
            MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Edge::JoinPolylineCurves(Edges(Block()), 0, 0, none), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(none, 0);
}

}  // namespace
}  // namespace mendrix::ToMXApi
