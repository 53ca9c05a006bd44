// MND_SURF_heal_trim_data, through the shared library alone: short, coincident and spiking
// SP-curves go, crossing neighbours are trimmed and small gaps closed, and the loops and sets come
// back numbered from 1.
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "support/geometry.h"
#include "support/kernel_test.h"

namespace {

using namespace support;
using ::testing::Each;
using ::testing::ElementsAre;

// The sizes below are chosen around this value: the curve to be deleted is 5e-7 long, half of it,
// the narrow gap is 5e-6, five times it, and the wide gap is 1e-4, a hundred times it.
constexpr double kTolerance = 1e-6;

// The ends of a straight SP-curve, in the parameters of the surface rather than in space.
struct Segment {
  MX_UV_t from;
  MX_UV_t to;
};

// The unit square in parameter space, anticlockwise from the origin.
std::vector<Segment> Square(double size = 1.0, MX_UV_t corner = {0, 0}) {
  const double u = corner.u, v = corner.v;
  // Each side starts from the same expressions that the previous one ended on, so an unchanged
  // square has no gaps. Tests replace sides by index, so their order matters.
  return {{{u, v}, {u + size, v}},
          {{u + size, v}, {u + size, v + size}},
          {{u + size, v + size}, {u, v + size}},
          {{u, v + size}, {u, v}}};
}

double Distance(MX_VECTOR_t a, MX_VECTOR_t b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t is = MX_LOGICAL_false;
  EXPECT_OK(MX_ENTITY_is(entity, &is));
  return is == MX_LOGICAL_true;
}

class TrimDataHeal : public KernelTest {
 protected:
  // A copy of the output, so that the kernel's arrays can be freed before a test looks at it. On
  // an error only the code is filled in and the vectors stay empty.
  struct Healed {
    int code = -1;
    std::vector<MX_CURVE_t> spcurves;
    std::vector<MX_INTERVAL_t> intervals;
    std::vector<int> loops;
    std::vector<int> sets;
  };

  // Appends the segments as SP-curves of one loop and set.
  void Add(const std::vector<Segment>& segments, int loop = 1, int set = 1) {
    // The four arrays run in parallel: entry i of each describes the same curve, so they must grow
    // and be cleared together.
    for (const Segment& segment : segments) {
      const MX_CURVE_t spcurve = NewSpCurve(surf_, {segment.from, segment.to});
      spcurves_.push_back(spcurve);
      intervals_.push_back(CurveInterval(spcurve));
      loops_.push_back(loop);
      sets_.push_back(set);
    }
  }

  // The member arrays are not updated from the result. After a successful call they may hold tags
  // of deleted curves, so a test clears them before it adds the next loop.
  Healed Heal() {
    const std::vector<MX_CURVE_t> spcurves = spcurves_;
    const std::vector<int> loops = loops_, sets = sets_;
    const MX_SURF_trim_data_t given{static_cast<int>(spcurves_.size()), spcurves_.data(),
                                    intervals_.data(), loops_.data(), sets_.data()};
    MX_SURF_trim_data_t healed{};
    Healed result;
    result.code = MND_SURF_heal_trim_data(surf_, given, kTolerance, &options_, &healed);
    // The caller's arrays are only read.
    EXPECT_EQ(spcurves_, spcurves);
    EXPECT_EQ(loops_, loops);
    EXPECT_EQ(sets_, sets);
    if (result.code != MND_ERROR_no_errors) return result;
    const int count = healed.n_spcurves;
    result.spcurves.assign(healed.spcurves, healed.spcurves + count);
    result.intervals.assign(healed.intervals, healed.intervals + count);
    result.loops.assign(healed.trim_loop, healed.trim_loop + count);
    result.sets.assign(healed.trim_set, healed.trim_set + count);
    // The output arrays are the caller's to free, which is why the vectors are filled first. They
    // may be null only when the count is zero.
    for (void* array :
         {static_cast<void*>(healed.spcurves), static_cast<void*>(healed.intervals),
          static_cast<void*>(healed.trim_loop), static_cast<void*>(healed.trim_set)}) {
      EXPECT_TRUE(count == 0 || array != nullptr);
      EXPECT_OK(MX_MEMORY_free(array));
    }
    return result;
  }

