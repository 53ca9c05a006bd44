// A measure of boxes under which flat and thin ones still compare sensibly.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include <vormel/types.h>

namespace mendrix {

// A volume, an area, a length or a point; each outweighs any amount of the next.
struct GeneralisedVolume {
  static constexpr double kFlatExtent = 1e-10;

  // Of a box with these extents. A clearly negative extent means no box at all.
  static GeneralisedVolume Of(const MX_VECTOR_t& extents) {
    GeneralisedVolume volume{0, 1.0};
    for (const double extent : {extents.x, extents.y, extents.z}) {
      if (extent < -kFlatExtent) return {};
      if (extent > kFlatExtent) volume = {volume.rank + 1, volume.measure * extent};
    }
    return volume;
  }

  friend bool operator<(const GeneralisedVolume& a, const GeneralisedVolume& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.rank > 0 && a.measure + a.Tolerance() < b.measure;
  }

  bool TiesWith(const GeneralisedVolume& other) const {
    return rank == other.rank && (rank == 0 || std::abs(measure - other.measure) <= Tolerance());
  }

  friend GeneralisedVolume operator+(const GeneralisedVolume& a, const GeneralisedVolume& b) {
    if (a.rank == b.rank) return {a.rank, a.measure + b.measure};
    return a.rank > b.rank ? a : b;
  }

  // How much a exceeds b; nothing when it does not.
  friend GeneralisedVolume operator-(const GeneralisedVolume& a, const GeneralisedVolume& b) {
    if (a.rank > b.rank) return a;
    if (a.rank == b.rank && a.measure > b.measure) return {a.rank, a.measure - b.measure};
    return {};
  }

  double Tolerance() const {
    static constexpr std::array kByRank{0.0, kFlatExtent, 1e-20, 1e-30};
    return kByRank[static_cast<std::size_t>(rank)];
  }

  int rank = 0;          // how many extents exceed kFlatExtent
  double measure = 0.0;  // their product
};

}  // namespace mendrix
