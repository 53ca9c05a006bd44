#include "core/fit/solver/pivoted_qr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

#include "core/fit/solver/wide_lanes.h"

namespace mendrix {
namespace {

using Limits = std::numeric_limits<double>;

// Runs pair(i) for i = 0, 2, 4 ... and one(i) for an odd last entry. A pair that loads both its
// entries before it stores either can be done by one instruction on two lanes, with the same
// rounding as one at a time.
template <class One, class Pair>
void ForPairs(std::size_t count, const One& one, const Pair& pair) {
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) pair(i);
  if (i < count) one(i);
}

// A column's part from the diagonal down made the mirror of its reflection: divided by its signed
// norm, and one added to its first entry.
void MakeMirror(std::span<double> mirror, double norm) {
  ForPairs(
      mirror.size(), [&](std::size_t i) { mirror[i] /= norm; },
      [&](std::size_t i) {
        const double e0 = mirror[i], e1 = mirror[i + 1];
        mirror[i] = e0 / norm;
        mirror[i + 1] = e1 / norm;
      });
  mirror[0] += 1.0;
}

// The reflection's last step: the mirror, times the vector's share of it, taken from the vector.
void TakeShare(std::span<const double> mirror, double share, double* values) {
  ForPairs(
      mirror.size(), [&](std::size_t i) { values[i] -= share * mirror[i]; },
      [&](std::size_t i) {
        const double m0 = mirror[i], m1 = mirror[i + 1];
        const double v0 = values[i], v1 = values[i + 1];
        values[i] = v0 - share * m0;
        values[i + 1] = v1 - share * m1;
      });
}

// Up to four running sums in separate registers, one per vector, each in the order of its terms.
struct SideBySideSums {
  void Add(std::size_t k, double term) { (k == 0 ? s0 : k == 1 ? s1 : k == 2 ? s2 : s3) += term; }
  double Of(std::size_t k) const { return k == 0 ? s0 : k == 1 ? s1 : k == 2 ? s2 : s3; }

  double s0 = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  double s3 = 0.0;
};

// Up to eight of them, in two sets of registers.
struct EightSums {
  void Add(std::size_t k, double term) { k < 4 ? low.Add(k, term) : high.Add(k - 4, term); }
  double Of(std::size_t k) const { return k < 4 ? low.Of(k) : high.Of(k - 4); }

  SideBySideSums low;
  SideBySideSums high;
};

// The Householder reflection whose vector is scaled so that its squared length is twice its head,
// of up to eight vectors that start at the mirror's first row, with their inner products summed
// side by side, so that one long chain of additions no longer waits on the one before. Each sum
// still runs in the order of its own rows: every vector comes out as if reflected alone.
template <std::size_t kCount>
void ReflectTogether(std::span<const double> mirror, const std::array<double*, kCount>& vectors) {
  EightSums sums;
  for (std::size_t i = 0; i < mirror.size(); ++i) {
    const double m = mirror[i];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kCount; ++k) sums.Add(k, m * vectors[k][i]);
  }
  for (std::size_t k = 0; k < kCount; ++k) {
    TakeShare(mirror, sums.Of(k) / mirror[0], vectors[k]);
  }
}

template <std::size_t kCount>
void ReflectRun(std::span<const double> mirror, std::span<double* const> vectors) {
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ReflectTogether<kCount>(mirror, {vectors[k]...});
  }
  (std::make_index_sequence<kCount>{});
}

// Every vector of the list, from the mirror's first row on, eight at a time.
void ReflectAll(std::span<const double> mirror, std::span<double* const> vectors) {
  for (; vectors.size() >= 8; vectors = vectors.subspan(8)) ReflectRun<8>(mirror, vectors);
  switch (vectors.size()) {
    case 7: ReflectRun<7>(mirror, vectors); break;
    case 6: ReflectRun<6>(mirror, vectors); break;
    case 5: ReflectRun<5>(mirror, vectors); break;
    case 4: ReflectRun<4>(mirror, vectors); break;
    case 3: ReflectRun<3>(mirror, vectors); break;
    case 2: ReflectRun<2>(mirror, vectors); break;
    case 1: ReflectRun<1>(mirror, vectors); break;
    default: break;
  }
}

// Runs run(std::integral_constant<std::size_t, k>, first) over the items from first on, eight at a
// time and then the k left.
template <class Run>
void ForRunsOfEight(std::size_t count, const Run& run) {
  std::size_t first = 0;
  for (; first + 8 <= count; first += 8) run(std::integral_constant<std::size_t, 8>{}, first);
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ((count - first == k + 1 ? run(std::integral_constant<std::size_t, k + 1>{}, first) : void()),
     ...);
  }
  (std::make_index_sequence<7>{});
}

template <std::size_t kCount>
std::array<double*, kCount> RunOf(std::span<double* const> vectors, std::size_t first) {
  return [&]<std::size_t... k>(std::index_sequence<k...>) {
    return std::array<double*, kCount>{vectors[first + k]...};
  }
  (std::make_index_sequence<kCount>{});
}

// The most values of a norm that EuclideanNorm sums without keeping a running norm.
constexpr std::size_t kShortNorm = 16;

// Whether EuclideanNorm adds the square of this value directly; zero adds nothing either way.
bool IsPlainForNorm(double magnitude, double tiny, double huge) {
  return !((magnitude != 0.0 && magnitude <= tiny) || magnitude >= huge);
}

// The norms of up to four columns of `rows` entries, side by side. A column with a value that
// needs scaling gets EuclideanNorm's own; every other norm is what EuclideanNorm gives too, since
// then it only sums squares in order.
template <std::size_t kCount>
void NormsTogether(const std::array<const double*, kCount>& columns, int rows,
                   const std::array<double*, kCount>& norms) {
  const double tiny = std::sqrt(Limits::min());
  const double huge = std::sqrt(Limits::max()) / static_cast<double>(rows);
  SideBySideSums sums;
  bool plain = true;
  for (int i = 0; i < rows; ++i) {
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kCount; ++k) {
      const double value = columns[k][i];
      plain = plain && IsPlainForNorm(std::abs(value), tiny, huge);
      sums.Add(k, value * value);
    }
  }
  for (std::size_t k = 0; k < kCount; ++k) {
    *norms[k] = plain ? std::sqrt(sums.Of(k)) : EuclideanNorm({columns[k], columns[k] + rows});
  }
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

