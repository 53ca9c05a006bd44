/*
 * Makes one curve from a chain of edges, in two ways. MakeCurve lets the kernel build it, gathers
 * what was made from the tracking records, and turns or discards the result as needed.
 * JoinPolylineCurves works on points instead: AskPolyline finds the polyline of each edge, Join
 * adds its positions to the growing chain, and a new polyline is created from the whole. Both
 * settle the direction by the reference edge at the end.
 */
#include "kernel/edge/chain_curve.h"

#include <algorithm>
#include <span>
#include <utility>

#include <vormel/attach.h>
#include <vormel/entity.h>
#include <vormel/lofting.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/polyline.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/category.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Edge {
namespace {

using Positions = std::vector<MX_VECTOR_t>;

// The polyline of a mesh edge, or the first on a fin of a mixed edge; 0 when there is none.
int AskPolyline(MX_EDGE_t edge, MX_PLINE_t& polyline) {
  polyline = 0;
  const GeomCategory category = CategoriseGeom(edge);
  if (category == GeomCategory::kMesh) return AskCurve(edge, polyline);
  if (category != GeomCategory::kMixed) return MX_ERROR_unsuitable_entity;

  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (const int code = MX_FIN_ask_curve(fin, &curve)) return code;
    MX_CLASS_t curveClass = MX_CLASS_none;
    // A fin without a curve keeps the class MX_CLASS_none and is passed over like one with another
    // kind of curve.
    if (curve != MX_ENTITY_null) MX_ENTITY_ask_class(curve, &curveClass);
    if (curveClass != MX_CLASS_pline) continue;
    polyline = curve;
    break;
  }
  return MX_ERROR_none;
}

enum class Joint { kNone, kForward, kReversed };

// Adds the piece at whichever end of the chain it meets, turning it round if need be.
Joint Join(Positions& chain, Positions piece) {
  const auto meet = [](const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
    return DistanceSquared(a, b) < kLinearResolutionSquared;
  };
  // The end of the chain is tried before its start, so a piece that fits both, as when a loop
  // closes, is added at the end. Both lists must hold at least one position.
  const bool atEnd = meet(piece.front(), chain.back()) || meet(piece.back(), chain.back());
  if (!atEnd && !meet(piece.back(), chain.front()) && !meet(piece.front(), chain.front()))
    return Joint::kNone;

  const bool forward =
      atEnd ? meet(piece.front(), chain.back()) : meet(piece.back(), chain.front());
  // With the chain A B C, the piece D C meets the end by its back, so it is turned into C D and
  // reported as kReversed.
  if (!forward) std::ranges::reverse(piece);
  if (atEnd) {
    // The shared point is already in the chain and is left out: A B C and C D become A B C D. The
    // other branch drops the piece's last point for the same reason.
    chain.insert(chain.end(), piece.begin() + 1, piece.end());
  } else {
    chain.insert(chain.begin(), piece.begin(), piece.end() - 1);
  }
  return forward ? Joint::kForward : Joint::kReversed;
}

}  // namespace

int MakeCurve(const std::vector<int>& edges, double tolerance, MX_EDGE_t reference,
              MX_CURVE_t& curve) {
  curve = 0;
  MX_EDGE_make_curve_o_t options = MX_EDGE_make_curve_o_defaults;
  options.reference_edge = reference;
  bool finRunsWithEdge = true;
  if (const int code = AskPositiveFin(reference, options.reference_fin, finRunsWithEdge))
    return code;
  ScopedEntityTracking tracking;
  if (const int code =
          MX_EDGE_make_curve(CountOf(edges), edges.data(), tolerance, &options, &tracking))
    return code;

  std::vector<int> made;
  for (const auto& record : std::span(tracking.track_records, tracking.n_track_records)) {
    AddAll(made, std::span(record.product_entities, record.n_product_entities));
  }
  // Both counts matter: one record may list several products, and several records may list one
  // each.
  const bool isUnique = tracking.n_track_records == 1 && made.size() == 1;
  if (isUnique && finRunsWithEdge) {
    curve = made.front();
    return MX_ERROR_none;
  }
  // The curve was made along the reference fin. When that runs against the edge, a reversed curve
  // is made and handed out in its place.
  const int code = isUnique ? Curve::MakeReversed(made.front(), curve) : MX_ERROR_unsuitable_entity;
  // Comes after MakeReversed, which still needs the first curve. It also clears up when the kernel
  // made several curves.
  Geom::DeleteSingles(made);
  return code;
}

int JoinPolylineCurves(const std::vector<int>& edges, double /*tolerance*/, MX_EDGE_t reference,
                       MX_PLINE_t& polyline) {
  std::vector<int> pieces;
  for (const MX_EDGE_t edge : edges) {
    if (const int code = AskPolyline(edge, pieces.emplace_back())) return code;
  }
  if (pieces.empty() || std::ranges::count(pieces, MX_ENTITY_null) > 0) return MX_ERROR_none;

  Positions chain;
  if (const int code = Common::AskPlinePositions(pieces.front(), chain)) return code;
  bool referenceReversed = false;
  // Pieces are added in the order of `edges`, and each must touch the chain built so far. Edges
  // that form a chain but are listed with a gap, such as first, third, second, are refused at the
  // third.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    Positions piece;
    if (const int code = Common::AskPlinePositions(pieces[i], piece)) return code;
    const Joint joint = Join(chain, std::move(piece));
    if (joint == Joint::kNone) return MX_ERROR_unsuitable_entity;
    if (joint == Joint::kReversed && edges[i] == reference) referenceReversed = true;
  }
  // The chain runs like its first piece. If the reference had to be turned to fit, turning the
  // whole chain restores the reference's own direction.
  if (referenceReversed) std::ranges::reverse(chain);
  return Common::CreatePline(chain, polyline);
}

}  // namespace mendrix::ToMXApi::Edge
