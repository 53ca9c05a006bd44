// Second moments of point sets and polylines, and the eigenvectors of such matrices.
#pragma once

#include <array>
#include <span>

#include <vormel/types.h>

namespace mendrix {

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Matrix2 = std::array<std::array<double, 2>, 2>;

// The sums of products about the centroid, not divided by the number of points; zeros for no
// points. The plane forms use x and y, and give a centroid with z = 0.
void Covariance3(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid, Matrix3& matrix);
void Covariance2(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid, Matrix2& matrix);

// The mean second moments of uniform segments: those of one polyline when chained is set, else the
// points in pairs. Zeros for fewer than two points; segments without length count as points.
void Covariance3Polyline(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                         Matrix3& matrix, bool chained);
void Covariance2Polyline(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                         Matrix2& matrix, bool chained);

// Ascending eigenvalues, equal ones in the order of the diagonal, with their unit vectors. False
// when the rotations do not converge, as for a matrix that is not finite.
bool SymmetricEigen3(Matrix3 matrix, std::array<double, 3>& values,
                     std::array<MX_VECTOR_t, 3>& vectors);

// The greater eigenvalue comes first, but a diagonal matrix keeps its order. The vectors have z =
// 0.
void SymmetricEigen2(const Matrix2& matrix, std::array<double, 2>& values,
                     std::array<MX_VECTOR_t, 2>& vectors);

}  // namespace mendrix
