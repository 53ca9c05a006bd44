#include "core/fit/solver/least_squares.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>

#include "core/fit/solver/pivoted_qr.h"
#include "core/fit/solver/row_team.h"
#include "core/fit/solver/wide_lanes.h"

namespace mendrix {
namespace {

using Status = LeastSquaresStatus;
using Values = std::vector<double>;
using Numbers = std::vector<std::complex<double>>;

// A square system, written in complex numbers so that a tiny imaginary step gives exact
// derivatives.
struct Problem {
  LeastSquaresResult Solve(int evaluationLimit = 1000) {
    LeastSquaresResult result;
    const int size = static_cast<int>(x.size());
    LeastSquaresSolver{Residuals, Jacobian, evaluationLimit}.Solve(size, x.data(), size, this,
                                                                   &result);
    return result;
  }

  static bool Residuals(const double* x, int m, void* user, double* residuals) {
    auto& problem = *static_cast<Problem*>(user);
    const Numbers values = problem.function({x, x + m});
    for (int i = 0; i < m; ++i) residuals[i] = values[i].real();
    return --problem.callsLeft != 0;
  }

  static bool Jacobian(const double* x, int m, int n, void* user, double** columns) {
    constexpr double kStep = 1e-100;
    for (int j = 0; j < n; ++j) {
      Numbers moved(x, x + n);
      moved[j].imag(kStep);
      const Numbers values = static_cast<Problem*>(user)->function(moved);
      for (int i = 0; i < m; ++i) columns[j][i] = values[i].imag() / kStep;
    }
    return true;
  }

  Numbers (*function)(const Numbers&);
  Values x;
  int callsLeft = -1;
};

Numbers Rosenbrock(const Numbers& x) { return {10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]}; }

Numbers PowellSingular(const Numbers& x) {
  const auto a = x[1] - 2.0 * x[2];
  const auto b = x[0] - x[3];
  return {x[0] + 10.0 * x[1], std::sqrt(5.0) * (x[2] - x[3]), a * a, std::sqrt(10.0) * b * b};
}

Numbers HelicalValley(const Numbers& x) {
  const auto turns =
      std::atan(x[1] / x[0]) / (2 * std::numbers::pi) + (x[0].real() < 0 ? 0.5 : 0.0);
  return {10.0 * (x[2] - 10.0 * turns), 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0), x[2]};
}

Numbers FreudensteinRoth(const Numbers& x) {
  return {x[0] - 13.0 + ((5.0 - x[1]) * x[1] - 2.0) * x[1],
          x[0] - 29.0 + ((1.0 + x[1]) * x[1] - 14.0) * x[1]};
}

TEST(LeastSquares, ReachesTheKnownMinimaOfTheClassicProblems) {
  struct Case {
    Problem problem;
    Values minimum;
    double norm;
    int mostEvaluations;
  };
  for (Case c : {Case{{Rosenbrock, {-1.2, 1}}, {1, 1}, 0, 30},
                 Case{{PowellSingular, {3, -1, 0, 1}}, {0, 0, 0, 0}, 0, 60},
                 Case{{HelicalValley, {-1, 0, 0}}, {1, 0, 0}, 0, 30},
                 Case{{FreudensteinRoth, {0.5, -2}}, {11.412779, -0.896805}, 6.9988752, 60}}) {
    const LeastSquaresResult result = c.problem.Solve();
    EXPECT_THAT(c.problem.x, testing::Pointwise(testing::DoubleNear(1e-5), c.minimum));
    EXPECT_NEAR(result.norm, c.norm, 1e-7);
    EXPECT_LE(result.evaluations, c.mostEvaluations);
  }
}

TEST(LeastSquares, SaysWhyItEnded) {
  const auto ended = [](Status status, int evaluations) {
    return testing::FieldsAre(testing::_, evaluations, status);
  };
  EXPECT_THAT((Problem{Rosenbrock, {}}.Solve()), ended(Status::kRefused, 0));
  EXPECT_THAT((Problem{Rosenbrock, {1, 1}}.Solve()), ended(Status::kConverged, 1));
  EXPECT_THAT((Problem{Rosenbrock, {-1.2, 1}}.Solve(5)), ended(Status::kStopped, 5));
  EXPECT_THAT((Problem{Rosenbrock, {-1.2, 1}, 3}.Solve()), ended(Status::kAborted, 3));
  EXPECT_THAT((Problem{Rosenbrock, {NAN, 1}}.Solve()), ended(Status::kAborted, 1));
  const auto constant = [](const Numbers&) { return Numbers{1.0}; };
  EXPECT_THAT((Problem{constant, {7}}.Solve()), ended(Status::kStopped, 1));
}

TEST(LeastSquares, LeavesAParameterWithoutEffectAlone) {
  Problem problem{[](const Numbers& x) { return Numbers{x[1] - 1.0, x[1] - 3.0}; }, {7, 0}};
  problem.Solve();
  EXPECT_THAT(problem.x, testing::ElementsAre(7.0, testing::DoubleNear(2.0, 1e-14)));
}

