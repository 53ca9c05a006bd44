/*
 * Tests how sample points are produced for faces and edges: by thinning facet vertices, by laying
 * a grid over a face's parameters, or through the general entry point that picks a count itself. A
 * TestPointRequest carries the limits in and brings points and parameters back, two parameters per
 * point on a face and one on an edge. The thinning tests use hand-made facet tables, while the
 * others sample real bodies.
 */
#include "core/inspect/test_points.h"

#include <numeric>
#include <optional>
#include <vector>

#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

// Facet tables of `count` vertices, of which those listed have lost their point.
class Facets {
 public:
  explicit Facets(int count, std::vector<int> dropped = {})
      : indices_(count), points_(count), uvs_(count) {
    std::iota(indices_.begin(), indices_.end(), 0);
    for (int i = 0; i < count; ++i) {
      // The x of a point equals its vertex index, so a thinned result shows which vertices
      // survived.
      points_[i] = {static_cast<double>(i), 0, 0};
      uvs_[i] = {static_cast<double>(i), 0};
    }
    // Copied before any index is dropped, so a vertex that loses its point still has its
    // parameters.
    uvIndices_ = indices_;
    for (const int index : dropped) indices_[index] = -1;
  }

  // The tables point into this object's vectors, so the object must outlive every use of them.
  MX_TOPOL_facet_r_t Tables() {
    return {.n_vertices = static_cast<int>(indices_.size()),
            .vertex_points = indices_.data(),
            .vertex_uvs = uvIndices_.data(),
            .n_points = static_cast<int>(points_.size()),
            .points = points_.data(),
            .n_uvs = static_cast<int>(uvs_.size()),
            .uvs = uvs_.data()};
  }

 private:
  std::vector<int> indices_, uvIndices_;
  std::vector<MX_VECTOR_t> points_;
  std::vector<MX_UV_t> uvs_;
};

// The x of each point kept.
std::vector<int> Thinned(int count, int maxPoints) {
  Facets facets(count);
  TestPointRequest request{.max_points = maxPoints};
  EXPECT_OK(ThinFacetTestPoints(request, facets.Tables()));
  EXPECT_EQ(request.NTestParameters(), 2 * request.NTestPoints());
  std::vector<int> kept;
  for (const MX_VECTOR_t& point : request.test_points) kept.push_back(static_cast<int>(point.x));
  return kept;
}

using FacetThinning = OperationTest;

TEST_F(FacetThinning, DropsEveryKthVertexTowardsTheUpperBound) {
  // To get from 100 to 80, 20 must go, so every fifth vertex is dropped. Dropping every second is
  // the most that happens, so bounds of 40, 10 and 0 all leave 50: the upper bound is a target,
  // not a hard limit.
  EXPECT_EQ(Thinned(100, 80).size(), 80u);
  EXPECT_EQ(Thinned(100, 40).size(), 50u);
  EXPECT_EQ(Thinned(100, 10).size(), 50u);
  EXPECT_EQ(Thinned(100, 0).size(), 50u);
  // Five vertices already fit under 10, yet the last one is still dropped; a lone vertex is kept.
  EXPECT_EQ(Thinned(5, 10), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Thinned(1, 10), std::vector<int>{0});
  Facets gapped(4, {1});
  TestPointRequest request{.max_points = 10};
  ASSERT_OK(ThinFacetTestPoints(request, gapped.Tables()));
  // Of four vertices, one has no point and thinning takes another.
  EXPECT_EQ(request.NTestPoints(), 2);
}

