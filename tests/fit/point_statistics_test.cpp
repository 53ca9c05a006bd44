/*
 * Pins down the statistics of small point sets: eigenvectors of symmetric matrices, centroid and
 * moments of points and polylines, and the principal frame. Expected values are worked out by hand
 * from simple input. Conventions differ between the functions: the eigenvalues of a 3 x 3 matrix
 * ascend while the half extents of a frame descend, and moments of points are plain sums while
 * those of a polyline are divided by its length.
 */
#include <gmock/gmock.h>

#include "core/fit/covariance.h"
#include "core/fit/principal_frame.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;

TEST(PointStatistics, EigenvaluesAscendWithTiesInDiagonalOrder) {
  struct Case {
    Matrix3 matrix;
    std::array<double, 3> values;
    std::array<MX_VECTOR_t, 3> vectors;
  };
  const Case cases[] = {
      {{{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, {1, 2, 3}, {kY, kZ, kX}},
      {{{{2, 0, 0}, {0, 2, 0}, {0, 0, 1}}}, {1, 2, 2}, {kZ, kX, kY}},
  };
  // In the second case the tied values 2 and 2 keep x before y. Vectors are compared with their
  // sign, so -kY would not pass for kY.
  for (const auto& [matrix, values, vectors] : cases) {
    std::array<double, 3> gotValues;
    std::array<MX_VECTOR_t, 3> gotVectors;
    ASSERT_TRUE(SymmetricEigen3(matrix, gotValues, gotVectors));
    EXPECT_EQ(gotValues, values);
    EXPECT_THAT(gotVectors, ElementsAre(IsAt(vectors[0]), IsAt(vectors[1]), IsAt(vectors[2])));
  }

  // A full matrix: each pair satisfies M v = value v.
  const Matrix3 full{{{4, 1, -2}, {1, 3, 0.5}, {-2, 0.5, 1}}};
  std::array<double, 3> values;
  std::array<MX_VECTOR_t, 3> vectors;
  ASSERT_TRUE(SymmetricEigen3(full, values, vectors));
  EXPECT_TRUE(values[0] <= values[1] && values[1] <= values[2]);
  for (int k = 0; k < 3; ++k) {
    const MX_VECTOR_t& v = vectors[k];
    for (int i = 0; i < 3; ++i) {
      const double product = full[i][0] * v.x + full[i][1] * v.y + full[i][2] * v.z;
      EXPECT_NEAR(product, values[k] * Coordinate(v, i), 1e-12);
    }
  }

  std::array<double, 2> flatValues;
  std::array<MX_VECTOR_t, 2> flatVectors;
  SymmetricEigen2({{{1, 0}, {0, 5}}}, flatValues, flatVectors);
  EXPECT_THAT(flatValues, ElementsAre(1.0, 5.0));
  EXPECT_THAT(flatVectors, ElementsAre(IsAt(kX), IsAt(kY)));
  // The 2 x 2 solver does not sort: here 3 comes before 1. The vector of 3 is (1, 1) / sqrt(2) up
  // to sign, so its coordinates add up to sqrt(2) in size.
  SymmetricEigen2({{{2, 1}, {1, 2}}}, flatValues, flatVectors);
  EXPECT_THAT(flatValues, ElementsAre(DoubleNear(3, 1e-15), DoubleNear(1, 1e-15)));
  EXPECT_NEAR(std::abs(flatVectors[0].x + flatVectors[0].y), std::sqrt(2.0), 1e-15);
}

TEST(PointStatistics, ASegmentWeighsByItsLength) {
  const MX_VECTOR_t a{1, 2, 3}, b{4, 6, 3};
  MX_VECTOR_t centroid;
  Matrix3 moments;
  Covariance3Polyline(Points{a, b}, centroid, moments, true);
  EXPECT_THAT(centroid, IsAt({2.5, 4, 3}));
  // Along the segment of length 5 the variance is 25 / 12.
  const MX_VECTOR_t along{0.6, 0.8, 0};
  double variance = 0.0;
  // The product of along, moments and along is the variance in that direction. The two end points
  // alone would give 2.5 * 2.5 = 6.25, the evenly filled segment 2.08.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      variance += Coordinate(along, i) * moments[i][j] * Coordinate(along, j);
  }
  EXPECT_NEAR(variance, 25.0 / 12, 1e-12);

  // Crowded points count once each as points, but by length as a polyline.
  const Points crowded{{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}, {4, 0, 0}};
  Covariance3Polyline(crowded, centroid, moments, true);
  // The middle of the total length 4; the mean of the points would be 4.6 / 5 = 0.92.
  EXPECT_THAT(centroid, IsAt({2, 0, 0}));
  Covariance3Polyline(Points{kX, kX}, centroid, moments, true);
  EXPECT_THAT(centroid, IsAt(kX));
  // With zero length there is nothing to divide by. moments still held the previous result, so it
  // has to be cleared.
  EXPECT_EQ(moments, Matrix3{});
  // Taken in pairs, the second segment (0.2, 0.3) counts and the last point not.
  Covariance3Polyline(crowded, centroid, moments, false);
  // Two segments of length 0.1 with midpoints 0.05 and 0.25 average to 0.15.
  EXPECT_THAT(centroid, IsAt({0.15, 0, 0}));
}

TEST(PointStatistics, MomentsFillBothTriangles) {
  const Points points{{0, 0, 0}, {1, 1, 0}, {2, 2, 1}};
  MX_VECTOR_t centroid;
  Matrix3 moments;
  Matrix2 flat;
  const auto expectSymmetric = [](const auto& matrix) {
    for (std::size_t i = 0; i < matrix.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) EXPECT_EQ(matrix[i][j], matrix[j][i]) << i << j;
    }
  };
  Covariance3(points, centroid, moments);
  // The centroid is (1, 1, 1/3). Offsets -1, 0, 1 in both x and y give 1 + 0 + 1 = 2, not divided
  // by the three points; x with z gives 1/3 + 0 + 2/3 = 1.
  EXPECT_EQ(moments[1][0], 2.0);
  EXPECT_NEAR(moments[2][0], 1.0, 1e-15);
  expectSymmetric(moments);
  Covariance2(points, centroid, flat);
  EXPECT_EQ(flat[1][0], 2.0);
  expectSymmetric(flat);
  Covariance3Polyline(points, centroid, moments, true);
  EXPECT_GT(moments[2][1], 0.0);
  expectSymmetric(moments);
  Covariance2Polyline(points, centroid, flat, true);
  EXPECT_GT(flat[1][0], 0.0);
  expectSymmetric(flat);
}

