// An edge whose curve closes badly or turns sharply: its vertex tolerances repaired, then a healed
// or a simpler curve put in its place, or else the edge split at its curve's corners.
#include <algorithm>
#include <vector>

#include <mendrix/heal.h>
#include <mendrix/simplify.h>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/curves/curve_trimming.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/simplify/geom_simplify.h"
#include "core/util/params/periodic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// A discontinuity nearer than this to an end of the edge narrows the kept range only.
constexpr double kParamAtEnd = 1e-11;
// Given to the vertex position test that decides whether a corner lies at an end vertex and so
// needs no split.
constexpr double kNearVertex = 1e-8;

bool FixesRepeatedVertexOnce(int version) { return IsVersionAtLeast(version, Release(34, 1, 1)); }
bool SetsPrecisionOfOtherCurves(int version) {
  return IsVersionAtLeast(version, Release(33, 1, 1));
}

// Gives 0 when the query writes nothing.
MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = 0;
  ToMXApi::Common::AskEntityClass(entity, entityClass);
  return entityClass;
}

// Puts the curve on the edge, reversed first when `reverse`; deletes it when that fails.
bool AttachToEdge(MX_EDGE_t edge, MX_CURVE_t curve, bool reverse, double tolerance) {
  // Covers the reversal as well as the replacement, until the function returns.
  const SessionChecksOff checksOff;
  if (reverse) {
    MX_CURVE_t reversed = MX_ENTITY_null;
    if (ToMXApi::Curve::MakeReversed(curve, reversed) != MX_ERROR_none ||
        reversed == MX_ENTITY_null) {
      // The curve is used up in both outcomes: on the edge after true, deleted after false. The
      // caller must not use its tag after a failure.
      ToMXApi::Common::DeleteEntity(curve);
      return false;
    }
    ToMXApi::Common::DeleteEntity(curve);
    curve = reversed;
  }
  if (ReplaceEdgeCurveUnchecked(edge, curve, tolerance, true) == MX_ERROR_none) return true;
  ToMXApi::Common::DeleteEntity(curve);
  return false;
}

}  // namespace

// Tries the cures from the mildest to the strongest: vertex tolerances, a healed B-curve, a
// simplified curve, then a split at the corners. The first complete success ends the work. A
// partial one is remembered and still counts as true at the end.
bool RemoveEdgeErrors::ReplaceEdgeCurveBySimplified() {
  if (!options_->remove_discontinuity) return false;
  // Starts as true, and a failed query also ends the repair, so an edge goes on when it is known
  // not to be tolerant.
  bool tolerant = true;
  if (ToMXApi::Edge::IsTolerant(edge_, tolerant) != MX_ERROR_none || tolerant) return false;

  MX_VERTEX_t a = MX_ENTITY_null, b = MX_ENTITY_null;
  bool tolerancesGood = FindToleranceFaultVertices(edge_, a, b);
  if (tolerancesGood && a != MX_ENTITY_null) {
    // FixEdgeTolerance takes its edge and vertex from the fault record, so the record is borrowed
    // for one vertex after the other and then restored.
    const FaultRecord saved = currentFault_;
    currentFault_ = {.token = MX_FAULT_vertex_off_curve, .entity1 = edge_, .entity2 = a};
    tolerancesGood = FixEdgeTolerance();
    // The check can report the same vertex twice. From the newer release on it is then repaired
    // once.
    if (b != MX_ENTITY_null && (b != a || !FixesRepeatedVertexOnce(version_))) {
      currentFault_.entity2 = b;
      // The call stands first in the condition, so the second vertex is treated even if the first
      // one failed.
      tolerancesGood = FixEdgeTolerance() && tolerancesGood;
    }
    currentFault_ = saved;
  }

  const FixOutcome healed = HealEdgeBCurve();
  if (healed == kFixDone) return true;

  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  // The curve is asked for again because a partly successful heal has already replaced it.
  if (ToMXApi::Edge::AskOrientedCurveRaw(currentFault_.entity1, curve, sense) == MX_ERROR_none &&
      ClassOf(curve) == MX_CLASS_bcurve) {
    VHL_GeomSimplify simplify(Caller::kLibrary);
    const MND_GEOM_simplify_o_t simplifyOptions{.o_t_version = 3,
                                                .mnd_version = kCurrentBehaviour,
                                                .spcurve_simplification = nullptr,
                                                .tolerance = options_->tolerance,
                                                .thread_safety_policy = MND_thread_safety_chain};
    MX_GEOM_t simpler = MX_ENTITY_null;
    MX_LOGICAL_t sameSense = MX_LOGICAL_true;
    if (simplify.CheckOptions(curve, &simplifyOptions) == MND_ERROR_no_errors &&
        simplify.Execute() == MND_ERROR_no_errors) {
      simplify.Output(simpler, sameSense);
      // The simpler curve is reversed when exactly one of the two senses is false. If the edge
      // runs against the old curve and the simpler one does too, the two cancel out and nothing is
      // turned.
      if (simpler != MX_ENTITY_null &&
          AttachToEdge(edge_, simpler,
                       (sense != MX_LOGICAL_false) != (sameSense != MX_LOGICAL_false), tolerance_))
        return true;
    }
  }

  FixOutcome split = kFixNotTried;
  // A split places new vertices on the curve, so it is left out while the existing ones could not
  // be brought to fit.
  if (tolerancesGood) {
    split = SplitEdgeAtG1Discontinuities();
    if (split == kFixDone) return true;
  }
  return healed == kFixPartly || split == kFixPartly;
}

