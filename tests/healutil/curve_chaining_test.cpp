// Ordering curves around the point where they meet.
#include "core/healutil/chaining/curve_chaining.h"

#include <cmath>
#include <numbers>

#include "api/version.h"
#include "core/healutil/chaining/chain_items.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using CurveChaining = OperationTest;

constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1};

struct Chain {
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<double> precisions;
  std::vector<bool> senses;

  void Add(MX_CURVE_t curve, MX_INTERVAL_t interval, bool sense = true, double precision = 1e-6) {
    curves.push_back(curve);
    intervals.push_back(interval);
    precisions.push_back(precision);
    senses.push_back(sense);
  }
  // A straight line out of the origin at the angle about +z, measured from +x.
  void AddRay(double degrees) {
    const double angle = degrees * std::numbers::pi / 180;
    Add(NewLine(kOrigin, {std::cos(angle), std::sin(angle), 0}), {0, 0.1});
  }
  ChainOutcome Run(std::vector<int>& order, std::vector<int>* representatives = nullptr) const {
    return ChainCurveSegments(BehaviourInEffect(), curves, intervals, precisions, senses, kOrigin,
                              1e-7, NewPlane(kOrigin, kUp), order, representatives);
  }
};

TEST_F(CurveChaining, RaysFollowOneAnotherRoundTheNormal) {
  Chain chain;
  for (const double degrees : {0.0, 200.0, 90.0, 300.0}) chain.AddRay(degrees);
  std::vector<int> order, representatives;
  ASSERT_EQ(chain.Run(order, &representatives), kChainOrdered);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(representatives, (std::vector<int>{0, 1, 2, 3}));

  // A ray that ends at the far side of its curve is read backwards.
  Chain reversed;
  reversed.AddRay(0);
  reversed.Add(NewLine({0, -0.1, 0}, {0, 1, 0}), {0, 0.1}, false);
  reversed.AddRay(90);
  ASSERT_EQ(reversed.Run(order), kChainOrdered);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
}

TEST_F(CurveChaining, CurvesThatLeaveTogetherAreToldApartFurtherOut) {
  // The spline leaves along +x, as the ray does, and bends towards +y.
  Chain chain;
  chain.Add(NewBCurve({kOrigin, {0.03, 0, 0}, {0.06, 0.02, 0}}), {0, 1});
  chain.AddRay(0);
  chain.AddRay(270);
  std::vector<int> order;
  ASSERT_EQ(chain.Run(order), kChainOrdered);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
}

TEST_F(CurveChaining, AClosedCurveThroughTheAnchorRunsForOnePeriod) {
  // Anticlockwise about +z, the circle leaves the origin along -y.
  const MX_CURVE_t circle = NewCircle({0.05, 0, 0}, kUp, 0.05);
  Chain chain;
  chain.Add(circle, CurveInterval(circle));
  chain.AddRay(45);
  chain.AddRay(180);
  std::vector<int> order;
  ASSERT_EQ(chain.Run(order), kChainOrdered);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // Earlier releases measure such a curve from the anchor to itself, and give up.
  UseBehaviour(Release(26, 0, 0));
  EXPECT_EQ(chain.Run(order), kChainUndecided);
}

TEST_F(CurveChaining, CurvesThatRunTogetherAreJoined) {
  Chain chain;
  chain.AddRay(0);
  chain.AddRay(120);
  chain.Add(NewBCurve({kOrigin, {0.05, 0, 0}, {0.1, 0, 0}}), {0, 1});
  std::vector<int> order, representatives;
  ASSERT_EQ(chain.Run(order, &representatives), kChainWithJoins);
  EXPECT_EQ(order.front(), 0);
  EXPECT_EQ(representatives[2], representatives[0]);
  EXPECT_EQ(representatives[1], 1);
  EXPECT_EQ(chain.Run(order), kChainUndecided);
}

TEST_F(CurveChaining, WhatCannotBeOrderedIsUndecided) {
  std::vector<int> order;
  Chain single;
  single.AddRay(45);
  EXPECT_EQ(single.Run(order), kChainUndecided);

  Chain chain;
  for (const double degrees : {0.0, 90.0, 180.0}) chain.AddRay(degrees);
  Fail("MX_CURVE_eval", MX_ERROR_failed, {.after = 3});
  EXPECT_EQ(chain.Run(order), kChainUndecided);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  Chain tiny;
  tiny.AddRay(0);
  tiny.Add(NewLine(kOrigin, {0, 1, 0}), {0, 1e-7});
  EXPECT_EQ(tiny.Run(order), kChainUndecided);
}

TEST_F(CurveChaining, AMarchThatEndsAtOnceBacksOffAlongItsOwnCurve) {
  // The march along the short stretch of the first line ends on its first step, with the second
  // line still at hand; half a step back along the first line shows the second leaving it.
  const MX_VECTOR_t start{1, 0, 0};
  const MX_CURVE_t along = NewLine(start, {2, 0, 0});
  const MX_VECTOR_t direction{std::cos(0.1), std::sin(0.1), 0};
  const MX_CURVE_t leaving = NewLine(start, start + direction);
  CurveEndRecord otherStart{leaving, start, 0.0};
  CurveEndRecord otherEnd{leaving, start + 0.01 * direction, 0.01};
  ChainSideRecord record{.startSide = &otherStart,
                         .endSide = &otherEnd,
                         .working = otherStart,
                         .farEnd = &otherEnd,
                         .precision = 1e-5,
                         .surf = NewPlane(kOrigin, kUp)};
  MarchSideTest(record, along, 0.02, true, {0, 0.01});
  EXPECT_EQ(record.answer, Side::kLeft);
}

}  // namespace
}  // namespace mendrix
