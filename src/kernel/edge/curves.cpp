/*
 * Finds the curves of an edge by asking in turn for its own, its nominal and its fins' curves.
 * Most queries start with the edge's own curve and turn to the fins when that is null, so a null
 * handle steers the search as much as the code does. AskCurveNominal filters the kernel's raw
 * answer, and AskCurvesAndIntervals builds on it to list the curves that AreCurvesDegenerate goes
 * through. The set queries share CollectCurves.
 */
#include "kernel/edge/curves.h"

#include <utility>

#include <vormel/attach.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/fin/geometry.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// The curve of the first fin that has one, or 0.
int AskAnyFinCurve(MX_EDGE_t edge, MX_CURVE_t& curve) {
  curve = 0;
  std::vector<int> fins;
  int code = AskFinsVector(edge, fins);
  for (const MX_FIN_t fin : fins) {
    code = AskValue(MX_FIN_ask_curve, fin, curve);
    if (curve != MX_ENTITY_null) break;
  }
  return code;
}

// The fin's own curve, and whether its edge runs with that; true when unknown.
int AskFinCurveAlongEdge(MX_FIN_t fin, MX_CURVE_t& curve, bool& sense) {
  sense = true;
  MX_LOGICAL_t finSense = MX_LOGICAL_true;
  if (const int code = MX_FIN_ask_oriented_curve(fin, &curve, &finSense)) return code;
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  if (const int code = MX_FIN_is_positive(fin, &positive)) return code;
  // Two relations are combined: whether the fin runs with the edge and whether it runs with the
  // curve. If both hold or neither does, the edge runs with the curve; a negative fin that runs
  // with its curve gives false.
  sense = positive == finSense;
  return MX_ERROR_none;
}

template <class Query>
int CollectCurves(Query query, const std::set<int>& edges, std::set<int>& curves) {
  const int code = AskValueOfAll(query, edges, curves);
  // Edges without such a curve add the null handle, which must not be passed on as a curve.
  curves.erase(MX_ENTITY_null);
  return code;
}

}  // namespace

int AskCurve(MX_EDGE_t edge, MX_CURVE_t& curve) { return AskValue(MX_EDGE_ask_curve, edge, curve); }

int AskOrientedCurveRaw(MX_EDGE_t edge, MX_CURVE_t& curve, MX_LOGICAL_t& sense) {
  return MX_EDGE_ask_oriented_curve(edge, &curve, &sense);
}

int AskAnyCurve(MX_EDGE_t edge, MX_CURVE_t& curve) {
  const int code = AskCurve(edge, curve);
  // The fins' code is dropped: the caller gets the code of the query for the edge's own curve, so
  // `curve` has to be tested as well.
  if (curve == MX_ENTITY_null) AskAnyFinCurve(edge, curve);
  return code;
}

int AskOrientedCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool* sense) {
  curve = 0;
  MX_LOGICAL_t ownSense = MX_LOGICAL_true;
  int code = AskOrientedCurveRaw(edge, curve, ownSense);
  // After a failure `ownSense` tells nothing, so the sense falls back to true.
  bool forward = code != MX_ERROR_none || ownSense == MX_LOGICAL_true;
  if (curve == MX_ENTITY_null) {
    MX_FIN_t fin = MX_ENTITY_null;
    AskFirstFin(edge, fin);
    // Replaces the code and the sense of the first query, which concerned a curve the edge does
    // not have.
    code = AskFinCurveAlongEdge(fin, curve, forward);
  }
  if (sense != nullptr) *sense = forward;
  return code;
}

int AskOrientedCurveNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_CURVE_t& curve) {
  const int code = AskCurve(edge, curve);
  std::vector<int> fins;
  // Asked only when the edge has no curve of its own; `face` plays no part otherwise.
  if (curve == MX_ENTITY_null && AskFinsNotOnFace(edge, face, fins) == MX_ERROR_none &&
      !fins.empty()) {
    AskValue(MX_FIN_ask_curve, fins.front(), curve);
  }
  return code;
}

int AskCurveNominalRaw(MX_EDGE_t edge, MX_CURVE_t& curve) {
  return AskValue(MX_EDGE_ask_curve_nmnl, edge, curve);
}

