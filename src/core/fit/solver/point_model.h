// Fitting a shape to points with the least-squares solver. A model holds the shape's fixed data and
// gives the residual of one point, and its derivatives by the parameters that vary:
//
//   struct Model {
//     Params<2> Gradient(const MX_VECTOR_t& point, const double* x) const;
//     double Residual(const MX_VECTOR_t& point, const double* x) const;
//   };
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <vormel/types.h>

#include "core/fit/deviation.h"
#include "core/fit/solver/least_squares.h"

namespace mendrix {

template <std::size_t kCount>
using Params = std::array<double, kCount>;

// The solver's user data.
template <class Model>
struct PointModel {
  std::span<const MX_VECTOR_t> points;
  const Model& model;
};

template <class Model>
bool PointModelResiduals(const double* x, int m, void* user, double* residuals) {
  const auto& [points, model] = *static_cast<PointModel<Model>*>(user);
  for (int i = 0; i < m; ++i) residuals[i] = model.Residual(points[i], x);
  return true;
}

template <class Model>
bool PointModelJacobian(const double* x, int m, int n, void* user, double** columns) {
  const auto& [points, model] = *static_cast<PointModel<Model>*>(user);
  for (int i = 0; i < m; ++i) {
    const auto gradient = model.Gradient(points[i], x);
    for (int j = 0; j < n; ++j) columns[j][i] = gradient[j];
  }
  return true;
}

// Of the magnitudes of residual(point), over at least one point.
template <class Residual>
Deviation MeasureDeviation(std::span<const MX_VECTOR_t> points, const Residual& residual) {
  double largest = 0.0;
  double sum = 0.0;
  for (const MX_VECTOR_t& point : points) {
    const double distance = std::abs(residual(point));
    largest = std::max(largest, distance);
    sum += distance;
  }
  return {largest, sum / static_cast<double>(points.size())};
}

// Moves x from its start to the best fit. False, with the failed deviation, for fewer points than
// parameters and for input that is not finite.
template <class Model, std::size_t kCount>
bool FitPointModel(std::span<const MX_VECTOR_t> points, const Model& model, Params<kCount>& x,
                   Deviation& deviation,
                   int evaluationLimit = LeastSquaresSolver::kDefaultEvaluationLimit) {
  deviation = {};
  PointModel<Model> user{points, model};
  const LeastSquaresSolver solver{PointModelResiduals<Model>, PointModelJacobian<Model>,
                                  evaluationLimit};
  if (!solver.Solve(int{kCount}, x.data(), static_cast<int>(points.size()), &user)) return false;
  deviation = MeasureDeviation(
      points, [&](const MX_VECTOR_t& point) { return model.Residual(point, x.data()); });
  return true;
}

// The same for a fit that reports only its largest distance.
template <class Model, std::size_t kCount>
bool FitPointModel(std::span<const MX_VECTOR_t> points, const Model& model, Params<kCount>& x,
                   double& largest) {
  Deviation deviation;
  const bool solved = FitPointModel(points, model, x, deviation);
  largest = deviation.largest;
  return solved;
}

}  // namespace mendrix
