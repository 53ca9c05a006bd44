// How the gash manager joins two facing laminar edges of a gash: faceted edges are knitted; others
// have their shared and far vertices pulled together and their single fins glued into one edge,
// or, where the whole pair lies within the vertex tolerances, are collapsed into the shared vertex.
#include <algorithm>
#include <optional>

#include "api/version.h"
#include "core/healutil/merging/knitting.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/removal/facing_edge_join.h"
#include "core/smallent/gash/gash_manager.h"
#include "kernel/edge/category.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kTinyPrecision = 1e-8;
constexpr double kEarlyShare = 0.01;  // of the gap
constexpr double kEarlyPrecision = 1e-7;
constexpr double kEarlyRetry = 5e-8;
constexpr double kWithin = 1e-8;

// Below this release the two edges are merged by the plain tolerance knit.
bool ZipsByGlue(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From this release faceted edges are knitted.
bool KnitsFacetedEdges(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
// From this release the glue refuses exact edges.
bool GluesTolerantEdgesOnly(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }

bool IsFaceted(GeomCategory category) {
  return category == GeomCategory::kMesh || category == GeomCategory::kMixed;
}

}  // namespace

bool GashManager::ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t, FaceNarrowness, double gap) {
  if (!ZipsByGlue(version)) return MergeEdgesWithinTolerance(a, b, gap, true, false, false);
  if (KnitsFacetedEdges(version) && (IsFaceted(ToMXApi::Edge::CategoriseGeom(a)) ||
                                     IsFaceted(ToMXApi::Edge::CategoriseGeom(b)))) {
    return KnitFreeEdgePair(a, b, gap);
  }

  double precisionA = 0.0, precisionB = 0.0;
  ToMXApi::Edge::VertexPair va{}, vb{};
  if (ToMXApi::Edge::AskPrecision(a, precisionA) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(b, precisionB) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(a, va) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(b, vb) != MX_ERROR_none || va[0] == MX_ENTITY_null ||
      va[0] == va[1] || vb[0] == MX_ENTITY_null || vb[0] == vb[1]) {
    return false;
  }
  const auto onB = [&vb](MX_VERTEX_t v) { return v == vb[0] || v == vb[1]; };
  if (!onB(va[0]) && !onB(va[1])) return false;

  const double early = std::min(gap, std::max(kEarlyShare * gap, kEarlyPrecision));
  for (const auto& [edge, precision] : {std::pair{a, precisionA}, std::pair{b, precisionB}}) {
    if (precision < kTinyPrecision && ToMXApi::Edge::SetPrecision(edge, early) != MX_ERROR_none) {
      ToMXApi::Edge::SetPrecision(edge, kEarlyRetry);
    }
  }

  if (gap > precisionA) {
    const MX_VERTEX_t shared = onB(va[0]) ? va[0] : va[1];
    const MX_VERTEX_t farA = shared == va[0] ? va[1] : va[0];
    const MX_VERTEX_t farB = shared == vb[0] ? vb[1] : vb[0];
    const std::optional<CurveEndSphere> atShared = CurveEndSphereAt({shared}, gap);
    const std::optional<CurveEndSphere> atFar = CurveEndSphereAt({farA, farB}, gap);
    if (atShared && atFar &&
        Distance(atShared->centre, atFar->centre) - (atShared->radius + atFar->radius) < kWithin) {
      // The whole gash lies within the tolerances: it collapses into its shared vertex.
      ToMXApi::Edge::MergeVertices(a, farA);
      ToMXApi::Edge::MergeVertices(b, farB);
      // Where neither merge took, nothing was closed.
      return !(IsEntity(a) && IsEntity(b));
    }
    if (atShared) MergeEdgeVertices(shared, atShared->centre, atShared->radius, version);
    if (atFar) {
      MergeEdgeVertices(farA, atFar->centre, atFar->radius, version);
      MergeEdgeVertices(farB, atFar->centre, atFar->radius, version);
    }
    ToMXApi::Edge::SetPrecision(a, gap);
  }

  const ToMXApi::Edge::GlueSettings glue{
      .sameDirection = va[0] == vb[0] || va[1] == vb[1],
      .requireTolerant = GluesTolerantEdgesOnly(version),
  };
  return ToMXApi::Edge::GlueLaminarEdges(a, b, glue) == MX_ERROR_none;
}

}  // namespace mendrix