// Finds up to two vertices that lie off the edge's curve. True means that the check ran; vertexA
// stays null when there was nothing to report.
bool RemoveEdgeErrors::FindToleranceFaultVertices(MX_EDGE_t edge, MX_VERTEX_t& vertexA,
                                                  MX_VERTEX_t& vertexB) {
  MX_EDGE_check_o_t options = ToMXApi::Edge::DefaultCheckOptions();
  // Geometry and continuity checks are switched off, since the faults wanted here concern vertices
  // alone.
  options.geometry = MX_CHECK_geometry_off;
  options.continuity = MX_CHECK_continuity_off;
  std::vector<FaultRecord> found;
  if (ToMXApi::Edge::CheckFaults(edge, options, found) != MX_ERROR_none) return false;
  vertexA = vertexB = MX_ENTITY_null;
  bool first = true;
  for (const FaultRecord& fault : found) {
    if (fault.token != MX_FAULT_vertex_off_curve) continue;
    if (first) {
      vertexA = fault.entity2;
      first = false;
    } else {
      vertexB = fault.entity2;
      break;
    }
  }
  return true;
}

// Heals the edge's B-curve and puts the first result on the edge. Corners that remain make the
// outcome partial, which lets the caller try the simplification and the split as well.
FixOutcome RemoveEdgeErrors::HealEdgeBCurve() {
  if (!options_->remove_discontinuity) return kFixAllTriesFailed;
  const MX_EDGE_t edge = currentFault_.entity1;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, sense);
  if (curve == MX_ENTITY_null || ClassOf(curve) != MX_CLASS_bcurve) {
    // There is no B-curve to heal here. In newer versions an edge that is not tolerant gets a
    // precision instead, and that can already complete the fix.
    bool tolerant = true;
    if (!SetsPrecisionOfOtherCurves(version_) ||
        ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none || tolerant)
      return kFixFailed;
    return SetEdgePrecisionChecked(edge, 0.0, tolerance_, version_, true) ? kFixDone : kFixFailed;
  }
  VHL_GeomHeal heal(Caller::kLibrary);
  const MND_GEOM_heal_o_t healOptions{
      .o_t_version = 3,
      .mnd_version = kCurrentBehaviour,
      .tolerance = options_->tolerance,
      .remove_self_intersections = options_->remove_self_intersections,
      .remove_discontinuity = options_->remove_discontinuity,
      .angular_tolerance = options_->angular_tolerance,
      .thread_safety_policy = MND_thread_safety_chain};
  // A curve that the heal refuses is one that it cannot heal.
  if (heal.CheckGeometry(curve) != MND_ERROR_no_errors ||
      heal.CheckOptions(curve, &healOptions, false) != MND_ERROR_no_errors ||
      heal.Execute() != MND_ERROR_no_errors)
    return kFixAllTriesFailed;
  int count = 0;
  MX_GEOM_t* geoms = nullptr;
  heal.Output(count, geoms, true);
  // The tags are copied before the kernel's array is freed; a negative count gives an empty list.
  const std::vector<MX_GEOM_t> results(geoms, geoms + std::max(count, 0));
  ToMXApi::Common::FreeMemory(geoms);
  if (results.empty()) return kFixAllTriesFailed;
  // The edge takes one curve, so the others would be left without an owner.
  for (std::size_t i = 1; i < results.size(); ++i) ToMXApi::Common::DeleteEntity(results[i]);

  MX_CURVE_t healed = results.front();
  if (sense == MX_LOGICAL_false) {
    MX_CURVE_t reversed = MX_ENTITY_null;
    if (ToMXApi::Curve::MakeReversed(healed, reversed) != MX_ERROR_none ||
        reversed == MX_ENTITY_null) {
      ToMXApi::Common::DeleteEntity(healed);
      return kFixFailed;
    }
    ToMXApi::Common::DeleteEntity(healed);
    healed = reversed;
  }
  // No reversal is asked for, as it has been done above. On failure the curve has already been
  // deleted.
  if (!AttachToEdge(edge_, healed, false, tolerance_)) return kFixFailed;
  int corners = 0;
  ToMXApi::Common::CountBCurveG1Discontinuities(healed, corners);
  return corners == 0 ? kFixDone : kFixPartly;
}