TEST(LeastSquares, NormsNeitherOverflowNorUnderflow) {
  for (const double scale : {1e-200, 1.0, 1e200}) {
    EXPECT_DOUBLE_EQ(EuclideanNorm(Values{3 * scale, 0, -4 * scale}), 5 * scale);
  }
}

// The residual norm of a long solve is summed block by block as the blocks come in, and must be
// the whole's to the bit, whether a run holds values too small or too large to square or none,
// and whether its squares are worked out four to an instruction or one at a time; the norm of a
// few values, summed without a running norm, too.
TEST(LeastSquares, NormsInRunsAsAWhole) {
  for (const std::size_t count : {5, 16, 17, 1000}) {
    for (const double scale : {1.0, 1e-170, 1e170}) {
      for (const double odd : {0.0, -0.0, 1e-170, 1e170}) {
        SCOPED_TRACE(testing::Message() << count << " values at " << scale << " with " << odd);
        Values values(count);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = scale * std::sin(0.37 * i);
        values[count / 3] = values[count - 1] = odd;
        values[count / 3 + 1] = -odd / 7.0;
        long double squares = 0.0L;  // wide enough for every square here
        for (const double value : values) squares += static_cast<long double>(value) * value;
        AllowWideLanes(false);
        const double whole = EuclideanNorm(values);
        EXPECT_NEAR(whole, std::sqrt(squares), 1e-12 * whole);
        for (const bool wideLanes : {false, true}) {
          AllowWideLanes(wideLanes);
          EXPECT_EQ(EuclideanNorm(values), whole) << "wide lanes " << wideLanes;
          for (const std::size_t run : {1, 3, 5, 256, 999}) {
            RunningEuclideanNorm running(values.size());
            for (std::size_t first = 0; first < values.size(); first += run) {
              running.Add(std::span(values).subspan(first, std::min(run, values.size() - first)));
            }
            EXPECT_EQ(running.Norm(), whole)
                << "in runs of " << run << ", wide lanes " << wideLanes;
          }
        }
        AllowWideLanes(true);
      }
    }
  }
}

// The factors of J are taken in groups of columns and pairs of rows, or of a tall J by blocks of
// rows, and the residuals reflected along with the columns: every width and length, including odd
// ones, and Jacobians whose squares would overflow or underflow, must give the norms, the gradient
// J' f and the solution of a consistent system that plain arithmetic gives.
TEST(LeastSquares, FactorisesJacobiansOfEveryShape) {
  for (const int columns : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    // The last four are reduced by blocks of rows before the steps with pivoting: the first two as
    // one block, the last two in several, one of them longer than the others.
    for (const int rows : {columns, columns + 1, 2 * columns + 7, 40, 64, 225, 600, 1000}) {
      for (const double scale : {1.0, 1e-170, 1e160}) {
        SCOPED_TRACE(testing::Message() << columns << " by " << rows << " at " << scale);
        PivotedQR qr(rows, columns);
        Values solution(columns), residuals(rows, 0.0);
        std::vector<Values> jacobian(columns, Values(rows));
        for (int j = 0; j < columns; ++j) {
          solution[j] = (1.0 + 0.25 * j) / scale;
          // The middle column is the longest, so that pivoting has to move it.
          const double size = scale * (j == columns / 2 ? 8.0 : 1.0);
          for (int i = 0; i < rows; ++i) {
            jacobian[j][i] = size * (std::sin(1.0 + i * (j + 1)) + (i == j ? 3.0 : 0.0));
            qr.Columns()[j][i] = jacobian[j][i];
            residuals[i] += jacobian[j][i] * solution[j];
          }
        }
        qr.Factorise(residuals);
        Values step(columns);
        qr.SolveUndamped(step);
        for (int j = 0; j < columns; ++j) {
          double slope = 0.0, squares = 0.0;
          for (int i = 0; i < rows; ++i) {
            slope += jacobian[j][i] * residuals[i];
            squares += std::pow(jacobian[j][i] / scale, 2);
          }
          EXPECT_NEAR(qr.ColumnNorms()[j] / scale, std::sqrt(squares), 1e-12 * std::sqrt(squares))
              << "column " << j;
          EXPECT_NEAR(qr.Gradient()[j], slope, 1e-10 * std::abs(slope)) << "column " << j;
          EXPECT_NEAR(step[j], solution[j], 1e-9 * std::abs(solution[j])) << "column " << j;
        }
      }
    }
  }
}

// A factorisation on wide lanes and one on the plain code, of the same size; a factorisation takes
// its lanes when it is made.
struct LanePair {
  LanePair(int rows, int columns)
      : wide(rows, columns), narrow((AllowWideLanes(false), rows), columns) {
    AllowWideLanes(true);
  }
  // Both take the value at row i of column j.
  void Set(int j, int i, double value) { wide.Columns()[j][i] = narrow.Columns()[j][i] = value; }

  PivotedQR wide;
  PivotedQR narrow;
};

