// Putting another curve in place of one that edges and fins use.

#include <cmath>
#include <vector>

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/closed_edge_curves.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/util/geometry/spheres.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// What ReplaceTrimmedCurveByBasis puts the basis on.
constexpr int kReplaceOnEdge = 0;
constexpr int kReplaceNominal = 1;
constexpr int kReplaceOnFin = 2;

// A precision asked of an edge that refuses the question.
constexpr double kPresetEdgePrecision = 1e-8;
// Two interval ends closer than this make no interval.
constexpr double kShortestInterval = 1e-8;
// What a moved vertex gets beyond the radius that reaches its point.
constexpr double kVertexPrecisionMargin = 1e-8;

bool IsBasisRolledBackAfterFailedFinAttach(int version) {
  return IsVersionAtLeast(version, Release(35, 1, 3));
}
// Whether an edge without two vertices may have its trimmed curve replaced at all.
bool ReplacesBasisOnAnyEdge(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }
// From then on a closed edge's basis is rebuilt and its vertex fitted before it is attached,
// with a spline of the nominal curve as the last resort.
bool RebuildsClosedBasis(int version) { return IsVersionAtLeast(version, Release(37, 0, 7)); }

bool IsShortInterval(const MX_INTERVAL_t& interval) {
  return std::abs(interval.high - interval.low) < kShortestInterval;
}

// The precision at which a curve goes on an edge: the edge's own, but never below `tolerance`.
double ReplacementTolerance(MX_EDGE_t edge, double tolerance) {
  double precision = kPresetEdgePrecision;
  if (edge == MX_ENTITY_null || Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
      precision < tolerance)
    return tolerance;
  return precision;
}

// How a phase of replacements ended, from its successes and failures so far.
FixOutcome PhaseOutcome(bool someReplaced, bool someFailed) {
  if (someReplaced && someFailed) return kFixPartly;
  if (someReplaced) return kFixDone;
  return someFailed ? kFixAllTriesFailed : kFixNotTried;
}

// Moves the vertex into the sphere that holds its present sphere and the point, when the point
// lies outside the vertex but within the tolerance of it.
bool GrowVertexToPoint(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                       const MX_VECTOR_t& point, double tolerance) {
  const double distance = Distance(position, point);
  if (!(precision < distance && distance < precision + tolerance)) return false;
  MX_VECTOR_t centre = position;
  double radius = precision;
  GrowSphereToPoint(centre, radius, point);
  Vertex::SetPrecisionAndMove(vertex, centre, radius + kVertexPrecisionMargin);
  return true;
}

// What the replacement of a trimmed curve by its basis needs of the remover.
struct BasisReplacement {
  RemoveEdgeErrors& remover;
  MX_EDGE_t faultEdge;
  int version;
  double tolerance;
  double plainTolerance;
};

bool PutBasisOnFin(const BasisReplacement& how, MX_FIN_t fin, MX_CURVE_t basis) {
  MX_INTERVAL_t interval{};
  if (AskFinInterval(fin, basis, interval) != MX_ERROR_none) return false;
  if (IsShortInterval(interval)) {
    // The fin's vertices may be too tight to be found on the basis: let them take the
    // precision that they need, and ask again.
    Edge::VertexPair ends{};
    if (Edge::AskVertices(how.faultEdge, ends) == MX_ERROR_none) {
      Vertex::OptimiseAndSetPrecision(ends[0]);
      Vertex::OptimiseAndSetPrecision(ends[1]);
    }
    if (AskFinInterval(fin, basis, interval) != MX_ERROR_none || IsShortInterval(interval))
      return false;
  }
  ScopedMark mark;
  bool attached = false;
  if (Topol::DetachGeom(fin, /*deleteDetached=*/false) == MX_ERROR_none)
    attached =
        Fin::AttachCurves(fin, basis, interval, /*suspendContinuityCheck=*/true) == MX_ERROR_none;
  if (!attached && IsBasisRolledBackAfterFailedFinAttach(how.version)) mark.RollBack();
  return attached;
}

