#include "core/fit/solver/pivoted_qr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace mendrix {
namespace {

using Limits = std::numeric_limits<double>;

// A sum of squares, kept relative to its largest term.
struct ScaledSquares {
  void Add(double magnitude) {
    if (magnitude > largest) {
      sum = 1.0 + sum * (largest / magnitude) * (largest / magnitude);
      largest = magnitude;
    } else if (magnitude != 0.0) {
      sum += (magnitude / largest) * (magnitude / largest);
    }
  }

  double largest = 0.0;
  double sum = 0.0;
};

// The Householder reflection whose vector is scaled so that its squared length is twice its head.
void Reflect(std::span<const double> mirror, std::span<double> values) {
  const double share =
      std::inner_product(mirror.begin(), mirror.end(), values.begin(), 0.0) / mirror[0];
  for (std::size_t i = 0; i < values.size(); ++i) values[i] -= share * mirror[i];
}

// The plane rotation that turns (kept, removed) onto the first axis.
class Givens {
 public:
  Givens(double kept, double removed) {
    if (std::abs(removed) <= std::abs(kept)) {
      const double tangent = removed / kept;
      cosine_ = 1.0 / std::sqrt(1.0 + tangent * tangent);
      sine_ = tangent * cosine_;
    } else {
      const double cotangent = kept / removed;
      sine_ = 1.0 / std::sqrt(1.0 + cotangent * cotangent);
      cosine_ = cotangent * sine_;
    }
  }

  void Turn(double& x, double& y) const {
    const double oldX = x;
    x = cosine_ * oldX + sine_ * y;
    y = cosine_ * y - sine_ * oldX;
  }

 private:
  double cosine_;
  double sine_;
};

}  // namespace

double EuclideanNorm(std::span<const double> values) {
  const double tiny = std::sqrt(Limits::min());
  const double huge = std::sqrt(Limits::max()) / static_cast<double>(values.size());
  ScaledSquares small;
  ScaledSquares large;
  double middle = 0.0;
  for (const double value : values) {
    const double magnitude = std::abs(value);
    if (magnitude <= tiny) {
      small.Add(magnitude);
    } else if (magnitude >= huge) {
      large.Add(magnitude);
    } else {
      middle += value * value;
    }
  }
  if (large.sum != 0.0) {
    return large.largest * std::sqrt(large.sum + middle / large.largest / large.largest);
  }
  if (middle == 0.0) return small.largest * std::sqrt(small.sum);
  return std::sqrt(middle + small.largest * (small.largest * small.sum));
}

PivotedQR::PivotedQR(int rows, int columns)
    : rows_(rows),
      size_(columns),
      entries_(static_cast<std::size_t>(rows) * columns),
      pivots_(columns),
      columnNorms_(columns),
      r_(static_cast<std::size_t>(columns) * columns),
      gradient_(columns),
      work_(columns) {
  for (std::ptrdiff_t j = 0; j < columns; ++j) columns_.push_back(entries_.data() + j * rows);
}

void PivotedQR::Factorise(std::span<const double> residuals) {
  for (int j = 0; j < size_; ++j) columnNorms_[j] = EuclideanNorm(Tail(j, 0));
  QRFactor();
  ApplyQTranspose(residuals);
  for (int j = 0; j < size_; ++j) {
    double slope = 0.0;
    for (int i = 0; i <= j; ++i) {
      At(r_, i, j) = i == j ? diagonal_[j] : columns_[j][i];
      slope += At(r_, i, j) * reflected_[i];
    }
    gradient_[pivots_[j]] = slope;
  }
}

void PivotedQR::QRFactor() {
  diagonal_ = referenceNorms_ = columnNorms_;
  std::iota(pivots_.begin(), pivots_.end(), 0);
  for (int step = 0; step < size_; ++step) {
    ChoosePivot(step);
    const std::span<double> mirror = Tail(step, step);
    const double norm = mirror[0] < 0.0 ? -EuclideanNorm(mirror) : EuclideanNorm(mirror);
    diagonal_[step] = -norm;
    if (norm == 0.0) continue;
    for (double& entry : mirror) entry /= norm;
    mirror[0] += 1.0;
    for (int later = step + 1; later < size_; ++later) {
      Reflect(mirror, Tail(later, step));
      DowndateNorm(step, later);
    }
  }
}