// Factorises both with the same residuals and holds their norms, gradients and steps, damped and
// not, to the same bits.
void ExpectFactorsAlike(LanePair& pair, const Values& residuals) {
  PivotedQR& wide = pair.wide;
  PivotedQR& narrow = pair.narrow;
  wide.Factorise(residuals);
  narrow.Factorise(residuals);
  EXPECT_EQ(Values(wide.ColumnNorms().begin(), wide.ColumnNorms().end()),
            Values(narrow.ColumnNorms().begin(), narrow.ColumnNorms().end()));
  EXPECT_EQ(Values(wide.Gradient().begin(), wide.Gradient().end()),
            Values(narrow.Gradient().begin(), narrow.Gradient().end()));
  const std::size_t columns = wide.ColumnNorms().size();
  Values wideStep(columns), narrowStep(columns), damping(columns, 0.5);
  wide.SolveUndamped(wideStep);
  narrow.SolveUndamped(narrowStep);
  EXPECT_EQ(wideStep, narrowStep);
  wide.QRSolve(damping, wideStep);
  narrow.QRSolve(damping, narrowStep);
  EXPECT_EQ(wideStep, narrowStep);
}

// A factorisation may work four rows to an instruction; that must give the factors of the plain
// one bit for bit, whole or by blocks, at every length of a block's last rows and where squares
// overflow or underflow, or fits would end elsewhere with the processor they run on.
TEST(LeastSquares, FactorisesAlikeOnWideAndNarrowLanes) {
  for (const int columns : {1, 3, 4, 5, 7, 9, 12}) {
    for (const int rows : {columns, std::max(columns, 11), 26, 27, 225, 512, 515, 770, 1001}) {
      for (const double scale : {1.0, 1e-170, 1e160}) {
        SCOPED_TRACE(testing::Message() << columns << " by " << rows << " at " << scale);
        LanePair pair(rows, columns);
        // Near a solution of (1 + j / 4) / scale, off it by a little everywhere.
        Values residuals(rows);
        for (int i = 0; i < rows; ++i) {
          residuals[i] = 0.1 * std::cos(0.3 * i);
          for (int j = 0; j < columns; ++j) {
            const double entry = scale * (std::sin(1.0 + i * (j + 1)) + (i == j ? 3.0 : 0.0));
            pair.Set(j, i, entry);
            residuals[i] += entry * (1.0 + 0.25 * j) / scale;
          }
        }
        ExpectFactorsAlike(pair, residuals);
      }
    }
  }
}

// The wide steps find the next pivot, and the norm of its next mirror, while they reflect: they
// must still agree with the plain ones where a column's norm has to be measured again because
// little of it is left, where a column holds a few values too small to square, where a column
// is zero or left with nothing, and where columns of ones and minus ones have equal norms, the
// first of which must be the next pivot.
TEST(LeastSquares, FactorisesAlikeWhereNormsAreMeasuredAgain) {
  enum class Kind { kNearlyDependent, kPartlyTiny, kZero, kDependent, kTied };
  for (const Kind kind :
       {Kind::kNearlyDependent, Kind::kPartlyTiny, Kind::kZero, Kind::kDependent, Kind::kTied}) {
    for (const int columns : {4, 5, 9, 12}) {
      for (const int rows : {columns + 2, 26, 27, 225}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(kind) << ": " << columns << " by " << rows);
        LanePair pair(rows, columns);
        Values residuals(rows);
        for (int i = 0; i < rows; ++i) {
          residuals[i] = std::cos(0.3 * i);
          Values row(columns);
          for (int j = 0; j < columns; ++j) {
            row[j] = std::sin(1.0 + i * (j + 1)) + (i == j ? 3.0 : 0.0);
          }
          // The last column is the odd one; where it is nearly dependent, so are all in the later
          // half, off sums of those before by more the later they are, so that the order they are
          // taken in depends on their norms measured again.
          double& last = row[columns - 1];
          switch (kind) {
            case Kind::kNearlyDependent:
              for (int j = columns / 2; j < columns; ++j) {
                row[j] = row[j - columns / 2] + row[0] + 1e-9 * (j + 1) * std::sin(7.0 * i + j);
              }
              break;
            case Kind::kPartlyTiny: last = i % 3 == 1 ? 1e-170 * last : last; break;
            case Kind::kZero: last = 0.0; break;
            case Kind::kDependent: last = 2.0 * row[0]; break;
            case Kind::kTied:
              for (double& entry : row) entry = entry < 0.0 ? -1.0 : 1.0;
              break;
          }
          for (int j = 0; j < columns; ++j) pair.Set(j, i, row[j]);
        }
        ExpectFactorsAlike(pair, residuals);
      }
    }
  }
}

