#include "core/fit/solver/least_squares.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "core/fit/solver/pivoted_qr.h"
#include "core/fit/solver/row_team.h"

namespace mendrix {
namespace {

using Status = LeastSquaresStatus;

constexpr double kSmallest = std::numeric_limits<double>::min();
// Of the gain, the step and the gradient, each relative.
constexpr double kTolerance = 30.0 * std::numeric_limits<double>::epsilon();
constexpr double kFirstRadiusFactor = 100.0;
// By this share a step's length may miss the trust radius.
constexpr double kRadiusSlack = 0.1;
constexpr int kMaxDampedSolves = 10;
constexpr double kStrongestShrink = 0.1;

// Limits on the ratio of a step's actual gain to the predicted one.
constexpr double kAcceptedRatio = 1e-4;
constexpr double kPoorRatio = 0.25;
constexpr double kGoodRatio = 0.75;
constexpr double kPlausibleRatio = 2.0;

// Reductions of the sum of squares by a trial step, relative to that sum.
struct Gain {
  double Ratio() const { return predicted == 0.0 ? 0.0 : actual / predicted; }

  double actual;
  double predicted;
  double slope;  // along the step, at its start
  bool diverged;
};

// The solves running in the process, each on a thread of its own.
std::atomic<int>& RunningSolves() {
  static std::atomic<int> count{0};
  return count;
}

// Counts a solve among them while it runs.
class RunningSolve {
 public:
  RunningSolve() { RunningSolves().fetch_add(1, std::memory_order_relaxed); }
  RunningSolve(const RunningSolve&) = delete;
  RunningSolve& operator=(const RunningSolve&) = delete;
  ~RunningSolve() { RunningSolves().fetch_sub(1, std::memory_order_relaxed); }

  // The solves that run, this one among them.
  int Count() const { return RunningSolves().load(std::memory_order_relaxed); }
};

// The state of one solve.
class Minimisation {
 public:
  Minimisation(const LeastSquaresSolver& solver, int n, double* x, int m, void* user)
      : solver_(solver),
        user_(user),
        x_(x, n),
        qr_(m, n),
        residuals_(m),
        trialResiduals_(m),
        scaling_(n),
        step_(n),
        work_(n),
        blockOk_(qr_.BlockCount()),
        jacobianOk_(qr_.BlockCount()) {}

  LeastSquaresResult Run() {
    const Status status = Minimize();
    return {norm_, evaluations_, status};
  }

 private:
  int Rows() const { return static_cast<int>(residuals_.size()); }
  int Size() const { return static_cast<int>(x_.size()); }

  bool ByBlocks() const {
    return qr_.BlockCount() > 1 && solver_.residualRows && solver_.jacobianRows;
  }

  static bool AllOk(const std::vector<unsigned char>& blocks) {
    return std::all_of(blocks.begin(), blocks.end(), [](unsigned char ok) { return ok != 0; });
  }

  // The residuals at x and their norm. By blocks, each block's rows of the Jacobian are also worked
  // out and factorised after its residuals, while they are fresh and on the same thread: most steps
  // are taken, and then want the Jacobian at just these parameters. The norm sums the blocks'
  // residuals in their order as soon as each block has them, without waiting for its Jacobian, and
  // the triangles are stacked in order as the blocks are factorised.
  bool Evaluate(std::vector<double>& residuals, double& norm) {
    ++evaluations_;
    if (!ByBlocks()) {
      if (!solver_.residuals(x_.data(), Rows(), user_, residuals.data())) return false;
      norm = EuclideanNorm(residuals);
      return true;
    }
    // Asked again at every evaluation, since threads that other solves give back may join, and the
    // share grows as the solves beside this one end. The helpers outlive the solves, so that even a
    // short solve gains from them. Where the shares leave threads over, one helper more is asked
    // for, unless the team has one for every block but its own already.
    const int solves = running_.Count();
    const int helpers = RowHelperCount(qr_.BlockCount(), HardwareThreads(), solves);
    team_.Start(helpers,
                helpers + 1 < qr_.BlockCount() ? SpareThreads(HardwareThreads(), solves) : 0);
    // A room for every place of the team, so that each thread keeps to its own.
    qr_.MakeBlockRooms(team_.Places());
    RunningEuclideanNorm running(residuals.size());
    team_.RunInTwoSteps(
        qr_.BlockCount(),
        [&](int block) {
          const int first = qr_.BlockFirstRow(block);
          blockOk_[block] = solver_.residualRows(x_.data(), first, qr_.BlockRowCount(block), user_,
                                                 residuals.data() + first);
        },
        [&](int block, int place) {
          jacobianOk_[block] =
              blockOk_[block] &&
              solver_.jacobianRows(x_.data(), qr_.BlockFirstRow(block), qr_.BlockRowCount(block),
                                   Size(), user_, qr_.RoomColumns(place));
          if (jacobianOk_[block]) qr_.FactoriseBlock(block, place, residuals);
        },
        [&](int block) {
          running.Add({residuals.data() + qr_.BlockFirstRow(block),
                       static_cast<std::size_t>(qr_.BlockRowCount(block))});
        },
        [&](int block) {
          if (jacobianOk_[block]) qr_.StackBlock(block);
        });
    if (!AllOk(blockOk_)) return false;
    norm = running.Norm();
    return true;
  }

