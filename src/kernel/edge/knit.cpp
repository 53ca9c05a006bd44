#include "kernel/edge/knit.h"

#include <vormel/sewing.h>

#include "api/scoped_mark.h"
#include "kernel/body/checks.h"
#include "kernel/body/regions.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/glue.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_setting.h"

namespace mendrix::ToMXApi::Edge {
namespace {

int RequireTolerant(MX_EDGE_t edge) {
  bool tolerant = false;
  if (const int code = IsTolerant(edge, tolerant)) return code;
  return tolerant ? MX_ERROR_none : MX_ERROR_unsuitable_entity;
}

// 0 unless the edge has exactly one fin.
MX_FIN_t OnlyFin(MX_EDGE_t edge) {
  std::vector<int> fins;
  AskFinsVector(edge, fins);
  return fins.size() == 1 ? fins.front() : 0;
}

bool IsInsideOutSolid(MX_BODY_t body) {
  bool isSolid = false;
  bool insideOut = false;
  Body::IsType5601(body, isSolid);
  if (isSolid) Body::HasFault13801(body, insideOut);
  return insideOut;
}

}  // namespace

int GlueLaminarEdges(MX_EDGE_t first, MX_EDGE_t second, const GlueSettings& settings) {
  MX_CURVE_t nominal = MX_ENTITY_null;
  AskCurveNominal(second, nominal);
  if (settings.requireTolerant) {
    if (const int code = RequireTolerant(first)) return code;
    if (const int code = RequireTolerant(second)) return code;
  }
  const MX_FIN_t firstFin = OnlyFin(first);
  const MX_FIN_t secondFin = OnlyFin(second);
  if (firstFin == MX_ENTITY_null || secondFin == MX_ENTITY_null) return MX_ERROR_wrong_class;

  const ScopedSessionFlag generalTopology(SessionFlag::kGeneralTopology, settings.generalTopology);
  if (const int code = generalTopology.Code()) return code;
  if (const int code = Fin::EulerGlue(firstFin, secondFin, settings.sameDirection)) return code;
  if (settings.deleteNominal && nominal != MX_ENTITY_null) Geom::DeleteIfUnused(nominal);
  return MX_ERROR_none;
}

int KnitEdges(const std::vector<int>& edges, const std::vector<int>& partners, bool underMark) {
  if (edges.empty() || edges.size() != partners.size()) return MX_ERROR_unsuitable_entity;
  ScopedMark mark(underMark);
  if (underMark && !mark.Exists()) return MX_ERROR_internal_failure;
  MX_BODY_t body = MX_ENTITY_null;
  if (const int code = AskBody(edges.front(), body)) return code;

  const MX_BODY_knit_o_t options = MX_BODY_knit_o_defaults;
  ScopedTracking tracking;
  return mark.RollBackOnError(
      MX_BODY_knit(body, CountOf(edges), edges.data(), partners.data(), &options, &tracking));
}

int Knit(MX_EDGE_t edge, MX_EDGE_t partner, bool underMark) {
  return KnitEdges({edge}, {partner}, underMark);
}

int ApplyKnitPattern(MX_EDGE_t edge, MX_EDGE_t partner) {
  MX_BODY_t body = MX_ENTITY_null;
  if (const int code = AskBody(edge, body)) return code;

  const MX_KNIT_pattern_t pattern{.n_pairs = 1, .edges = &edge, .partners = &partner};
  const MX_BODY_apply_knit_pattern_o_t options = MX_BODY_apply_knit_pattern_o_defaults;
  MX_BODY_apply_knit_pattern_r_t result{.status = MX_KNIT_incomplete};
  const int code = MX_BODY_apply_knit_pattern(body, &pattern, &options, &result);
  FreeKernelBlock(result.edges);
  if (code != MX_ERROR_none) return code;
  if (result.status != MX_KNIT_done) return MX_ERROR_knit_failed;

  // The knit may have let the other body absorb this one, which then cannot be inside out.
  if (IsInsideOutSolid(body) && Body::ReverseOrientation(body) != MX_ERROR_none)
    return MX_ERROR_knit_failed;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
