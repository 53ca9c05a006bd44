// Traces of paths in a surface's parameter plane.
#include "topology/domain/trace.h"

#include <numbers>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"

namespace standin {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A point between two samples is searched for on the surface once, and is asked for again and
// again: the answer kept must be the one that the trace would give now, also once it has moved by a
// period.
TEST(Trace, GivesThePointsBetweenItsSamplesWhereverItHasMoved) {
  const SurfacePtr cylinder =
      ToBForm(Cylinder(Frame::About({}, {0, 0, 1}), 0.02), UvBox{{0, kTwoPi}, {-0.01, 0.01}})
          .surface;
  const Path path{.curve = std::make_shared<Circle>(Frame{{0, 0, 0.004}, {0, 0, 1}}, 0.02),
                  .interval = {0.3, 2.9}};
  std::vector<Trace> traces = Trace::Of(path, std::make_shared<const Chart>(cylinder));
  ASSERT_EQ(traces.size(), 1u);
  Trace& trace = traces[0];
  const std::vector<TraceSample>& samples = trace.Samples();
  ASSERT_GE(samples.size(), 2u);
  const double t = 0.5 * (samples[0].t + samples[1].t);
  const Uv first = trace.UvInStep(0, t);
  EXPECT_NEAR(Distance(cylinder->Point(first), path.curve->Point(t)), 0, 1e-12);
  EXPECT_EQ(trace.UvInStep(0, t), first);
  trace.Shift({kTwoPi, 0});
  const Uv moved = trace.UvInStep(0, t);
  EXPECT_NEAR(moved.u, first.u + kTwoPi, 1e-12);
  EXPECT_NEAR(moved.v, first.v, 1e-12);
}

}  // namespace
}  // namespace standin