// Sums of squares at least this large lose nothing that matters to values too small to square.
constexpr double kLeastPlainSquares = 1e-280;

// The end of BlockNorm, from the four sums and largest magnitudes of the rows before `rest`.
double FinishBlockNorm(std::span<const double> values, std::size_t rest, double (&sums)[4],
                       double (&largest)[4]) {
  for (std::size_t i = rest; i < values.size(); ++i) {
    sums[0] += values[i] * values[i];
    largest[0] = std::max(largest[0], std::abs(values[i]));
  }
  const double huge = std::sqrt(Limits::max()) / static_cast<double>(values.size());
  const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  const double greatest =
      std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
  if (greatest < huge && (sum >= kLeastPlainSquares || greatest == 0.0)) return std::sqrt(sum);
  return EuclideanNorm(values);
}

// The norm of a block's column, with the squares summed four ways; EuclideanNorm's own where a
// value is too large to square or the squares are too small to be summed plainly.
double BlockNorm(std::span<const double> values) {
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  double largest[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      const double value = values[i + k];
      sums[k] += value * value;
      largest[k] = std::max(largest[k], std::abs(value));
    }
  }
  return FinishBlockNorm(values, i, sums, largest);
}

// The Householder reflection of up to four of a block's columns, with the mirror scaled as in
// ReflectTogether and each inner product summed four ways, in the same order whichever columns go
// with it.
template <std::size_t kCount>
void ReflectInBlock(std::span<const double> mirror, const std::array<double*, kCount>& columns) {
  double sums[kCount][4] = {};
  std::size_t i = 0;
  for (; i + 4 <= mirror.size(); i += 4) {
    for (std::size_t c = 0; c < kCount; ++c) {
      for (std::size_t k = 0; k < 4; ++k) sums[c][k] += mirror[i + k] * columns[c][i + k];
    }
  }
  for (; i < mirror.size(); ++i) {
    for (std::size_t c = 0; c < kCount; ++c) sums[c][0] += mirror[i] * columns[c][i];
  }
  for (std::size_t c = 0; c < kCount; ++c) {
    TakeShare(mirror, ((sums[c][0] + sums[c][1]) + (sums[c][2] + sums[c][3])) / mirror[0],
              columns[c]);
  }
}

#if MENDRIX_WIDE_LANES
// The steps of a reduction above, on wide lanes. Lane k of a sum takes the rows that the sum k of
// the plain step takes, in the same order, and every other value is worked out as there.

// BlockNorm's four sums and largest magnitudes, a lane each, taken a chunk of four rows at a time.
struct WideNormSums {
  MENDRIX_WIDE WideNormSums() : sums4(_mm256_setzero_pd()), largest4(_mm256_setzero_pd()) {}

  MENDRIX_WIDE void Add(__m256d value) {
    sums4 = _mm256_add_pd(sums4, _mm256_mul_pd(value, value));
    // The magnitude first, so that a lane keeps its largest as std::max does.
    largest4 = _mm256_max_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), value), largest4);
  }

  // The norm of the values, of which those before `rest` have been added.
  MENDRIX_WIDE double Finish(std::span<const double> values, std::size_t rest) const {
    double sums[4], largest[4];
    _mm256_storeu_pd(sums, sums4);
    _mm256_storeu_pd(largest, largest4);
    return FinishBlockNorm(values, rest, sums, largest);
  }

  __m256d sums4;
  __m256d largest4;
};

MENDRIX_WIDE double WideBlockNorm(std::span<const double> values) {
  WideNormSums norm;
  std::size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) norm.Add(_mm256_loadu_pd(values.data() + i));
  return norm.Finish(values, i);
}

// One chunk of four rows of a reflection's inner products, from row i on; the chunk of the mirror
// is made first where the reflection makes it, and the first chunk holds the mirror's head.
template <std::size_t kCount, bool kMakesMirror, bool kFirst>
[[gnu::always_inline]] MENDRIX_WIDE inline void AddChunkProducts(
    double* mirror, const std::array<double*, kCount>& columns, std::size_t i, __m256d divisor,
    __m256d (&sums4)[kCount]) {
  __m256d m = _mm256_loadu_pd(mirror + i);
  if constexpr (kMakesMirror) {
    m = _mm256_div_pd(m, divisor);
    if constexpr (kFirst) m = _mm256_blend_pd(m, _mm256_add_pd(m, _mm256_set1_pd(1.0)), 0b0001);
    _mm256_storeu_pd(mirror + i, m);
  }
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) {
    sums4[c] = _mm256_add_pd(sums4[c], _mm256_mul_pd(m, _mm256_loadu_pd(columns[c] + i)));
  }
}

// One chunk of four rows of a reflection's last step, from row i on. Where the first vector's next
// norm is measured, a chunk after the first adds the rows from i - 3 to i: the last three of the
// chunk before, then the first of this one.
template <std::size_t kCount, bool kMeasuresNext, bool kFirst>
[[gnu::always_inline]] MENDRIX_WIDE inline void TakeChunkShares(
    const double* mirror, const std::array<double*, kCount>& columns, std::size_t i,
    const __m256d (&share4)[kCount], WideNormSums& next, __m256d& previous) {
  const __m256d m = _mm256_loadu_pd(mirror + i);
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) {
    const __m256d taken =
        _mm256_add_pd(_mm256_mul_pd(share4[c], m), _mm256_loadu_pd(columns[c] + i));
    _mm256_storeu_pd(columns[c] + i, taken);
    if constexpr (kMeasuresNext) {
      if (c == 0) {
        if constexpr (!kFirst) {
          const __m256d across = _mm256_permute2f128_pd(previous, taken, 0x21);
          next.Add(_mm256_shuffle_pd(previous, across, 0b0101));
        }
        previous = taken;
      }
    }
  }
}

