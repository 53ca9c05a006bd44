// The edge healer's direction and radius entries give the first match that a scan from the front
// gives, on values at and around the tolerances.
#include "core/asolver/edges/value_directories.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/relations/comparators.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Matches(RelationResult result) {
  return result == RelationResult::kExact || result == RelationResult::kCorrectable;
}

// The scans that the entries stand for.
std::size_t ScanDirections(const std::vector<MX_VECTOR_t>& list, const MX_VECTOR_t& direction) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Matches(CheckAngleRelation(direction, list[i], 0.0))) return i;
  }
  return kNone;
}

std::size_t ScanRadii(const std::vector<double>& list, std::size_t count, double radius) {
  for (std::size_t i = 0; i < count && i < list.size(); ++i) {
    if (Matches(CheckRadiusRelation(radius, list[i]))) return i;
  }
  return kNone;
}

// Where in the entries the one found is.
template <typename Entries, typename T>
std::size_t IndexIn(const Entries& entries, const T* found) {
  return found ? static_cast<std::size_t>(found - entries.Entries().data()) : kNone;
}

class ValueDirectories : public testing::Test {
 protected:
  ~ValueDirectories() override { ThreadRelationTolerances() = {}; }
  std::mt19937 random_{20261230};

  double Uniform(double lo, double hi) { return std::uniform_real_distribution(lo, hi)(random_); }
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
};

TEST_F(ValueDirectories, FindTheFirstEnteredMatchNotTheNearest) {
  ThreadRelationTolerances().angular = 1e-6;
  DirectionEntries directions(0);
  const std::vector<MX_VECTOR_t> list{{0, 0, 1}, {1e-7, 0, -1}, {0, 0, 1}, {1, 0, 0}, {}};
  for (const MX_VECTOR_t& d : list) directions.Append(d);
  // The opposite of the first within the tolerance; equal values entered twice; a zero entry,
  // which the comparator finds parallel to everything.
  const std::vector<std::pair<MX_VECTOR_t, std::size_t>> cases{
      {{9e-7, 0, -1}, 0}, {{0, 0, 3}, 0}, {{-1, 2e-7, 0}, 3}, {{0, 1, 0}, 4}, {{}, 0}};
  for (const auto& [query, expected] : cases) {
    EXPECT_EQ(ScanDirections(list, query), expected);
    EXPECT_EQ(IndexIn(directions, directions.FindFirst(query)), expected);
  }

  ThreadRelationTolerances().radius = 1e-6;
  RadiusEntries radii;
  const std::vector<double> values{5.0 + 4e-6, 5.0, 5.0, 0.0, 3e-9, kNaN, kInfinity, 2.0};
  for (const double r : values) radii.Append(r);
  struct RadiusCase {
    double radius;
    std::size_t count;
    std::size_t expected;
  };
  // Entry 1 is nearer to 5, but entry 0 is within the tolerance and was entered first. Below the
  // least radius only differences under the linear resolution count. The count leaves out later
  // entries.
  const std::vector<RadiusCase> radiusCases{{5.0, 8, 0},           {5.0 - 2e-6, 8, 1}, {-5.0, 8, 0},
                                            {4e-9, 8, 3},          {2.0, 7, kNone},    {2.0, 8, 7},
                                            {kInfinity, 8, kNone}, {kNaN, 8, kNone}};
  for (const RadiusCase& c : radiusCases) {
    EXPECT_EQ(ScanRadii(values, c.count, c.radius), c.expected) << c.radius;
    EXPECT_EQ(IndexIn(radii, radii.FindFirst(c.radius, c.count)), c.expected) << c.radius;
  }
}

// Directions turned from a few bases by angles at and around the tolerance, of several lengths and
// either sense, entered and asked for in turn, with an entry of no direction late in the run.
TEST_F(ValueDirectories, DirectionsFindWhatTheScanFinds) {
  for (const double tolerance : {1e-6, 1e-4, kAngularResolution, 1e-13, 0.7}) {
    ThreadRelationTolerances().angular = tolerance;
    const double reach = std::max(tolerance, kAngularResolution);
    std::vector<MX_VECTOR_t> bases{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 5; ++k) {
      bases.push_back(UnitVector({Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)}));
    }
    const std::vector<double> turns{
        0.0, 0.5 * reach, reach * (1 - 1e-9), reach, reach * (1 + 1e-9), 2 * reach, 1.5e-5, 3e-4};
    DirectionEntries entries(0);
    std::vector<MX_VECTOR_t> list;
    for (int step = 0; step < 1500; ++step) {
      MX_VECTOR_t direction{};
      if (step == 1200) {
        direction = {};
      } else if (step == 1300) {
        direction = {kNaN, 0, 1};
      } else {
        const MX_VECTOR_t base = bases[Pick(bases.size())];
        const MX_VECTOR_t across = UnitVector(
            Cross(base, PerpendicularUnitVector(base) + MX_VECTOR_t{0, Uniform(0, 1), 0}));
        const double turn = turns[Pick(turns.size())];
        const MX_VECTOR_t turned = std::cos(turn) * base + std::sin(turn) * across;
        const double lengths[] = {1.0, 1e-3, 7.0, -1.0};
        direction = lengths[Pick(4)] * turned;
      }
      ASSERT_EQ(IndexIn(entries, entries.FindFirst(direction)), ScanDirections(list, direction))
          << "tolerance " << tolerance << ", step " << step;
      // Matched values are entered too, so that near and equal entries pile up.
      if (Pick(3) != 0 || step >= 1200) {
        entries.Append(direction);
        list.push_back(direction);
      }
    }
  }
}

// Radii at and around the relative tolerance and the linear resolution of earlier ones, near zero,
// negative, not finite, and asked of a leading part of the entries.
TEST_F(ValueDirectories, RadiiFindWhatTheScanFinds) {
  for (const double tolerance : {1e-6, 1e-4, 1e-12, 0.0, 2.0}) {
    ThreadRelationTolerances().radius = tolerance;
    const std::vector<double> bases{1.0, 5.0, 0.003, 2e-8, 5e-9, 0.0, 1e6};
    const std::vector<double> steps{0.0, 0.5, 1 - 1e-9, 1.0, 1 + 1e-9, 2.0};
    RadiusEntries entries;
    std::vector<double> list;
    for (int step = 0; step < 3000; ++step) {
      double radius = bases[Pick(bases.size())];
      const double sign = Pick(2) ? 1.0 : -1.0;
      switch (Pick(4)) {
        case 0: radius *= 1 + sign * tolerance * steps[Pick(steps.size())]; break;
        case 1: radius += sign * kLinearResolution * steps[Pick(steps.size())]; break;
        case 2: radius = -radius; break;
        default: break;
      }
      if (step == 2000) radius = kNaN;
      if (step == 2100) radius = kInfinity;
      const std::size_t count = list.empty() ? 0 : Pick(list.size() + 1);
      ASSERT_EQ(IndexIn(entries, entries.FindFirst(radius, count)), ScanRadii(list, count, radius))
          << "tolerance " << tolerance << ", step " << step << ", radius " << radius;
      if (Pick(3) != 0) {
        entries.Append(radius);
        list.push_back(radius);
      }
    }
  }
}

}  // namespace
}  // namespace mendrix
