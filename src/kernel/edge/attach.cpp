/*
 * Attaches curves to one edge at a time, either as its own curve or as its nominal curve, and
 * detaches nominal ones. The public calls for own curves go through Attach, which fills the
 * kernel's option block, and two of them can fall back on the older call without options. The
 * nominal calls share AttachNominal, which holds a guard on the body's nominal curve state while
 * the kernel works. The release of the behaviour version decides in ReverseAndReattach whether
 * options are used and how much is checked.
 */
#include "kernel/edge/attach.h"

#include <optional>

#include <vormel/attach.h>
#include <vormel/entity.h>

#include "api/kernel_option_defaults.h"
#include "api/session_guards.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/faces.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix::ToMXApi::Edge {
namespace {

bool AttachesWithOptions() { return BehaviourAtLeast(Release(32, 0, 0)); }
bool ReattachesUnchecked() { return BehaviourAtLeast(Release(33, 1, 1)); }

// Without a `sense` the kernel gets no sense at all, which is not the same as passing true. The
// options hold pointers to `forward`, `edgeIndex` and the caller's interval, so these must outlive
// the kernel call. `edgeIndex` is 0 because the interval belongs to the first and only edge
// passed.
int Attach(MX_EDGE_t edge, MX_CURVE_t curve, std::optional<bool> sense,
           const MX_INTERVAL_t* interval, AttachChecks checks) {
  const MX_LOGICAL_t forward = sense.value_or(true);
  const int edgeIndex = 0;
  MX_EDGE_attach_curves_2_o_t options{
      .o_t_version = 2,
      .n_intervals = interval != nullptr ? 1 : 0,
      .intervals = interval,
      .interval_edges = interval != nullptr ? &edgeIndex : nullptr,
      .have_senses = sense.has_value(),
      .senses = sense ? &forward : nullptr,
      .copy = MX_ATTACH_copy_if_needed,
      .vertices = checks.vertices ? MX_ATTACH_vertices_check : MX_ATTACH_vertices_trust,
      .check = checks.geometry ? MX_CHECK_geometry_thorough : MX_CHECK_geometry_off};
  KernelOptionDefaults::FillEdgeAttachCurvesOptions(options);
  ScopedEntityTracking tracking;
  return MX_EDGE_attach_curves_2(1, &edge, &curve, &options, &tracking);
}

int AttachNominal(MX_EDGE_t edge, MX_CURVE_t curve, std::optional<MX_INTERVAL_t> interval,
                  bool switchState) {
  const MX_EDGE_attach_curve_nmnl_o_t options{
      .o_t_version = 1,
      .have_interval = interval.has_value(),
      .interval = interval.value_or(MX_INTERVAL_t{0.0, 1.0})};
  MX_BODY_t body = MX_ENTITY_null;
  AskBody(edge, body);
  // Must be constructed before the attach call and live until it has returned.
  const CurveNominalStateGuard nominalCurves(body, switchState);
  return MX_EDGE_attach_curve_nmnl(edge, curve, &options);
}

}  // namespace

int AttachCurves(MX_EDGE_t edge, MX_CURVE_t curve, AttachChecks checks) {
  const int code = Attach(edge, curve, std::nullopt, nullptr, checks);
  // A refusal is final once a check was asked for, since the older call takes no checks and could
  // accept what they turned down.
  if (code == MX_ERROR_none || checks.vertices || checks.geometry) return code;
  return MX_EDGE_attach_curves(1, &edge, &curve);
}

int AttachCurvesWithOptions(MX_EDGE_t edge, MX_CURVE_t curve, bool sense, AttachChecks checks) {
  return Attach(edge, curve, sense, nullptr, checks);
}

int AttachCurveOverInterval(MX_EDGE_t edge, MX_CURVE_t curve, bool sense,
                            const MX_INTERVAL_t& interval, AttachChecks checks) {
  return Attach(edge, curve, sense, &interval, checks);
}

int ReverseAndReattach(MX_EDGE_t edge, MX_CURVE_t curve, bool keepDirection) {
  if (!keepDirection) {
    if (const int code = Reverse(edge)) return code;
  }
  // Before release 33.1.1 the geometry is checked too; from then on only the vertices are.
  const AttachChecks checks{.vertices = true, .geometry = !ReattachesUnchecked()};
  if (AttachesWithOptions() &&
      AttachCurvesWithOptions(edge, curve, keepDirection, checks) == MX_ERROR_none)
    return MX_ERROR_none;
  return MX_EDGE_attach_curves(1, &edge, &curve);
}

int AttachCurveNominal(MX_EDGE_t edge, MX_CURVE_t curve, bool switchState) {
  return AttachNominal(edge, curve, std::nullopt, switchState);
}

int AttachCurveNominalAt(MX_EDGE_t edge, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                         bool switchState) {
  return AttachNominal(edge, curve, interval, switchState);
}

int DetachNominalCurve(MX_EDGE_t edge, bool deleteCurve) {
  if (!deleteCurve) return MX_EDGE_detach_curve_nmnl(edge);
  MX_CURVE_t curve = MX_ENTITY_null;
  // Asked before detaching, as the edge no longer leads to the curve afterwards. The answer is 0
  // when the nominal curve is the edge's own, which keeps that curve from being deleted below.
  if (const int code = AskCurveNominal(edge, curve)) return code;
  if (curve == MX_ENTITY_null) return MX_ERROR_none;
  if (const int code = MX_EDGE_detach_curve_nmnl(edge)) return code;
  // Refused if another edge shares it.
  ScopedEntity(curve).DeleteNow(Common::DeleteEntity);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
