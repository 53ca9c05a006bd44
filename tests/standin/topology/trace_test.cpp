// Traces of paths in a surface's parameter plane.
#include "topology/domain/trace.h"

#include <algorithm>
#include <cmath>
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

// Winding numbers look only at the steps that a trace gives for the ray's line: each step whose
// chord, grown by its bulge, holds a value must be among them wherever the trace has been moved, or
// crossings go uncounted.
TEST(Trace, GivesEachStepWhoseBulgeReachesAValue) {
  const SurfacePtr cylinder =
      ToBForm(Cylinder(Frame::About({}, {0, 0, 1}), 0.02), UvBox{{0, kTwoPi}, {-0.05, 0.05}})
          .surface;
  // It lies on the cylinder, in a plane at 45 degrees to its axis.
  const Vec3 across{1, 0, -1};
  const Frame tilted{{0, 0, 0.001}, Unit(Vec3{1, 0, 1}), Unit(across)};
  const Path path{.curve = std::make_shared<Ellipse>(tilted, 0.02 * Length(across), 0.02),
                  .interval = {0.1, 6.1}};
  std::vector<Trace> traces = Trace::Of(path, std::make_shared<const Chart>(cylinder));
  ASSERT_EQ(traces.size(), 1u);
  Trace& trace = traces[0];
  ASSERT_GT(trace.StepCount(), 16);
  const auto expectGiven = [&] {
    const std::vector<TraceSample>& samples = trace.Samples();
    bool bulges = false;
    std::ptrdiff_t fewestLeftOut = trace.StepCount();
    for (int step = 0; step < trace.StepCount(); ++step) {
      const TraceSample& from = samples[step];
      bulges = bulges || !(from.bulge == Uv{});
      for (const ParamDir dir : kParamDirs) {
        const Interval reach =
            Interval::Between(from.uv[dir], samples[step + 1].uv[dir]).Grown(from.bulge[dir]);
        for (const double value : {reach.low, reach.Middle(), reach.high}) {
          std::vector<int> given;
          trace.ForEachStepReaching(dir, value, [&](int index) { given.push_back(index); });
          EXPECT_NE(std::ranges::find(given, step), given.end()) << step << " " << value;
          fewestLeftOut = std::min(fewestLeftOut, trace.StepCount() - std::ssize(given));
        }
      }
    }
    EXPECT_TRUE(bulges);
    // Not every step, or nothing is gained.
    EXPECT_GT(fewestLeftOut, 0);
  };
  expectGiven();
  trace.Shift({-kTwoPi, 0.003});
  expectGiven();
}

// A circle that passes through a sphere's pole, or a hair off it, and ends just past it, within its
// vertex's reach: the trace ends on the pole, arriving as the circle does from afar. Next to the
// pole the feet swing round it, and they say nothing of the way the path comes in.
TEST(Trace, EndsOnAPoleThatItRunsPastTheWayItArrives) {
  constexpr double kRadius = 0.002;
  const SurfacePtr sphere = std::make_shared<Sphere>(Frame{}, kRadius);
  const auto chart = std::make_shared<const Chart>(sphere);
  for (const double offset : {0.0, 7e-8}) {
    SCOPED_TRACE(offset);
    const double radius = std::sqrt(kRadius * kRadius - offset * offset);
    // It runs in the plane x = offset, nearest the south pole at 0, coming in from y < 0.
    const auto circle =
        std::make_shared<Circle>(Frame{{offset, 0, 0}, {1, 0, 0}, {0, 0, -1}}, radius);
    const double past = 1.6e-7 / radius;
    const Path path{.curve = circle,
                    .interval = {-5e-3, past},
                    .start = Corner{.position = circle->Point(-5e-3)},
                    .end = Corner{.position = circle->Point(past), .precision = 3e-7}};
    const std::vector<Trace> traces = Trace::Of(path, chart);
    ASSERT_EQ(traces.size(), 1u);
    const std::vector<TraceSample>& samples = traces[0].Samples();
    ASSERT_TRUE(samples.back().onPole);
    EXPECT_NEAR(samples.back().uv.v, -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(std::remainder(samples.back().uv.u - 1.5 * std::numbers::pi, kTwoPi), 0, 0.1);
  }
}

}  // namespace
}  // namespace standin
