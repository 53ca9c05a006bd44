/*
 * Spreads points over the region by cutting its u and v ranges into four cells and dividing those
 * that are too large or too curved. The two public functions share the starting cells, the split
 * test and the cut, but differ in order: one keeps its cells in a heap by size so that a budget
 * can stop it, the other recurses and finishes one half before it starts the next. In both, a
 * cell's centre has to be evaluated before the cell is measured, tested or turned into a point.
 */
#include "core/fit/sampling/uv_cells.h"

#include <algorithm>
#include <array>
#include <span>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/geometry/segments.h"
#include "core/util/sort/heap.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;

// The middle comes first, then pairs ever further from it, so a retried cut stays as even as the
// surface allows.
constexpr std::array kCutFractions{0.5, 0.45, 0.55, 0.4, 0.6, 0.33, 0.66};
// In parameter units. Halving a shorter range would leave pieces below the parameter resolution.
constexpr double kMinExtent = 2.0 * kParamResolution;
// Fourteen halvings leave 1/16384 of the starting gap.
constexpr int kBisections = 14;

// For an older behaviour, depth-first leaves on the region's edge use the plain mean of their
// inside corners.
bool BisectsToBoundary(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool RetriesCuts(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 4)); }

struct SurfSample {
  MX_VECTOR_t position{};
  MX_UV_t uv{};
};

// A rectangle in parameter space. The centre holds nothing useful until EvalCentre has run, and
// Size and NeedsSplit both read it.
struct SampleCell {
  double Apart(int a, int b) const { return Distance(corners[a].position, corners[b].position); }
  double FromCentre(int a) const { return Distance(corners[a].position, centre.position); }
  // The longer diagonal, measured by way of the centre, so a bulging cell ranks above a flat one
  // with the same corners. With corners 0 and 2 each 5 from the centre, and 1 and 3 each 4, it is
  // 10.
  double Size() const {
    return std::max(FromCentre(0) + FromCentre(2), FromCentre(1) + FromCentre(3));
  }

  std::array<SurfSample, 4> corners;  // anticlockwise from the lowest u and v
  SurfSample centre;
};

MX_UV_t Between(const MX_UV_t& a, const MX_UV_t& b, double fraction) {
  return {a.u + fraction * (b.u - a.u), a.v + fraction * (b.v - a.v)};
}

// An empty list would divide by zero, so callers check for one first.
MX_UV_t MeanUV(std::span<const MX_UV_t> uvs) {
  MX_UV_t sum{};
  for (const MX_UV_t& uv : uvs) sum = {sum.u + uv.u, sum.v + uv.v};
  const auto count = static_cast<double>(uvs.size());
  return {sum.u / count, sum.v / count};
}

bool Eval(const CellSampling& sampling, const MX_UV_t& uv, SurfSample& sample) {
  sample.uv = uv;
  return ToMXApi::Surf::Eval(sampling.surf, uv, sample.position) == MX_ERROR_none;
}

bool EvalCentre(const CellSampling& sampling, SampleCell& cell) {
  return Eval(sampling, Between(cell.corners[0].uv, cell.corners[2].uv, 0.5), cell.centre);
}

// The corners of the four quarters of the region's ranges.
bool MakeStartingCells(const CellSampling& sampling, std::vector<SampleCell>& cells) {
  const MX_INTERVAL_t& u = sampling.region.slabs[0];
  const MX_INTERVAL_t& v = sampling.region.slabs[Kdop2D::kDirectionCount / 2];
  // Here i and j run from 0 to 2 over a grid of three by three nodes, so index 1 is the middle of
  // a range.
  const auto node = [&](int i, int j, SurfSample& sample) {
    return Eval(sampling, {std::lerp(u.low, u.high, 0.5 * i), std::lerp(v.low, v.high, 0.5 * j)},
                sample);
  };
  for (const int i : {0, 1}) {
    for (const int j : {0, 1}) {
      auto& corners = cells.emplace_back().corners;
      if (!node(i, j, corners[0]) || !node(i + 1, j, corners[1]) ||
          !node(i + 1, j + 1, corners[2]) || !node(i, j + 1, corners[3])) {
        return false;
      }
    }
  }
  return true;
}

