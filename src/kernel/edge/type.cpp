/*
 * Classifies a tag by asking the kernel for its class, its type record or its smoothness. The fin
 * and vertex questions share HasTypeToken, which compares one field of the record with one token.
 */
#include "kernel/edge/type.h"

#include <vormel/edge_geometry.h>
#include <vormel/entity.h>

#include "kernel/codes.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// In radians: 0.5 * pi / 180.
constexpr double kHalfDegree = 0.008726646259972;

// `field` selects the member of the type record to compare. The record is read only if the query
// succeeded, since it is not initialised here.
int HasTypeToken(MX_EDGE_t edge, int MX_EDGE_type_t::*field, int token, bool& answer) {
  MX_EDGE_type_t type;
  const int code = AskType(edge, type);
  answer = code == MX_ERROR_none && type.*field == token;
  return code;
}

}  // namespace

int IsEdge(MX_ENTITY_t tag, bool& isEdge) {
  int code = AskFlag(MX_ENTITY_is, tag, isEdge);
  // A tag that is no entity ends here with the code of the first query, which may be success. The
  // class is asked of entities only.
  if (!isEdge) return code;
  MX_CLASS_t entityClass = MX_CLASS_none;
  code = MX_ENTITY_ask_class(tag, &entityClass);
  isEdge = entityClass == MX_CLASS_edge;
  return code;
}

int AskType(MX_EDGE_t edge, MX_EDGE_type_t& type) { return AskValue(MX_EDGE_ask_type, edge, type); }

int IsType3701(MX_EDGE_t edge, bool& hasOneFin) {
  return HasTypeToken(edge, &MX_EDGE_type_t::fins, MX_EDGE_fins_laminar, hasOneFin);
}

int IsType3702(MX_EDGE_t edge, bool& hasTwoFins) {
  return HasTypeToken(edge, &MX_EDGE_type_t::fins, MX_EDGE_fins_manifold, hasTwoFins);
}

int IsFinsType3650(MX_EDGE_t edge, bool& hasTwoVertices) {
  const int code = HasTypeToken(edge, &MX_EDGE_type_t::ends, MX_EDGE_ends_open, hasTwoVertices);
  // Overrides the false that HasTypeToken leaves after a failure.
  if (code != MX_ERROR_none) hasTwoVertices = true;
  return code;
}

int IsFinsType3651(MX_EDGE_t edge, bool& hasOneVertex) {
  return HasTypeToken(edge, &MX_EDGE_type_t::ends, MX_EDGE_ends_closed, hasOneVertex);
}

int IsFinsType3652(MX_EDGE_t edge, bool& hasNoVertex) {
  return HasTypeToken(edge, &MX_EDGE_type_t::ends, MX_EDGE_ends_ring, hasNoVertex);
}

int IsSmooth(MX_EDGE_t edge, double angle, bool& smooth) {
  MX_LOGICAL_t answer = MX_LOGICAL_false;
  const int code = MX_EDGE_is_smooth(edge, angle, &answer);
  if (code == MX_ERROR_none) smooth = answer == MX_LOGICAL_true;
  return code;
}

int IsSmoothWithin05Deg(MX_EDGE_t edge, bool& smooth) {
  return IsSmooth(edge, kHalfDegree, smooth);
}

}  // namespace mendrix::ToMXApi::Edge
