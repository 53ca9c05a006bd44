/*
 * Reads where a vertex lies and how precise it is, and judges nearness from the two. All positions
 * come through AskPosition, which goes from the vertex to its point and then to the point's
 * coordinates. The functions returning bool turn a kernel failure into false and a distance of 0,
 * while those in the Vertex namespace return codes, though some of these report a failure merely
 * as "not near".
 */
#include "kernel/vertex/position.h"

#include <algorithm>
#include <cmath>

#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/geom.h>

#include "kernel/face/queries.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool GetVertexPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position) {
  return ToMXApi::Vertex::AskPosition(vertex, position) == MX_ERROR_none;
}

// A distance of 0 means coincident only when the result is true; a vertex that cannot be read also
// leaves 0.
bool VertexDistance(MX_VERTEX_t first, MX_VERTEX_t second, double& distance) {
  distance = 0.0;
  MX_VECTOR_t position{};
  return GetVertexPosition(second, position) && VertexPointDistance(first, position, distance);
}

bool VertexPointDistance(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double& distance) {
  const bool found = VertexPointDistanceSquared(vertex, position, distance);
  distance = std::sqrt(distance);
  return found;
}

bool VertexPointDistanceSquared(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double& squared) {
  MX_VECTOR_t own{};
  const bool found = GetVertexPosition(vertex, own);
  squared = found ? DistanceSquared(own, position) : 0.0;
  return found;
}

namespace ToMXApi::Vertex {

int AskPoint(MX_VERTEX_t vertex, MX_POINT_t& point) { return MX_VERTEX_ask_point(vertex, &point); }

int AskPrecision(MX_VERTEX_t vertex, double& precision) {
  return MX_VERTEX_ask_precision(vertex, &precision);
}

// Writes `position` only after both calls succeed, so a failure keeps the caller's value.
int AskPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position) {
  MX_POINT_t point = MX_ENTITY_null;
  MX_POINT_form_t form{};
  if (const int code = AskPoint(vertex, point)) return code;
  if (const int code = MX_POINT_ask(point, &form)) return code;
  position = form.position;
  return MX_ERROR_none;
}

int AskPrecisionAndPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position, double& precision) {
  if (const int code = AskPrecision(vertex, precision)) return code;
  return AskPosition(vertex, position);
}

int AskPositionsVector(const std::vector<int>& vertices, std::vector<MX_VECTOR_t>& positions) {
  for (const MX_VERTEX_t vertex : vertices) {
    // Each position is read straight into a new element at the end. Entries already in `positions`
    // are kept on success, but a failure empties the whole vector, those included.
    if (const int code = AskPosition(vertex, positions.emplace_back())) {
      positions.clear();
      return code;
    }
  }
  return MX_ERROR_none;
}

int AreWithinPrecisions(MX_VERTEX_t first, MX_VERTEX_t second, bool& within, double margin) {
  within = first == second;
  if (within) return MX_ERROR_none;
  MX_VECTOR_t firstPosition{}, secondPosition{};
  double firstPrecision = 0.0, secondPrecision = 0.0;
  if (const int code = AskPrecisionAndPosition(first, firstPosition, firstPrecision)) return code;
  if (const int code = AskPrecisionAndPosition(second, secondPosition, secondPrecision))
    return code;
  // The precisions act as radii of two spheres that must touch or overlap. Two exact vertices with
  // no margin reach 5e-9 + 5e-9 = 1e-8. Comparing squares saves a root.
  const double reach = firstPrecision + secondPrecision + margin;
  within = DistanceSquared(firstPosition, secondPosition) <= reach * reach;
  return MX_ERROR_none;
}

int IsPositionWithinPrecision(MX_VERTEX_t vertex, const MX_VECTOR_t& position, bool& near,
                              double margin) {
  near = false;
  double precision = kExactPrecision, distance = 0.0;
  if (const int code = AskPrecision(vertex, precision)) return code;
  // With a precision of 5e-9 and no margin, a distance under 1.5e-8 is near. A position that
  // cannot be read gives false with MX_ERROR_none; only a failure to read the precision is
  // returned.
  near = VertexPointDistance(vertex, position, distance) &&
         distance - (precision + margin) < kLinearResolution;
  return MX_ERROR_none;
}

int IsAtSurfDegeneracy(MX_VERTEX_t vertex, MX_FACE_t face, bool& near) {
  MX_SURF_t surf = MX_ENTITY_null;
  std::vector<MX_VECTOR_t> poles;
  const auto holds = [vertex](const MX_VECTOR_t& pole) {
    bool within = false;
    IsPositionWithinPrecision(vertex, pole, within, kExactPrecision);
    return within;
  };
  // Each step runs only if the one before succeeded, so a face without a surface or any failure
  // gives false, and the function always returns MX_ERROR_none. With the margin of 5e-9, an exact
  // vertex is near a pole less than 2e-8 away.
  near = Face::AskSurf(face, surf) == MX_ERROR_none && surf != MX_ENTITY_null &&
         Surf::AskDegeneratePoints(surf, poles) == MX_ERROR_none &&
         std::ranges::any_of(poles, holds);
  return MX_ERROR_none;
}

}  // namespace ToMXApi::Vertex

}  // namespace mendrix
