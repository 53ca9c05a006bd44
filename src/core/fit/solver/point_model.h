// Fitting a shape to points with the least-squares solver. A model holds the shape's fixed data and
// gives the residual of one point, and its derivatives by the parameters that vary:
//
//   struct Model {
//     Params<2> Gradient(const MX_VECTOR_t& point, const double* x) const;
//     double Residual(const MX_VECTOR_t& point, const double* x) const;
//   };
//
// A model whose points share work that depends on the parameters alone (a direction from its two
// angles, say) may also give an evaluator for one parameter list, with the same values as its own
// functions; the adapters then do that work once per call instead of once per point:
//
//     Evaluator At(const double* x) const;  // with Residual(point) and Gradient(point)
//
// Such an evaluator may also take a run of points at once, with the same values as one by one:
//
//     void Residuals(std::span<const MX_VECTOR_t> points, double* residuals) const;
//     void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns) const;
//
// A model may also keep values that its residuals work out per point for its gradients, which the
// solver asks for only at the parameters of the last residuals (see KeptValues):
//
//     static constexpr std::size_t kKeptValues = 2;  // in the model
//     void Residuals(std::span<const MX_VECTOR_t> points, double* residuals,
//                    KeptValues kept) const;
//     void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns,
//                    KeptValues kept) const;
//
// A bounded model reads its parameters only as mapped into a box, and may keep a value per point:
//
//   struct BoundedModel {
//     Params<8> Gradient(const MX_VECTOR_t& point, int index, const Params<8>& mapped);
//     double Residual(const MX_VECTOR_t& point, int index, const Params<8>& mapped);
//   };
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/fit/deviation.h"
#include "core/fit/solver/least_squares.h"

namespace mendrix {

template <std::size_t kCount>
using Params = std::array<double, kCount>;

// Values that a model's residuals leave for its gradients at the same parameters: value k of the
// point i of a run at Of(k)[i].
struct KeptValues {
  KeptValues From(std::size_t first) const { return {data + first, stride}; }
  double* Of(std::size_t k) const { return data + k * stride; }

  double* data = nullptr;
  std::size_t stride = 0;  // the number of points
};

template <class Model>
constexpr std::size_t KeptValueCount() {
  if constexpr (requires { Model::kKeptValues; }) {
    return Model::kKeptValues;
  } else {
    return 0;
  }
}

// The solver's user data.
template <class Model>
struct PointModel {
  std::span<const MX_VECTOR_t> points;
  const Model& model;
  KeptValues kept;
};

// A model without an evaluator of its own, at one parameter list.
template <class Model>
struct ModelAtParameters {
  double Residual(const MX_VECTOR_t& point) const { return model.Residual(point, x); }
  auto Gradient(const MX_VECTOR_t& point) const { return model.Gradient(point, x); }

  const Model& model;
  const double* x;
};

template <class Model>
auto EvaluatorAt(const Model& model, const double* x) {
  if constexpr (requires { model.At(x); }) {
    return model.At(x);
  } else {
    return ModelAtParameters<Model>{model, x};
  }
}

// The residuals and the gradients of a run of points, by the evaluator's own runs where it has
// them.
template <class Evaluator>
void EvaluateResiduals(const Evaluator& at, std::span<const MX_VECTOR_t> points, double* residuals,
                       KeptValues kept) {
  if constexpr (requires { at.Residuals(points, residuals, kept); }) {
    at.Residuals(points, residuals, kept);
  } else if constexpr (requires { at.Residuals(points, residuals); }) {
    at.Residuals(points, residuals);
  } else {
    for (std::size_t i = 0; i < points.size(); ++i) residuals[i] = at.Residual(points[i]);
  }
}

template <class Evaluator>
void EvaluateGradients(const Evaluator& at, std::span<const MX_VECTOR_t> points, int n,
                       double* const* columns, KeptValues kept) {
  if constexpr (requires { at.Gradients(points, columns, kept); }) {
    at.Gradients(points, columns, kept);
  } else if constexpr (requires { at.Gradients(points, columns); }) {
    at.Gradients(points, columns);
  } else {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto gradient = at.Gradient(points[i]);
      for (int j = 0; j < n; ++j) columns[j][i] = gradient[j];
    }
  }
}

template <class Model>
bool PointModelResiduals(const double* x, int m, void* user, double* residuals) {
  const auto& [points, model, kept] = *static_cast<PointModel<Model>*>(user);
  EvaluateResiduals(EvaluatorAt(model, x), points.first(m), residuals, kept);
  return true;
}

