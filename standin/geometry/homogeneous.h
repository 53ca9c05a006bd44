// Weighted points, and the derivatives of their quotients.
#pragma once

#include "geometry/spline.h"
#include "geometry/surface.h"

namespace standin {

inline constexpr double kBinomial[4][4] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};

struct Homogeneous {
  Vec3 weighted;
  double weight = 0;

  constexpr void Add(double factor, const Homogeneous& other) {
    weighted += factor * other.weighted;
    weight += factor * other.weight;
  }
};

// A weighted point as two pairs, (x, y) and (z, weight), for sums taken two numbers at a time.
struct PairedPoint {
  Pair xy{}, zw{};

  void Add(double factor, const PairedPoint& other) {
    xy += factor * other.xy;
    zw += factor * other.zw;
  }
  Homogeneous Unpaired() const { return {{xy[0], xy[1], zw[0]}, zw[1]}; }
};

// The jet with values[order in u][order in v] up to a total order, and zero above it. Each member
// is written once, which spares the zeros that would be written first.
template <int kOrder>
[[gnu::always_inline]] inline SurfaceJet JetOf(const Vec3 (&values)[kOrder + 1][kOrder + 1]) {
  const auto at = [&](int i, int j) {
    return i + j <= kOrder ? values[std::min(i, kOrder)][std::min(j, kOrder)] : Vec3{};
  };
  return {at(0, 0), at(1, 0), at(0, 1), at(2, 0), at(1, 1),
          at(0, 2), at(3, 0), at(2, 1), at(1, 2), at(0, 3)};
}

// The derivatives of weighted / weight up to a total order, from jet[order in u][order in v]. The
// loops unroll and the whole is taken into its caller, so that each derivative is read from where
// the compiler keeps it.
template <int kOrder>
[[gnu::always_inline]] inline SurfaceJet Quotient(
    const Homogeneous (&jet)[kOrder + 1][kOrder + 1]) {
  Vec3 result[kOrder + 1][kOrder + 1];
  const double inverse = 1 / jet[0][0].weight;
#pragma GCC unroll 4
  for (int i = 0; i <= kOrder; ++i) {
#pragma GCC unroll 4
    for (int j = 0; i + j <= kOrder; ++j) {
      Vec3 rest = jet[i][j].weighted;
#pragma GCC unroll 4
      for (int k = 0; k <= i; ++k) {
#pragma GCC unroll 4
        for (int l = k == 0 ? 1 : 0; l <= j; ++l) {
          rest -= (kBinomial[i][k] * kBinomial[j][l] * jet[k][l].weight) * result[i - k][j - l];
        }
      }
      result[i][j] = inverse * rest;
    }
  }
  return JetOf<kOrder>(result);
}

}  // namespace standin
