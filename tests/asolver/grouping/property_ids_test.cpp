// The property ids of a grouping: distinct working surfaces, categories, eligibility and size
// weights.

#include "core/asolver/grouping/property_ids.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/surface_attribs.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using PropertyIds = support::KernelTest;

// Receives what CollectFaceSurfaces gathers, which the tests then hand on to ExtractPropertyIds
// and ComputeIdWeights. The maps are keyed by surface, so a surface carried by two faces has a
// single origin but a set of two faces.
struct Collected {
  std::vector<int> surfaces;
  std::set<int> fixed, guarded;
  std::map<int, std::set<int>> surfaceFaces;
  std::map<int, int> origin;
};

TEST_F(PropertyIds, SurfacesComeOnceWithTheirFacesCategoryAndEligibility) {
  const std::vector<int> faces = support::Ask(MX_BODY_ask_faces, support::Block(0.1, 0.1, 0.1));
  const MX_SURF_t shared = support::Get(MX_FACE_ask_surf, faces[0]);
  // The second face is recorded to carry the first one's plane; the third's record forbids it.
  FaceSimpSurfAttrib(faces[1]).Set(shared, true, 5);
  FaceSimpSurfAttrib(faces[2]).Set(support::Get(MX_FACE_ask_surf, faces[2]), true, 1);
  Collected c;
  // Face 0 is fixed and face 1 guarded, yet both carry the shared plane, so that plane has a claim
  // to both categories and fixed has to win below. The sharing also leaves five surfaces for six
  // faces.
  ASSERT_TRUE(CollectFaceSurfaces(faces, {faces[0]}, {faces[1], faces[3]}, c.surfaces, c.fixed,
                                  c.guarded, c.surfaceFaces, c.origin));
  ASSERT_EQ(c.surfaces.size(), 5u);
  EXPECT_EQ(c.surfaces.front(), shared);
  EXPECT_EQ(c.surfaceFaces[shared], (std::set<int>{faces[0], faces[1]}));
  EXPECT_EQ(c.origin[shared], 5) << "the later face decides";

  NormalEvaluator evaluator(0);
  std::vector<int> ids;
  std::map<int, int> category;
  std::set<int> eligible;
  ASSERT_TRUE(ExtractPropertyIds(c.surfaces, c.fixed, c.guarded, evaluator, ids, category, c.origin,
                                 eligible));
  EXPECT_EQ(ids, c.surfaces);
  const MX_SURF_t guardedOnly = support::Get(MX_FACE_ask_surf, faces[3]);
  EXPECT_EQ(category,
            (std::map<int, int>{{shared, kPropertyFixed}, {guardedOnly, kPropertyGuarded}}));
  // Origin 5 does not suit directions, nor does 1; the faces' own surfaces do.
  EXPECT_EQ(eligible.size(), 3u);
  EXPECT_FALSE(eligible.contains(shared));
  // Surfaces are listed by first appearance, so index 1 is the third face's plane, whose origin is
  // 1.
  EXPECT_FALSE(eligible.contains(c.surfaces[1]));
}

TEST_F(PropertyIds, WeightsGoBySizeThenNearnessAndFacelessIdsWeighMost) {
  const std::vector<int> faces = support::Ask(MX_BODY_ask_faces, support::Block(0.1, 0.1, 0.1));
  Collected c;
  CollectFaceSurfaces(faces, {}, {}, c.surfaces, c.fixed, c.guarded, c.surfaceFaces, c.origin);
  NormalEvaluator evaluator(0);
  std::vector<int> ids;
  std::map<int, int> category;
  std::set<int> eligible;
  ExtractPropertyIds(c.surfaces, {}, {}, evaluator, ids, category, c.origin, eligible);
  std::vector<int> seeds;
  for (int k = 0; k < 3; ++k) {
    int seed = 0;
    // Adding the same direction three times gives three separate ids. The empty face sets recorded
    // for them below make them the faceless ids of this test.
    evaluator.AddDirection({1, 0, 0}, seed);
    ids.push_back(seed);
    seeds.push_back(seed);
    c.surfaceFaces[seed] = {};
  }
  std::map<int, double> weights;
  ASSERT_TRUE(ComputeIdWeights(ids, evaluator, c.surfaceFaces, weights));

  // Every square face has the same quantised diagonal; the tie-break lies in [1e-7, 1e-5].
  const double diagonal = std::ldexp(std::round(std::ldexp(std::sqrt(0.02), 16)), -16);
  double heaviest = 0.0;
  for (const int surface : c.surfaces) {
    EXPECT_LE(weights[surface], diagonal - 1e-7);
    EXPECT_GE(weights[surface], diagonal - 1e-5 - 1e-15);
    heaviest = std::max(heaviest, weights[surface]);
  }
  for (int k = 1; k <= 3; ++k) {
    // The three ids weigh 1.0125, 1.025 and 1.0375 times the heaviest face, so they sort ahead of
    // the faces and in reverse order of their addition.
    EXPECT_DOUBLE_EQ(weights[seeds[k - 1]], heaviest + k * 0.05 * heaviest / 4);
  }

  SortIdsByWeight(ids, weights);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3),
            (std::vector<int>{seeds[2], seeds[1], seeds[0]}));
  // Among the faces, the one whose box centre lies nearest the fixed point comes first.
  const MX_VECTOR_t reference{0.123239423985, -0.22364826487, 0.015858395830958};
  // Each surface here has exactly one face, so the first entry of its set gives the box to
  // measure. The point above has to equal the one the weights are measured from.
  const auto distance = [&](int surface) {
    MX_BOX_t box{};
    ToMXApi::Topol::FindBox(*c.surfaceFaces[surface].begin(), box);
    return Distance(BoxCentre(box), reference);
  };
  for (std::size_t i = 3; i + 1 < ids.size(); ++i) {
    EXPECT_LT(distance(ids[i]), distance(ids[i + 1]));
    EXPECT_GT(weights[ids[i]], weights[ids[i + 1]]);
  }
}

}  // namespace
}  // namespace mendrix
