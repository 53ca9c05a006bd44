/*
 * Measures edges, faces and whole topology, mostly by asking lower layers and reducing their
 * answers to one number or box. EdgeFindLength throws on failure, while the others report it by
 * returning false or a fallback value. The functions share no state, but FaceFindUVBoxUnchecked
 * changes session flags for as long as it runs.
 */
#include "kernel/throwing/measures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/curve.h>
#include <vormel/measures.h>

#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/inspect/edge_curve.h"
#include "kernel/codes.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/measures.h"
#include "kernel/scoped_setting.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::MXCall {
namespace {

namespace Edge = ToMXApi::Edge;

constexpr double kUnmeasuredGap = 1e5;
constexpr double kNoDeviation = -1.0;
constexpr int kDeviationSamples = 50;
constexpr double kMassAccuracy = 0.95;

}  // namespace

double EdgeFindLength(MX_EDGE_t edge) {
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  // An edge without a curve gets a code of its own, thrown as the same type as a kernel failure,
  // so one handler catches both.
  if (curve == MX_ENTITY_null) throw mnd_unexpected{MX_ERROR_edge_has_no_curve};
  MX_INTERVAL_t interval{};
  // The length is taken over the edge's own interval, since the curve may extend beyond the edge.
  ThrowIfFailed(AskEdgeInterval(edge, curve, interval));
  double length = 0.0;
  ThrowIfFailed(MX_CURVE_find_length(curve, interval, &length, nullptr));
  return length;
}

double EdgeDistanceEitherWay(MX_EDGE_t first, MX_EDGE_t second) {
  double gap = 0.0;
  const auto measure = [&](MX_EDGE_t from, MX_EDGE_t to) {
    return Edge::FindEdgeDeviation(from, to, gap, /*relative=*/false, 1.0) == MX_ERROR_none;
  };
  // The second direction is tried only if the first fails, so `gap` comes from the first
  // measurement that succeeds and is not the larger of the two.
  return measure(first, second) || measure(second, first) ? gap : kUnmeasuredGap;
}

bool EdgeDeviation(MX_EDGE_t edge, double& deviation) {
  deviation = kNoDeviation;
  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none || !tolerant) return false;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  // A single curve has nothing to be compared with, so at least two are needed.
  if (CollectEdgeCurves(edge, /*withNominal=*/false, curves, intervals) != MX_ERROR_none ||
      curves.size() < 2) {
    return false;
  }
  // The last curve is taken off the lists and measured against those that remain: of three curves,
  // the third is compared with the first two.
  const MX_CURVE_t last = curves.back();
  const MX_INTERVAL_t lastInterval = intervals.back();
  curves.pop_back();
  intervals.pop_back();
  const double gap =
      CurveDeviationFromGeomSets(last, lastInterval, curves, intervals, kDeviationSamples,
                                 /*perSpan=*/true, /*minimumCount=*/0);
  // A gap below the linear resolution counts as none, and `deviation` stays at kNoDeviation.
  if (gap < kLinearResolution) return false;
  deviation = gap;
  return true;
}

bool EdgeCheckVertexSeparation(MX_EDGE_t edge, double& freeLength) {
  freeLength = kModelSize;
  bool separated = true;
  std::vector<int> ownVertices, neighbours;
  Edge::AskVerticesVector(edge, ownVertices);
  Edge::AskVertexNeighbourEdges(edge, neighbours);
  for (const MX_EDGE_t neighbour : neighbours) {
    // The room starts as the distance between the neighbour's ends, and the precision of its far
    // vertex then uses part of it up. A neighbour whose distance cannot be found is skipped and
    // does not limit the result.
    double room = kModelSize;
    if (EdgeEndVertexDistance(neighbour, room) < 0) continue;
    std::vector<int> vertices;
    Edge::AskVerticesVector(neighbour, vertices);
    int sharedCount = 0;
    for (const MX_VERTEX_t vertex : vertices) {
      double precision = 0.0;
      if (std::ranges::count(ownVertices, vertex) > 0) {
        // A shared vertex takes no room here, because its growth is what is being worked out. It
        // is only counted.
        ++sharedCount;
      } else {
        ToMXApi::Vertex::AskPrecision(vertex, precision);
      }
      // Tested before the subtraction, since clamping the room at zero would hide that the vertex
      // reaches too far.
      if (precision > room) separated = false;
      room = std::max(room - precision, 0.0);
    }
    // Shared vertices split the room. A neighbour 10 long with a far precision of 2 leaves 8 for
    // its one shared vertex, but if both its ends are shared they get 5 each, as both grow towards
    // each other. The tightest neighbour decides.
    if (sharedCount > 0) freeLength = std::min(freeLength, room / sharedCount);
  }
  return separated;
}

bool FaceFindUVBoxUnchecked(MX_FACE_t face, MX_UVBOX_t& box) {
  // The two flags are scoped objects and must stay named locals, because a temporary would end
  // before FindUVBox runs.
  const ScopedSessionFlag continuity(SessionFlag::kCheckContinuity, false);
  const ScopedSessionFlag selfIntersection(SessionFlag::kCheckSelfIntersection, false);
  if (ToMXApi::Face::FindUVBox(face, box) == MX_ERROR_none) return true;
  box = {};
  return false;
}

bool TopolEvalMassProps(MX_TOPOL_t topol, double& amount) {
  const MX_TOPOL_eval_mass_props_o_t options{
      .o_t_version = 7,
      .wanted = MX_MASS_wanted_amount,
      .periphery = MX_MASS_periphery_no,
      .error_bounds = MX_MASS_error_bounds_no,
      .densities = {MX_MASS_density_default, MX_MASS_density_default},
      .method = MX_MASS_method_default,
      .variant = MX_MASS_variant_default,
      .scope = MX_MEASURE_scope_default};
  double signedAmount = 0.0;
  // Only the amount is asked for, so the other outputs are null.
  if (MX_TOPOL_eval_mass_props(1, &topol, kMassAccuracy, &options, &signedAmount, nullptr, nullptr,
                               nullptr, nullptr) != MX_ERROR_none) {
    return false;
  }
  // The amount can come back signed, and callers get its size alone. `amount` is written only
  // here, after success.
  amount = std::abs(signedAmount);
  return true;
}

}  // namespace mendrix::MXCall