template <class Model>
bool PointModelJacobian(const double* x, int m, int n, void* user, double** columns) {
  const auto& [points, model, kept] = *static_cast<PointModel<Model>*>(user);
  EvaluateGradients(EvaluatorAt(model, x), points.first(m), n, columns, kept);
  return true;
}

template <class Model>
bool PointModelResidualRows(const double* x, int first, int count, void* user, double* residuals) {
  const auto& [points, model, kept] = *static_cast<PointModel<Model>*>(user);
  EvaluateResiduals(EvaluatorAt(model, x), points.subspan(first, count), residuals,
                    kept.From(first));
  return true;
}

template <class Model>
bool PointModelJacobianRows(const double* x, int first, int count, int n, void* user,
                            double** columns) {
  const auto& [points, model, kept] = *static_cast<PointModel<Model>*>(user);
  EvaluateGradients(EvaluatorAt(model, x), points.subspan(first, count), n, columns,
                    kept.From(first));
  return true;
}

// Keeps every parameter within [low, low + 2 * half]: the solver varies a raw value p, and the
// model sees low + (sin p + 1) * half.
struct ParameterBox {
  double Mapped(double raw) const { return low + (std::sin(raw) + 1.0) * half; }
  // Of a value clamped into the box.
  double Raw(double mapped) const {
    return std::asin(std::clamp((mapped - low) / half - 1.0, -1.0, 1.0));
  }
  // How fast the mapped value changes with the raw one.
  double Rate(double raw) const { return std::cos(raw) * half; }

  template <std::size_t kCount>
  Params<kCount> Mapped(const double* raw) const {
    Params<kCount> mapped;
    for (std::size_t j = 0; j < kCount; ++j) mapped[j] = Mapped(raw[j]);
    return mapped;
  }

  double low;
  double half;
};

// The solver's user data for a bounded model.
template <class Model>
struct BoundedPointModel {
  std::span<const MX_VECTOR_t> points;
  Model& model;
  ParameterBox box;
};

// The mapped values are refreshed once per call, not once per point; the model's derivatives by
// them become derivatives by the raw parameters.
template <class Model, std::size_t kCount>
bool PointModelResidualsBounded(const double* x, int m, void* user, double* residuals) {
  if (m < 1) return true;
  auto& [points, model, box] = *static_cast<BoundedPointModel<Model>*>(user);
  const Params<kCount> mapped = box.template Mapped<kCount>(x);
  for (int i = 0; i < m; ++i) residuals[i] = model.Residual(points[i], i, mapped);
  return true;
}

template <class Model, std::size_t kCount>
bool PointModelJacobianBounded(const double* x, int m, int, void* user, double** columns) {
  if (m < 1) return true;
  auto& [points, model, box] = *static_cast<BoundedPointModel<Model>*>(user);
  const Params<kCount> mapped = box.template Mapped<kCount>(x);
  Params<kCount> rates;
  for (std::size_t j = 0; j < kCount; ++j) rates[j] = box.Rate(x[j]);
  for (int i = 0; i < m; ++i) {
    const Params<kCount> gradient = model.Gradient(points[i], i, mapped);
    for (std::size_t j = 0; j < kCount; ++j) columns[j][i] = gradient[j] * rates[j];
  }
  return true;
}

template <class Model>
bool PointModelResidualsBounded8(const double* x, int m, void* user, double* residuals) {
  return PointModelResidualsBounded<Model, 8>(x, m, user, residuals);
}
template <class Model>
bool PointModelResidualsBounded12(const double* x, int m, void* user, double* residuals) {
  return PointModelResidualsBounded<Model, 12>(x, m, user, residuals);
}
template <class Model>
bool PointModelJacobianBounded8(const double* x, int m, int n, void* user, double** columns) {
  return PointModelJacobianBounded<Model, 8>(x, m, n, user, columns);
}
template <class Model>
bool PointModelJacobianBounded12(const double* x, int m, int n, void* user, double** columns) {
  return PointModelJacobianBounded<Model, 12>(x, m, n, user, columns);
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
  std::vector<double> kept(KeptValueCount<Model>() * points.size());
  PointModel<Model> user{points, model, {kept.data(), points.size()}};
  const LeastSquaresSolver solver{PointModelResiduals<Model>, PointModelJacobian<Model>,
                                  evaluationLimit, PointModelResidualRows<Model>,
                                  PointModelJacobianRows<Model>};
  if (!solver.Solve(int{kCount}, x.data(), static_cast<int>(points.size()), &user)) return false;
  const auto at = EvaluatorAt(model, x.data());
  deviation =
      MeasureDeviation(points, [&](const MX_VECTOR_t& point) { return at.Residual(point); });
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