// With a norm, the mirror is first made from the column's part that it holds, as MakeMirror
// makes it, each chunk of four rows just before its inner products take it. Where the next norm is
// measured, the first vector is the next column, and its norm from the row after the mirror's
// first is measured as WideBlockNorm measures it, from each chunk as it is reflected: the next
// step's mirror starts a row later, so its chunks of four are put together from the last three rows
// of one chunk and the first of the next. Each case has its own loops, with the first chunk taken
// before them, so that no chunk tests what the case decides.
template <std::size_t kCount, bool kMakesMirror, bool kMeasuresNext>
MENDRIX_WIDE void WideReflectInBlockAs(std::span<double> mirror,
                                       const std::array<double*, kCount>& vectors, double norm,
                                       double* nextNorm) {
  const std::array<double*, kCount> columns = vectors;  // in registers, whatever the stores
  const std::size_t rows = mirror.size();
  const __m256d divisor = _mm256_set1_pd(norm);
  __m256d sums4[kCount];
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) sums4[c] = _mm256_setzero_pd();
  std::size_t i = 0;
  if (rows >= 4) {
    AddChunkProducts<kCount, kMakesMirror, true>(mirror.data(), columns, 0, divisor, sums4);
    for (i = 4; i + 4 <= rows; i += 4) {
      AddChunkProducts<kCount, kMakesMirror, false>(mirror.data(), columns, i, divisor, sums4);
    }
  }
  if constexpr (kMakesMirror) {
    for (std::size_t k = i; k < rows; ++k) mirror[k] /= norm;
    if (i == 0) mirror[0] += 1.0;
  }
  double shares[kCount];
  for (std::size_t c = 0; c < kCount; ++c) {
    double sums[4];
    _mm256_storeu_pd(sums, sums4[c]);
    for (std::size_t k = i; k < rows; ++k) sums[0] += mirror[k] * columns[c][k];
    shares[c] = ((sums[0] + sums[1]) + (sums[2] + sums[3])) / mirror[0];
  }
  // Negated, so that each entry is its own value plus the mirror times that, which takes the same
  // rounding as the share's product taken from it, and the entry's load goes into the addition.
  __m256d share4[kCount];
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) share4[c] = _mm256_set1_pd(-shares[c]);
  WideNormSums next;
  __m256d previous = _mm256_setzero_pd();  // the first vector's last chunk reflected
  i = 0;
  if (rows >= 4) {
    TakeChunkShares<kCount, kMeasuresNext, true>(mirror.data(), columns, 0, share4, next, previous);
    for (i = 4; i + 4 <= rows; i += 4) {
      TakeChunkShares<kCount, kMeasuresNext, false>(mirror.data(), columns, i, share4, next,
                                                    previous);
    }
  }
  for (; i < rows; ++i) {
    for (std::size_t c = 0; c < kCount; ++c) columns[c][i] -= shares[c] * mirror[i];
  }
  if constexpr (kMeasuresNext) {
    const std::span<const double> nextRows{columns[0] + 1, rows - 1};
    // The chunk of the next rows that ends in the rows after the last whole chunk of these.
    const std::size_t whole = rows / 4 * 4;
    std::size_t measured = whole < 4 ? 0 : whole - 4;
    if (measured + 4 <= nextRows.size()) {
      next.Add(_mm256_loadu_pd(nextRows.data() + measured));
      measured += 4;
    }
    *nextNorm = next.Finish(nextRows, measured);
  }
}

// The Householder reflection of a block's columns: with a norm, the first column's part that the
// mirror holds is first made the mirror; with `nextNorm`, the norm of the first vector from the
// mirror's second row on is measured on the way.
template <std::size_t kCount>
MENDRIX_WIDE void WideReflectInBlock(std::span<double> mirror,
                                     const std::array<double*, kCount>& vectors, double norm = 0.0,
                                     double* nextNorm = nullptr) {
  if (norm != 0.0) {
    if (nextNorm) return WideReflectInBlockAs<kCount, true, true>(mirror, vectors, norm, nextNorm);
    return WideReflectInBlockAs<kCount, true, false>(mirror, vectors, norm, nullptr);
  }
  if (nextNorm) return WideReflectInBlockAs<kCount, false, true>(mirror, vectors, norm, nextNorm);
  WideReflectInBlockAs<kCount, false, false>(mirror, vectors, norm, nullptr);
}
#endif

// The kernels of a reduction, wide where the processor allows.
double BlockNormOf(std::span<const double> values, [[maybe_unused]] bool wide) {
#if MENDRIX_WIDE_LANES
  if (wide) return WideBlockNorm(values);
#endif
  return BlockNorm(values);
}

// With a norm, the column's part that the mirror holds is first made the mirror. With `nextNorm`,
// the first of the columns is the next to be reduced, and its norm from the mirror's second row on
// is measured as BlockNormOf measures it.
template <std::size_t kCount>
void ReflectBlockColumns(std::span<double> mirror, const std::array<double*, kCount>& columns,
                         [[maybe_unused]] bool wide, double norm, double* nextNorm) {
#if MENDRIX_WIDE_LANES
  if (wide) return WideReflectInBlock<kCount>(mirror, columns, norm, nextNorm);
#endif
  if (norm != 0.0) MakeMirror(mirror, norm);
  ReflectInBlock<kCount>(mirror, columns);
  if (nextNorm) *nextNorm = BlockNorm({columns[0] + 1, mirror.size() - 1});
}

// The vectors tail(first) on, kCount of them.
template <std::size_t kCount, class Tail>
void ReflectTails(std::span<double> mirror, const Tail& tail, int first, bool wide, double norm,
                  double* nextNorm) {
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ReflectBlockColumns<kCount>(mirror, {tail(first + static_cast<int>(k))...}, wide, norm,
                                nextNorm);
  }
  (std::make_index_sequence<kCount>{});
}

#if MENDRIX_WIDE_LANES
// The wide form of one step of the factorisation with pivoting, which ReflectAll, MakeMirror,
// TakeShare and EuclideanNorm do narrow: every inner product, share, reflected entry and norm comes
// out the same to the last bit, but the passes over the rows are fewer and their chains of
// additions run side by side.

// Turns four vectors of four lanes about, so that lane k of vector r is lane r of vector k.
[[gnu::always_inline]] MENDRIX_WIDE inline void Transpose(__m256d (&v)[4]) {
  const __m256d low01 = _mm256_unpacklo_pd(v[0], v[1]);
  const __m256d high01 = _mm256_unpackhi_pd(v[0], v[1]);
  const __m256d low23 = _mm256_unpacklo_pd(v[2], v[3]);
  const __m256d high23 = _mm256_unpackhi_pd(v[2], v[3]);
  v[0] = _mm256_permute2f128_pd(low01, low23, 0x20);
  v[1] = _mm256_permute2f128_pd(high01, high23, 0x20);
  v[2] = _mm256_permute2f128_pd(low01, low23, 0x31);
  v[3] = _mm256_permute2f128_pd(high01, high23, 0x31);
}