// The size limits come before the curvature test. Between them, the centre must be too far from
// both diagonals: at a spacing of 0.1, distances of 0.3 and 0.05 do not split the cell.
bool NeedsSplit(const CellSampling& sampling, const SampleCell& cell) {
  const double diagonal = std::max(cell.Apart(0, 2), cell.Apart(1, 3));
  if (diagonal < sampling.smallest) return false;
  if (diagonal > sampling.largest) return true;
  const auto sag = [&](int corner) {
    return PointSegmentDistance(
        cell.centre.position,
        BoxFromCorners(cell.corners[corner].position, cell.corners[corner + 2].position));
  };
  return std::min(sag(0), sag(1)) > sampling.spacing;
}

// Cuts across the longer direction, at the first fraction that evaluates. The low half comes first;
// the centres are left to the caller.
bool Split(const CellSampling& sampling, const SampleCell& cell, std::span<const double> fractions,
           std::array<SampleCell, 2>& halves) {
  const auto& [c0, c1, c2, c3] = cell.corners;
  const bool flatInU = std::abs(c2.uv.u - c0.uv.u) < kMinExtent;
  const bool flatInV = std::abs(c2.uv.v - c0.uv.v) < kMinExtent;
  if (flatInU && flatInV) return false;
  // Lengths are compared on the surface, not in parameter space, so that cells tend towards even
  // sides there.
  const bool longerInV =
      std::min(cell.Apart(0, 1), cell.Apart(3, 2)) < std::min(cell.Apart(1, 2), cell.Apart(0, 3));
  // A direction too short to cut gives way to the other, even if it is the longer on the surface.
  const bool cutV = !flatInV && (flatInU || longerInV);
  for (const double fraction : fractions) {
    SurfSample low, high;
    if (!Eval(sampling, Between(c0.uv, (cutV ? c3 : c1).uv, fraction), low) ||
        !Eval(sampling, Between((cutV ? c1 : c3).uv, c2.uv, fraction), high)) {
      continue;
    }
    // Both halves keep the corner order of the whole cell, on which later cuts and centres depend.
    halves[0].corners = cutV ? std::array{c0, c1, high, low} : std::array{c0, low, high, c3};
    halves[1].corners = cutV ? std::array{low, high, c2, c3} : std::array{low, c1, c2, high};
    return true;
  }
  return false;
}

std::vector<MX_UV_t> CornersInside(const Kdop2D& region, const SampleCell& cell) {
  std::vector<MX_UV_t> inside;
  for (const SurfSample& corner : cell.corners) {
    if (region.Contains(corner.uv)) inside.push_back(corner.uv);
  }
  return inside;
}

// The middle of the part of each side that lies in the region.
std::vector<MX_UV_t> SidesInside(const Kdop2D& region, const SampleCell& cell) {
  std::vector<MX_UV_t> middles;
  for (int i = 0; i < 4; ++i) {
    MX_UV_t middle{};
    if (region.ClipSegment({cell.corners[(i + 3) % 4].uv, cell.corners[i].uv}, &middle)) {
      middles.push_back(middle);
    }
  }
  return middles;
}

bool Meets(const Kdop2D& region, const SampleCell& cell) {
  const auto inside = [&](const SurfSample& corner) { return region.Contains(corner.uv); };
  return std::ranges::any_of(cell.corners, inside) || !SidesInside(region, cell).empty();
}

// Bisects towards the region's edge and returns the last point found inside, or the given inside
// point if no middle was. The result is therefore only as good as `inside`, which AppendIfInside
// tests again.
MX_UV_t FirstInside(const Kdop2D& region, MX_UV_t outside, MX_UV_t inside) {
  for (int step = 0; step < kBisections; ++step) {
    const MX_UV_t middle = Between(outside, inside, 0.5);
    (region.Contains(middle) ? inside : outside) = middle;
  }
  return inside;
}

// False only when the surface cannot be evaluated there; a point outside adds nothing.
bool AppendIfInside(const CellSampling& sampling, const MX_UV_t& uv, Points& points) {
  if (!sampling.region.Contains(uv)) return true;
  SurfSample sample;
  if (!Eval(sampling, uv, sample)) return false;
  points.push_back(sample.position);
  return true;
}

