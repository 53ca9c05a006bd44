#include "core/asolver/edges/bad_edge_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/asolver/edges/bad_edge_preparation.h"
#include "core/asolver/edges/boundary_contacts.h"
#include "core/asolver/edges/edge_record.h"
#include "core/fit/curve_deviation.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/queries/faults_round.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/util/polyline/polyline.h"
#include "core/util/topology/closest_params.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From 31.0 the candidate is chosen by its mean distance from samples of the present curve, within
// a bound five times wider for a bad edge; before, by comparing chordal polylines both ways.
bool ChoosesBySampledDistance(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }
// From 26.1 the neighbouring vertices are grown over the new curve first.
bool GrowsNeighbourVertices(int version) { return IsVersionAtLeast(version, Release(26, 1, 0)); }
// From 31.0 the grown vertices are optimised afterwards.
bool OptimisesGrownVertices(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }

constexpr double kForcedRepairTolerance = 0.0001;
constexpr double kReplaceTolerance = 0.0001;
constexpr double kBadEdgeBoundFactor = 5.0;
constexpr double kExactElementaryBound = 1e-8;
constexpr double kLeastChord = 1e-7;
constexpr double kLongestChord = 1000.0;
constexpr double kNoDeviation = 1000.0;
constexpr int kSamplesPerSpan = 2;
constexpr double kMidInterval = 0.5;

struct EdgeGeometry {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  double precision = 0.0;
  std::array<double, 2> vertexPrecisions{};
};

// The kernel's repair makes new fin curves and fits the vertices' precisions to their ends and the
// surfaces there, not to where they cross the other fins at the vertex, so it can leave a face
// whose boundary crosses itself just outside a vertex sphere. Such a repair is undone, and the
// edge stays bad.
void ForcedRepairIfBad(MX_EDGE_t edge, const BadEdgeFlags& flags) {
  if (!flags.bad || flags.ownPrecision) return;
  RepairUnlessFacesCross(edge, [&] {
    RepairEdgeAndVertexPrecision(edge, true, kForcedRepairTolerance);
    return true;
  });
}

bool SampleChordal(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double chord,
                   std::vector<MX_VECTOR_t>& points) {
  return SampleCurveChordal(curve, interval, ChordLimits{chord, kLongestChord},
                            ChordalOutput{points}, ChordalOptions{.thin = false});
}

// The candidate whose chordal polyline comes nearest the present curve's both ways. False, with
// every candidate deleted, when the present curve cannot be sampled.
bool ChooseByPolylines(MX_EDGE_t edge, std::vector<int>& candidates, const EdgeGeometry& geometry,
                       const BadEdgeFlags& flags, double tolerance, MX_CURVE_t& chosen) {
  const double bound = flags.forced && flags.elementary ? kExactElementaryBound
                                                        : std::max(tolerance, geometry.precision);
  const double chord = std::max(bound, kLeastChord);
  std::vector<MX_VECTOR_t> present;
  if (!SampleChordal(geometry.curve, geometry.interval, chord, present)) {
    Common::DeleteExistingEntities(candidates);
    return false;
  }
  double best = kNoDeviation;
  for (const MX_CURVE_t candidate : candidates) {
    MX_INTERVAL_t interval{};
    std::array<double, 2> endDistances{};
    std::vector<MX_VECTOR_t> samples;
    if (EdgeIntervalOnCurve(candidate, edge, interval, endDistances) != MX_ERROR_none ||
        endDistances[0] > std::max(bound, geometry.vertexPrecisions[0]) ||
        endDistances[1] > std::max(bound, geometry.vertexPrecisions[1]) ||
        !SampleChordal(candidate, interval, chord, samples)) {
      Common::DeleteEntity(candidate);
      continue;
    }
    double meanThere = 0.0, meanBack = 0.0;
    const double maxThere = PolylineDeviation(present, samples, &meanThere);
    const double maxBack = PolylineDeviation(samples, present, &meanBack);
    const double mean = std::max(meanThere, meanBack);
    const double spread = std::max(maxThere, maxBack);
    if (best > mean && chord + bound > spread) {
      if (chosen != MX_ENTITY_null) Common::DeleteEntity(chosen);
      chosen = candidate;
      best = mean;
    } else {
      Common::DeleteEntity(candidate);
    }
  }
  return true;
}

MX_CURVE_t ChooseBySampledDistance(std::vector<int>& candidates, const EdgeGeometry& geometry,
                                   const BadEdgeFlags& flags, double tolerance) {
  const double bound =
      std::max(tolerance, geometry.precision) * (flags.bad ? kBadEdgeBoundFactor : 1.0);
  MX_GEOM_t chosen = MX_ENTITY_null;
  MaxDeviationFromGeomsCounted(geometry.curve, geometry.interval, candidates, bound, chosen,
                               kSamplesPerSpan, true);
  for (const MX_CURVE_t candidate : candidates) {
    if (candidate != chosen) Common::DeleteEntity(candidate);
  }
  return chosen;
}

// Turns the curve to run with the edge. False, with the curve deleted, when it cannot.
bool AlignWithEdge(MX_CURVE_t& curve, const EdgeGeometry& geometry) {
  const double middle = (geometry.interval.low + geometry.interval.high) * kMidInterval;
  MX_VECTOR_t point{}, edgeTangent{}, curveTangent{};
  double param = 0.0;
  if (Curve::EvalWithTangent(geometry.curve, middle, point, edgeTangent) != MX_ERROR_none ||
      CurveParamAtPoint(curve, point, param) != MX_ERROR_none ||
      Curve::EvalTangent(curve, param, curveTangent) != MX_ERROR_none) {
    Common::DeleteEntity(curve);
    return false;
  }
  const double dot = Dot(edgeTangent, curveTangent);
  if (std::abs(dot) < kAngularResolution) {
    Common::DeleteEntity(curve);
    return false;
  }
  if ((dot > 0.0) == geometry.sense) return true;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (Curve::MakeReversed(curve, reversed) != MX_ERROR_none) reversed = MX_ENTITY_null;
  Common::DeleteEntity(curve);
  curve = reversed;
  return curve != MX_ENTITY_null;
}