bool PutBasisOnEdge(const BasisReplacement& how, MX_EDGE_t target, MX_CURVE_t basis,
                    bool twoVertices) {
  SessionChecksOff checksOff;
  ScopedMark mark;
  const bool rebuilds = RebuildsClosedBasis(how.version);
  if (twoVertices || !rebuilds) {
    bool attached = false;
    if (Topol::DetachGeom(target, /*deleteDetached=*/false) == MX_ERROR_none) {
      attached = Edge::ReverseAndReattach(target, basis, /*keepDirection=*/true) == MX_ERROR_none;
      if (!attached) mark.RollBack();
    }
    if (attached) return true;
    if (twoVertices) return false;
  }

  // The rebuild: a closed basis may need knots near its ends, and the vertex of the closed edge
  // must reach the curve before it is attached.
  MX_CURVE_t curve = basis;
  bool changed = false;
  MX_INTERVAL_t range{};
  bool periodic = false, closed = false;
  if (Curve::AskParamForm(basis, range, periodic, closed) == MX_ERROR_none && periodic != closed &&
      Common::AskEntityClass(basis) == MX_CLASS_bcurve &&
      (!rebuilds || Common::ClampBCurveKnots(basis) == MX_ERROR_none)) {
    KW_BCurve wrapper(basis);
    if (wrapper.InsertKnotsNearClosedEnds(how.tolerance) == StepResult::kChanged) {
      changed = true;
      const MX_CURVE_t rebuilt = wrapper.CreateEntity();
      if (rebuilt != MX_ENTITY_null) curve = rebuilt;
    }
  }
  const bool madeNew = curve != basis;
  const bool fitted = rebuilds
                          ? how.remover.FitClosedEdgeVertexToCurve(target, curve, changed)
                          : how.remover.FitClosedEdgeVertexToCurveLegacy(target, curve, changed);
  if (fitted && Topol::DetachGeom(target, /*deleteDetached=*/madeNew) == MX_ERROR_none &&
      Edge::AttachCurves(target, curve) == MX_ERROR_none)
    return true;
  mark.RollBack();  // which also takes back a rebuilt curve
  if (!rebuilds) return false;
  return ReplaceClosedNominalCurveBySpline(target, how.version, how.plainTolerance);
}

bool PutBasisAsNominal(MX_EDGE_t target, MX_CURVE_t basis) {
  SessionChecksOff checksOff;
  // Detaching the nominal curve and attaching another is one edit: a failed attach must not leave
  // the edge without the curve that was detached.
  ScopedMark mark;
  if (MX_EDGE_detach_curve_nmnl(target) != MX_ERROR_none) return false;
  if (Edge::AttachCurveNominal(target, basis, /*switchState=*/true) == MX_ERROR_none) return true;
  bool attached = false;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (Curve::MakeReversed(basis, reversed) == MX_ERROR_none && reversed != MX_ENTITY_null) {
    attached = Edge::AttachCurveNominal(target, reversed, /*switchState=*/true) == MX_ERROR_none;
    if (!attached) Common::DeleteEntity(reversed);
  }
  Geom::DeleteIfUnused(basis);
  if (!attached) mark.RollBack();
  return attached;
}

}  // namespace

FixOutcome RemoveEdgeErrors::ReplaceCurveOnUsers(MX_CURVE_t oldCurve, MX_CURVE_t newCurve,
                                                 double tolerance, bool onFins, bool onEdges,
                                                 bool nominalEdges) {
  bool someReplaced = false, someFailed = false;
  FixOutcome edgePhase = kFixNotTried, finPhase = kFixNotTried;

  if (onEdges) {
    std::vector<int> edges;
    const int code = nominalEdges ? Curve::AskEdgesNominalVector(oldCurve, edges)
                                  : Curve::AskEdgesVector(oldCurve, edges);
    if (code == MX_ERROR_none && !edges.empty()) {
      bool replaced = false, failed = false;
      for (const MX_EDGE_t user : edges) {
        const double precision = ReplacementTolerance(user, tolerance);
        if (ReplaceEdgeCurveUnchecked(user, newCurve, precision, /*deleteOld=*/false) ==
            MX_ERROR_none)
          replaced = true;
        else
          failed = true;
      }
      edgePhase = PhaseOutcome(replaced, failed);
      someReplaced |= replaced;
      someFailed |= failed;
    }
  }

  if (onFins) {
    std::vector<int> fins;
    if (Curve::AskUsers(oldCurve, fins) == MX_ERROR_none && !fins.empty()) {
      bool replaced = false, failed = false;
      for (const MX_FIN_t fin : fins) {
        MX_INTERVAL_t interval{};
        if (AskFinInterval(fin, newCurve, interval) != MX_ERROR_none || IsShortInterval(interval) ||
            ReplaceFinCurve(fin, newCurve, interval) != MX_ERROR_none)
          failed = true;
        else
          replaced = true;
      }
      finPhase = PhaseOutcome(replaced, failed);
      someReplaced |= replaced;
      someFailed |= failed;
    }
  }

  if (!someReplaced) {
    Common::DeleteEntity(newCurve);
  } else if (!someFailed) {
    MX_LOGICAL_t exists = MX_LOGICAL_false;
    if (Common::EntityExistsLogical(oldCurve, exists) == MX_ERROR_none && exists)
      Geom::DeleteIfUnused(oldCurve);
  }

  if (edgePhase == kFixNotTried && finPhase == kFixNotTried) return kFixNotTried;
  const auto doneOrNotTried = [](FixOutcome phase) {
    return phase == kFixDone || phase == kFixNotTried;
  };
  if (doneOrNotTried(edgePhase) && doneOrNotTried(finPhase)) return kFixDone;
  if (edgePhase == kFixPartly || finPhase == kFixPartly) return kFixPartly;
  return kFixAllTriesFailed;
}