  // The Jacobian at x, factorised; by blocks, the last evaluation, at x, has factorised its blocks.
  // False also where the Jacobian holds a value that is not finite: no step can be found from it,
  // and its gradient, not a number, would pass every test of a stationary point.
  bool EvaluateJacobian() {
    if (!ByBlocks()) {
      if (!solver_.jacobian(x_.data(), Rows(), Size(), user_, qr_.Columns())) return false;
      qr_.Factorise(residuals_);
    } else {
      if (!AllOk(jacobianOk_)) return false;
      qr_.FinishFactorising();
    }
    // A value that is not finite leaves the norm of its column so, also where the norms are
    // measured on the triangle that the column was reduced to.
    return std::ranges::all_of(qr_.ColumnNorms(), [](double norm) { return std::isfinite(norm); });
  }

  double ScaledNorm(std::span<const double> values) {
    for (int j = 0; j < Size(); ++j) work_[j] = scaling_[j] * values[j];
    return EuclideanNorm(work_);
  }

  Status Minimize() {
    if (!Evaluate(residuals_, norm_)) return Status::kAborted;
    if (!std::isfinite(norm_)) return Status::kAborted;
    if (norm_ < kSmallest) return Status::kConverged;

    Status status = Status::kRunning;
    while (status == Status::kRunning) {
      if (!EvaluateJacobian()) return Status::kAborted;
      if (evaluations_ == 1) InitScaling();
      for (int j = 0; j < Size(); ++j) scaling_[j] = std::max(scaling_[j], qr_.ColumnNorms()[j]);
      status = IsStationary() ? Status::kStopped : Iterate();
    }
    return status;
  }

  void InitScaling() {
    for (int j = 0; j < Size(); ++j) {
      scaling_[j] = qr_.ColumnNorms()[j] == 0.0 ? 1.0 : qr_.ColumnNorms()[j];
    }
    xNorm_ = ScaledNorm(x_);
    radius_ = xNorm_ == 0.0 ? kFirstRadiusFactor : kFirstRadiusFactor * xNorm_;
  }

  // Whether the residuals are at right angles to every column of the Jacobian.
  bool IsStationary() const {
    for (int j = 0; j < Size(); ++j) {
      const double length = qr_.ColumnNorms()[j];
      if (length != 0.0 && std::abs(qr_.Gradient()[j] / length / norm_) > kTolerance) return false;
    }
    return true;
  }

  // Tries ever shorter steps from one Jacobian, until one is accepted or the solve ends.
  Status Iterate() {
    accepted_.assign(x_.begin(), x_.end());
    while (true) {
      LMParameter();
      for (int j = 0; j < Size(); ++j) x_[j] -= step_[j];
      if (evaluations_ == 1) radius_ = std::min(radius_, stepNorm_);
      double trialNorm = 0.0;
      if (!Evaluate(trialResiduals_, trialNorm)) return Status::kAborted;
      const Gain gain = StepUpdate(trialNorm);
      UpdateRadius(gain);
      const bool accept = gain.Ratio() >= kAcceptedRatio;
      if (accept) {
        residuals_.swap(trialResiduals_);
        norm_ = trialNorm;
        xNorm_ = ScaledNorm(x_);
      } else {
        std::copy(accepted_.begin(), accepted_.end(), x_.begin());
      }
      const Status status = Judge(gain);
      if (accept || status != Status::kRunning) return status;
    }
  }

  Gain StepUpdate(double trialNorm) {
    const bool diverged = !(0.1 * trialNorm < norm_);  // also when not a number
    const double left = trialNorm / norm_;
    const double linear = qr_.NormOfImage(step_) / norm_;
    const double damped = std::sqrt(damping_) * stepNorm_ / norm_;
    return {.actual = diverged ? -1.0 : 1.0 - left * left,
            .predicted = linear * linear + 2.0 * damped * damped,
            .slope = -(linear * linear + damped * damped),
            .diverged = diverged};
  }

