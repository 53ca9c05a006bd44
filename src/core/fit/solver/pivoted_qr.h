// The linear algebra of one least-squares step: a Jacobian held by columns, its QR factors with
// column pivoting, and the plain and damped solutions of J p = f. All memory is taken at the start.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace mendrix {

// Safe against overflow and underflow.
double EuclideanNorm(std::span<const double> values);

// The same of `count` values that come a run at a time, in their order, to the same last bit.
class RunningEuclideanNorm {
 public:
  explicit RunningEuclideanNorm(std::size_t count);
  void Add(std::span<const double> run);
  double Norm() const;

 private:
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

  double tiny_;
  double huge_;
  ScaledSquares small_;
  ScaledSquares large_;
  double middle_ = 0.0;
};

// A tall Jacobian is factorised by blocks of rows: each block is reduced to a triangle on its own,
// and the triangles, stacked, are factorised with pivoting as a short Jacobian would be. That gives
// the same factors up to rounding, and the blocks, fixed by the number of rows alone, may be
// reduced at once on several threads. A Jacobian of a few dozen rows or more is reduced so too, as
// one block, whose sums run several at once. Where the processor has wide lanes, the blocks and the
// steps with pivoting use them, with the same results to the last bit.
class PivotedQR {
 public:
  PivotedQR(int rows, int columns);
  PivotedQR(const PivotedQR&) = delete;
  PivotedQR& operator=(const PivotedQR&) = delete;

  // To be filled with the Jacobian, which Factorise overwrites.
  double** Columns() { return columns_.data(); }
  void Factorise(std::span<const double> residuals);

  // The same in steps: every block once, in any order or at once, then FinishFactorising. A block
  // is factorised in a room, which holds its rows of the Jacobian and its residuals as it reflects
  // them, and leaves only its triangle behind, so that blocks factorised at once each need a room
  // of their own. A thread that keeps to one room writes there into memory that it has written
  // before, which is still in its processor's cache, wherever the block ran last.
  int BlockCount() const { return blockCount_; }
  int BlockFirstRow(int block) const { return block * kBlockRows; }
  int BlockRowCount(int block) const {
    return block + 1 == blockCount_ ? rows_ - block * kBlockRows : kBlockRows;
  }
  // Makes room for that many blocks at once, keeping the rooms there are.
  void MakeBlockRooms(int rooms);
  // The room's columns, to be filled with a block's rows of the Jacobian from its first row on.
  double** RoomColumns(int room) { return rooms_[room].columns.data(); }
  void FactoriseBlock(int block, int room, std::span<const double> residuals);
  // Puts a factorised block's triangle into the stack, which every block must be before the
  // factorisation is finished. The thread that stacks the blocks then holds the whole stack in its
  // own cache, rather than a piece of it in each helper's.
  void StackBlock(int block);
  void FinishFactorising();

  // Vectors below are in the order of the parameters, not of the pivots.

  // Of the columns as they were filled.
  std::span<const double> ColumnNorms() const { return columnNorms_; }
  // The transposed Jacobian times the residuals.
  std::span<const double> Gradient() const { return gradient_; }
  bool HasFullRank() const { return Rank(r_) == size_; }
  // The norm of J times the step.
  double NormOfImage(std::span<const double> step);

  // Both give 0 for the parameters that a singular matrix leaves open.
  void SolveUndamped(std::span<double> step);
  // With the further equations damping[j] * step[j] = 0.
  void QRSolve(std::span<const double> damping, std::span<double> step);
  // The norm of the solution of R' y = v, for the triangle R of the last solve.
  double NormOfTransposedSolution(std::span<const double> v);

 private:
  std::span<double> Tail(int column, int firstRow) {
    return {factored_[column] + firstRow, factored_[column] + factoredRows_};
  }
  double& At(std::vector<double>& triangle, int i, int j) const { return triangle[i * size_ + j]; }
  int Rank(const std::vector<double>& triangle) const;

  static constexpr int kBlockRows = 256;
  // A Jacobian of this many rows or more is reduced by blocks before the steps with pivoting, as
  // one block where it has too few rows for two: a block's sums run four at once, where a step with
  // pivoting takes each sum after another, and the steps then pivot on a triangle.
  static constexpr int kReducedRows = 64;
  bool ReducesFirst() const { return rows_ >= kReducedRows; }
  void TakeTriangle();

  struct BlockRoom {
    std::vector<double> entries;
    std::vector<double*> columns;
    double* reflected = nullptr;
  };
  // Of a block whose rows of the Jacobian are in `columns`, with `reflected` for its residuals;
  // leaves its triangle, and then its reflected residuals, in Triangle(block).
  void ReduceBlock(int block, double* const* columns, double* reflected,
                   std::span<const double> residuals);
  // A block's triangle, column by column, in cache lines of its own.
  double* Triangle(int block);

  void MeasureColumns();
  // Also applies the reflections to the residuals.
  void QRFactor();
  void ChoosePivot(int step);
  // The reflection of one step, a factor of Q', on the columns still to be reduced and on the
  // residuals. No later step changes the step's own column, so the residuals come out as Q' f
  // exactly as if the whole of Q' were applied once the factors are done.
  void ApplyQTranspose(int step);
  void DowndateNorm(int step, int column);
  // Downdates the column's norm by its entry in the step's row; true where what is left is mostly
  // rounding, and the norm must be measured again from the row below.
  bool DowndatesToRounding(int column, double removedEntry);
  bool ReflectWide(int step, double norm, double& measured);
  // Whether the columns are measured and the steps with pivoting taken on wide lanes: of a few
  // rows, the plain ones are quicker, with the same results.
  bool HasWideSteps() const { return wide_ && factoredRows_ >= kWideStepRows; }
  static constexpr int kWideStepRows = 24;
  void EliminateDampingRow(int first, double damping);
  void BackSubstitute(std::span<double> step);

  bool wide_;
  int rows_;
  int size_;
  int blockCount_;
  std::vector<double> entries_;
  std::vector<double*> columns_;
  std::vector<double*> blockColumns_;
  std::vector<double> blockResiduals_;
  std::vector<BlockRoom> rooms_;
  // The blocks' triangles, stacked, and the residuals as each block reflected them.
  std::vector<double> stack_;
  std::vector<double> stackResiduals_;
  static constexpr std::size_t kLineBytes = 64;
  static constexpr std::size_t kLineDoubles = kLineBytes / sizeof(double);
  std::vector<double> triangles_;
  std::size_t triangleStride_ = 0;
  // What the pivoted factorisation works on: the columns themselves, or the stack.
  std::vector<double*> factored_;
  int factoredRows_;
  std::vector<int> pivots_;
  std::vector<double> columnNorms_;
  std::vector<double> diagonal_;        // of R; beyond the current step, the norms still to reduce
  std::vector<double> referenceNorms_;  // those norms when last computed in full
  std::vector<double> r_;
  std::vector<double> reflected_;  // Q' f
  std::vector<double*> reflectedTails_;
  std::vector<double> gradient_;
  std::vector<double> solved_;  // the triangle of the last solve
  std::vector<double> rightSide_;
  std::vector<double> work_;
  std::vector<double> shares_;
  std::vector<double> removed_;
  std::vector<unsigned char> remeasured_;
};

}  // namespace mendrix
