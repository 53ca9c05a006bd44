// How far apart two edges run.
#include <vormel/errors.h>

#include "core/healutil/queries/edge_deviation.h"
#include "core/healutil/queries/edge_geometry.h"
#include "kernel/edge/deviation.h"

namespace mendrix {
namespace {

// The kernel's own bound on its search, far above any tolerance.
constexpr double kDeviationSearchBound = 1.0;

}  // namespace

bool EdgesWithinDistance(MX_EDGE_t first, MX_EDGE_t second, double tolerance) {
  if (EdgeDeviatesFromEdge(first, second, tolerance)) return false;
  double distance = 0.0;
  return ToMXApi::Edge::FindEdgeDeviation(first, second, distance, false, kDeviationSearchBound) ==
             MX_ERROR_none &&
         distance <= tolerance;
}

}  // namespace mendrix
