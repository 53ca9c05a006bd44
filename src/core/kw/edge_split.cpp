// Splitting an edge where its curve crosses itself.
#include <array>
#include <optional>

#include <vormel/errors.h>
#include <vormel/memory.h>

#include "api/trace.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/kw/edge.h"
#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/points.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/imprint.h"
#include "kernel/geom/checks.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/scoped_setting.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kMostTrims = 5;

// The parameter of the position on the curve, found with the session's self-intersection check
// off, since the curve crosses itself.
double ParameterOf(MX_CURVE_t curve, const MX_VECTOR_t& position) {
  const ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false);
  double t = 0.0;
  Curve::ParameteriseVector(curve, position, t);
  return t;
}

// Cuts the curve back towards the crossing until the piece on one side of it is clean: the piece
// [low, t] or [t, high]. The crossing may move as the piece shrinks. The curve is consumed.
std::optional<ScopedGeomTag> CleanPiece(ScopedGeomTag curve, MX_VECTOR_t& crossing, double t,
                                        const MX_INTERVAL_t& whole, bool before, double tolerance) {
  for (int attempt = 0; attempt < kMostTrims; ++attempt) {
    const MX_INTERVAL_t stretch =
        before ? MX_INTERVAL_t{whole.low, t} : MX_INTERVAL_t{t, whole.high};
    ScopedGeomTag piece;
    Curve::MakeBCurveRaw(curve.Get(), stretch, /*cubic=*/true, /*polynomial=*/false, tolerance,
                         piece.Out());
    curve.Reset();
    if (KW_Edge::FindSelfIntersectionPoint(piece.Get(), crossing) == 0) return piece;
    curve = std::move(piece);
    t = ParameterOf(curve.Get(), crossing);
  }
  return std::nullopt;
}

// A record of one split: the edge, which stays, and its new neighbour.
int FillSplitTracking(MX_EDGE_t edge, MX_EDGE_t added, MX_TOPOL_track_r_t& tracking) {
  ScopedTracking result;
  const std::array<MX_TOPOL_t, 1> originals{edge};
  const std::array<MX_CLASS_t, 1> classes{MX_CLASS_edge};
  const std::array<MX_TOPOL_t, 2> products{edge, added};
  if (Common::AllocCopy(std::array{MX_TOPOL_track_record_r_t{}}, result.track_records) ||
      Common::AllocCopy(originals, result.internal_origs) ||
      Common::AllocCopy(classes, result.internal_classes) ||
      Common::AllocCopy(products, result.internal_prods))
    return MX_ERROR_out_of_memory;
  result.n_track_records = 1;
  result.track_records[0] = {.track = MX_TRACK_split,
                             .n_original_topols = 1,
                             .original_topols = result.internal_origs,
                             .original_classes = result.internal_classes,
                             .n_product_topols = 2,
                             .product_topols = result.internal_prods};
  tracking = result.Release();
  return MX_ERROR_none;
}

// The first fault of the curve's check, if it has any; the count, or -1 when the check fails.
int FirstFault(MX_CURVE_t curve, FaultRecord& first) {
  std::vector<FaultRecord> faults;
  if (Geom::CheckFaults(curve, faults, kGeomCheckFaultLimit) != MX_ERROR_none) return -1;
  if (!faults.empty()) first = faults.front();
  return static_cast<int>(faults.size());
}

}  // namespace

int KW_Edge::FindSelfIntersectionPoint(MX_CURVE_t curve, MX_VECTOR_t& point) {
  FaultRecord first;
  const int count = FirstFault(curve, first);
  if (count > 0 && first.token == MX_FAULT_self_intersection) point = first.point;
  return count;
}

int KW_Edge::SplitAtSelfIntersection(MX_TOPOL_track_r_t& tracking) {
  MX_CURVE_t curve = MX_ENTITY_null;
  Edge::AskCurve(WorkingTag(), curve);
  if (curve == MX_ENTITY_null) return MX_ERROR_none;
  ScopedGeomTag before, after;
  Common::CopyEntity(curve, before.Out());
  Common::CopyEntity(curve, after.Out());
  // Only a curve whose first fault is where it crosses itself is split.
  FaultRecord first;
  if (FirstFault(before.Get(), first) <= 0 || first.token != MX_FAULT_self_intersection)
    return MX_ERROR_none;

  MX_VECTOR_t crossing = first.point;
  const double t = ParameterOf(before.Get(), crossing);
  MX_INTERVAL_t whole{};
  Curve::AskInterval(before.Get(), whole);
  ScopedEntity point;
  Common::CreatePoint(crossing, point.Out());
  // Both sides follow the crossing as the cuts move it.
  std::optional<ScopedGeomTag> firstPiece =
      CleanPiece(std::move(before), crossing, t, whole, /*before=*/true, tolerance_);
  std::optional<ScopedGeomTag> secondPiece =
      CleanPiece(std::move(after), crossing, t, whole, /*before=*/false, tolerance_);
  if (!firstPiece || !secondPiece) return MX_ERROR_none;

  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t added = MX_ENTITY_null;
  if (const int code = Edge::ImprintPointRaw(WorkingTag(), point.Get(), vertex, added)) {
    DebugTrace(0, "Failed Imprint point on edge %d\n", WorkingTag());
    return code;
  }
  point.Release();  // the new vertex is at it
  // A piece that cannot be attached goes; its half keeps the curve it has.
  if (ReplaceEdgeCurveUnchecked(WorkingTag(), firstPiece->Get(), tolerance_, /*deleteOld=*/true) ==
      MX_ERROR_none)
    firstPiece->Release();
  if (ReplaceEdgeCurveUnchecked(added, secondPiece->Get(), tolerance_, /*deleteOld=*/true) ==
      MX_ERROR_none)
    secondPiece->Release();
  FillSplitTracking(WorkingTag(), added, tracking);
  return MX_ERROR_none;
}

}  // namespace mendrix