void InstallNominal(MX_EDGE_t edge, MX_CURVE_t curve) {
  if (const int code = Edge::AttachCurveNominal(edge, curve, true)) {
    DebugTrace(1, "Could not attach nmnl curve Error %d\n", code);
    Common::DeleteEntity(curve);
    return;
  }
  MX_RESET_t status = MX_RESET_not_done;
  Edge::ResetPrecision(edge, status, MX_RESET_METHOD_nominal_first, false);
  if (status == MX_RESET_done) {
    MarkEdgeHealed(edge);
    return;
  }
  MX_CURVE_t nominal = MX_ENTITY_null;
  if (Edge::AskCurveNominal(edge, nominal) == MX_ERROR_none && nominal != MX_ENTITY_null) {
    Edge::DetachNominalCurve(edge, false);
    Common::DeleteEntity(nominal);
  }
}

// The boundary contacts of the faces at the vertex, or -1 when they cannot be counted.
int CountBoundaryContactsAt(MX_VERTEX_t vertex) {
  std::set<int> faces;
  if (Vertex::AskFacesSet(vertex, faces) != MX_ERROR_none) return -1;
  return CountBoundaryContactsOf(faces);
}

// The kernel fits a vertex's precision to the curve ends and surfaces at it, not to the crossings
// of the neighbouring fins that the vertex was grown over, so the optimised sphere can leave one
// of them outside. An optimisation that makes the faces at the vertex cross is undone: the grown
// sphere covers the new curve's ends too.
void OptimiseGrownVertex(MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  double precision = 0.0;
  const int before = CountBoundaryContactsAt(vertex);
  if (before < 0 || Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none)
    return;
  ScopedMark mark;
  Vertex::OptimiseAndSetPrecision(vertex);
  const int after = CountBoundaryContactsAt(vertex);
  if (after >= 0 && after <= before) return;
  if (!mark.RollBack()) Vertex::SetPrecisionAndMove(vertex, position, precision);
}

void InstallCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance, int version) {
  std::set<int> grown;
  if (GrowsNeighbourVertices(version) &&
      !ResetBadEdgeFinPrecision(version, edge, curve, tolerance, grown)) {
    Common::DeleteEntity(curve);
    return;
  }
  if (ReplaceEdgeCurveUnchecked(edge, curve, kReplaceTolerance, true) != MX_ERROR_none) {
    Edge::RepairOne(edge, {.thorough = true, .haveTolerance = true, .tolerance = tolerance});
    Common::DeleteEntity(curve);
    return;
  }
  if (OptimisesGrownVertices(version)) {
    for (const MX_VERTEX_t vertex : grown) OptimiseGrownVertex(vertex);
  }
  MarkEdgeHealed(edge);
}

// A sound edge is given an exact curve only to make it simpler. A curve within the tolerance can
// still lie off the faces beyond the edge's precision, and where the tolerances are a large part
// of the faces, as on a very small solid, it and the vertices grown for it can make their
// boundaries cross; such a change is undone, and the edge keeps the curve it had.
void InstallCurveOnSoundEdge(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance, int version) {
  const FaultsRound round({edge}, /*contactsOnly=*/false);
  if (!round.Measured()) {
    InstallCurve(edge, curve, tolerance, version);
    return;
  }
  ScopedMark mark;
  InstallCurve(edge, curve, tolerance, version);
  if (!mark.Exists() || !round.Gained()) return;
  mark.RollBack();
  if (Common::EntityExists(curve)) Common::DeleteEntity(curve);
}

}  // namespace

void ReplaceBadEdgeCurve(MX_EDGE_t edge, std::vector<int>& candidates, const BadEdgeFlags& flags,
                         double tolerance, int version) {
  if (candidates.empty()) {
    DebugTrace(1, "No available ICurve for bad edge, forced to attempt repair");
    ForcedRepairIfBad(edge, flags);
    return;
  }
  EdgeGeometry geometry;
  if (Edge::AskGeometryAndSense(edge, geometry.curve, geometry.interval, geometry.sense) !=
          MX_ERROR_none ||
      Edge::AskPrecisions(edge, geometry.precision, geometry.vertexPrecisions[0],
                          geometry.vertexPrecisions[1]) != MX_ERROR_none) {
    Common::DeleteExistingEntities(candidates);
    return;
  }
  MX_CURVE_t best = MX_ENTITY_null;
  if (ChoosesBySampledDistance(version)) {
    best = ChooseBySampledDistance(candidates, geometry, flags, tolerance);
  } else if (!ChooseByPolylines(edge, candidates, geometry, flags, tolerance, best)) {
    return;
  }
  if (best == MX_ENTITY_null) {
    ForcedRepairIfBad(edge, flags);
    return;
  }
  if (!AlignWithEdge(best, geometry)) return;
  if (flags.ownPrecision) {
    InstallNominal(edge, best);
  } else if (flags.forced && !flags.bad) {
    InstallCurveOnSoundEdge(edge, best, tolerance, version);
  } else {
    InstallCurve(edge, best, tolerance, version);
  }
}

}  // namespace mendrix
