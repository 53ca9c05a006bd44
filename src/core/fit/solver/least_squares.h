// Non-linear least squares by the Levenberg-Marquardt method, with a trust region and automatic
// scaling of the parameters.
#pragma once

namespace mendrix {

enum class LeastSquaresStatus {
  kRunning,    // never in a result
  kConverged,  // an exact fit, or steps and their gains have become negligible
  kStopped,    // at a stationary point or the evaluation limit, with the best parameters so far
  kRefused,    // a callback is missing, or there are no parameters or fewer residuals than those
  kAborted,    // a callback returned false, or the start's residuals or a Jacobian are not finite
};

struct LeastSquaresResult {
  double norm = 0.0;  // of the residuals at the last accepted parameters
  int evaluations = 0;
  LeastSquaresStatus status = LeastSquaresStatus::kRefused;
};

// Both callbacks are given the caller's own parameter array, and return false to abort.
struct LeastSquaresSolver {
  static constexpr int kDefaultEvaluationLimit = 100;

  // Minimises the squares of m residuals over the first n entries of x, in place. True when it
  // converged or stopped. After an abort x is where the callback failed.
  bool Solve(int n, double* x, int m, void* user, LeastSquaresResult* result = nullptr) const;

  bool (*residuals)(const double* x, int m, void* user, double* residuals) = nullptr;
  // columns[j][i] takes the derivative of residual i by parameter j. Asked for only at the
  // parameters of the last call of `residuals`, once it has given every row, so that the user may
  // keep what they worked out for it.
  bool (*jacobian)(const double* x, int m, int n, void* user, double** columns) = nullptr;
  int evaluationLimit = kDefaultEvaluationLimit;  // on the calls of `residuals`

  // Optional, and only together: the same two for the `count` rows from `first` on, written from
  // the start of `residuals` and of each column. Given them, a solve of many rows calls them for
  // blocks of rows, on several threads at once, so each call must change nothing but its own rows,
  // and give what the whole calls give there. A block's `jacobianRows` follows its `residualRows`
  // at every evaluation, at the same parameters, whether or not the step is then taken.
  bool (*residualRows)(const double* x, int first, int count, void* user,
                       double* residuals) = nullptr;
  bool (*jacobianRows)(const double* x, int first, int count, int n, void* user,
                       double** columns) = nullptr;
};

}  // namespace mendrix