// The centre, or else a point where the region begins on the way from it to the cell's sides.
// False only when the surface cannot be evaluated at that point.
bool CellSamplePoint(const CellSampling& sampling, const SampleCell& cell, Points& points) {
  if (sampling.region.Contains(cell.centre.uv)) {
    points.push_back(cell.centre.position);
  } else if (const auto middles = SidesInside(sampling.region, cell); !middles.empty()) {
    return AppendIfInside(sampling, FirstInside(sampling.region, cell.centre.uv, MeanUV(middles)),
                          points);
  }
  return true;
}

// Takes the cell by value because it fills in the centre. A cell with no corner in the region ends
// here, before its centre is evaluated.
bool SubdivideSampleBox(const CellSampling& sampling, SampleCell cell, Points& points) {
  const std::vector<MX_UV_t> inside = CornersInside(sampling.region, cell);
  if (inside.empty()) return true;
  if (!EvalCentre(sampling, cell)) return false;
  if (NeedsSplit(sampling, cell)) {
    std::array<SampleCell, 2> halves;
    return Split(sampling, cell, std::span(kCutFractions).first(1), halves) &&
           SubdivideSampleBox(sampling, halves[0], points) &&
           SubdivideSampleBox(sampling, halves[1], points);
  }
  if (inside.size() == cell.corners.size() || sampling.region.Contains(cell.centre.uv)) {
    points.push_back(cell.centre.position);
    return true;
  }
  MX_UV_t target = MeanUV(inside);
  if (BisectsToBoundary(sampling.behaviour)) {
    target = FirstInside(sampling.region, cell.centre.uv, target);
  }
  AppendIfInside(sampling, target, points);  // a leaf that cannot be evaluated adds nothing
  return true;
}

}  // namespace

bool SampleUVCellsForFit(const CellSampling& sampling, int budget, Points& points) {
  std::vector<SampleCell> cells;
  if (!MakeStartingCells(sampling, cells)) return false;
  MaxHeap pending;
  // Evaluating the centre has to come first, since the heap key is measured through it.
  const auto file = [&](int slot) {
    if (!EvalCentre(sampling, cells[slot])) return false;
    pending.Push(slot, cells[slot].Size());
    return true;
  };
  for (int slot = 0; slot < std::ssize(cells); ++slot) {
    if (!file(slot)) return false;
  }
  const auto fractions =
      std::span(kCutFractions).first(RetriesCuts(sampling.behaviour) ? kCutFractions.size() : 1);
  // One cell is handled even if the budget is already reached. A split adds at most one to points
  // plus pending: from 4 cells, no points and a budget of 6, two splits that keep both halves end
  // the loop.
  do {
    int slot = pending.TopId();
    pending.Pop();
    if (!NeedsSplit(sampling, cells[slot])) {
      CellSamplePoint(sampling, cells[slot], points);
      continue;
    }
    std::array<SampleCell, 2> halves;
    if (!Split(sampling, cells[slot], fractions, halves)) return false;
    for (const SampleCell& half : halves) {
      if (!Meets(sampling.region, half)) continue;
      // The first half kept takes over the split cell's slot, and a second one gets a new slot at
      // the end. The halves are copies, so growth of the vector cannot disturb them.
      if (slot == std::ssize(cells)) cells.emplace_back();
      cells[slot] = half;
      if (!file(slot)) return false;
      slot = static_cast<int>(cells.size());
    }
  } while (!pending.Empty() && static_cast<int>(points.size() + pending.Size()) < budget);
  // Once the budget is reached every pending cell gives its point, and none may be lost.
  bool evaluated = true;
  for (; !pending.Empty(); pending.Pop()) {
    // The call stands to the left of the && so that an earlier failure does not skip it.
    evaluated = CellSamplePoint(sampling, cells[pending.TopId()], points) && evaluated;
  }
  return evaluated;
}

// Stops at the first cell that fails, leaving the points already appended in the list.
bool SampleUVCellsDepthFirst(const CellSampling& sampling, Points& points) {
  std::vector<SampleCell> cells;
  return MakeStartingCells(sampling, cells) &&
         std::ranges::all_of(cells, [&](const SampleCell& cell) {
           return SubdivideSampleBox(sampling, cell, points);
         });
}

}  // namespace mendrix