void PivotedQR::ChoosePivot(int step) {
  const auto best = std::max_element(diagonal_.begin() + step, diagonal_.end()) - diagonal_.begin();
  std::swap(columns_[step], columns_[best]);
  std::swap(diagonal_[step], diagonal_[best]);
  std::swap(referenceNorms_[step], referenceNorms_[best]);
  std::swap(pivots_[step], pivots_[best]);
}

void PivotedQR::DowndateNorm(int step, int column) {
  double& norm = diagonal_[column];
  if (norm == 0.0) return;
  const double removed = columns_[column][step] / norm;
  norm *= std::sqrt(std::max(0.0, 1.0 - removed * removed));
  const double left = norm / referenceNorms_[column];
  const bool isMostlyRounding = 0.05 * left * left <= Limits::epsilon();
  if (isMostlyRounding) norm = referenceNorms_[column] = EuclideanNorm(Tail(column, step + 1));
}

void PivotedQR::ApplyQTranspose(std::span<const double> residuals) {
  reflected_.assign(residuals.begin(), residuals.end());
  for (int j = 0; j < size_; ++j) {
    if (columns_[j][j] != 0.0) Reflect(Tail(j, j), std::span(reflected_).subspan(j));
  }
}

int PivotedQR::Rank(const std::vector<double>& triangle) const {
  int rank = 0;
  while (rank < size_ && triangle[rank * size_ + rank] != 0.0) ++rank;
  return rank;
}

double PivotedQR::NormOfImage(std::span<const double> step) {
  for (int i = 0; i < size_; ++i) {
    work_[i] = 0.0;
    for (int j = i; j < size_; ++j) work_[i] += At(r_, i, j) * step[pivots_[j]];
  }
  return EuclideanNorm(work_);
}

void PivotedQR::SolveUndamped(std::span<double> step) { QRSolve({}, step); }

void PivotedQR::QRSolve(std::span<const double> damping, std::span<double> step) {
  solved_ = r_;
  rightSide_.assign(reflected_.begin(), reflected_.begin() + size_);
  for (int j = 0; j < std::ssize(damping); ++j) EliminateDampingRow(j, damping[pivots_[j]]);
  BackSubstitute(step);
}

void PivotedQR::EliminateDampingRow(int first, double damping) {
  std::vector<double>& row = work_;
  std::fill(row.begin(), row.end(), 0.0);
  row[first] = damping;
  double rowRightSide = 0.0;
  for (int i = first; i < size_; ++i) {
    if (row[i] == 0.0) continue;
    const Givens rotation(At(solved_, i, i), row[i]);
    for (int j = i; j < size_; ++j) rotation.Turn(At(solved_, i, j), row[j]);
    rotation.Turn(rightSide_[i], rowRightSide);
  }
}

void PivotedQR::BackSubstitute(std::span<double> step) {
  std::fill(step.begin(), step.end(), 0.0);
  const int rank = Rank(solved_);
  for (int i = rank - 1; i >= 0; --i) {
    double rest = rightSide_[i];
    for (int j = i + 1; j < rank; ++j) rest -= At(solved_, i, j) * step[pivots_[j]];
    step[pivots_[i]] = rest / At(solved_, i, i);
  }
}

double PivotedQR::NormOfTransposedSolution(std::span<const double> v) {
  for (int j = 0; j < size_; ++j) {
    double rest = v[pivots_[j]];
    for (int i = 0; i < j; ++i) rest -= At(solved_, i, j) * work_[i];
    work_[j] = rest / At(solved_, j, j);
  }
  return EuclideanNorm(work_);
}

}  // namespace mendrix