TEST_F(FacetThinning, OlderReleasesDropTheFirstVertexInstead) {
  UseBehaviour(Release(26, 0, 0));
  EXPECT_EQ(Thinned(100, 80).size(), 80u);
  // Here a bound of 0 empties the result, where the current behaviour keeps half.
  EXPECT_EQ(Thinned(100, 0).size(), 0u);
  EXPECT_EQ(Thinned(5, 10), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(Thinned(1, 10).empty());
}

using TestPointGeneration = OperationTest;

TEST_F(TestPointGeneration, SamplesAGridWhereTheFaceCannotBeFaceted) {
  const MX_BODY_t sheet = RectangleSheet(0.1, 0.1);
  TestPointRequest request{.topology = Faces(sheet)[0], .min_points = 10};
  ASSERT_OK(SampleFaceUVGrid(request));
  // The grid is square, so a minimum of 10 rounds up to 4 by 4.
  EXPECT_EQ(request.NTestPoints(), 16);
  EXPECT_EQ(request.NTestParameters(), 32);
  request.min_points = 1;
  // The same request is used again: its earlier 16 points are replaced, not added to, and a single
  // point falls in the middle of the sheet.
  ASSERT_OK(SampleFaceUVGrid(request));
  ASSERT_EQ(request.NTestPoints(), 1);
  EXPECT_NEAR(request.test_points[0].x, 0.05, 1e-12);
  EXPECT_NEAR(request.test_points[0].y, 0.05, 1e-12);
}

TEST_F(TestPointGeneration, KeepsBoundaryFacetVerticesWhenTheSurfaceBoxIsUnknown) {
  const MX_BODY_t block = Block();
  const auto sampled = [&] {
    // Facets about 2 cm wide, and room for all their vertices.
    TestPointRequest request{.topology = Faces(block)[1], .max_points = 1000, .density = 2500};
    EXPECT_OK(SampleFaceFacets(request, 1.0));
    return request.NTestPoints();
  };
  const int withBox = sampled();
  EXPECT_GT(withBox, 4);
  Fail("MX_SURF_ask_uvbox", MX_ERROR_failed, {.times = kAlways});
  EXPECT_EQ(sampled(), withBox);
  // Shows that the failing call was really reached; without this, equal counts would prove
  // nothing.
  EXPECT_GT(ClearFailures(), 0);
}

TEST_F(TestPointGeneration, TakesAFacesAreaFromTheRequestWhereTheCallerHasIt) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[1];
  const auto generated = [&](std::optional<double> area) {
    TestPointRequest request{.topology = face, .max_points = 400, .min_points = 25};
    request.face_area = area;
    EXPECT_OK(GenerateTestPoints(request));
    return std::vector<MX_VECTOR_t>(request.test_points.begin(), request.test_points.end());
  };
  const std::vector<MX_VECTOR_t> asked = generated(std::nullopt);
  double area = 0.0;
  ASSERT_OK(EstimateFaceArea(face, area));
  // Read after EstimateFaceArea, so that whatever it calls is not counted against the second run,
  // which must add no mass property call.
  const int massProperties = CallCount("MX_TOPOL_eval_mass_props");
  const std::vector<MX_VECTOR_t> given = generated(area);
  EXPECT_EQ(CallCount("MX_TOPOL_eval_mass_props"), massProperties);
  ASSERT_EQ(given.size(), asked.size());
  EXPECT_GT(given.size(), 4u);
  // Compared exactly: an area handed in must lead to the very same points as one worked out
  // inside.
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(Distance(given[i], asked[i]), 0.0);
}

TEST_F(TestPointGeneration, ChoosesTheCountOfAnEdgeFromItsLength) {
  const MX_BODY_t block = Block(1, 1, 1);
  TestPointRequest request{.topology = Edges(block)[0], .density = 10};
  ASSERT_OK(GenerateTestPoints(request));
  // The request set no limits, so these were written back by the call. The number of points itself
  // is held only to 1000, one below the minimum.
  EXPECT_EQ(request.min_points, 1001);
  EXPECT_EQ(request.max_points, 1002);
  EXPECT_NEAR(request.measure, 1.0, 1e-9);
  EXPECT_GE(request.NTestPoints(), 1000);
  EXPECT_EQ(request.NTestParameters(), request.NTestPoints());
  TestPointRequest loop{.topology = Loops(block)[0]};
  EXPECT_EQ(GenerateTestPoints(loop), MX_ERROR_wrong_class);
}

}  // namespace
}  // namespace mendrix
