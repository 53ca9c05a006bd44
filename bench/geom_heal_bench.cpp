// The growth with size of geometry healing: a creased B-surface with ten times the control points,
// and the trim data of a loop with ten times the curves.
#include <cmath>
#include <numbers>
#include <vector>

#include <mendrix/heal.h>
#include <vormel/memory.h>

#include "figure.h"
#include "support/geometry.h"

namespace {

// A profile of straight spans of three control points each that turns by `sharp` at the middle
// knot and by a hair at every other.
std::vector<MX_VECTOR_t> Profile(int spans, double sharp) {
  std::vector<MX_VECTOR_t> points{{0, 0, 0}};
  double heading = 0.0;
  for (int span = 0; span < spans; ++span) {
    const MX_VECTOR_t start = points.back();
    for (const double share : {1.0 / 3, 2.0 / 3, 1.0}) {
      points.push_back(
          {start.x + share * std::cos(heading), 0.0, start.z + share * std::sin(heading)});
    }
    heading += span == spans / 2 ? sharp : (span % 2 ? 3e-5 : -3e-5);
  }
  return points;
}

std::vector<double> CornerKnots(int spans) {
  std::vector<double> knots = {0, 0, 0, 0};
  for (int span = 1; span <= spans; ++span) {
    const double end = span;
    knots.insert(knots.end(), {end, end, end});
  }
  knots.push_back(knots.back());
  return knots;
}

MX_SURF_t CreasedSurf(int uSpans, int vSpans) {
  const std::vector<MX_VECTOR_t> u = Profile(uSpans, 0.5), v = Profile(vSpans, 0.5);
  support::BSurfData data;
  for (const MX_VECTOR_t& a : u) {
    std::vector<MX_VECTOR_t> row;
    for (const MX_VECTOR_t& b : v) row.push_back({a.x, b.x, a.z + b.z});
    data.vertices.push_back(row);
  }
  data.uKnots = CornerKnots(uSpans);
  data.vKnots = CornerKnots(vSpans);
  return support::NewBSurfOf(data);
}

double SecondsToHealSurf(int uSpans, int vSpans) {
  MX_SURF_t surf = 0;
  return bench::SecondsInNewSessions([&] { surf = CreasedSurf(uSpans, vSpans); },
                                     [&] {
                                       const MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
                                       int count = 0;
                                       MX_GEOM_t* geoms = nullptr;
                                       MND_GEOM_heal(surf, &options, &count, &geoms);
                                       MX_MEMORY_free(geoms);
                                     });
}

// 13 x 13 control points, and 40 x 43.
const bench::Figure kSurfHeal("geometry heal, a B-surface with 10 times the control points",
                              bench::AtMost(13),
                              [] { return SecondsToHealSurf(13, 14) / SecondsToHealSurf(4, 4); });

// A polygon of SP-curves round the unit circle in parameter space, with every tenth side stopping
// short of its corner and every twentieth corner holding a curve below the minimum length.
struct Loop {
  MX_SURF_t plane = 0;
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<int> loops;
  std::vector<int> sets;
};

Loop PolygonLoop(int sides) {
  Loop loop;
  loop.plane = support::NewPlane({0, 0, 0}, {0, 0, 1});
  const auto corner = [&](int i) {
    const double angle = 2 * std::numbers::pi * i / sides;
    return MX_UV_t{std::cos(angle), std::sin(angle)};
  };
  const auto add = [&](MX_UV_t from, MX_UV_t to) {
    loop.spcurves.push_back(support::NewSpCurve(loop.plane, {from, to}));
    loop.intervals.push_back(support::CurveInterval(loop.spcurves.back()));
  };
  // The point that far back from `to` towards `from`.
  const auto back = [](MX_UV_t from, MX_UV_t to, double distance) {
    const double length = std::hypot(from.u - to.u, from.v - to.v);
    return MX_UV_t{to.u + distance * (from.u - to.u) / length,
                   to.v + distance * (from.v - to.v) / length};
  };
  for (int i = 0; i < sides; ++i) {
    const MX_UV_t from = corner(i), to = corner(i + 1);
    if (i % 10 == 5) {
      add(from, back(from, to, 5e-6));
    } else if (i % 20 == 10) {
      const MX_UV_t before = back(from, to, 5e-7);
      add(from, before);
      add(before, to);
    } else {
      add(from, to);
    }
  }
  loop.loops.assign(loop.spcurves.size(), 1);
  loop.sets.assign(loop.spcurves.size(), 1);
  return loop;
}

double SecondsToHealTrimData(int sides) {
  Loop loop;
  return bench::SecondsInNewSessions(
      [&] { loop = PolygonLoop(sides); },
      [&] {
        const MX_SURF_trim_data_t given{static_cast<int>(loop.spcurves.size()),
                                        loop.spcurves.data(), loop.intervals.data(),
                                        loop.loops.data(), loop.sets.data()};
        const MND_SURF_heal_trim_data_o_t options = MND_SURF_heal_trim_data_o_defaults;
        MX_SURF_trim_data_t healed{};
        MND_SURF_heal_trim_data(loop.plane, given, 1e-6, &options, &healed);
        MX_MEMORY_free(healed.spcurves);
        MX_MEMORY_free(healed.intervals);
        MX_MEMORY_free(healed.trim_loop);
        MX_MEMORY_free(healed.trim_set);
      });
}

const bench::Figure kTrimDataHeal("trim-data heal, a loop with 10 times the curves",
                                  bench::AtMost(13), [] {
                                    return SecondsToHealTrimData(400) / SecondsToHealTrimData(40);
                                  });

}  // namespace