bool RemoveEdgeErrors::ReplaceTrimmedCurveByBasis(int mode, MX_ENTITY_t target) {
  bool twoVertices = false;
  if (Edge::IsFinsType3650(edge_, twoVertices) != MX_ERROR_none) return false;
  if (!twoVertices && !ReplacesBasisOnAnyEdge(version_)) return false;

  MX_CURVE_t basis = MX_ENTITY_null;
  MX_INTERVAL_t trimInterval{};
  if (Common::AskTRCurve(currentFault_.entity1, basis, trimInterval) != MX_ERROR_none) return false;

  const BasisReplacement how{*this, edge_, version_, tolerance_, options_->tolerance};
  switch (mode) {
    case kReplaceOnFin: return twoVertices && PutBasisOnFin(how, target, basis);
    case kReplaceOnEdge: return PutBasisOnEdge(how, target, basis, twoVertices);
    case kReplaceNominal: return twoVertices && PutBasisAsNominal(target, basis);
    default: return false;
  }
}

bool RemoveEdgeErrors::FitClosedEdgeVertexToCurve(MX_EDGE_t target, MX_CURVE_t curve,
                                                  bool curveChanged) {
  std::vector<int> vertices;
  if (Edge::AskVerticesVector(target, vertices) != MX_ERROR_none) return false;
  if (vertices.empty()) return true;
  if (vertices.size() > 1) return false;
  const MX_VERTEX_t vertex = vertices.front();

  MX_VECTOR_t position{};
  double precision = 0.0;
  MX_VECTOR_t point{};
  if (curveChanged) {
    double param = 0.0;
    if (Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none ||
        Curve::RangeVector(curve, position, param, point) != MX_ERROR_none)
      return false;
    return GrowVertexToPoint(vertex, position, precision, point, tolerance_);
  }

  int edgeCount = 0;
  const bool counted = Vertex::CountOrientedEdges(vertex, edgeCount) == MX_ERROR_none;
  MX_INTERVAL_t interval{};
  if (Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none ||
      Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      Curve::Eval(curve, interval.low, point) != MX_ERROR_none)
    return false;
  if (counted && edgeCount <= 2) {
    // Nothing else meets at the vertex, so it may go to where the curve starts.
    Vertex::SetPrecisionAndMove(vertex, point, precision + kVertexPrecisionMargin);
    return true;
  }
  return GrowVertexToPoint(vertex, position, precision, point, tolerance_);
}

bool RemoveEdgeErrors::FitClosedEdgeVertexToCurveLegacy(MX_EDGE_t target, MX_CURVE_t curve,
                                                        bool /*curveChanged*/) {
  std::vector<int> vertices;
  if (Edge::AskVerticesVector(target, vertices) != MX_ERROR_none || vertices.size() != 1)
    return true;
  MX_VECTOR_t position{}, point{};
  double precision = 0.0, param = 0.0;
  if (Vertex::AskPrecisionAndPosition(vertices.front(), position, precision) == MX_ERROR_none &&
      Curve::RangeVector(curve, position, param, point) == MX_ERROR_none)
    GrowVertexToPoint(vertices.front(), position, precision, point, tolerance_);
  return true;
}

}  // namespace mendrix
