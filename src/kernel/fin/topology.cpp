#include "kernel/fin/topology.h"

#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/queries.h"
#include "kernel/select.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Fin {

namespace {

int TestEdge(MX_FIN_t fin, int (*test)(MX_EDGE_t, bool&), bool& flag) {
  flag = false;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = AskEdge(fin, edge)) return code;
  return test(edge, flag);
}

}  // namespace

int IsFin(MX_ENTITY_t tag, bool& isFin) { return IsOfClass(tag, MX_CLASS_fin, isFin); }

int AskEdge(MX_FIN_t fin, MX_EDGE_t& edge) { return AskValue(MX_FIN_ask_edge, fin, edge); }

int AskFace(MX_FIN_t fin, MX_FACE_t& face) { return AskValue(MX_FIN_ask_face, fin, face); }

int AskNextOfEdge(MX_FIN_t fin, MX_FIN_t& next) {
  return AskValue(MX_FIN_ask_next_of_edge, fin, next);
}

int AskEdgesVector(const std::vector<int>& fins, std::vector<int>& edges) {
  return AskValueOfAll(MX_FIN_ask_edge, fins, edges);
}

int AskLoop(MX_FIN_t fin, MX_LOOP_t& loop) { return MX_FIN_ask_loop(fin, &loop); }

int AskType(MX_FIN_t fin, int& type) { return MX_FIN_ask_type(fin, &type); }

int AskNextInLoop(MX_FIN_t fin, MX_FIN_t& next) { return MX_FIN_ask_next_in_loop(fin, &next); }

int AskPreviousInLoop(MX_FIN_t fin, MX_FIN_t& previous) {
  return MX_FIN_ask_previous_in_loop(fin, &previous);
}

int AskNextOrPrevious(MX_FIN_t fin, bool wantNext, MX_FIN_t& neighbour) {
  return wantNext ? AskNextInLoop(fin, neighbour) : AskPreviousInLoop(fin, neighbour);
}

int IsPositive(MX_FIN_t fin, MX_LOGICAL_t& positive) { return MX_FIN_is_positive(fin, &positive); }

int IsPositiveBool(MX_FIN_t fin, bool& positive) {
  return AskFlag(MX_FIN_is_positive, fin, positive);
}

bool IsSenseMatch(MX_FIN_t fin, bool direction, Surf::Side side) {
  bool positive = true;
  if (IsPositiveBool(fin, positive) != MX_ERROR_none) positive = true;
  const bool runsWithParameter = side == Surf::Side::kUHigh || side == Surf::Side::kVLow;
  return positive != (runsWithParameter ? direction : !direction);
}

int AskSurf(MX_FIN_t fin, MX_SURF_t& surf) {
  surf = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null;
  if (const int code = AskFace(fin, face)) return code;
  return Face::AskSurf(face, surf);
}

int AskOrientedSurf(MX_FIN_t fin, MX_SURF_t& surf, bool& orientation) {
  surf = MX_ENTITY_null;
  orientation = true;
  MX_FACE_t face = MX_ENTITY_null;
  if (const int code = AskFace(fin, face)) return code;
  return Face::AskOrientedSurf(face, surf, orientation);
}

int AskEdgePrecision(MX_FIN_t fin, double& precision) {
  MX_EDGE_t edge = MX_ENTITY_null;
  int code = AskEdge(fin, edge);
  if (edge != MX_ENTITY_null) code = Edge::AskPrecision(edge, precision);
  if (code != MX_ERROR_none || edge == MX_ENTITY_null) precision = kExactPrecision;
  return code;
}

int AskEdgePrecisionValue(MX_FIN_t fin, const MX_VECTOR_t& position, double& precision) {
  precision = kExactPrecision;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = AskEdge(fin, edge)) return code;
  return Edge::AskPrecisionAtPosition(edge, position, precision);
}

int IsEdgeType3701(MX_FIN_t fin, bool& edgeHasOneFin) {
  return TestEdge(fin, Edge::IsType3701, edgeHasOneFin);
}

int IsEdgeFinsType3650(MX_FIN_t fin, bool& edgeHasTwoVertices) {
  return TestEdge(fin, Edge::IsFinsType3650, edgeHasTwoVertices);
}

}  // namespace mendrix::ToMXApi::Fin