// Splits the edge at the corners of its B-curve and trims the curve for each piece. Corners at or
// beyond an end narrow the kept range from s to e instead of causing a split.
FixOutcome RemoveEdgeErrors::SplitEdgeAtG1Discontinuities() {
  if (!options_->remove_discontinuity) return kFixAllTriesFailed;
  const MX_EDGE_t edge = currentFault_.entity1;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  if (ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none)
    return kFixQueryFailed;
  if (curve == MX_ENTITY_null || ClassOf(curve) != MX_CLASS_bcurve) return kFixFailed;
  std::vector<double> corners;
  if (ToMXApi::Common::FindBCurveG1Discontinuities(curve, corners) != MX_ERROR_none)
    return kFixQueryFailed;
  if (corners.empty()) return kFixNotTried;
  MX_INTERVAL_t range{};
  MX_VERTEX_t v0 = MX_ENTITY_null, v1 = MX_ENTITY_null;
  MX_INTERVAL_t bound{};
  bool periodic = false;
  if (ToMXApi::Edge::FindInterval(edge, range) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertexPair(edge, v0, v1) != MX_ERROR_none ||
      ToMXApi::Curve::AskParam(curve, bound, periodic) != MX_ERROR_none)
    return kFixQueryFailed;
  const double lo = bound.low, hi = bound.high;
  double s = lo, e = hi;
  if (periodic) {
    const double period = hi - lo;
    // A closed curve with one corner gets a second cut half a period away. On 0 to 1, a corner at
    // 0.3 adds 0.8 at the back; one at 0.7 gives 1.2, beyond the end, so 0.2 goes in front. The
    // list stays in ascending order.
    if (corners.size() == 1) {
      const double opposite = corners.front() + period / 2.0;
      if (opposite > hi) {
        corners.insert(corners.begin(), opposite - period);
      } else {
        corners.push_back(opposite);
      }
    }
    WrapPeriodicParamWithShift(lo, hi, range.low, range.high);
    // The edge may run across the seam, so the corners are repeated one period lower and higher.
    // Corners 0.3 and 0.8 become -0.7, -0.2, 0.3, 0.8, 1.3 and 1.8. For an edge from 0.5 to 1.1
    // away from its vertices, the loop below then keeps 0.3 to 1.3 and splits at 0.8.
    std::vector<double> shifted;
    for (const double shift : {-period, 0.0, period})
      for (const double t : corners) shifted.push_back(t + shift);
    corners = shifted;
    s = corners.front();
    e = corners.back();
  }
  const bool along = sense != MX_LOGICAL_false;
  // After this v0 is the vertex at the low end of the curve's range, even when the edge runs the
  // other way.
  if (!along && v0 != v1) std::swap(v0, v1);

  std::vector<double> splits;
  std::vector<MX_VECTOR_t> points;
  for (const double t : corners) {
    if (t - range.low < kParamAtEnd) {
      s = std::max(s, t);
    } else if (range.high - t < kParamAtEnd) {
      e = std::min(e, t);
    } else {
      MX_VECTOR_t point{};
      if (ToMXApi::Curve::Eval(curve, t, point) != MX_ERROR_none) continue;
      bool near0 = false, near1 = false;
      // Without two vertices the nearness test is left out, and the corner becomes a split.
      if (v0 != MX_ENTITY_null && v1 != MX_ENTITY_null) {
        ToMXApi::Vertex::IsPositionWithinPrecision(v0, point, near0, kNearVertex);
        ToMXApi::Vertex::IsPositionWithinPrecision(v1, point, near1, kNearVertex);
      }
      // On a closed or very short edge the point can be near both vertices. The nearer end in
      // parameter then decides, and a tie goes to the high end.
      if (near0 && near1) {
        if (range.high - t <= t - range.low) {
          e = std::min(e, t);
        } else {
          s = std::max(s, t);
        }
      } else if (near0) {
        s = std::max(s, t);
      } else if (near1) {
        e = std::min(e, t);
      } else {
        splits.push_back(t);
        points.push_back(point);
      }
    }
  }
  // All corners lie at the ends, so trimming the curve to the kept range is enough.
  if (splits.empty()) return TrimEdgeBCurve(edge, {s, e}, tolerance_) ? kFixDone : kFixNotTried;

  // Stores just the end parameter, since a piece starts where the one before it ends.
  struct Piece {
    MX_EDGE_t edge;
    double end;
  };
  std::vector<Piece> pieces;
  bool partial = false;
  double first = s;
  MX_EDGE_t current = edge;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_EDGE_t made = MX_ENTITY_null;
    // A corner that cannot be imprinted stays inside its piece, so the result is partial at best.
    if (ToMXApi::Edge::ImprintPoint(current, points[i], vertex, made) != MX_ERROR_none) {
      partial = true;
      continue;
    }
    // The imprint succeeded without dividing the edge, so there is no piece to record yet and the
    // range starts at this corner.
    if (made == MX_ENTITY_null) {
      first = splits[i];
      continue;
    }
    // When edge and curve run alike, the new edge is the part still to be split. When they run
    // against each other, the new edge is the finished low part and current keeps the rest.
    if (along) {
      pieces.push_back({current, splits[i]});
      current = made;
    } else {
      pieces.push_back({made, splits[i]});
    }
  }
  pieces.push_back({current, e});
  int rebuilt = 0;
  // With a first value of 0, splits at 0.4 and 0.7 and an end of 1, the pieces get 0 to 0.4, 0.4
  // to 0.7 and 0.7 to 1.
  double start = first;
  for (const Piece& piece : pieces) {
    if (TrimEdgeBCurve(piece.edge, {start, piece.end}, tolerance_)) {
      ++rebuilt;
    } else {
      partial = true;
    }
    // Moves on even after a failed trim, so that the later pieces keep their own ranges.
    start = piece.end;
  }
  // No piece got a trimmed curve, which is reported as not tried even though the edge may have
  // been split.
  if (rebuilt == 0) return kFixNotTried;
  return partial ? kFixPartly : kFixDone;
}

}  // namespace mendrix