  void UpdateRadius(const Gain& gain) {
    if (gain.Ratio() <= kPoorRatio) {
      double shrink = 0.5;
      if (gain.actual < 0.0) shrink = 0.5 * gain.slope / (gain.slope + 0.55 * gain.actual);
      if (gain.diverged || shrink < kStrongestShrink) shrink = kStrongestShrink;
      radius_ = shrink * std::min(radius_, stepNorm_ / kStrongestShrink);
      damping_ /= shrink;
    } else if (damping_ == 0.0 || gain.Ratio() >= kGoodRatio) {
      radius_ = 2.0 * stepNorm_;
      damping_ *= 0.5;
    }
  }

  // kTolerance exceeds the machine's precision, so no separate test for that is needed.
  Status Judge(const Gain& gain) const {
    const bool gainsNothing = std::abs(gain.actual) <= kTolerance && gain.predicted <= kTolerance &&
                              gain.Ratio() <= kPlausibleRatio;
    if (norm_ <= kSmallest || gainsNothing || radius_ <= kTolerance * xNorm_) {
      return Status::kConverged;
    }
    return evaluations_ >= solver_.evaluationLimit ? Status::kStopped : Status::kRunning;
  }

  // Finds the step: undamped if that stays in the trust region, else damped to reach its rim.
  void LMParameter() {
    qr_.SolveUndamped(step_);
    stepNorm_ = ScaledNorm(step_);
    if (Excess() <= kRadiusSlack * radius_) {
      damping_ = 0.0;
      return;
    }

    double lower = qr_.HasFullRank() ? NewtonCorrection() : 0.0;
    for (int j = 0; j < Size(); ++j) work_[j] = qr_.Gradient()[j] / scaling_[j];
    const double gradientNorm = EuclideanNorm(work_);
    double upper = gradientNorm / radius_;
    if (upper == 0.0) upper = kSmallest / std::min(radius_, kRadiusSlack);
    damping_ = std::min(std::max(damping_, lower), upper);
    if (damping_ == 0.0) damping_ = gradientNorm / stepNorm_;

    for (int solve = 0; solve < kMaxDampedSolves; ++solve) {
      if (damping_ == 0.0) damping_ = std::max(kSmallest, 0.001 * upper);
      const double previousExcess = Excess();
      for (int j = 0; j < Size(); ++j) work_[j] = std::sqrt(damping_) * scaling_[j];
      qr_.QRSolve(work_, step_);
      stepNorm_ = ScaledNorm(step_);

      const bool cannotReachRim = lower == 0.0 && Excess() <= previousExcess && previousExcess < 0;
      if (std::abs(Excess()) <= kRadiusSlack * radius_ || cannotReachRim) return;
      if (Excess() > 0.0) lower = std::max(lower, damping_);
      if (Excess() < 0.0) upper = std::min(upper, damping_);
      damping_ = std::max(lower, damping_ + NewtonCorrection());
    }
  }

  double Excess() const { return stepNorm_ - radius_; }

  // The change of damping that would, to first order, bring the last step to the rim.
  double NewtonCorrection() {
    for (int j = 0; j < Size(); ++j) work_[j] = scaling_[j] * (scaling_[j] * step_[j] / stepNorm_);
    const double norm = qr_.NormOfTransposedSolution(work_);
    return Excess() / radius_ / norm / norm;
  }

  const LeastSquaresSolver& solver_;
  void* user_;
  std::span<double> x_;
  PivotedQR qr_;
  std::vector<double> residuals_;
  std::vector<double> trialResiduals_;
  std::vector<double> scaling_;
  std::vector<double> step_;  // to be subtracted
  std::vector<double> work_;
  std::vector<double> accepted_;
  // Written by the blocks' threads, one entry each: whether the residuals, and then the Jacobian,
  // of a block could be worked out at the last evaluation.
  std::vector<unsigned char> blockOk_;
  std::vector<unsigned char> jacobianOk_;
  RowTeam team_;
  RunningSolve running_;
  int evaluations_ = 0;
  double norm_ = 0.0;
  double damping_ = 0.0;
  // These three are scaled.
  double xNorm_ = 0.0;
  double stepNorm_ = 0.0;
  double radius_ = 0.0;
};

}  // namespace

bool LeastSquaresSolver::Solve(int n, double* x, int m, void* user,
                               LeastSquaresResult* result) const {
  LeastSquaresResult outcome;
  if (residuals && jacobian && n >= 1 && m >= n) outcome = Minimisation(*this, n, x, m, user).Run();
  if (result) *result = outcome;
  return outcome.status == Status::kConverged || outcome.status == Status::kStopped;
}

}  // namespace mendrix