// A factorisation takes its first pivot's norm from the columns' measured norms, so each must be
// EuclideanNorm's of its column to the bit, on either lanes: where the columns measured together
// are plain, and where one of them holds values too small or too large to square.
TEST(LeastSquares, MeasuresColumnsAsEuclideanNormDoes) {
  for (const bool wideLanes : {true, false}) {
    AllowWideLanes(wideLanes);
    for (const int rows : {8, 11, 26, 63}) {
      SCOPED_TRACE(testing::Message() << rows << " rows, wide lanes " << wideLanes);
      constexpr int kColumns = 8;  // measured four at a time
      PivotedQR qr(rows, kColumns);
      std::vector<Values> jacobian(kColumns, Values(rows));
      for (int i = 0; i < rows; ++i) {
        const double wave = std::sin(1.0 + 0.7 * i);
        // Plain: nothing but zeros in one, and signed zeros among small values in another.
        jacobian[0][i] = wave;
        jacobian[1][i] = 0.0;
        jacobian[2][i] = i % 2 == 0 ? -0.0 : 1e-3 * wave;
        jacobian[3][i] = 1e5 * wave;
        // With a column that needs scaling.
        jacobian[4][i] = i % 3 == 0 ? 1e-170 * wave : wave;
        jacobian[5][i] = i == rows / 2 ? 1e170 : wave;
        jacobian[6][i] = wave;
        jacobian[7][i] = 1e-170 * wave;
      }
      for (int j = 0; j < kColumns; ++j) std::ranges::copy(jacobian[j], qr.Columns()[j]);
      qr.Factorise(Values(rows, 1.0));
      for (int j = 0; j < kColumns; ++j) {
        EXPECT_EQ(qr.ColumnNorms()[j], EuclideanNorm(jacobian[j])) << "column " << j;
      }
    }
  }
  AllowWideLanes(true);
}

// Rosenbrock's valley made ten times as narrow, in as many rows as a fit to many points has, each
// pair weighted alike; the rows may be asked for in blocks.
// The solver that works the same problem out by blocks of rows through the given row callbacks.
LeastSquaresSolver ByBlocks(LeastSquaresSolver solver,
                            decltype(LeastSquaresSolver::residualRows) residualRows,
                            decltype(LeastSquaresSolver::jacobianRows) jacobianRows) {
  solver.residualRows = residualRows;
  solver.jacobianRows = jacobianRows;
  return solver;
}

struct ManyRows {
  static constexpr int kRows = 3000;

  static double Weight(int row) { return 1.0 + 0.001 * (row / 2); }
  static bool Residuals(const double* x, int m, void* user, double* residuals) {
    return ResidualRows(x, 0, m, user, residuals);
  }
  static bool ResidualRows(const double* x, int first, int count, void*, double* residuals) {
    for (int i = 0; i < count; ++i) {
      const int row = first + i;
      residuals[i] = Weight(row) * (row % 2 == 0 ? 100.0 * (x[1] - x[0] * x[0]) : 1.0 - x[0]);
    }
    return true;
  }
  static bool Jacobian(const double* x, int m, int n, void* user, double** columns) {
    return JacobianRows(x, 0, m, n, user, columns);
  }
  static bool JacobianRows(const double* x, int first, int count, int, void*, double** columns) {
    for (int i = 0; i < count; ++i) {
      const int row = first + i;
      columns[0][i] = Weight(row) * (row % 2 == 0 ? -200.0 * x[0] : -1.0);
      columns[1][i] = Weight(row) * (row % 2 == 0 ? 100.0 : 0.0);
    }
    return true;
  }
};

// A long solve of many rows has helpers for its blocks where the machine has threads to spare, and
// must end exactly where one without them ends.
TEST(LeastSquares, EndsAlikeWithAndWithoutHelpers) {
  LeastSquaresSolver whole{ManyRows::Residuals, ManyRows::Jacobian, 1000};
  LeastSquaresSolver blocks = ByBlocks(whole, ManyRows::ResidualRows, ManyRows::JacobianRows);
  Values alone{-1.2, 1.0}, helped = alone;
  LeastSquaresResult aloneResult, helpedResult;
  ASSERT_TRUE(whole.Solve(2, alone.data(), ManyRows::kRows, nullptr, &aloneResult));
  ASSERT_TRUE(blocks.Solve(2, helped.data(), ManyRows::kRows, nullptr, &helpedResult));
  EXPECT_GT(aloneResult.evaluations, 20);  // many rounds, in which the helpers take blocks
  EXPECT_THAT(alone, testing::Pointwise(testing::DoubleNear(1e-9), Values{1.0, 1.0}));
  EXPECT_EQ(helped, alone);
  EXPECT_EQ(helpedResult.norm, aloneResult.norm);
  EXPECT_EQ(helpedResult.evaluations, aloneResult.evaluations);
}

