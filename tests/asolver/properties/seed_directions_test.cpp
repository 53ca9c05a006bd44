// Exact seed directions that the grouping of face directions snaps onto.

#include "core/asolver/properties/seed_directions.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/asolver/properties/property_directory.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/relations/comparators.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

constexpr double kPi = std::numbers::pi;

// An evaluator and its directory holding the given directions, as the grouping leaves them.
class SeedDirectionsTest : public support::KernelTest {
 protected:
  SeedDirectionsTest() : saved_(ThreadRelationTolerances()) { ThreadRelationTolerances() = {}; }
  ~SeedDirectionsTest() override { ThreadRelationTolerances() = saved_; }

  // The directions added as seeds.
  std::vector<MX_VECTOR_t> Seeds(const std::vector<MX_VECTOR_t>& directions, int version) {
    NormalEvaluator evaluator(version);
    for (const MX_VECTOR_t& direction : directions) {
      int id = 0;
      evaluator.AddDirection(direction, id);
    }
    NormalPropertyDirectory directory(version);
    directory.Insert(evaluator);
    std::vector<int> ids;
    std::set<int> eligible;
    std::map<int, int> category;
    std::map<int, std::set<int>> faces;
    EXPECT_TRUE(AddSeedDirections(version, ids, eligible, evaluator, directory, category, faces));
    EXPECT_TRUE(directory.ParallelMode());
    std::vector<MX_VECTOR_t> seeds;
    for (const int id : ids) {
      EXPECT_GT(id, static_cast<int>(directions.size()));
      EXPECT_EQ(category[id], kSeedCategory);
      EXPECT_TRUE(faces.at(id).empty());
      EXPECT_TRUE(eligible.contains(id));
      seeds.push_back(evaluator.GetDirection(id));
      std::vector<int> found;
      directory.FindNearDirection(seeds.back(), 1e-9, found);
      EXPECT_TRUE(std::find(found.begin(), found.end(), id) != found.end());
    }
    return seeds;
  }

  static MX_VECTOR_t InPlane(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

 private:
  RelationTolerances saved_;
};

TEST_F(SeedDirectionsTest, AddsTheAxesThatDirectionsAlmostHave) {
  EXPECT_TRUE(Seeds({{0.3, 0.4, 0.5}}, 0).empty());
  const auto near = Seeds({{1e-9, 0, 1}, {0, 0, -1}}, 370000);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].z, 1.0);
  EXPECT_TRUE(Seeds({{1e-6, 0, 1}}, 370000).empty());
}

TEST_F(SeedDirectionsTest, AddsASinglePerpendicularDirectionOnlyInEarlyReleases) {
  const MX_VECTOR_t single = InPlane(0.3);
  for (const auto& [version, added] :
       {std::pair{380001, 1u}, std::pair{380004, 0u}, std::pair{0, 0u}, std::pair{370000, 0u}}) {
    EXPECT_EQ(Seeds({single}, version).size(), added) << version;
  }
}

TEST_F(SeedDirectionsTest, PairsRunsAtARightAngleAroundASeed) {
  // About the z axis the plane's reference is x. The member nearest the middle of the overlap is
  // taken, with its right angle, not the angles' mean.
  const auto seeds = Seeds({InPlane(0.3), InPlane(0.3 + 2e-5), InPlane(0.3 + kPi / 2)}, 0);
  ASSERT_EQ(seeds.size(), 2u);
  const auto near = [](const MX_VECTOR_t& v, double angle) {
    const MX_VECTOR_t w = InPlane(angle);
    return std::fabs(std::fabs(v.x * w.x + v.y * w.y) - 1) < 1e-12;
  };
  EXPECT_TRUE(near(seeds[0], 0.3 + kPi / 2) || near(seeds[1], 0.3 + kPi / 2));
  EXPECT_TRUE(near(seeds[0], 0.3) || near(seeds[1], 0.3) || near(seeds[0], 0.3 + 2e-5) ||
              near(seeds[1], 0.3 + 2e-5));
}

TEST_F(SeedDirectionsTest, AddsNoTwoSeedsWithinTheTolerance) {
  // Clusters round the z axis at many angles, each of a few near directions.
  std::vector<MX_VECTOR_t> directions;
  for (int cluster = 0; cluster < 40; ++cluster) {
    for (const double offset : {0.0, 2e-5, 4e-5})
      directions.push_back(InPlane(0.07 * cluster + offset));
  }
  const auto seeds = Seeds(directions, 0);
  EXPECT_GT(seeds.size(), 10u);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::vector<MX_VECTOR_t> others(seeds.begin() + i + 1, seeds.end());
    EXPECT_TRUE(IsFarFromDirections(seeds[i], others, ThreadRelationTolerances().angular)) << i;
  }
}

TEST_F(SeedDirectionsTest, FindsTheValueNearestTheMiddle) {
  const std::vector<double> values{0.1, 0.2, 0.3, 0.4};
  EXPECT_EQ(FindValueClosestToMid(values, 0, 4, 0.5, 0.6), -1);
  EXPECT_EQ(FindValueClosestToMid(values, 0, 4, 0.1, 0.3), 1);
  EXPECT_EQ(FindValueClosestToMid(values, 0, 4, 0.2, 0.3), 1);  // equally far: the earlier
  EXPECT_EQ(FindValueClosestToMid(values, 2, 2, 0.0, 1.0), -1);
  EXPECT_TRUE(IsFarFromDirections({1, 0, 0}, {}, 1e-4));
  EXPECT_FALSE(IsFarFromDirections({1, 0, 0}, {{-1, 1e-5, 0}}, 1e-4));
  EXPECT_TRUE(IsFarFromDirections({1, 0, 0}, {{0, 1, 0}}, 1e-4));
}

}  // namespace
}  // namespace mendrix
