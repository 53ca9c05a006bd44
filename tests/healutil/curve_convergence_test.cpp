// Whether the curves of the edges at a vertex meet there.
#include "core/healutil/vertices/curve_convergence.h"

#include <cmath>
#include <numbers>

#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using CurveConvergence = OperationTest;

MX_VECTOR_t Spoke(int i, double length) {
  const double angle = std::numbers::pi * i / 3;
  return {length * std::cos(angle), length * std::sin(angle), 0.001 * i};
}

enum class SpokeCurve { kLine, kCurve, kFarCurve, kNone };

// A wire of six edges from the origin; each edge's curve as asked.
MX_VERTEX_t Star(const std::vector<SpokeCurve>& curves) {
  BodyTables tables;
  const int centre = tables.AddVertex({0, 0, 0});
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const MX_VECTOR_t tip = Spoke(static_cast<int>(i), 0.01);
    const int end = tables.AddVertex(tip);
    MX_CURVE_t curve = 0;
    switch (curves[i]) {
      case SpokeCurve::kLine: curve = NewLine({0, 0, 0}, tip); break;
      case SpokeCurve::kCurve:
        curve = NewBCurve({{0, 0, 0}, tip * 0.5 + MX_VECTOR_t{0, 0, 0.001}, tip});
        break;
      case SpokeCurve::kFarCurve: {
        const MX_VECTOR_t away = Spoke(static_cast<int>(i), 0.1);
        curve = NewBCurve({away, away + tip * 0.5, away + tip});
        break;
      }
      case SpokeCurve::kNone: break;
    }
    tables.AddEdge(centre, end, curve);
  }
  return VertexAt(tables.Build(MX_BODY_type_wire), {0, 0, 0});
}

using enum SpokeCurve;

TEST_F(CurveConvergence, CurvesThatMeetAtTheVertexPass) {
  EXPECT_TRUE(
      CurveBoxTreePairs(Star({kCurve, kCurve, kCurve, kCurve, kCurve, kCurve}), 0, 1e-5, 0));
  // Lines alone are cut into pieces within a default region.
  EXPECT_TRUE(CurveBoxTreePairs(Star({kLine, kLine, kLine, kLine, kLine, kLine}), 0, 1e-5, 0));
  EXPECT_TRUE(CurveBoxTreePairs(Star({kLine, kCurve, kLine, kCurve, kLine, kCurve}), 0, 1e-5, 0));
}

TEST_F(CurveConvergence, CurvesThatPassFarFromTheVertexFail) {
  EXPECT_FALSE(CurveBoxTreePairs(Star({kCurve, kCurve, kFarCurve, kFarCurve, kFarCurve, kFarCurve}),
                                 0, 1e-5, 0));
  // Too few to judge.
  EXPECT_TRUE(CurveBoxTreePairs(Star({kCurve, kFarCurve, kFarCurve}), 0, 1e-5, 0));
  EXPECT_TRUE(CurveBoxTreePairs(Star({kCurve, kCurve, kFarCurve, kFarCurve, kFarCurve, kFarCurve}),
                                0, 1e-5, 7));
  // Edges without curves lower the agreement needed below two.
  EXPECT_TRUE(CurveBoxTreePairs(Star({kCurve, kFarCurve, kNone, kNone}), 0, 1e-5, 0));
}

}  // namespace
}  // namespace mendrix