TEST(PointStatistics, PrincipalFrameOfABox) {
  Points corners;
  for (const double x : {-2.0, 2.0}) {
    for (const double y : {-1.0, 1.0}) {
      // Half sizes 2, 1 and 0.5 go to y, z and x, so the frame has to order its axes by extent.
      for (const double z : {-0.5, 0.5}) corners.push_back({3 + z, 1 + x, y});
    }
  }
  MX_VECTOR_t centre;
  std::array<MX_VECTOR_t, 3> axes;
  std::array<double, 3> halfExtents;
  ASSERT_TRUE(PrincipalFrame(corners, centre, axes, halfExtents));
  EXPECT_THAT(centre, IsAt({3, 1, 0}));
  EXPECT_THAT(halfExtents,
              ElementsAre(DoubleNear(2, 1e-12), DoubleNear(1, 1e-12), DoubleNear(0.5, 1e-12)));
  EXPECT_NEAR(std::abs(axes[0].y), 1.0, 1e-12);
  EXPECT_NEAR(std::abs(axes[1].z), 1.0, 1e-12);
  EXPECT_NEAR(std::abs(axes[2].x), 1.0, 1e-12);

  ASSERT_TRUE(PrincipalFrame(Points{kY}, centre, axes, halfExtents));
  EXPECT_THAT(centre, IsAt(kY));
  // A lone point forms no segment to weigh, yet the unweighted call accepts it.
  EXPECT_FALSE(PrincipalFrameWeighted(Points{kY}, centre, axes, halfExtents, true));
  EXPECT_FALSE(PrincipalFrame(Points{}, centre, axes, halfExtents));

  // Two points: the first axis points to the first one, or, weighted, to the second.
  ASSERT_TRUE(PrincipalFrame(Points{kX, -kX}, centre, axes, halfExtents));
  EXPECT_THAT(axes[0], IsAt(kX));
  ASSERT_TRUE(PrincipalFrameWeighted(Points{kX, -kX}, centre, axes, halfExtents, true));
  EXPECT_THAT(axes[0], IsAt(-kX));
  // Points on one line still give a frame, with two extents of exactly zero.
  EXPECT_THAT(halfExtents, ElementsAre(1.0, 0.0, 0.0));
}

}  // namespace
}  // namespace mendrix
