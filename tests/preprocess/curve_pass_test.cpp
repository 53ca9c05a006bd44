// The curve pass of output preparation and its record of one curve.
#include <algorithm>

#include <gmock/gmock.h>

#include <mendrix/preprocess.h>
#include <vormel/attach.h>

#include "core/preprocess/curves/curve_prep_curve.h"
#include "core/preprocess/curves/curve_prep_pass.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using CurvePass = OperationTest;

// Nothing that the pass reads asks for work: it leaves the body alone.
TEST_F(CurvePass, DoesNothingWhenNothingIsAsked) {
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  MND_GEOM_ensure_continuity_o_t continuity = MND_GEOM_ensure_continuity_o_defaults;
  continuity.level = MND_GEOM_continuity_level_spcurves;
  options.ensure_continuity = &continuity;
  const MX_BODY_t cylinder = CylinderBody();
  const std::uint64_t before = DigestOf(cylinder);
  CurvePrepPass pass(cylinder, &options, kCurrentBehaviour);
  EXPECT_EQ(pass.Run(), 0);
  EXPECT_EQ(DigestOf(cylinder), before);
}

TEST_F(CurvePass, ConvertsTheCurvesOfEdgesToBCurves) {
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  conversion.curves_to_bcurves = MX_LOGICAL_true;
  options.spline_conversion = &conversion;
  const MX_BODY_t cylinder = CylinderBody();
  const double volume = Volume(cylinder);
  CurvePrepPass pass(cylinder, &options, kCurrentBehaviour);
  EXPECT_EQ(pass.Run(), 0);
  EXPECT_TRUE(pass.Records().empty());
  for (const MX_EDGE_t edge : Edges(cylinder)) {
    ASSERT_NE(CurveOf(edge), MX_ENTITY_null);
    EXPECT_EQ(ClassOf(CurveOf(edge)), MX_CLASS_bcurve) << edge;
  }
  EXPECT_NEAR(Volume(cylinder), volume, 1e-6 * volume);
  EXPECT_THAT(cylinder, ChecksClean());
}

// A record reused for another curve forgets where the last one was discontinuous.
TEST_F(CurvePass, AReusedRecordForgetsTheLastCurvesDiscontinuities) {
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 0, 0});
  CurvePrepCurve record(line, MX_ENTITY_null, kCurrentBehaviour, nullptr, nullptr, nullptr);
  record.discontinuityParams = {0.25, 0.5};
  record.Reset(NewLine({0, 0, 0}, {0, 1, 0}), nullptr, nullptr, nullptr);
  EXPECT_TRUE(record.discontinuityParams.empty());
}

// A tolerant edge's precision grows to cover its nominal curve, and stays when the deviation
// cannot be measured.
TEST_F(CurvePass, FitsAnEdgesPrecisionToItsNominalCurveOnlyWhenMeasured) {
  for (const bool measurable : {true, false}) {
    SCOPED_TRACE(measurable);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = WithNominal(block, {{0, 0, 0}, {0.05, 3e-5, 0}, {0.1, 0, 0}});
    const int settings = CallCount("MX_EDGE_set_precision_2");
    if (!measurable) Fail("MX_CURVE_eval", MX_ERROR_failed, {.times = kAlways});
    EXPECT_EQ(FitEdgePrecisionToNominalCurve(edge), measurable);
    ClearFailures();
    // The curve's control points bend it 1.5e-5 off the straight fin curves. Unmeasured, the
    // precision is not even tried.
    EXPECT_NEAR(Precision(edge), measurable ? 1.5e-5 : 1e-5, 1e-7);
    EXPECT_EQ(CallCount("MX_EDGE_set_precision_2") - settings, measurable ? 1 : 0);
  }
}

}  // namespace
}  // namespace mendrix