// Lane k of the four, taken out without a store, which would make the compiler keep the lanes'
// register in memory while it is summed.
[[gnu::always_inline]] MENDRIX_WIDE inline double LaneOf(__m256d lanes, std::size_t k) {
  const __m128d half = k < 2 ? _mm256_castpd256_pd128(lanes) : _mm256_extractf128_pd(lanes, 1);
  return _mm_cvtsd_f64(k % 2 == 0 ? half : _mm_unpackhi_pd(half, half));
}

// Four rows of the inner products below, from row i on, added to the sums of the vectors of
// group g, vector k of the group in lane k.
template <std::size_t kCount, std::size_t kGroup>
[[gnu::always_inline]] MENDRIX_WIDE inline __m256d AddTurnedProducts(
    __m256d sums, __m256d m, const std::array<double*, kCount>& columns, std::size_t i) {
  __m256d products[4];
#pragma GCC unroll 4
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t c = 4 * kGroup + k;
    products[k] =
        c < kCount ? _mm256_mul_pd(m, _mm256_loadu_pd(columns[c] + i)) : _mm256_setzero_pd();
  }
  Transpose(products);
#pragma GCC unroll 4
  for (std::size_t r = 0; r < 4; ++r) sums = _mm256_add_pd(sums, products[r]);
  return sums;
}

// Row i of up to four of the vectors of group g, one to a lane.
template <std::size_t kCount, std::size_t kGroup>
[[gnu::always_inline]] MENDRIX_WIDE inline __m256d RowOf(const std::array<double*, kCount>& columns,
                                                         std::size_t i) {
  const auto entry = [&](std::size_t k) {
    const std::size_t c = 4 * kGroup + k;
    return c < kCount ? columns[c][i] : 0.0;
  };
  return _mm256_set_pd(entry(3), entry(2), entry(1), entry(0));
}

// The shares of the reflection of up to eight vectors: their inner products with the mirror, each
// summed in the order of its rows as ReflectTogether sums it, divided by the mirror's head. The
// products of four rows are turned about, so that the sum of vector k is lane k % 4 of a register
// and takes the rows one after another. With kMakesMirror, each chunk of four rows of the mirror
// is first made from the column's part as MakeMirror makes it.
template <std::size_t kCount, bool kMakesMirror>
MENDRIX_WIDE void WideShares(std::span<double> mirror, double norm,
                             const std::array<double*, kCount>& vectors, double* shares) {
  const std::array<double*, kCount> columns = vectors;  // in registers, whatever the stores
  const std::size_t rows = mirror.size();
  double* const m = mirror.data();
  const __m256d divisor = _mm256_set1_pd(norm);
  __m256d low = _mm256_setzero_pd();   // vectors 0 to 3
  __m256d high = _mm256_setzero_pd();  // and 4 to 7
  std::size_t i = 0;
  if (rows >= 4) {
    __m256d first = _mm256_loadu_pd(m);
    if constexpr (kMakesMirror) {
      first = _mm256_div_pd(first, divisor);
      first = _mm256_blend_pd(first, _mm256_add_pd(first, _mm256_set1_pd(1.0)), 0b0001);
      _mm256_storeu_pd(m, first);
    }
    low = AddTurnedProducts<kCount, 0>(low, first, columns, 0);
    if constexpr (kCount > 4) high = AddTurnedProducts<kCount, 1>(high, first, columns, 0);
    for (i = 4; i + 4 <= rows; i += 4) {
      __m256d chunk = _mm256_loadu_pd(m + i);
      if constexpr (kMakesMirror) {
        chunk = _mm256_div_pd(chunk, divisor);
        _mm256_storeu_pd(m + i, chunk);
      }
      low = AddTurnedProducts<kCount, 0>(low, chunk, columns, i);
      if constexpr (kCount > 4) high = AddTurnedProducts<kCount, 1>(high, chunk, columns, i);
    }
  }
  for (; i < rows; ++i) {
    if constexpr (kMakesMirror) {
      m[i] /= norm;
      if (i == 0) m[0] += 1.0;
    }
    const __m256d row = _mm256_set1_pd(m[i]);
    low = _mm256_add_pd(low, _mm256_mul_pd(row, RowOf<kCount, 0>(columns, i)));
    if constexpr (kCount > 4) {
      high = _mm256_add_pd(high, _mm256_mul_pd(row, RowOf<kCount, 1>(columns, i)));
    }
  }
  const __m256d head = _mm256_set1_pd(m[0]);
  double lanes[8] = {};  // zeroed only for builds that cannot see that the stores below set it
  _mm256_storeu_pd(lanes, _mm256_div_pd(low, head));
  if constexpr (kCount > 4) _mm256_storeu_pd(lanes + 4, _mm256_div_pd(high, head));
  std::copy_n(lanes, kCount, shares);
}

// DowndatesToRounding of `count` columns at once, four to an instruction: each column's norm in
// `norms`, those when last measured in `reference`, and the entries of the step's row in `removed`.
MENDRIX_WIDE void WideDowndate(double* norms, const double* reference, const double* removed,
                               std::size_t count, unsigned char* rounding) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d share = _mm256_set1_pd(0.05);
  const __m256d epsilon = _mm256_set1_pd(Limits::epsilon());
  for (std::size_t first = 0; first < count; first += 4) {
    const std::size_t lanes = std::min<std::size_t>(4, count - first);
    // Lanes past the columns are zero norms, which are left as they are.
    double norm[4] = {0.0, 0.0, 0.0, 0.0}, measured[4] = {1.0, 1.0, 1.0, 1.0}, entry[4] = {};
    std::copy_n(norms + first, lanes, norm);
    std::copy_n(reference + first, lanes, measured);
    std::copy_n(removed + first, lanes, entry);
    const __m256d before = _mm256_loadu_pd(norm);
    const __m256d kept = _mm256_cmp_pd(before, zero, _CMP_EQ_OQ);
    const __m256d part = _mm256_div_pd(_mm256_loadu_pd(entry), before);
    const __m256d left = _mm256_sub_pd(one, _mm256_mul_pd(part, part));
    // As std::max(0.0, left): zero also where left is not a number.
    const __m256d after = _mm256_blendv_pd(
        _mm256_mul_pd(before, _mm256_sqrt_pd(_mm256_max_pd(left, zero))), before, kept);
    const __m256d ratio = _mm256_div_pd(after, _mm256_loadu_pd(measured));
    const __m256d small =
        _mm256_cmp_pd(_mm256_mul_pd(_mm256_mul_pd(share, ratio), ratio), epsilon, _CMP_LE_OQ);
    const int mostlyRounding = _mm256_movemask_pd(_mm256_andnot_pd(kept, small));
    _mm256_storeu_pd(norm, after);
    std::copy_n(norm, lanes, norms + first);
    for (std::size_t k = 0; k < lanes; ++k) rounding[first + k] = (mostlyRounding >> k) & 1;
  }
}

