/*
 * Judges how far two edges run apart in two stages. A few points of the second edge's curve are
 * measured against the first edge's curve, and one beyond the tolerance settles the matter without
 * the kernel's full search. Otherwise that search decides, since the samples can prove that edges
 * stray but not that they stay close.
 */
#include "core/healutil/queries/edge_deviation.h"

#include <array>

#include <vormel/errors.h>

#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/geom/range.h"

namespace mendrix {
namespace {

// The kernel's own bound on its search, far above any tolerance.
constexpr double kDeviationSearchBound = 1.0;

}  // namespace

bool EdgeDeviatesFromEdge(MX_EDGE_t first, MX_EDGE_t second, double tolerance) {
  MX_CURVE_t reference = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (!GetEdgeCurve(first, reference) ||
      ToMXApi::Edge::AskVertexPair(second, start, end) != MX_ERROR_none ||
      !GetEdgeCurve(second, curve) ||
      ToMXApi::Edge::FindInterval(second, interval) != MX_ERROR_none) {
    return false;
  }
  const double t0 = interval.low;
  const double t1 = interval.high;
  // An edge without vertices may close on itself, where both ends of the interval are one point.
  // For 0 to 6 it is sampled at 0, 2 and 4, while an edge with two vertices gets 0, 3 and 6.
  const std::array<double, 3> params =
      start != MX_ENTITY_null && end != MX_ENTITY_null
          ? std::array<double, 3>{t0, (t0 + t1) * 0.5, t1}
          : std::array<double, 3>{t0, (2 * t0 + t1) / 3.0, (t0 + 2 * t1) / 3.0};
  std::array<MX_VECTOR_t, 3> samples{};
  for (std::size_t i = 0; i < params.size(); ++i)
    if (ToMXApi::Curve::Eval(curve, params[i], samples[i]) != MX_ERROR_none) return false;
  for (const MX_VECTOR_t& sample : samples) {
    double distance = 0.0;
    if (ToMXApi::Geom::DistanceToPosition(reference, sample, distance) == MX_ERROR_none &&
        distance > tolerance) {
      return true;
    }
  }
  return false;
}

bool EdgesWithinDistance(MX_EDGE_t first, MX_EDGE_t second, double tolerance) {
  if (EdgeDeviatesFromEdge(first, second, tolerance)) return false;
  double distance = 0.0;
  // A failed search counts as not within the tolerance; a distance equal to the tolerance passes.
  return ToMXApi::Edge::FindEdgeDeviation(first, second, distance, false, kDeviationSearchBound) ==
             MX_ERROR_none &&
         distance <= tolerance;
}

}  // namespace mendrix
