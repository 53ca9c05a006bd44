// The geometry repairs that run before the face and edge removers: the edges of a face that has a
// new surface are given their curves again.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "kernel/edge/curves.h"
#include "kernel/face/topology.h"
#include "kernel/topol/edits.h"
#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

class PreRepairs : public OperationTest {
 protected:
  MX_BODY_t body = Block();
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
  RemoveBodyErrors remover{body, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
};

// A tolerant edge whose fin on the face has lost its curve gets a nominal curve from the other
// fin; when its edge type cannot be asked, the re-attachment stops there, so the later edges of
// the face keep their fin curves.
TEST_F(PreRepairs, AFailedEdgeTypeQueryEndsTheReattachmentOfTheFacesEdges) {
  const MX_FACE_t top = FaceAt(body, {0.05, 0.05, 0.1});
  std::vector<int> edges;
  ASSERT_EQ(ToMXApi::Face::AskEdgesVector(top, edges), MX_ERROR_none);
  ASSERT_GE(edges.size(), 2u);
  const MX_EDGE_t bare = edges[0];
  const MX_EDGE_t later = edges[1];
  MakeTolerant(bare, 1e-5);
  MakeTolerant(later, 1e-5);
  ASSERT_EQ(ToMXApi::Topol::DetachGeom(FinOf(bare, top), true), MX_ERROR_none);
  const MX_CURVE_t laterCurve = CurveOf(FinOf(later, top));
  ASSERT_NE(laterCurve, MX_ENTITY_null);

  Fail("MX_EDGE_ask_type", MX_ERROR_wrong_class, {.times = kAlways});
  EXPECT_FALSE(remover.ReattachEdgesOnNewSurf(top, SurfOf(top)));
  ClearFailures();
  EXPECT_EQ(CurveOf(FinOf(later, top)), laterCurve);
  EXPECT_EQ(CurveOf(bare), MX_ENTITY_null);

  // Run through, the bare edge takes the other fin's curve and the later edge's fin on the face
  // is made again on the face's surface.
  EXPECT_TRUE(remover.ReattachEdgesOnNewSurf(top, SurfOf(top)));
  MX_CURVE_t nominal = MX_ENTITY_null;
  EXPECT_EQ(ToMXApi::Edge::AskCurveNominal(bare, nominal), MX_ERROR_none);
  EXPECT_NE(nominal, MX_ENTITY_null);
  EXPECT_NE(CurveOf(FinOf(later, top)), MX_ENTITY_null);
  EXPECT_NE(CurveOf(FinOf(later, top)), laterCurve);
  EXPECT_FALSE(Exists(laterCurve));
}

}  // namespace
}  // namespace mendrix