// The norms of up to eight columns of `rows` entries, as NormsTogether finds them: the squares of
// four rows of each column are turned about, so that the sum of column k is lane k % 4 of a
// register and takes the rows in their order. Whether a value needs scaling is found from the
// largest magnitude and the smallest magnitude other than zero, in the lanes of the rows: the
// smallest from the magnitude's pattern of bits less one, which is the next value below it, or not
// a number for a zero, which the least of the lanes then leaves out.
template <std::size_t kCount>
MENDRIX_WIDE void WideMeasure(const std::array<double*, kCount>& vectors, int rows, double* norms) {
  constexpr std::size_t kGroups = (kCount + 3) / 4;
  const std::array<double*, kCount> columns = vectors;
  const double tiny = std::sqrt(Limits::min());
  const double huge = std::sqrt(Limits::max()) / static_cast<double>(rows);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256d largest = _mm256_setzero_pd();
  __m256d leastBelow = _mm256_set1_pd(Limits::infinity());
  __m256d sums4[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g) sums4[g] = _mm256_setzero_pd();
  std::size_t i = 0;
  const std::size_t count = static_cast<std::size_t>(rows);
  for (; i + 4 <= count; i += 4) {
#pragma GCC unroll 2
    for (std::size_t g = 0; g < kGroups; ++g) {
      __m256d squares[4];
#pragma GCC unroll 4
      for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t c = 4 * g + k;
        if (c >= kCount) {
          squares[k] = _mm256_setzero_pd();
          continue;
        }
        const __m256d value = _mm256_loadu_pd(columns[c] + i);
        const __m256d magnitude = _mm256_andnot_pd(sign, value);
        largest = _mm256_max_pd(magnitude, largest);
        const __m256d below =
            _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(magnitude), one));
        leastBelow = _mm256_min_pd(below, leastBelow);
        squares[k] = _mm256_mul_pd(value, value);
      }
      Transpose(squares);
#pragma GCC unroll 4
      for (std::size_t r = 0; r < 4; ++r) sums4[g] = _mm256_add_pd(sums4[g], squares[r]);
    }
  }
  bool plain = true;
  for (std::size_t k = 0; k < 4; ++k) {
    plain = plain && LaneOf(largest, k) < huge && LaneOf(leastBelow, k) >= tiny;
  }
  double sums[kCount];
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) sums[c] = LaneOf(sums4[c / 4], c % 4);
  for (; i < count; ++i) {
    for (std::size_t c = 0; c < kCount; ++c) {
      const double value = columns[c][i];
      plain = plain && IsPlainForNorm(std::abs(value), tiny, huge);
      sums[c] += value * value;
    }
  }
  for (std::size_t c = 0; c < kCount; ++c) {
    norms[c] = plain ? std::sqrt(sums[c]) : EuclideanNorm({columns[c], count});
  }
}

// The last step of the reflection of up to eight vectors, as TakeShare takes it from each, on the
// four rows from row i on.
template <std::size_t kCount>
[[gnu::always_inline]] MENDRIX_WIDE inline void TakeFourShares(
    __m256d m, const std::array<double*, kCount>& columns, const __m256d (&share4)[kCount],
    std::size_t i) {
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) {
    _mm256_storeu_pd(columns[c] + i,
                     _mm256_sub_pd(_mm256_loadu_pd(columns[c] + i), _mm256_mul_pd(share4[c], m)));
  }
}

// Given `measured`, one more vector, a column, is reflected alike, and the squares of its entries
// from the mirror's second row on are summed in their order, as EuclideanNorm sums them where none
// needs scaling; gives whether none did, with the sum in `squares`.
template <std::size_t kCount, bool kMeasures>
MENDRIX_WIDE bool WideTakeShares(std::span<const double> mirror,
                                 const std::array<double*, kCount>& vectors,
                                 const double (&shares)[kCount], double* measured,
                                 double measuredShare, double& squares) {
  const std::array<double*, kCount> columns = vectors;
  const std::size_t rows = mirror.size();
  const double* const m = mirror.data();
  __m256d share4[kCount];
#pragma GCC unroll 8
  for (std::size_t c = 0; c < kCount; ++c) share4[c] = _mm256_set1_pd(shares[c]);
  const __m256d measuredShare4 = _mm256_set1_pd(measuredShare);
  const double tiny = std::sqrt(Limits::min());
  const double huge = std::sqrt(Limits::max()) / static_cast<double>(rows - 1);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d tiny4 = _mm256_set1_pd(tiny);
  const __m256d huge4 = _mm256_set1_pd(huge);
  __m256d scaled = zero;  // lanes that met a value that is not plain
  double sum = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= rows; i += 4) {
    const __m256d chunk = _mm256_loadu_pd(m + i);
    if constexpr (kMeasures) {
      const __m256d taken =
          _mm256_sub_pd(_mm256_loadu_pd(measured + i), _mm256_mul_pd(measuredShare4, chunk));
      _mm256_storeu_pd(measured + i, taken);
      const __m256d magnitude = _mm256_andnot_pd(sign, taken);
      const __m256d small = _mm256_and_pd(_mm256_cmp_pd(magnitude, zero, _CMP_NEQ_UQ),
                                          _mm256_cmp_pd(magnitude, tiny4, _CMP_LE_OQ));
      scaled =
          _mm256_or_pd(scaled, _mm256_or_pd(small, _mm256_cmp_pd(magnitude, huge4, _CMP_GE_OQ)));
      const __m256d square = _mm256_mul_pd(taken, taken);
      const __m128d low = _mm256_castpd256_pd128(square);
      const __m128d high = _mm256_extractf128_pd(square, 1);
      // The mirror's first row is not the next one's.
      if (i != 0) sum += _mm_cvtsd_f64(low);
      sum += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
      sum += _mm_cvtsd_f64(high);
      sum += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    }
    TakeFourShares<kCount>(chunk, columns, share4, i);
  }
  bool plain = _mm256_movemask_pd(scaled) == 0;
  for (; i < rows; ++i) {
    for (std::size_t c = 0; c < kCount; ++c) columns[c][i] -= shares[c] * m[i];
    if constexpr (kMeasures) {
      measured[i] -= measuredShare * m[i];
      if (i > 0) {
        plain = plain && IsPlainForNorm(std::abs(measured[i]), tiny, huge);
        sum += measured[i] * measured[i];
      }
    }
  }
  if constexpr (kMeasures) squares = sum;
  return plain;
}
#endif

