/*
 * Swaps the curves of an edge and its fins in one step that either completes or is undone.
 * ReattachEdgeAndFinCurves drives it: it fits the vertices, turns session checks off, detaches the
 * old curves into a FinCurves record and attaches the new ones. That record is matched to the fins
 * by position, so its order must not change between detaching and restoring. The version in effect
 * decides which curves come off, which checks run and how a failure is undone.
 * AttachNominalEdgeCurve is separate and works under its own mark.
 */
#include "core/healutil/replacement/edge_and_fin_curves.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/common/entity.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// These switches overlap. At 32.0.3, for example, the hand-made undo attaches the edge curve
// unchecked and bare edges also go unchecked, but failures are still undone by hand because marks
// start at 32.0.7.
bool ChecksEdgeCurvesOnAttach(int version) { return !IsVersionAtLeast(version, Release(32, 0, 0)); }
bool KeepsBareEdgesUnchecked(int version) { return IsVersionAtLeast(version, Release(32, 0, 1)); }
bool UndoesByMark(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
bool DetachesFinsOfExactEdges(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }

// Puts the old curves back where the edge and its fins have none, stopping at the first error.
void RestoreByHand(MX_EDGE_t edge, MX_CURVE_t edgeCurve, const FinCurves& old, int version) {
  std::vector<int> fins;
  if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none) return;
  MX_CURVE_t present = MX_ENTITY_null;
  if (edgeCurve != MX_ENTITY_null) {
    if (Edge::AskCurve(edge, present) != MX_ERROR_none) return;
    const bool checked = ChecksEdgeCurvesOnAttach(version);
    // Only empty places are filled, so a curve that was never taken off, or has already been put
    // back, is not attached twice.
    if (present == MX_ENTITY_null &&
        Edge::AttachCurves(edge, edgeCurve, {.vertices = checked, .geometry = checked}) !=
            MX_ERROR_none)
      return;
  }
  const std::size_t count = std::min({old.curves.size(), fins.size(), old.intervals.size()});
  for (std::size_t i = 0; i < count; ++i) {
    if (old.curves[i] == MX_ENTITY_null) continue;
    if (Fin::AskCurve(fins[i], present) != MX_ERROR_none) return;
    if (present == MX_ENTITY_null &&
        Fin::AttachCurves(fins[i], old.curves[i], old.intervals[i], true) != MX_ERROR_none)
      return;
  }
}

void DeleteOldCurves(MX_CURVE_t edgeCurve, const FinCurves& old) {
  if (edgeCurve != MX_ENTITY_null) Geom::DeleteIfUnused(edgeCurve);
  for (const MX_CURVE_t curve : old.curves)
    if (curve != MX_ENTITY_null) Geom::DeleteIfUnused(curve);
}

}  // namespace

// The undo calls AttachEdgeAndFinCurves with its own undo off, and that function does the same in
// the other direction. The two therefore cannot call each other without end.
int DetachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t& edgeCurve, FinCurves& old, int version,
                           bool undoOnFailure) {
  old.curves.clear();
  std::vector<int> fins;
  if (const int code = Edge::AskFinsVector(edge, fins)) return code;
  if (const int code = Edge::AskCurve(edge, edgeCurve)) return code;
  if (edgeCurve != MX_ENTITY_null) {
    if (const int code = Topol::DetachGeom(edge, false)) return code;
  }
  bool tolerant = false;
  // Before 33.1 the fins of an exact edge are left as they are and the record stays empty. If the
  // tolerance query fails, the fins are taken off as well.
  if (!DetachesFinsOfExactEdges(version) && Edge::IsTolerant(edge, tolerant) == MX_ERROR_none &&
      !tolerant)
    return MX_ERROR_none;

  int result = MX_ERROR_none;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    int code = Fin::AskCurve(fin, curve);
    if (code == MX_ERROR_none && curve != MX_ENTITY_null) {
      // The interval has to be read while the fin still has its curve; it is needed later to
      // attach that curve again.
      code = Fin::FindInterval(fin, interval);
      if (code == MX_ERROR_none) code = Topol::DetachGeom(fin, false);
    }
    if (code == MX_ERROR_none) {
      // A fin without a curve keeps its place, so that the lists stay in the order of the fins.
      old.curves.push_back(curve);
      old.intervals.push_back(curve != MX_ENTITY_null ? interval : MX_INTERVAL_t{});
      if (curve != MX_ENTITY_null || DetachesFinsOfExactEdges(version)) continue;
    }
    if (undoOnFailure) AttachEdgeAndFinCurves(edge, edgeCurve, old, version, false, true);
    result = code;
  }
  return result;
}

int AttachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t edgeCurve, const FinCurves& finCurves,
                           int version, bool undoOnFailure, bool checkEdgeCurve) {
  std::vector<int> fins;
  // Up to the end of the edge curve's attachment a failure can return directly, because nothing
  // has been attached that would need undoing.
  if (const int code = Edge::AskFinsVector(edge, fins)) return code;
  if (edgeCurve != MX_ENTITY_null) {
    MX_CURVE_t present = MX_ENTITY_null;
    if (const int code = Edge::AskCurve(edge, present)) return code;
    if (present != MX_ENTITY_null) return kFinAlreadyHasCurve;
    if (const int code = Edge::AttachCurves(
            edge, edgeCurve, {.vertices = checkEdgeCurve, .geometry = checkEdgeCurve}))
      return code;
  }

  int failure = 0;
  // The shortest list sets the limit, so empty lists leave the fins without curves, and surplus
  // entries are ignored.
  const std::size_t count =
      std::min({finCurves.curves.size(), fins.size(), finCurves.intervals.size()});
  for (std::size_t i = 0; i < count && failure == MX_ERROR_none; ++i) {
    if (finCurves.curves[i] == MX_ENTITY_null) continue;
    MX_CURVE_t present = MX_ENTITY_null;
    failure = Fin::AskCurve(fins[i], present);
    if (failure == MX_ERROR_none && present != MX_ENTITY_null) failure = kFinAlreadyHasCurve;
    if (failure == MX_ERROR_none)
      failure = Fin::AttachCurves(fins[i], finCurves.curves[i], finCurves.intervals[i], true);
  }
  if (failure != MX_ERROR_none && undoOnFailure) {
    // The scratch record only satisfies the signature; what is taken off here is not put back.
    MX_CURVE_t scratchCurve = MX_ENTITY_null;
    FinCurves scratch;
    DetachEdgeAndFinCurves(edge, scratchCurve, scratch, version, false);
  }
  return failure;
}

// A null edge curve skips the vertex fit, since there is nothing to fit to. The code returned is
// that of the failed detach or attach, not of the undo.
int ReattachEdgeAndFinCurves(MX_EDGE_t edge, MX_CURVE_t edgeCurve, const FinCurves& finCurves,
                             double tolerance, bool deleteOld, bool skipVertexCheck) {
  const int version = BehaviourInEffect();
  if (!skipVertexCheck && edgeCurve != MX_ENTITY_null &&
      !FitEdgeVerticesToCurve(edge, edgeCurve, tolerance))
    return kVertexNotOnNewCurve;

  const SessionChecksOff unchecked;
  bool bare = false;
  // Asked before anything is detached, because afterwards the edge would look bare whatever it had
  // before.
  Edge::HasNoCurve(edge, bare);
  const bool checkEdgeCurve = !(KeepsBareEdgesUnchecked(version) && bare);
  const bool byMark = UndoesByMark(version);
  ScopedMark mark(byMark);

  MX_CURVE_t oldEdgeCurve = MX_ENTITY_null;
  FinCurves old;
  // Exactly one way of undoing is active: with a mark the helpers do not undo anything themselves,
  // without one they do.
  if (const int code = DetachEdgeAndFinCurves(edge, oldEdgeCurve, old, version, !byMark)) {
    mark.RollBack();
    return code;
  }
  const int code =
      AttachEdgeAndFinCurves(edge, edgeCurve, finCurves, version, !byMark, checkEdgeCurve);
  if (code == MX_ERROR_none) {
    // The old curves may go only after success, as restoring by hand attaches these same curves
    // again.
    if (deleteOld) DeleteOldCurves(oldEdgeCurve, old);
  } else if (byMark) {
    mark.RollBack();
  } else {
    RestoreByHand(edge, oldEdgeCurve, old, version);
  }
  return code;
}

bool AttachNominalEdgeCurve(MX_EDGE_t edge, int version) {
  bool allTolerant = false;
  const bool finsTolerant =
      Edge::AreFinsTolerant(edge, allTolerant) == MX_ERROR_none && allTolerant;
  // The precision is remembered here so that it can be set again once the curves have been
  // exchanged.
  double precision = 0.0;
  std::vector<int> fins;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
      Edge::AskFinsVector(edge, fins) != MX_ERROR_none)
    return false;
  std::vector<MX_FIN_t> polylineFins;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (Fin::AskCurve(fin, curve) == MX_ERROR_none &&
        Common::AskEntityClass(curve) == MX_CLASS_pline)
      polylineFins.push_back(fin);
  }
  if (polylineFins.empty()) return false;

  // Built before the mark is set, so a rollback does not remove it and the scoped tag can delete
  // it on failure. Release comes only once the edge has taken it.
  ScopedSingleGeomTag nominal;
  if (!BuildNominalEdgeCurve(edge, nominal.Out(), version)) return false;
  ScopedMark mark;
  if (!mark.Exists()) return false;
  // Each step runs only if the ones before it succeeded, and a single rollback then covers
  // whatever had been done.
  bool sound = finsTolerant && Edge::AttachCurveNominal(edge, nominal.Get(), true) == MX_ERROR_none;
  for (const MX_FIN_t fin : polylineFins)
    sound = sound && Topol::DetachGeom(fin, false) == MX_ERROR_none;
  sound = sound && Edge::SetPrecision(edge, precision) == MX_ERROR_none;
  if (!sound) {
    mark.RollBack();
    return false;
  }
  nominal.Release();
  return true;
}

}  // namespace mendrix