// A block whose residuals cannot be worked out aborts the solve where whole calls that fail at the
// same rows abort it, while the helpers may still work on the other blocks of that evaluation.
TEST(LeastSquares, AbortsAtAFailedBlockAsAWholeCallDoes) {
  static constexpr int kFailingRow = 768;  // the first row of the fourth block
  struct Failing {
    static bool Residuals(const double* x, int m, void* user, double* residuals) {
      return ResidualRows(x, 0, kFailingRow, user, residuals) &&
             ResidualRows(x, kFailingRow, m - kFailingRow, user, residuals + kFailingRow);
    }
    static bool ResidualRows(const double* x, int first, int count, void* user, double* residuals) {
      auto& failing = *static_cast<Failing*>(user);
      if (first <= kFailingRow && kFailingRow < first + count && ++failing.calls == failing.at) {
        return false;
      }
      return ManyRows::ResidualRows(x, first, count, nullptr, residuals);
    }

    int at;
    std::atomic<int> calls{0};
  };
  for (const int at : {1, 2, 15}) {
    SCOPED_TRACE(at);
    LeastSquaresSolver whole{Failing::Residuals, ManyRows::Jacobian, 1000};
    LeastSquaresSolver blocks = ByBlocks(whole, Failing::ResidualRows, ManyRows::JacobianRows);
    Values alone{-1.2, 1.0}, byBlocks = alone;
    LeastSquaresResult aloneResult, blocksResult;
    Failing wholeCalls{at}, blockCalls{at};
    EXPECT_FALSE(whole.Solve(2, alone.data(), ManyRows::kRows, &wholeCalls, &aloneResult));
    EXPECT_FALSE(blocks.Solve(2, byBlocks.data(), ManyRows::kRows, &blockCalls, &blocksResult));
    EXPECT_EQ(blocksResult.status, Status::kAborted);
    EXPECT_EQ(blocksResult.evaluations, aloneResult.evaluations);
    EXPECT_EQ(byBlocks, alone);
  }
}

// A Jacobian with a value that is not finite cannot be factorised: the solve aborts at the first
// one that it would take a step from, the first Jacobian or a later one, whether the Jacobian is
// factorised as it is, reduced first as one block or by blocks, rather than taking its gradient,
// not a number, for a stationary point. By blocks, the Jacobian of a step not taken is left aside.
TEST(LeastSquares, AbortsAtAJacobianThatIsNotFinite) {
  struct Spoilt {
    static bool Jacobian(const double* x, int m, int n, void* user, double** columns) {
      return JacobianRows(x, 0, m, n, user, columns);
    }
    static bool JacobianRows(const double* x, int first, int count, int n, void* user,
                             double** columns) {
      auto& spoilt = *static_cast<Spoilt*>(user);
      ManyRows::JacobianRows(x, first, count, n, nullptr, columns);
      if (first == 0 && ++spoilt.calls >= spoilt.at) columns[1][count / 2] = spoilt.value;
      return true;
    }

    int at;
    double value;
    int calls = 0;
  };
  for (const bool byBlocks : {false, true}) {
    for (const int rows : {40, 100, 600}) {
      for (const int at : {1, 4}) {
        for (const double value : {NAN, INFINITY}) {
          SCOPED_TRACE(testing::Message() << rows << " rows, by blocks " << byBlocks << ", at "
                                          << at << ", " << value);
          LeastSquaresSolver solver{ManyRows::Residuals, Spoilt::Jacobian, 1000};
          if (byBlocks) solver = ByBlocks(solver, ManyRows::ResidualRows, Spoilt::JacobianRows);
          Values x{-1.2, 1.0};
          LeastSquaresResult result;
          Spoilt spoilt{at, value};
          EXPECT_FALSE(solver.Solve(2, x.data(), rows, &spoilt, &result));
          EXPECT_EQ(result.status, Status::kAborted);
          if (!byBlocks) {
            EXPECT_EQ(spoilt.calls, at);  // only at the steps taken
          }
        }
      }
    }
  }
}

// The helpers outlive the solves, but a child of fork has none of its parent's threads: its solves
// must end where the parent's end, and it must exit cleanly, with no wait for helpers it lacks.
TEST(LeastSquares, SolvesAndExitsInAChildOfFork) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer does not follow threads started after a fork";
#elif defined(__SANITIZE_ADDRESS__)
  // Its allocator's locks are not taken around a fork: one that a thread of the parent held is held
  // for ever in the child, and the child's helpers then wait on it at their first allocation.
  GTEST_SKIP() << "the address sanitizer's allocator may stay locked in a child of fork";