#if MENDRIX_WIDE_LANES
// The loop of RunningEuclideanNorm::Add over every whole four values of a run: where none of the
// four needs scaling, their squares are worked out on the lanes and added to the middle sum one
// after another, in their order, as the plain loop adds them; a zero adds nothing either way. The
// four go to add(value), which the sum is handed to, where one needs scaling. Gives the number
// of values done.
template <class Add>
MENDRIX_WIDE std::size_t AddPlainChunks(std::span<const double> run, double tiny, double huge,
                                        double& middle, const Add& add) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d tiny4 = _mm256_set1_pd(tiny);
  const __m256d huge4 = _mm256_set1_pd(huge);
  double sum = middle;
  std::size_t i = 0;
  for (; i + 4 <= run.size(); i += 4) {
    const __m256d value = _mm256_loadu_pd(run.data() + i);
    const __m256d magnitude = _mm256_andnot_pd(sign, value);
    const __m256d small = _mm256_and_pd(_mm256_cmp_pd(magnitude, zero, _CMP_NEQ_UQ),
                                        _mm256_cmp_pd(magnitude, tiny4, _CMP_LE_OQ));
    const __m256d scaled = _mm256_or_pd(small, _mm256_cmp_pd(magnitude, huge4, _CMP_GE_OQ));
    if (_mm256_movemask_pd(scaled) != 0) {
      middle = sum;
      for (std::size_t k = i; k < i + 4; ++k) add(run[k]);
      sum = middle;
      continue;
    }
    double squares[4];
    _mm256_storeu_pd(squares, _mm256_mul_pd(value, value));
    sum += squares[0];
    sum += squares[1];
    sum += squares[2];
    sum += squares[3];
  }
  middle = sum;
  return i;
}
#endif

}  // namespace

double EuclideanNorm(std::span<const double> values) {
  // A few values, none of which needs scaling, only have their squares summed in order.
  if (values.size() <= kShortNorm) {
    const double tiny = std::sqrt(Limits::min());
    const double huge = std::sqrt(Limits::max()) / static_cast<double>(values.size());
    double sum = 0.0;
    bool plain = true;
    for (const double value : values) {
      plain = plain && IsPlainForNorm(std::abs(value), tiny, huge);
      sum += value * value;
    }
    if (plain) return std::sqrt(sum);
  }
  RunningEuclideanNorm norm(values.size());
  norm.Add(values);
  return norm.Norm();
}

RunningEuclideanNorm::RunningEuclideanNorm(std::size_t count)
    : tiny_(std::sqrt(Limits::min())),
      huge_(std::sqrt(Limits::max()) / static_cast<double>(count)) {}

// On copies, which stay in registers while the values are read.
void RunningEuclideanNorm::Add(std::span<const double> run) {
  const double tiny = tiny_;
  const double huge = huge_;
  ScaledSquares small = small_;
  ScaledSquares large = large_;
  double middle = middle_;
  const auto add = [&](double value) {
    const double magnitude = std::abs(value);
    if (magnitude <= tiny) {
      small.Add(magnitude);
    } else if (magnitude >= huge) {
      large.Add(magnitude);
    } else {
      middle += value * value;
    }
  };
  std::size_t i = 0;
#if MENDRIX_WIDE_LANES
  if (run.size() >= 4 && HasWideLanes()) i = AddPlainChunks(run, tiny, huge, middle, add);
#endif
  for (; i < run.size(); ++i) add(run[i]);
  small_ = small;
  large_ = large;
  middle_ = middle;
}

double RunningEuclideanNorm::Norm() const {
  if (large_.sum != 0.0) {
    return large_.largest * std::sqrt(large_.sum + middle_ / large_.largest / large_.largest);
  }
  if (middle_ == 0.0) return small_.largest * std::sqrt(small_.sum);
  return std::sqrt(middle_ + small_.largest * (small_.largest * small_.sum));
}

PivotedQR::PivotedQR(int rows, int columns)
    : wide_(HasWideLanes()),
      rows_(rows),
      size_(columns),
      blockCount_(rows >= 2 * kBlockRows ? rows / kBlockRows : 1),
      entries_(static_cast<std::size_t>(rows) * columns),
      factoredRows_(rows),
      pivots_(columns),
      columnNorms_(columns),
      r_(static_cast<std::size_t>(columns) * columns),
      gradient_(columns),
      work_(columns),
      shares_(columns + 1),
      removed_(columns),
      remeasured_(columns) {
  for (std::ptrdiff_t j = 0; j < columns; ++j) columns_.push_back(entries_.data() + j * rows);
  reflectedTails_.reserve(columns);
  if (blockCount_ == 1 && !ReducesFirst()) return;
  for (int block = 0; block < blockCount_; ++block) {
    for (int j = 0; j < columns; ++j) blockColumns_.push_back(columns_[j] + BlockFirstRow(block));
  }
  blockResiduals_.resize(rows);
  const std::size_t stackRows = static_cast<std::size_t>(blockCount_) * columns;
  stack_.resize(stackRows * columns);
  stackResiduals_.resize(stackRows);
  // Each block's own whole cache lines, so that blocks on different threads never share one.
  triangleStride_ = (static_cast<std::size_t>(columns + 1) * columns + kLineDoubles - 1) /
                    kLineDoubles * kLineDoubles;
  triangles_.resize(blockCount_ * triangleStride_ + kLineDoubles - 1);
}

