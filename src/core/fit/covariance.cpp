/*
 * Sums second moments of points or line segments about their centroid, and finds the eigenvalues
 * and eigenvectors of such matrices. The templates take their size from the caller's matrix type,
 * so the plane and space forms share one path; they fill the upper triangle and mirror it as the
 * last step. Three-by-three matrices go through the Jacobi class, whose values and vectors are
 * read only after its sweeps have converged. Two-by-two ones are solved directly.
 */
#include "core/fit/covariance.h"

#include <algorithm>
#include <cmath>

#include "core/util/vector/measures.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Jacobi clears smaller entries at the start and after each rotation, so an off-diagonal entry is
// either zero or at least this large. The far smaller convergence limit is therefore met only when
// all three are exactly zero.
constexpr double kNegligibleEntry = 1e-23;
constexpr double kConvergedOffDiagonal = 2e-38;
constexpr int kMaxSweeps = 60;
// Before this sweep only large entries are rotated away; after it, tiny ones are just dropped.
constexpr int kFirstFullSweep = 4;

template <std::size_t kSize>
using Matrix = std::array<std::array<double, kSize>, kSize>;

template <std::size_t kSize>
MX_VECTOR_t InDimension(const MX_VECTOR_t& v) {
  return {v.x, v.y, kSize == 3 ? v.z : 0.0};
}

// Adds the outer products of the vectors, in their order, to the upper triangle only. The lower
// one would be the same sums of the same products, since a*b == b*a, so MirrorUpper copies it once
// the sums are done.
template <std::size_t kSize, std::size_t kCount>
void AddOuterProducts(Matrix<kSize>& matrix, const std::array<MX_VECTOR_t, kCount>& vectors,
                      double weight) {
  std::array<std::array<double, 3>, kCount> c;
  for (std::size_t k = 0; k < kCount; ++k) c[k] = {vectors[k].x, vectors[k].y, vectors[k].z};
  for (std::size_t i = 0; i < kSize; ++i) {
    for (std::size_t j = i; j < kSize; ++j) {
      double entry = matrix[i][j];
      for (std::size_t k = 0; k < kCount; ++k) entry += weight * (c[k][i] * c[k][j]);
      matrix[i][j] = entry;
    }
  }
}

template <std::size_t kSize>
void MirrorUpper(Matrix<kSize>& matrix) {
  for (std::size_t i = 1; i < kSize; ++i) {
    for (std::size_t j = 0; j < i; ++j) matrix[i][j] = matrix[j][i];
  }
}

template <std::size_t kSize>
void PointMoments(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                  Matrix<kSize>& matrix) {
  // The plane form zeroes z here. The differences below may still hold a z, but AddOuterProducts
  // reads only the first kSize coordinates.
  centroid = InDimension<kSize>(Centroid(points));
  matrix = {};
  for (const MX_VECTOR_t& point : points)
    AddOuterProducts<kSize, 1>(matrix, {point - centroid}, 1.0);
  MirrorUpper(matrix);
}

template <std::size_t kSize>
void SegmentMoments(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                    Matrix<kSize>& matrix, bool chained) {
  centroid = {};
  matrix = {};
  if (points.size() < 2) return;

  double totalLength = 0.0;
  MX_VECTOR_t firstMoment{};
  // Without chaining the step is 2, so five points give the segments 0-1 and 2-3, and the last
  // point is left out.
  for (std::size_t i = 0; i + 1 < points.size(); i += chained ? 1 : 2) {
    const MX_VECTOR_t start = InDimension<kSize>(points[i]);
    const MX_VECTOR_t end = InDimension<kSize>(points[i + 1]);
    const double length = Distance(start, end);
    totalLength += length;
    firstMoment += length * (start + end);
    // These products add up to six times the integral over the segment. From x = 0 to 6 they are 6
    // * (0 + 36 + 36) = 432; dividing by 6 * 6 gives 12, and taking off the squared centroid, 9,
    // leaves 3, which is 6 * 6 / 12.
    AddOuterProducts<kSize, 3>(matrix, {start, start + end, end}, length);
  }
  // Guards the divisions below. PointMoments starts both outputs afresh, and its matrix is a sum,
  // not a mean.
  if (totalLength < kNullLength) return PointMoments(points, centroid, matrix);

  centroid = firstMoment / (2.0 * totalLength);
  // The centroid's product is taken off a mean, so this division has to come first. The mirroring
  // comes last because both steps touch only the upper triangle.
  for (std::size_t i = 0; i < kSize; ++i) {
    for (std::size_t j = i; j < kSize; ++j) matrix[i][j] /= 6.0 * totalLength;
  }
  AddOuterProducts<kSize, 1>(matrix, {centroid}, -1.0);
  MirrorUpper(matrix);
}