int AskCurveNominal(MX_EDGE_t edge, MX_CURVE_t& curve) {
  int code = AskCurveNominalRaw(edge, curve);
  if (curve == MX_ENTITY_null) return code;
  MX_CURVE_t own = MX_ENTITY_null;
  code = AskCurve(edge, own);
  // For an exact edge the kernel names the own curve as the nominal one, and that is reported as
  // 0. The answer is also 0 when the own curve cannot be asked, as the two could not be told
  // apart.
  if (code != MX_ERROR_none || curve == own) curve = 0;
  return code;
}

int AskCurvesVector(const std::vector<int>& edges, std::vector<int>& curves) {
  std::vector<int> found;
  for (const MX_EDGE_t edge : edges) {
    // A slot is added for each edge even if its curve turns out to be 0, so positions match those
    // in `edges`. The list is built aside and moved over only once all have succeeded.
    if (const int code = AskOrientedCurve(edge, found.emplace_back())) return code;
  }
  curves = std::move(found);
  return MX_ERROR_none;
}

int AskCurvesSet(const std::set<int>& edges, std::set<int>& curves) {
  return CollectCurves(MX_EDGE_ask_curve, edges, curves);
}

int AskNominalCurvesSet(const std::set<int>& edges, std::set<int>& curves) {
  return CollectCurves(MX_EDGE_ask_curve_nmnl, edges, curves);
}

// Neither vector is cleared, so results of several edges can be gathered. An interval is added
// with each curve, found or not, which keeps the two lists in step if they start with equal
// lengths.
int AskCurvesAndIntervals(MX_EDGE_t edge, std::vector<int>& curves,
                          std::vector<MX_INTERVAL_t>* intervals, bool withOwnCurve) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = AskCurveNominal(edge, curve)) return code;
  if (curve == MX_ENTITY_null && withOwnCurve) {
    if (const int code = AskCurve(edge, curve)) return code;
  }
  if (curve != MX_ENTITY_null) {
    curves.push_back(curve);
    if (intervals != nullptr) FindInterval(edge, intervals->emplace_back());
  }

  std::set<int> fins;
  if (const int code = AskFinsSet(edge, fins)) return code;
  for (const MX_FIN_t fin : fins) {
    // A fin that cannot be asked is skipped like one without a curve, and the list goes on with
    // the next.
    if (AskValue(MX_FIN_ask_curve, fin, curve) != MX_ERROR_none || curve == MX_ENTITY_null)
      continue;
    curves.push_back(curve);
    if (intervals != nullptr) Fin::FindInterval(fin, intervals->emplace_back());
  }
  return MX_ERROR_none;
}

int IsCurveElementary(MX_EDGE_t edge, bool& elementary) {
  elementary = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  const int code = AskCurve(edge, curve);
  return curve == MX_ENTITY_null ? code : Curve::IsElementary(curve, elementary);
}

int HasNoCurve(MX_EDGE_t edge, bool& bare) {
  MX_CURVE_t curve = MX_ENTITY_null;
  int code = AskCurve(edge, curve);
  // Each further query runs only while nothing has been found, and its code replaces the one
  // before. The fins come last because they take several calls.
  if (curve == MX_ENTITY_null) code = AskCurveNominalRaw(edge, curve);
  if (curve == MX_ENTITY_null) code = AskAnyFinCurve(edge, curve);
  bare = curve == MX_ENTITY_null;
  return code;
}

int AreCurvesDegenerate(MX_EDGE_t edge, bool& degenerate) {
  degenerate = true;
  std::vector<int> curves;
  int code = AskCurvesAndIntervals(edge, curves, nullptr, /*withOwnCurve=*/true);
  if (code != MX_ERROR_none) return code;
  for (const MX_CURVE_t curve : curves) {
    code = Curve::HasDegeneracy(curve, degenerate);
    if (code != MX_ERROR_none) degenerate = false;
    // One curve that is not degenerate, or cannot be tested, settles the answer as false.
    if (!degenerate) break;
  }
  return code;
}

}  // namespace mendrix::ToMXApi::Edge