void PivotedQR::Factorise(std::span<const double> residuals) {
  if (blockCount_ > 1 || ReducesFirst()) {
    for (int block = 0; block < blockCount_; ++block) {
      const int first = BlockFirstRow(block);
      ReduceBlock(block, blockColumns_.data() + block * size_, blockResiduals_.data() + first,
                  residuals);
      StackBlock(block);
    }
    FinishFactorising();
    return;
  }
  factored_ = columns_;
  factoredRows_ = rows_;
  MeasureColumns();
  reflected_.assign(residuals.begin(), residuals.end());
  QRFactor();
  TakeTriangle();
}

void PivotedQR::MakeBlockRooms(int rooms) {
  if (blockCount_ == 1) return;
  // The last block is the longest.
  const std::size_t rows = BlockRowCount(blockCount_ - 1);
  while (std::ssize(rooms_) < rooms) {
    BlockRoom& room = rooms_.emplace_back();
    room.entries.resize((size_ + 1) * rows);
    for (std::size_t j = 0; j < static_cast<std::size_t>(size_); ++j) {
      room.columns.push_back(room.entries.data() + j * rows);
    }
    room.reflected = room.entries.data() + size_ * rows;
  }
}

void PivotedQR::FactoriseBlock(int block, int room, std::span<const double> residuals) {
  ReduceBlock(block, rooms_[room].columns.data(), rooms_[room].reflected, residuals);
}

// Without pivoting: the stack is factorised with it, and pivoting there picks the same columns.
void PivotedQR::ReduceBlock(int block, double* const* columns, double* reflected,
                            std::span<const double> residuals) {
  const int first = BlockFirstRow(block);
  const int count = BlockRowCount(block);
  std::copy_n(residuals.begin() + first, count, reflected);
  const bool wide = wide_;
  double* const triangle = Triangle(block);
  const auto stacked = [&](int column, int row) -> double& {
    return triangle[column * size_ + row];
  };
  // The norm of the next step's mirror, where the step before measured it while reflecting.
  double measured = 0.0;
  bool isMeasured = false;
  for (int step = 0; step < size_; ++step) {
    for (int later = 0; later < step; ++later) stacked(later, step) = 0.0;
    if (step >= count) {
      for (int later = step; later < size_; ++later) stacked(later, step) = 0.0;
      stacked(size_, step) = 0.0;
      continue;
    }
    const std::span<double> mirror{columns[step] + step, columns[step] + count};
    const double length = isMeasured ? measured : BlockNormOf(mirror, wide);
    const double norm = mirror[0] < 0.0 ? -length : length;
    isMeasured = false;
    if (norm != 0.0) {
      // The later columns and then the residuals, up to eight at a time, so that their inner
      // products run side by side; the first ones make the mirror, and the very first, the next
      // column, has the next mirror's norm measured on the way.
      const auto tail = [&](int j) { return (j < size_ ? columns[j] : reflected) + step; };
      int j = step + 1;
      double unmade = norm;
      isMeasured = j < size_ && j < count;
      double* next = isMeasured ? &measured : nullptr;
      for (; j + 8 <= size_ + 1; j += 8, unmade = 0.0, next = nullptr)
        ReflectTails<8>(mirror, tail, j, wide, unmade, next);
      switch (size_ + 1 - j) {
        case 7: ReflectTails<7>(mirror, tail, j, wide, unmade, next); break;
        case 6: ReflectTails<6>(mirror, tail, j, wide, unmade, next); break;
        case 5: ReflectTails<5>(mirror, tail, j, wide, unmade, next); break;
        case 4: ReflectTails<4>(mirror, tail, j, wide, unmade, next); break;
        case 3: ReflectTails<3>(mirror, tail, j, wide, unmade, next); break;
        case 2: ReflectTails<2>(mirror, tail, j, wide, unmade, next); break;
        case 1: ReflectTails<1>(mirror, tail, j, wide, unmade, next); break;
        default: break;
      }
    }
    stacked(step, step) = -norm;
    for (int later = step + 1; later < size_; ++later) stacked(later, step) = columns[later][step];
    stacked(size_, step) = reflected[step];
  }
}

double* PivotedQR::Triangle(int block) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(triangles_.data());
  const std::size_t skipped = (kLineBytes - address % kLineBytes) % kLineBytes / sizeof(double);
  return triangles_.data() + skipped + block * triangleStride_;
}

void PivotedQR::StackBlock(int block) {
  const double* const triangle = Triangle(block);
  const std::size_t stackRows = static_cast<std::size_t>(blockCount_) * size_;
  const std::size_t size = size_;
  for (std::size_t j = 0; j < size; ++j) {
    std::copy_n(triangle + j * size, size, stack_.data() + j * stackRows + block * size);
  }
  std::copy_n(triangle + size * size, size, stackResiduals_.data() + block * size);
}

void PivotedQR::FinishFactorising() {
  const std::size_t stackRows = static_cast<std::size_t>(blockCount_) * size_;
  factored_.clear();
  for (int j = 0; j < size_; ++j) factored_.push_back(stack_.data() + j * stackRows);
  factoredRows_ = static_cast<int>(stackRows);
  MeasureColumns();
  reflected_.assign(stackResiduals_.begin(), stackResiduals_.end());
  QRFactor();
  TakeTriangle();
}

void PivotedQR::TakeTriangle() {
  for (int j = 0; j < size_; ++j) {
    double slope = 0.0;
    for (int i = 0; i <= j; ++i) {
      At(r_, i, j) = i == j ? diagonal_[j] : factored_[j][i];
      slope += At(r_, i, j) * reflected_[i];
    }
    gradient_[pivots_[j]] = slope;
  }
}

void PivotedQR::MeasureColumns() {
#if MENDRIX_WIDE_LANES
  if (HasWideSteps()) {
    ForRunsOfEight(size_, [&](auto run, std::size_t first) {
      constexpr std::size_t kCount = decltype(run)::value;
      WideMeasure<kCount>(RunOf<kCount>(factored_, first), factoredRows_,
                          columnNorms_.data() + first);
    });
    return;
  }
#endif
  int j = 0;
  for (; j + 4 <= size_; j += 4) {
    NormsTogether<4>(
        {factored_[j], factored_[j + 1], factored_[j + 2], factored_[j + 3]}, factoredRows_,
        {&columnNorms_[j], &columnNorms_[j + 1], &columnNorms_[j + 2], &columnNorms_[j + 3]});
  }
  switch (size_ - j) {
    case 3:
      NormsTogether<3>({factored_[j], factored_[j + 1], factored_[j + 2]}, factoredRows_,
                       {&columnNorms_[j], &columnNorms_[j + 1], &columnNorms_[j + 2]});
      break;
    case 2:
      NormsTogether<2>({factored_[j], factored_[j + 1]}, factoredRows_,
                       {&columnNorms_[j], &columnNorms_[j + 1]});
      break;
    case 1: NormsTogether<1>({factored_[j]}, factoredRows_, {&columnNorms_[j]}); break;
    default: break;
  }
}