double ZeroBelow(double value, double limit) { return std::abs(value) < limit ? 0.0 : value; }

void DropNegligible(std::array<double, 3>& entries) {
  for (double& entry : entries) entry = ZeroBelow(entry, kNegligibleEntry);
}

// In doubles 1 + 1e-17 == 1, so 1e-17 is lost in 1, while 1e-15 is not. The addend must not be
// negative.
bool IsLostIn(double value, double addend) { return std::abs(value) + addend == std::abs(value); }

// Cyclic Jacobi rotations, on the upper triangle.
class Jacobi {
 public:
  explicit Jacobi(const Matrix3& matrix) : matrix_(matrix) {
    for (auto& row : matrix_) DropNegligible(row);
    diagonal_ = {matrix_[0][0], matrix_[1][1], matrix_[2][2]};
  }

  // Has to succeed before Value and Vector are used. An off-diagonal entry that is not a number
  // never meets the limit, so the sweeps run out and the result is false.
  bool Diagonalise() {
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
      const double rest = std::abs(Entry(0, 1)) + std::abs(Entry(0, 2)) + std::abs(Entry(1, 2));
      if (rest < kConvergedOffDiagonal) return true;
      Sweep(sweep, sweep < kFirstFullSweep ? 0.2 * rest / 9.0 : 0.0);
    }
    return false;
  }

  double Value(int index) const { return diagonal_[index]; }
  MX_VECTOR_t Vector(int index) const { return vectors_[index]; }

 private:
  double& Entry(int i, int j) { return matrix_[std::min(i, j)][std::max(i, j)]; }

  void Sweep(int sweep, double threshold) {
    const std::array<double, 3> start = diagonal_;
    shifts_ = {};
    for (const auto& [p, q] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
      const double margin = 100.0 * std::abs(Entry(p, q));
      if (sweep > kFirstFullSweep && IsLostIn(diagonal_[p], margin) &&
          IsLostIn(diagonal_[q], margin)) {
        Entry(p, q) = 0.0;
      } else if (std::abs(Entry(p, q)) > threshold) {
        Rotate(p, q, TangentOfRotation(p, q, margin));
      }
    }
    for (int i = 0; i < 3; ++i) diagonal_[i] = start[i] + shifts_[i];
  }

  // Takes the smaller of the two possible angles, at most 45 degrees. Diagonal entries 1 and 1
  // with 0.5 between them give tangent 1, and Rotate then moves them to 0.5 and 1.5. When the gap
  // dwarfs the entry, the plain quotient agrees to rounding and avoids squaring a huge theta.
  double TangentOfRotation(int p, int q, double margin) {
    const double gap = diagonal_[q] - diagonal_[p];
    if (IsLostIn(gap, margin)) return Entry(p, q) / gap;
    const double theta = 0.5 * gap / Entry(p, q);
    const double tangent = 1.0 / (std::abs(theta) + std::sqrt(1.0 + theta * theta));
    return theta < 0.0 ? -tangent : tangent;
  }

  void Rotate(int p, int q, double tangent) {
    const double cosine = 1.0 / std::sqrt(1.0 + tangent * tangent);
    const double sine = tangent * cosine;
    const double tau = sine / (1.0 + cosine);
    const double shift = tangent * Entry(p, q);
    shifts_[p] -= shift;
    shifts_[q] += shift;
    diagonal_[p] -= shift;
    diagonal_[q] += shift;
    Entry(p, q) = 0.0;

    // Equals x * cosine - y * sine and y * cosine + x * sine, written as corrections to the old
    // values to limit rounding. The new y needs the old x, hence the copy.
    const auto turn = [&](auto& x, auto& y) {
      const auto oldX = x;
      x = oldX - sine * (y + tau * oldX);
      y = y + sine * (oldX - tau * y);
    };
    const int third = 3 - p - q;
    turn(Entry(third, p), Entry(third, q));
    turn(vectors_[p], vectors_[q]);
    for (auto& row : matrix_) DropNegligible(row);
    DropNegligible(diagonal_);
  }

  Matrix3 matrix_;
  std::array<double, 3> diagonal_{};
  std::array<double, 3> shifts_{};  // of the diagonal in this sweep, summed apart for accuracy
  std::array<MX_VECTOR_t, 3> vectors_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

}  // namespace