  MX_VECTOR_t Start(const Healed& healed, size_t i) const {
    return CurvePoint(healed.spcurves[i], healed.intervals[i].low);
  }
  MX_VECTOR_t End(const Healed& healed, size_t i) const {
    return CurvePoint(healed.spcurves[i], healed.intervals[i].high);
  }
  MX_VECTOR_t At(MX_UV_t uv) const { return SurfPoint(surf_, uv); }

  MX_SURF_t surf_ = NewPlane({0, 0, 0}, {0, 0, 1});
  MND_SURF_heal_trim_data_o_t options_ = MND_SURF_heal_trim_data_o_defaults;
  std::vector<MX_CURVE_t> spcurves_;
  std::vector<MX_INTERVAL_t> intervals_;
  std::vector<int> loops_;
  std::vector<int> sets_;
};

TEST_F(TrimDataHeal, DeletesAShortSPCurveAndNumbersFromOne) {
  std::vector<Segment> loop = Square();
  // The first side stops short of its corner, where a tiny curve takes over.
  loop[0].to = {1 - 5e-7, 0};
  loop.insert(loop.begin() + 1, Segment{{1 - 5e-7, 0}, {1, 0}});
  // Five curves go in as loop 7 of set 3; four must come back, as loop 1 of set 1.
  Add(loop, 7, 3);
  const MX_CURVE_t tiny = spcurves_[1];
  const Healed healed = Heal();
  ASSERT_EQ(healed.code, MND_ERROR_no_errors);
  ASSERT_EQ(healed.spcurves.size(), 4u);
  EXPECT_THAT(healed.loops, Each(1));
  EXPECT_THAT(healed.sets, Each(1));
  EXPECT_FALSE(Exists(tiny));
  // The gap that it leaves is closed.
  EXPECT_LT(Distance(End(healed, 0), Start(healed, 1)), kTolerance);
}

TEST_F(TrimDataHeal, RemovesAnOutAndBackSpikeOnlyWhenAsked) {
  // Goes out from u = 1 to 1.2 and returns by the given length. With 0.2 the spike ends at the
  // corner again; with 0.1 it stops at u = 1.1, and the next side, pushed to index 3 by the
  // insertion, starts there to keep the loop joined.
  const auto spiked = [](double back) {
    std::vector<Segment> loop = Square();
    loop.insert(loop.begin() + 1,
                {Segment{{1, 0}, {1.2, 0.0}}, Segment{{1.2, 0}, {1.2 - back, 0}}});
    loop[3].from = {1.2 - back, 0};
    return loop;
  };
  options_.remove_intersections = MX_LOGICAL_false;
  options_.close_gaps = MX_LOGICAL_false;
  Add(spiked(0.2));
  EXPECT_EQ(Heal().spcurves.size(), 4u);

  // Only a flag of exactly 1 is set.
  options_.remove_spikes = 2;
  spcurves_.clear(), intervals_.clear(), loops_.clear(), sets_.clear();
  Add(spiked(0.2));
  EXPECT_EQ(Heal().spcurves.size(), 6u);

  // A shorter way back lies on the way out, and goes as the shorter of two coincident curves
  // before spikes are looked for.
  options_.remove_spikes = MX_LOGICAL_true;
  spcurves_.clear(), intervals_.clear(), loops_.clear(), sets_.clear();
  Add(spiked(0.1));
  const MX_CURVE_t back = spcurves_[2];
  const Healed cut = Heal();
  ASSERT_EQ(cut.spcurves.size(), 5u);
  EXPECT_FALSE(Exists(back));
}

TEST_F(TrimDataHeal, TrimsCrossingsAndClosesOnlyNarrowGaps) {
  struct Case {
    const char* what;
    bool onSphere;
    Segment first, second;          // replace the first two sides of the square
    MX_UV_t firstEnd, secondStart;  // where they should end and start
  };
  // In the overshoot the first side runs on to u = 1.01 and the second starts at v = -0.01, so
  // they cross at (1, 0) and both are cut back to it. The gap g that closes on the plane is
  // expected to stay open on the sphere.
  const double g = 5e-6, wide = 1e-4;
  const Case cases[] = {
      {"overshoot", false, {{0, 0}, {1.01, 0}}, {{1, -0.01}, {1, 1}}, {1, 0}, {1, 0}},
      {"narrow gap", false, {{0, 0}, {1 - g, 0}}, {{1, 0}, {1, 1}}, {1, 0}, {1, 0}},
      {"wide gap", false, {{0, 0}, {1 - wide, 0}}, {{1, 0}, {1, 1}}, {1 - wide, 0}, {1, 0}},
      {"sphere overshoot",
       true,
       {{0, 0}, {0.51, 0}},
       {{0.5, -0.01}, {0.5, 0.5}},
       {0.5, 0},
       {0.5, 0}},
      {"sphere gap", true, {{0, 0}, {0.5 - g, 0}}, {{0.5, 0}, {0.5, 0.5}}, {0.5 - g, 0}, {0.5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    surf_ = c.onSphere ? NewSphere({0, 0, 0}, 1.0) : NewPlane({0, 0, 0}, {0, 0, 1});
    spcurves_.clear(), intervals_.clear(), loops_.clear(), sets_.clear();
    // The second side ends at (0.5, 0.5) on the sphere, so the square shrinks to match and the
    // remaining sides still join.
    std::vector<Segment> loop = Square(c.onSphere ? 0.5 : 1.0);
    loop[0] = c.first;
    loop[1] = c.second;
    Add(loop);
    const Healed healed = Heal();
    ASSERT_EQ(healed.code, MND_ERROR_no_errors);
    ASSERT_EQ(healed.spcurves.size(), 4u);
    // The bound is fifty times smaller than g, so a gap left open cannot pass for a closed one.
    EXPECT_LT(Distance(End(healed, 0), At(c.firstEnd)), 1e-7);
    EXPECT_LT(Distance(Start(healed, 1), At(c.secondStart)), 1e-7);
  }
}

TEST_F(TrimDataHeal, StartsALoopForEverySet) {
  // Both squares are given as loop 1; the change of set alone must start loop 2.
  Add(Square(), 1, 1);
  Add(Square(0.5, {2, 0}), 1, 2);
  const Healed healed = Heal();
  ASSERT_EQ(healed.code, MND_ERROR_no_errors);
  EXPECT_THAT(healed.loops, ElementsAre(1, 1, 1, 1, 2, 2, 2, 2));
  EXPECT_THAT(healed.sets, ElementsAre(1, 1, 1, 1, 2, 2, 2, 2));

  spcurves_.clear(), intervals_.clear(), loops_.clear(), sets_.clear();
  const Healed empty = Heal();
  ASSERT_EQ(empty.code, MND_ERROR_no_errors);
  EXPECT_TRUE(empty.spcurves.empty());
}

TEST_F(TrimDataHeal, RefusesBadValuesAndLayouts) {
  Add(Square());
  options_.o_t_version = 4;
  EXPECT_EQ(Heal().code, MND_ERROR_bad_value);
  options_ = MND_SURF_heal_trim_data_o_defaults;
  // NaN compares false with every bound, so a plain test for a value below a limit would let it
  // through.
  options_.min_length = std::nan("");
  EXPECT_EQ(Heal().code, MND_ERROR_bad_value);
  options_ = MND_SURF_heal_trim_data_o_defaults;
  // A line in space is a curve but not an SP-curve. It stands third, so checking the first entry
  // alone would miss it.
  spcurves_[2] = NewLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Heal().code, MND_ERROR_wrong_entity);
}

}  // namespace
