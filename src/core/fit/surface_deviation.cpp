/*
 * Samples a surface on a regular grid of parameters, measures how far the samples lie from other
 * geometry, and returns the largest distance. The public functions differ in how they size the
 * grid and in what they report beside the maximum. Each takes its box from GridOver, fills the
 * points with Evaluate and only then measures them. A failure at any of these steps comes back as
 * kFailedDeviation in place of a distance.
 */
#include "core/fit/surface_deviation.h"

#include <algorithm>
#include <optional>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/deviation.h"
#include "kernel/common/bsurf.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/evaluation.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

struct GridSize {
  GridSize AtLeast(GridSize other) const { return {std::max(u, other.u), std::max(v, other.v)}; }

  int u;
  int v;
};

constexpr GridSize kGridWithoutNet{50, 50};
constexpr GridSize kCoarsestGrid{30, 30};
constexpr GridSize kCoarsestEarlyGrid{5, 5};

bool RefusesCoarseGrids(int behaviour) { return IsVersionAtLeast(behaviour, Release(34, 0, 0)); }

bool IsBSurf(MX_GEOM_t geom) {
  bool isBSurf = false;
  return geom != MX_ENTITY_null && Surf::IsClass4006(geom, isBSurf) == MX_ERROR_none && isBSurf;
}

// Empty both for geometry that is no B-surface and for one whose form cannot be read, so callers
// fall back to a fixed size in either case.
std::optional<GridSize> NetSize(MX_GEOM_t geom) {
  Common::ScopedBSurfForm form;
  if (!IsBSurf(geom) || Common::AskBSurf(geom, form)) return {};
  return GridSize{form.n_u_vertices, form.n_v_vertices};
}

struct Grid {
  bool Evaluate(MX_SURF_t surf, const MX_VECTOR_t* excluded = nullptr, double radius = 0.0) {
    return Surf::EvalGrid(surf, size.u, size.v, box, points, Existing::kClear, excluded, radius) ==
           MX_ERROR_none;
  }

  double LargestFrom(MX_GEOM_t geom) const {
    double largest = 0.0;
    return Geom::RangeVectorMany(geom, points, largest) ? kFailedDeviation : largest;
  }

  // Turns a point's index back into its parameters, with u running fastest: in a grid of 3 by 2
  // over 0 to 1, index 4 is place 1 in u and 1 in v, so (0.5, 1). It holds only while the points
  // are the whole grid, hence not after an evaluation that leaves some out. A single row sits at
  // the middle, which also avoids dividing by zero.
  MX_UV_t ParamsAt(int index) const {
    const auto param = [](double low, double high, int place, int count) {
      return count == 1 ? (low + high) / 2.0 : low + place * (high - low) / (count - 1);
    };
    return {param(box.umin, box.umax, index % size.u, size.u),
            param(box.vmin, box.vmax, index / size.u, size.v)};
  }

  GridSize size;
  MX_UVBOX_t box{};
  std::vector<MX_VECTOR_t> points{};
};

std::optional<Grid> GridOver(MX_SURF_t surf, GridSize size, const MX_UVBOX_t* box) {
  Grid grid{size};
  if (box) {
    grid.box = *box;
  } else if (Surf::AskUVBox(surf, grid.box)) {
    return {};
  }
  return grid;
}

}  // namespace

double SurfGridDeviationFromGeom(MX_SURF_t surf, MX_GEOM_t geom, int uCount, int vCount,
                                 const MX_UVBOX_t* box) {
  std::optional<Grid> grid = GridOver(surf, {uCount, vCount}, box);
  return grid && grid->Evaluate(surf) ? grid->LargestFrom(geom) : kFailedDeviation;
}

double SurfGridDeviationFromGeomBox(MX_SURF_t surf, MX_GEOM_t geom, int uCount, int vCount,
                                    const MX_UVBOX_t* box, MX_UV_t& worst) {
  std::optional<Grid> grid = GridOver(surf, {uCount, vCount}, box);
  std::vector<double> distances;
  // An empty list has no farthest element to dereference, so it counts as a failure, and `worst`
  // stays untouched.
  if (!grid || !grid->Evaluate(surf) ||
      Geom::RangeVectorManyDistanceVector(geom, grid->points, distances) || distances.empty()) {
    return kFailedDeviation;
  }
  const auto farthest = std::max_element(distances.begin(), distances.end());
  worst = grid->ParamsAt(static_cast<int>(farthest - distances.begin()));
  return *farthest;
}

double BSurfKnotGridDeviation(MX_SURF_t surf, MX_GEOM_t geom, const MX_UVBOX_t* box,
                              double tolerance, std::vector<MX_UV_t>& beyond) {
  const std::optional<GridSize> own = NetSize(surf);
  const std::optional<GridSize> other = NetSize(geom);
  // Each direction takes the finer of the two nets, and no less than 30: nets of 12 by 80 and 40
  // by 20 give 40 by 80. Geometry without a net adds nothing, and 50 by 50 serves when neither has
  // one.
  const GridSize size = own || other ? kCoarsestGrid.AtLeast(own.value_or(kCoarsestGrid))
                                           .AtLeast(other.value_or(kCoarsestGrid))
                                     : kGridWithoutNet;
  std::optional<Grid> grid = GridOver(surf, size, box);
  if (!grid) return kFailedDeviation;
  beyond.clear();
  std::vector<double> distances;
  if (!grid->Evaluate(surf) ||
      Geom::RangeVectorManyFull(geom, grid->points, &distances, nullptr, nullptr, nullptr)) {
    return kFailedDeviation;
  }
  double largest = 0.0;
  for (int i = 0; i < std::ssize(distances); ++i) {
    largest = std::max(largest, distances[i]);
    if (distances[i] > tolerance) beyond.push_back(grid->ParamsAt(i));
  }
  return largest;
}

double BSurfKnotGridDeviationFromGeom(MX_SURF_t surf, MX_GEOM_t geom, int behaviour,
                                      const MX_UVBOX_t* box, const MX_VECTOR_t* excluded,
                                      double excludedRadius) {
  // Only one net counts here, that of `geom` if it is a B-surface, else that of `surf`. A net of 8
  // by 3 gives 30 by 30 from release 34 on, and 8 by 5 before.
  const GridSize size =
      NetSize(IsBSurf(geom) ? geom : surf)
          .value_or(kGridWithoutNet)
          .AtLeast(RefusesCoarseGrids(behaviour) ? kCoarsestGrid : kCoarsestEarlyGrid);
  std::optional<Grid> grid = GridOver(surf, size, box);
  if (!grid || !grid->Evaluate(surf, excluded, excludedRadius)) return kFailedDeviation;
  return grid->LargestFrom(geom);
}

}  // namespace mendrix
