/*
 * Turns positions into kernel points and imprints them as vertices on an edge or a face. Both
 * functions make a free point first and then pass it to a kernel imprint. The face route first
 * ranges the position against the face's edges, so that a position near the boundary becomes a
 * vertex of an edge instead of one inside the face.
 */
#include "core/healutil/imprints/point_imprints.h"

#include <cmath>
#include <vector>

#include <vormel/errors.h>
#include <vormel/range.h>

#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/imprint.h"
#include "kernel/face/imprint.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// A position this near an edge goes into the edge.
constexpr double kOnEdge = 2 * kLinearResolution;

bool LiesOnFace(MX_FACE_t face, const MX_VECTOR_t& position) {
  MX_RANGE_record_t nearest{};
  return Topol::RangeVector(face, position, nearest, 0.0) == MX_ERROR_none &&
         std::abs(nearest.distance) < kLinearResolution;
}

}  // namespace

int ImprintNewPointOnEdge(MX_EDGE_t edge, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                          MX_EDGE_t& newEdge) {
  MX_POINT_t point = 0;
  if (const int code = Common::CreatePoint(position, point)) return code;
  const int code = Edge::ImprintPointRaw(edge, point, newVertex, newEdge);
  if (code != MX_ERROR_none) Common::DeleteEntity(point);
  return code;
}

bool ImprintPointOnFace(MX_FACE_t& face, const MX_VECTOR_t& position, bool onFaceOnly) {
  MX_SURF_t surf = 0;
  MX_POINT_t point = 0;
  // The tests run from left to right and the point is made last, so a position turned down by the
  // surface or distance test creates no entity.
  const bool placeable = Face::AskSurf(face, surf) == MX_ERROR_none && surf != 0 &&
                         (!onFaceOnly || LiesOnFace(face, position)) &&
                         Common::CreatePoint(position, point) == MX_ERROR_none && point != 0;
  // Without a point the face's own imprint gives the answer, a refusal.
  if (!placeable) return Face::ImprintPoint(face, 0) == MX_ERROR_none;
  std::vector<int> edges;
  if (Face::AskEdgesVector(face, edges) != MX_ERROR_none || edges.empty())
    return Face::ImprintPoint(face, point) == MX_ERROR_none;
  MX_RANGE_record_t nearest{};
  if (Topol::RangeArrayVector(edges, position, nearest, 0.0) != MX_ERROR_none) return false;
  // A position 1.5e-8 from the nearest edge goes into that edge; one at exactly 2e-8 already goes
  // to the face.
  if (nearest.distance < kOnEdge)
    return Edge::ImprintPointSimple(nearest.end.entity, point) == MX_ERROR_none;
  return Face::ImprintPoint(face, point) == MX_ERROR_none;
}

}  // namespace mendrix
