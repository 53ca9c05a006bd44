/*
 * Reads the curve, interval, end positions and sense of an edge from the kernel, either as they
 * are or in nominal form, and evaluates positions and tangents from them. The sense tells whether
 * the edge runs along its curve or against it, and the interval follows the curve, so
 * EvalEndTangent has to combine the two to find an end. For tolerant edges the geometry can come
 * from a fin instead. Those functions return success even when nothing is found, so the fin or the
 * curve has to be tested.
 */
#include "kernel/edge/geometry.h"

#include <vector>

#include <vormel/attach.h>
#include <vormel/containment.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/geometry.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// The function passed in decides which fins are tried, on the face or away from it; the first one
// with a usable curve and sense wins.
int AskTolerantFinGeometry(MX_EDGE_t edge, int (*askFins)(MX_EDGE_t, MX_FACE_t, std::vector<int>&),
                           MX_FACE_t face, MX_FIN_t& fin, MX_CURVE_t& curve,
                           MX_INTERVAL_t& interval, bool& sense) {
  fin = curve = 0;
  sense = true;
  bool tolerant = false;
  // If this query fails the flag stays false, and the edge is treated as having no fin geometry.
  IsTolerant(edge, tolerant);
  std::vector<int> fins;
  if (!tolerant || askFins(edge, face, fins) != MX_ERROR_none) return MX_ERROR_none;

  for (const MX_FIN_t candidate : fins) {
    bool finSense = true;
    bool positive = true;
    if (Fin::AskGeometry(candidate, /*wantInterval=*/true, curve, interval, finSense) ==
            MX_ERROR_none &&
        curve != MX_ENTITY_null &&
        AskFlag(MX_FIN_is_positive, candidate, positive) == MX_ERROR_none) {
      fin = candidate;
      // A negative fin runs against the edge, so its sense has to be turned to become the edge's.
      // A negative fin that also runs against its curve gives false == false, which is true: the
      // edge follows the curve.
      sense = positive == finSense;
      break;
    }
    // A candidate may have delivered a curve before failing on its sense. Without this reset the
    // last one would be returned with fin 0.
    curve = 0;
  }
  return MX_ERROR_none;
}

}  // namespace

int AskCurveOfGeometry(MX_EDGE_t edge, MX_CURVE_t& curve) {
  curve = 0;
  return MX_EDGE_ask_geometry(edge, MX_LOGICAL_false, &curve, nullptr, nullptr, nullptr, nullptr);
}

int AskGeometry(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  bool sense = true;
  return AskGeometryAndSense(edge, curve, interval, sense);
}

int AskGeometryAndSense(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense) {
  curve = 0;
  interval = {};
  MX_LOGICAL_t forward = MX_LOGICAL_true;
  const int code =
      MX_EDGE_ask_geometry(edge, MX_LOGICAL_true, &curve, nullptr, nullptr, &interval, &forward);
  // Written only on success, so after a failure the caller's own value remains.
  if (code == MX_ERROR_none) sense = forward == MX_LOGICAL_true;
  return code;
}

int AskGeometryFull(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                    std::array<MX_VECTOR_t, 2>& ends, bool& sense) {
  curve = 0;
  interval = {};
  ends = {};
  // The wrapper lets AskFlag supply the kernel's logical and turn it into the bool, while the
  // other outputs go directly to the caller's variables.
  return AskFlag(
      [&](MX_LOGICAL_t* forward) {
        return MX_EDGE_ask_geometry(edge, MX_LOGICAL_true, &curve, nullptr, ends.data(), &interval,
                                    forward);
      },
      sense);
}

int AskGeometryCurveSense(MX_EDGE_t edge, MX_CURVE_t& curve, std::array<MX_VECTOR_t, 2>& ends,
                          bool& sense) {
  MX_INTERVAL_t interval;
  return AskGeometryFull(edge, curve, interval, ends, sense);
}

int AskGeometryNominalRaw(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  return AskGeometryNominalSense(edge, curve, &interval, nullptr);
}

int AskGeometryNominalSense(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t* interval,
                            bool* sense) {
  curve = 0;
  // Interval and sense may both be null when they are not wanted. Unlike in AskGeometryAndSense,
  // the sense is written even after a failure.
  if (interval != nullptr) *interval = {};
  MX_LOGICAL_t forward = MX_LOGICAL_true;
  const int code = MX_EDGE_ask_geometry_nmnl(edge, MX_LOGICAL_true, &curve, nullptr, nullptr,
                                             interval, &forward);
  if (sense != nullptr) *sense = forward == MX_LOGICAL_true;
  return code;
}

int AskGeometryNominal(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense) {
  interval = {};
  sense = true;
  // Asks for the curve alone first. If there is none, that status is returned with an empty
  // interval and the sense true; otherwise the second query fetches the curve again with the rest.
  const int code = AskCurveNominal(edge, curve);
  return curve == MX_ENTITY_null ? code : AskGeometryNominalSense(edge, curve, &interval, &sense);
}

int AskGeometryNominalOrCurve(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  bool sense = true;
  return AskGeometryNominal(edge, curve, interval, sense);
}

int AskCurveNominalOrCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool& sense) {
  MX_INTERVAL_t interval;
  return AskGeometryNominal(edge, curve, interval, sense);
}

int AskTolerantFinGeometryOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin, MX_CURVE_t& curve,
                                 MX_INTERVAL_t& interval, bool& sense) {
  return AskTolerantFinGeometry(edge, AskFinsOnFace, face, fin, curve, interval, sense);
}

int AskTolerantFinGeometryNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin,
                                    MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense) {
  return AskTolerantFinGeometry(edge, AskFinsNotOnFace, face, fin, curve, interval, sense);
}

int EvalEndTangent(MX_EDGE_t edge, bool atEnd, MX_VECTOR_t& position, MX_VECTOR_t& tangent,
                   bool unit) {
  position = tangent = {};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval;
  bool sense = true;
  if (const int code = AskGeometryAndSense(edge, curve, interval, sense)) return code;
  // An edge that runs against its curve ends where the interval begins. For sense false and atEnd
  // true the comparison is false and picks interval.low; for its start it picks interval.high.
  const int code = Curve::EvalWithTangent(curve, sense == atEnd ? interval.high : interval.low,
                                          position, tangent);
  if (unit) MakeUnit(tangent);
  // The curve's tangent points along the curve, so it is turned to point from the edge's start to
  // its end. That holds at both ends: into the edge at the start and out of it at the end.
  if (!sense) tangent = -tangent;
  return code;
}

int FindVectors(MX_EDGE_t edge, MX_VECTOR_t& position) {
  position = {};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval;
  if (const int code = AskGeometry(edge, curve, interval)) return code;
  return Curve::FindVectors(curve, interval, position, /*atMidParam=*/false);
}

int ContainsVector(MX_EDGE_t edge, const MX_VECTOR_t& position, bool& contains) {
  MX_TOPOL_t holder = MX_ENTITY_null;
  const int code = MX_EDGE_contains_vector(edge, position, &holder);
  // False stands for both a miss and a failed query, so the status is needed to tell them apart.
  contains = code == MX_ERROR_none && holder != MX_ENTITY_null;
  return code;
}

}  // namespace mendrix::ToMXApi::Edge