void PivotedQR::QRFactor() {
  diagonal_ = referenceNorms_ = columnNorms_;
  std::iota(pivots_.begin(), pivots_.end(), 0);
  // The norm of this step's mirror, where the step before measured it while reflecting.
  double measured = 0.0;
  bool isMeasured = false;
  for (int step = 0; step < size_; ++step) {
    ChoosePivot(step);
    const std::span<double> mirror = Tail(step, step);
    // The first mirror is a whole column, whose norm MeasureColumns has found as EuclideanNorm
    // does.
    const double length = step == 0 ? diagonal_[0] : isMeasured ? measured : EuclideanNorm(mirror);
    isMeasured = false;
    const double norm = mirror[0] < 0.0 ? -length : length;
    diagonal_[step] = -norm;
    if (norm == 0.0) continue;
#if MENDRIX_WIDE_LANES
    if (HasWideSteps()) {
      isMeasured = ReflectWide(step, norm, measured);
      continue;
    }
#endif
    MakeMirror(mirror, norm);
    ApplyQTranspose(step);
    for (int later = step + 1; later < size_; ++later) DowndateNorm(step, later);
  }
}

#if MENDRIX_WIDE_LANES
// The step as MakeMirror, ApplyQTranspose and DowndateNorm take it, in two passes over the rows:
// the first makes the mirror and sums the inner products, the second takes the shares. The later
// columns' new entries in the step's own row are worked out between the two, as the second pass
// works them out, so that their norms are downdated and the next pivot is known before it: where
// no norm has to be measured again, the second pass also sums the squares of the next pivot's
// column below that row, its next mirror, and gives that mirror's norm in `measured`.
bool PivotedQR::ReflectWide(int step, double norm, double& measured) {
  const std::span<double> mirror = Tail(step, step);
  reflectedTails_.clear();
  for (int later = step + 1; later < size_; ++later) {
    reflectedTails_.push_back(factored_[later] + step);
  }
  reflectedTails_.push_back(reflected_.data() + step);
  const std::size_t count = reflectedTails_.size();
  double* const shares = shares_.data();
  ForRunsOfEight(count, [&](auto run, std::size_t first) {
    constexpr std::size_t kCount = decltype(run)::value;
    const auto vectors = RunOf<kCount>(reflectedTails_, first);
    if (first == 0) {
      WideShares<kCount, true>(mirror, norm, vectors, shares + first);
    } else {
      WideShares<kCount, false>(mirror, norm, vectors, shares + first);
    }
  });
  const std::size_t later = size_ - step - 1;
  for (std::size_t k = 0; k < later; ++k) {
    removed_[k] = reflectedTails_[k][0] - shares[k] * mirror[0];
  }
  WideDowndate(diagonal_.data() + step + 1, referenceNorms_.data() + step + 1, removed_.data(),
               later, remeasured_.data() + step + 1);
  const bool remeasures = std::any_of(remeasured_.begin() + step + 1, remeasured_.end(),
                                      [](unsigned char flag) { return flag != 0; });
  const int next =
      !remeasures && step + 1 < size_ && mirror.size() >= 2
          ? static_cast<int>(std::max_element(diagonal_.begin() + step + 1, diagonal_.end()) -
                             diagonal_.begin())
          : -1;
  double* measuredColumn = nullptr;
  double measuredShare = 0.0;
  if (next >= 0) {
    const std::size_t k = next - step - 1;
    measuredColumn = reflectedTails_[k];
    measuredShare = shares[k];
    reflectedTails_.erase(reflectedTails_.begin() + k);
    std::copy(shares + k + 1, shares + count, shares + k);
  }
  double squares = 0.0;
  bool plain = false;
  ForRunsOfEight(reflectedTails_.size(), [&](auto run, std::size_t first) {
    constexpr std::size_t kCount = decltype(run)::value;
    const auto vectors = RunOf<kCount>(reflectedTails_, first);
    double runShares[kCount];
    std::copy_n(shares + first, kCount, runShares);
    if (first == 0 && measuredColumn) {
      plain = WideTakeShares<kCount, true>(mirror, vectors, runShares, measuredColumn,
                                           measuredShare, squares);
    } else {
      WideTakeShares<kCount, false>(mirror, vectors, runShares, nullptr, 0.0, squares);
    }
  });
  if (remeasures) {
    for (int column = step + 1; column < size_; ++column) {
      if (remeasured_[column]) {
        diagonal_[column] = referenceNorms_[column] = EuclideanNorm(Tail(column, step + 1));
      }
    }
  }
  if (!measuredColumn || !plain) return false;
  measured = std::sqrt(squares);
  return true;
}
#endif

void PivotedQR::ApplyQTranspose(int step) {
  reflectedTails_.clear();
  for (int later = step + 1; later < size_; ++later) {
    reflectedTails_.push_back(factored_[later] + step);
  }
  reflectedTails_.push_back(reflected_.data() + step);
  ReflectAll(Tail(step, step), reflectedTails_);
}

void PivotedQR::ChoosePivot(int step) {
  const auto best = std::max_element(diagonal_.begin() + step, diagonal_.end()) - diagonal_.begin();
  std::swap(factored_[step], factored_[best]);
  std::swap(diagonal_[step], diagonal_[best]);
  std::swap(referenceNorms_[step], referenceNorms_[best]);
  std::swap(pivots_[step], pivots_[best]);
}

void PivotedQR::DowndateNorm(int step, int column) {
  if (DowndatesToRounding(column, factored_[column][step])) {
    diagonal_[column] = referenceNorms_[column] = EuclideanNorm(Tail(column, step + 1));
  }
}

bool PivotedQR::DowndatesToRounding(int column, double removedEntry) {
  double& norm = diagonal_[column];
  if (norm == 0.0) return false;
  const double removed = removedEntry / norm;
  norm *= std::sqrt(std::max(0.0, 1.0 - removed * removed));
  const double left = norm / referenceNorms_[column];
  return 0.05 * left * left <= Limits::epsilon();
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
