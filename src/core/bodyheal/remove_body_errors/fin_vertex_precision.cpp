// Growing the tolerances of a fin's vertices until the curve ends around them fall inside.
#include <array>

#include <vormel/errors.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/geometry/spheres.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Grows the vertex's sphere to hold both points, in order, and gives the vertex the new sphere;
// false when it held them already or a query failed.
bool GrowVertexToPoints(MX_VERTEX_t vertex, const MX_VECTOR_t& first, const MX_VECTOR_t& second) {
  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (ToMXApi::Vertex::AskPosition(vertex, centre) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(vertex, radius) != MX_ERROR_none) {
    return false;
  }
  // A sphere that holds the point, on its boundary included, stays as it is.
  const auto grow = [&](const MX_VECTOR_t& point) {
    return Distance(centre, point) > radius && GrowSphereToPoint(centre, radius, point);
  };
  const bool grewToFirst = grow(first);
  const bool grewToSecond = grow(second);
  if (!grewToFirst && !grewToSecond) return false;
  ToMXApi::Vertex::MoveTo(vertex, centre);
  ToMXApi::Vertex::SetPrecision(vertex, radius);
  return true;
}

// The ends of the fin's curve in the fin's direction, nominal geometry allowed.
bool FinEnds(MX_FIN_t fin, std::array<MX_VECTOR_t, 2>& ends) {
  return fin != MX_ENTITY_null && ToMXApi::Fin::AskEndPositions(fin, ends, true) == MX_ERROR_none;
}

}  // namespace

bool RemoveBodyErrors::GrowFinVertexPrecisions(MX_FIN_t fin) {
  std::array<MX_VECTOR_t, 2> ends{};
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (!FinEnds(fin, ends) ||
      ToMXApi::Fin::AskVerticesInDirection(fin, start, end) != MX_ERROR_none) {
    return false;
  }
  bool changed = false;
  MX_FIN_t previous = MX_ENTITY_null, next = MX_ENTITY_null;
  std::array<MX_VECTOR_t, 2> neighbourEnds{};
  if (ToMXApi::Fin::AskPreviousInLoop(fin, previous) == MX_ERROR_none &&
      FinEnds(previous, neighbourEnds)) {
    changed = GrowVertexToPoints(start, neighbourEnds[1], ends[0]) || changed;
  }
  if (ToMXApi::Fin::AskNextInLoop(fin, next) == MX_ERROR_none && FinEnds(next, neighbourEnds)) {
    changed = GrowVertexToPoints(end, ends[1], neighbourEnds[0]) || changed;
  }
  return changed;
}

bool RemoveBodyErrors::GrowFinsVertexPrecisions(const std::vector<int>& fins) {
  bool changed = false;
  for (const MX_FIN_t fin : fins) changed = GrowFinVertexPrecisions(fin) || changed;
  return changed;
}

}  // namespace mendrix