#else
  LeastSquaresSolver blocks{ManyRows::Residuals, ManyRows::Jacobian, 1000, ManyRows::ResidualRows,
                            ManyRows::JacobianRows};
  const auto solve = [&] {
    Values x{-1.2, 1.0};
    return blocks.Solve(2, x.data(), ManyRows::kRows, nullptr) ? x : Values{};
  };
  const Values parent = solve();
  ASSERT_EQ(parent.size(), 2u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // a child that hangs ends by the signal
    std::exit(solve() == parent && solve() == parent ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(solve(), parent);  // the parent's helpers are unharmed
#endif
}

// Solves on several threads at once share the process's helpers, each taking those that the others
// lend it between their rounds and handing on its rounds' memory as it ends: each must still end
// exactly where a solve alone ends.
TEST(LeastSquares, SolvesOnSeveralThreadsAtOnceEndAsOneAlone) {
  const LeastSquaresSolver blocks{ManyRows::Residuals, ManyRows::Jacobian, 1000,
                                  ManyRows::ResidualRows, ManyRows::JacobianRows};
  const auto solve = [&] {
    Values x{-1.2, 1.0};
    LeastSquaresResult result;
    blocks.Solve(2, x.data(), ManyRows::kRows, nullptr, &result);
    x.push_back(result.norm);
    x.push_back(result.evaluations);
    return x;
  };
  const Values alone = solve();
  std::vector<int> unlike(4, 0);
  std::vector<std::thread> threads;
  for (int& count : unlike) {
    threads.emplace_back([&] {
      for (int run = 0; run < 10; ++run) count += solve() == alone ? 0 : 1;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(unlike, testing::Each(0));
}

// Models keep what their residuals work out for their Jacobian, so it must be asked for at the
// parameters of the last residuals, also after rejected steps and when rows go by blocks, where
// the blocks bring their Jacobian rows with their residuals.
TEST(LeastSquares, AsksForTheJacobianAtTheLastResiduals) {
  struct Calls {
    static bool Residuals(const double* x, int m, void* user, double* residuals) {
      return ResidualRows(x, 0, m, user, residuals);
    }
    static bool ResidualRows(const double* x, int first, int count, void* user, double* residuals) {
      auto& calls = *static_cast<Calls*>(user);
      {
        const std::lock_guard<std::mutex> lock(calls.guard);
        calls.last.assign(x, x + 2);
        if (first == 0) ++calls.residuals;
      }
      return ManyRows::ResidualRows(x, first, count, nullptr, residuals);
    }
    static bool Jacobian(const double* x, int m, int n, void* user, double** columns) {
      return JacobianRows(x, 0, m, n, user, columns);
    }
    static bool JacobianRows(const double* x, int first, int count, int n, void* user,
                             double** columns) {
      auto& calls = *static_cast<Calls*>(user);
      {
        const std::lock_guard<std::mutex> lock(calls.guard);
        if (calls.last != Values(x, x + 2)) ++calls.elsewhere;
        if (first == 0) ++calls.jacobians;
      }
      return ManyRows::JacobianRows(x, first, count, n, nullptr, columns);
    }

    std::mutex guard;
    Values last;
    int residuals = 0;
    int jacobians = 0;
    int elsewhere = 0;
  };
  for (const bool byBlocks : {false, true}) {
    SCOPED_TRACE(byBlocks);
    LeastSquaresSolver solver{Calls::Residuals, Calls::Jacobian, 1000};
    if (byBlocks) solver = ByBlocks(solver, Calls::ResidualRows, Calls::JacobianRows);
    Calls calls;
    Values x{-1.2, 1.0};
    ASSERT_TRUE(solver.Solve(2, x.data(), ManyRows::kRows, &calls));
    EXPECT_EQ(calls.elsewhere, 0);
    EXPECT_GT(calls.jacobians, 0);
    if (byBlocks) {
      // Each block's rows of the Jacobian come with its residuals, also for a step not taken.
      EXPECT_EQ(calls.jacobians, calls.residuals);
    } else {
      // Some steps were rejected: more residuals than Jacobians, each counted once per evaluation.
      EXPECT_GT(calls.residuals, calls.jacobians + 1);
    }
  }
}

// By blocks, the Jacobian's rows come also at the parameters of steps that are not taken, where a
// model may be unable to give them: a failure there must neither abort the solve nor change where
// it ends. The Jacobian fails everywhere but where a solve of whole calls asked for it.
TEST(LeastSquares, IgnoresTheJacobianOfAStepNotTaken) {
  struct Asked {
    static bool Jacobian(const double* x, int m, int n, void* user, double** columns) {
      static_cast<Asked*>(user)->at.emplace_back(x, x + 2);
      return ManyRows::Jacobian(x, m, n, nullptr, columns);
    }
    static bool JacobianRows(const double* x, int first, int count, int n, void* user,
                             double** columns) {
      const std::vector<Values>& at = static_cast<Asked*>(user)->at;
      return std::find(at.begin(), at.end(), Values(x, x + 2)) != at.end() &&
             ManyRows::JacobianRows(x, first, count, n, nullptr, columns);
    }
    static bool Residuals(const double* x, int m, void*, double* residuals) {
      return ManyRows::Residuals(x, m, nullptr, residuals);
    }
    static bool ResidualRows(const double* x, int first, int count, void*, double* residuals) {
      return ManyRows::ResidualRows(x, first, count, nullptr, residuals);
    }

    std::vector<Values> at;
  };
  Asked asked;
  const LeastSquaresSolver whole{Asked::Residuals, Asked::Jacobian, 1000};
  LeastSquaresSolver blocks = ByBlocks(whole, Asked::ResidualRows, Asked::JacobianRows);
  Values alone{-1.2, 1.0}, byBlocks = alone;
  LeastSquaresResult aloneResult, blocksResult;
  ASSERT_TRUE(whole.Solve(2, alone.data(), ManyRows::kRows, &asked, &aloneResult));
  ASSERT_LT(static_cast<int>(asked.at.size()), aloneResult.evaluations);  // some steps not taken
  ASSERT_TRUE(blocks.Solve(2, byBlocks.data(), ManyRows::kRows, &asked, &blocksResult));
  EXPECT_EQ(byBlocks, alone);
  EXPECT_EQ(blocksResult.norm, aloneResult.norm);
  EXPECT_EQ(blocksResult.evaluations, aloneResult.evaluations);
}

// Every item of every round runs once, whichever thread takes it, also in rounds of one item and
// of none; a team of no helpers runs them all itself.
TEST(RowTeam, RunsEveryItemOnce) {
  for (const int helpers : {0, 3}) {
    RowTeam team;
    team.Start(helpers);
    std::vector<std::atomic<int>> runs(40);
    for (int round = 0; round < 500; ++round) {
      team.Run(round % 41, [&](int item) { runs[item].fetch_add(1); });
    }
    for (int item = 0; item < 40; ++item) {
      // Item i is in the rounds of more than i items: 500 rounds cycle through 0 to 40 items.
      int expected = 0;
      for (int round = 0; round < 500; ++round) expected += item < round % 41 ? 1 : 0;
      EXPECT_EQ(runs[item].load(), expected) << "with " << helpers << " helpers, item " << item;
    }
  }
}

// Handing on in order while the helpers go on: each item once, after its work, with what the work
// wrote, in rounds long and short.
TEST(RowTeam, HandsOnEveryItemInOrderOnceItHasRun) {
  for (const int helpers : {0, 3}) {
    RowTeam team;
    team.Start(helpers);
    std::vector<int> written(40, -1);
    int mismatches = 0;
    for (int round = 0; round < 300; ++round) {
      int next = 0;
      team.RunInOrder(
          round % 41, [&](int item) { written[item] = round; },
          [&](int item) {
            if (item != next++ || written[item] != round) ++mismatches;
          });
      if (next != round % 41) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "with " << helpers << " helpers";
  }
}

// Work in two steps: both steps of each item once, the second after the first on the same thread,
// and each step handed on in its own order once it has run, the first steps without waiting for the
// second ones, in rounds long and short.
TEST(RowTeam, HandsOnBothStepsOfEveryItemInTheirOrders) {
  for (const int helpers : {0, 3}) {
    RowTeam team;
    team.Start(helpers);
    std::vector<int> firstRan(40, -1), secondRan(40, -1), firstPlace(40, -1);
    int mismatches = 0;
    for (int round = 0; round < 300; ++round) {
      int nextFirst = 0, nextSecond = 0;
      team.RunInTwoSteps(
          round % 41,
          [&](int item, int place) {
            firstRan[item] = round;
            firstPlace[item] = place;
          },
          [&](int item, int place) {
            if (firstRan[item] != round || firstPlace[item] != place) ++mismatches;
            secondRan[item] = round;
          },
          [&](int item) {
            if (item != nextFirst++ || firstRan[item] != round) ++mismatches;
          },
          [&](int item) {
            if (item != nextSecond++ || item >= nextFirst || secondRan[item] != round) ++mismatches;
          });
      if (nextFirst != round % 41 || nextSecond != round % 41) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "with " << helpers << " helpers";
  }
}

// Work that asks is told a place that one thread alone holds: the calling thread's is 0, the
// helpers' are 1 to Places() - 1, so that each thread may keep memory of its own.
TEST(RowTeam, TellsTheWorkAPlaceOfItsOwnForEachThread) {
  for (const int helpers : {0, 3}) {
    RowTeam team;
    team.Start(helpers);
    const int places = team.Places();
    EXPECT_GE(places, team.Helpers() + 1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> busy(places);
    std::atomic<int> faults{0};
    for (int round = 0; round < 300; ++round) {
      team.Run(40, [&](int, int place) {
        if (place < 0 || place >= places) {
          faults.fetch_add(1);
          return;
        }
        if (busy[place].exchange(1) != 0) faults.fetch_add(1);
        if ((place == 0) != (std::this_thread::get_id() == caller)) faults.fetch_add(1);
        for (int wait = 0; wait < 200; ++wait) std::atomic_signal_fence(std::memory_order_seq_cst);
        busy[place].store(0);
      });
    }
    EXPECT_EQ(faults.load(), 0) << "with " << helpers << " helpers";
  }
}

// A team asked for more helpers between runs takes them on as far as the machine has threads, and
// the newcomers share the rounds after they join.
TEST(RowTeam, GrowsBetweenRunsToTheHelpersAskedFor) {
  const int spare = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  RowTeam team;
  team.Start(1);
  EXPECT_EQ(team.Helpers(), std::min(1, spare));
  std::vector<std::atomic<int>> runs(16);
  team.Run(16, [&](int item) { runs[item].fetch_add(1); });
  team.Start(3);
  EXPECT_EQ(team.Helpers(), std::min(3, spare));
  for (int round = 0; round < 100; ++round) {
    team.Run(16, [&](int item) { runs[item].fetch_add(1); });
  }
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 101);
}

// A team asked for fewer helpers gives them back, so that another team may be granted them, and
// they are woken again, not started anew, when it is asked for more; a helper beyond those granted
// in the process is set aside and takes no item.
TEST(RowTeam, SetsHelpersAsideForOtherTeamsAndWakesThem) {
  const int spare = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  // With fewer than two spare threads nothing is set aside, and the counts below still hold.
  const int kept = std::min(1, spare);
  RowTeam first, second;
  first.Start(spare);
  second.Start(1);
  ASSERT_EQ(first.Helpers(), spare);
  EXPECT_EQ(second.Helpers(), 0);
  std::vector<std::atomic<int>> runs(16);
  std::atomic<int> setAside{0};
  const auto round = [&](RowTeam& team) {
    const int helpers = first.Helpers() + second.Helpers();
    team.Run(16, [&](int item, int place) {
      runs[item].fetch_add(1);
      if (place > helpers) setAside.fetch_add(1);
    });
  };
  round(first);
  first.Start(kept);
  EXPECT_EQ(first.Helpers(), kept);
  EXPECT_EQ(first.Places(), spare + 1);
  second.Start(spare - kept);
  EXPECT_EQ(second.Helpers(), spare - kept);
  for (int rounds = 0; rounds < 100; ++rounds) {
    round(first);
    round(second);
  }
  second.Start(0);
  first.Start(spare);
  EXPECT_EQ(first.Helpers(), spare);
  EXPECT_EQ(first.Places(), spare + 1);  // woken, not started anew
  for (int rounds = 0; rounds < 100; ++rounds) round(first);
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 301);
  EXPECT_EQ(setAside.load(), 0);
}

// The helpers are the process's: those granted to a team that has no round under way take the items
// of another team's rounds.
TEST(RowTeam, HelpsAnotherTeamBetweenItsOwnRounds) {
  const int spare = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  if (spare < 2) GTEST_SKIP() << "too few threads for two teams with helpers";
  RowTeam idle, busy;
  idle.Start(spare - 1);
  busy.Start(1);
  ASSERT_EQ(idle.Helpers(), spare - 1);
  ASSERT_EQ(busy.Helpers(), 1);
  std::vector<std::atomic<int>> runs(16);
  std::atomic<int> lent{0};
  int rounds = 0;
  for (; rounds < 5000 && lent.load() == 0; ++rounds) {
    busy.Run(16, [&](int item, int place) {
      runs[item].fetch_add(1);
      if (place > 1) lent.fetch_add(1);
      for (int wait = 0; wait < 200; ++wait) std::atomic_signal_fence(std::memory_order_seq_cst);
    });
  }
  EXPECT_GT(lent.load(), 0);
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), rounds);
}

TEST(RowTeam, AsksForAtMostItsShareOfTheThreads) {
  EXPECT_EQ(RowHelperCount(1, 16), 0);
  EXPECT_EQ(RowHelperCount(3, 16), 2);
  // Alone, a solve takes every thread that it has blocks for.
  EXPECT_EQ(RowHelperCount(14, 16), 13);
  EXPECT_EQ(RowHelperCount(20, 16), 15);
  EXPECT_EQ(RowHelperCount(14, 2), 1);
  EXPECT_EQ(RowHelperCount(14, 1), 0);
  EXPECT_EQ(RowHelperCount(14, 0), 0);
  // Side by side, each takes its share of the threads, its own included.
  EXPECT_EQ(RowHelperCount(14, 15, 2), 6);
  EXPECT_EQ(RowHelperCount(14, 15, 3), 4);
  EXPECT_EQ(RowHelperCount(14, 15, 8), 0);
  EXPECT_EQ(RowHelperCount(14, 15, 0), 13);
  // What the shares leave over, beyond the solves' own threads.
  EXPECT_EQ(SpareThreads(15, 4), 11);
  EXPECT_EQ(SpareThreads(15, 16), 0);
  EXPECT_EQ(SpareThreads(0, 2), 0);
}

// Teams that ask under a bound of spare threads take one helper more each while those granted in
// all stay within it, and give it back once they would not; their shares come first.
TEST(RowTeam, TakesOneHelperMoreWhileThreadsAreSpare) {
  const int spare = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  if (spare < 4) GTEST_SKIP() << "too few threads for two teams with helpers";
  RowTeam first, second;
  first.Start(1, 3);
  second.Start(1, 3);
  EXPECT_EQ(first.Helpers(), 2);
  EXPECT_EQ(second.Helpers(), 1);  // the bound is reached
  second.Start(1, 3);
  EXPECT_EQ(second.Helpers(), 1);
  // A lower bound takes the one more back, and what it frees goes to the other team.
  first.Start(1, 2);
  EXPECT_EQ(first.Helpers(), 1);
  second.Start(1, 3);
  EXPECT_EQ(second.Helpers(), 2);
  // A team's share is granted beyond the bound that others' ones more have reached.
  first.Start(2, 3);
  EXPECT_EQ(first.Helpers(), 2);
  EXPECT_EQ(second.Helpers(), 2);
  second.Start(1, 3);
  EXPECT_EQ(second.Helpers(), 1);
  std::vector<std::atomic<int>> runs(16);
  for (int round = 0; round < 100; ++round) {
    first.Run(16, [&](int item) { runs[item].fetch_add(1); });
    second.Run(16, [&](int item) { runs[item].fetch_add(1); });
  }
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 200);
}

}  // namespace
}  // namespace mendrix