void Covariance3(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid, Matrix3& matrix) {
  PointMoments(points, centroid, matrix);
}

void Covariance2(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid, Matrix2& matrix) {
  PointMoments(points, centroid, matrix);
}

void Covariance3Polyline(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                         Matrix3& matrix, bool chained) {
  SegmentMoments(points, centroid, matrix, chained);
}

void Covariance2Polyline(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centroid,
                         Matrix2& matrix, bool chained) {
  SegmentMoments(points, centroid, matrix, chained);
}

bool SymmetricEigen3(Matrix3 matrix, std::array<double, 3>& values,
                     std::array<MX_VECTOR_t, 3>& vectors) {
  Jacobi jacobi(matrix);
  if (!jacobi.Diagonalise()) return false;
  std::array order{0, 1, 2};
  // The index breaks ties, so equal values have a defined order. Reordering can turn the
  // right-handed set of vectors into a left-handed one.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return std::pair(jacobi.Value(a), a) < std::pair(jacobi.Value(b), b);
  });
  for (int i = 0; i < 3; ++i) {
    values[i] = jacobi.Value(order[i]);
    vectors[i] = UnitVector(jacobi.Vector(order[i]));
  }
  return true;
}

void SymmetricEigen2(const Matrix2& matrix, std::array<double, 2>& values,
                     std::array<MX_VECTOR_t, 2>& vectors) {
  const double mixed = (matrix[0][1] + matrix[1][0]) / 2.0;
  if (std::abs(mixed) < kNullLength) {
    values = {ZeroBelow(matrix[0][0], kNullLength), ZeroBelow(matrix[1][1], kNullLength)};
    vectors = {{{1, 0, 0}, {0, 1, 0}}};
    return;
  }
  const double mean = (matrix[0][0] + matrix[1][1]) / 2.0;
  const double spread = std::hypot((matrix[0][0] - matrix[1][1]) / 2.0, mixed);
  values = {ZeroBelow(mean + spread, kNullLength), ZeroBelow(mean - spread, kNullLength)};

  // The vectors come from whichever eigenvalue loses fewer digits in this subtraction.
  const double above = values[0] - matrix[0][0];
  const double below = values[1] - matrix[0][0];
  // For rows (3, 1) and (1, 1) above is 0.414 and below is -1.414, so the vector is (1.414, 1)
  // before scaling. Here mixed is at least kNullLength in size, which keeps the length from being
  // zero.
  const MX_VECTOR_t along = std::abs(below) > std::abs(above) ? MX_VECTOR_t{-below, mixed, 0}
                                                              : MX_VECTOR_t{mixed, above, 0};
  const MX_VECTOR_t first = along / Length(along);
  const MX_VECTOR_t across{-first.y, first.x, 0};
  vectors = {first, std::abs(below) > std::abs(above) ? -across : across};
}

}  // namespace mendrix
