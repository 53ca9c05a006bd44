/*
 * Rebuilds fin curves as SP-curves by projecting a source curve onto the surface of the fin's
 * face. The public functions differ mainly in where the source comes from: the edge's curve,
 * another fin's curve or one passed in. They work out whether source and fin run the same way and
 * leave the projection, the checks and the replacement to RemakeFinSPCurve. RepairEdgeFinCurves
 * treats a whole edge and first makes an exact one tolerant. RemakeSPCurve stands apart: it
 * projects onto a given surface and touches no fin.
 */
#include "core/healutil/replacement/fin_spcurve_repair.h"

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kDeviationSamples = 11;
constexpr double kFirstSplit = 0.1, kSplitGrowth = 5.0;

// From 26.0.0 the projected curve's deviation from its source is tested.
bool TestsProjectedDeviation() { return BehaviourAtLeast(Release(26, 0, 0)); }

// sameSense tells whether the curve runs in the direction wanted. In EdgeCurveSource and
// OtherFinSource that is the fin's direction; for RemakeFinsOfTolerantEdge it is the edge's, and
// each fin's is derived from it.
struct Source {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sameSense = true;
};

// The edge's own curve, which is known also when its interval cannot be asked.
bool EdgeCurveSource(MX_EDGE_t edge, bool finPositive, Source& source) {
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  if (Edge::AskOrientedCurveRaw(edge, source.curve, sense) != MX_ERROR_none ||
      source.curve == MX_ENTITY_null)
    return false;
  // A fin runs with the curve when both agree with the edge or both oppose it: a negative fin on
  // an edge whose curve sense is false gives true.
  if (Edge::FindInterval(edge, source.interval) == MX_ERROR_none)
    source.sameSense = finPositive == static_cast<bool>(sense);
  return true;
}

// Takes the first other fin that has a curve. If its interval cannot be found, the curve is still
// used, with the default interval and sense.
bool OtherFinSource(MX_EDGE_t edge, MX_FIN_t fin, bool finPositive, Source& source) {
  std::vector<int> fins;
  Edge::AskFinsVector(edge, fins);
  for (const MX_FIN_t other : fins) {
    if (other == fin) continue;
    bool otherPositive = true, otherSense = true;
    MX_CURVE_t curve = MX_ENTITY_null;
    if (Fin::IsPositiveBool(other, otherPositive) != MX_ERROR_none ||
        Fin::AskOrientedCurve(other, curve, otherSense) != MX_ERROR_none || curve == MX_ENTITY_null)
      continue;
    source.curve = curve;
    // Two flips can cancel out. For a positive fin, a negative other fin whose curve sense is true
    // gives false, and with curve sense false it gives true.
    if (Fin::FindInterval(other, source.interval) == MX_ERROR_none)
      source.sameSense = (finPositive == otherPositive) == otherSense;
    return true;
  }
  return false;
}

bool RemakeFinsOfTolerantEdge(MX_EDGE_t edge, const Source& source, double tolerance,
                              bool skipCheck) {
  std::vector<int> fins, vertices;
  if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none ||
      Edge::AskVerticesVector(edge, vertices) != MX_ERROR_none)
    return false;
  for (const MX_FIN_t fin : fins) {
    bool positive = true;
    // The source's sense is relative to the edge, so a positive fin takes it unchanged and a
    // negative fin takes the opposite. The loop stops at the first fin that fails.
    if (Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
        !RemakeFinSPCurve(fin, source.curve, source.interval, positive == source.sameSense,
                          tolerance, skipCheck, false))
      return false;
  }
  MX_CURVE_t nominal = MX_ENTITY_null;
  if (Edge::AskCurveNominal(edge, nominal) != MX_ERROR_none || nominal == MX_ENTITY_null)
    return true;
  return RemakeEdgeNominalCurve(edge, source.curve, source.interval, source.sameSense, tolerance,
                                skipCheck);
}

}  // namespace

// Everything that can refuse the new curve is tested before the fin is touched, so a refusal
// leaves the fin with its old curve and the scoped tag deletes the projection.
bool RemakeFinSPCurve(MX_FIN_t fin, MX_CURVE_t source, const MX_INTERVAL_t& interval,
                      bool sameSense, double tolerance, bool skipCheck, bool secondProjection) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none) return false;
  const bool testsDeviation = TestsProjectedDeviation();
  if (Fin::AskSurf(fin, surf) != MX_ERROR_none) return false;

  ScopedSingleGeomTag spcurve;
  const auto project = secondProjection ? Curve::MakeSPCurves2 : Curve::MakeSPCurves;
  if (project(source, interval, surf, sameSense, tolerance, spcurve.Out()) != MX_ERROR_none ||
      !spcurve)
    return false;
  if (!skipCheck && !ChecksClean(spcurve.Get())) return false;
  MX_INTERVAL_t own{};
  if (Curve::AskInterval(spcurve.Get(), own) != MX_ERROR_none) return false;
  // Measured at 11 samples in every release, although the value decides only from 26.0.0.
  const double deviation =
      MaxDeviationFromGeom(source, interval, spcurve.Get(), kDeviationSamples, false, 0);
  // Written as a negated less-than so that a deviation that is not a number is refused too.
  if (testsDeviation && !(deviation < tolerance + kLinearResolution)) return false;
  if (ReplaceFinCurve(fin, spcurve.Get(), own) != MX_ERROR_none) return false;
  // The fin uses the curve from here on, so the scoped tag must let go of it.
  spcurve.Release();
  // Comes last because the precision has to suit the curve the fin now has. Its outcome does not
  // affect the result.
  Edge::OptimisePrecisionByVersion(edge, tolerance, false);
  return true;
}

// Prefers the edge's own curve as the source and turns to the other fins only when the edge has
// none.
bool RepairFinCurves(MX_FIN_t fin, double tolerance, bool skipCheck, bool secondProjection) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  bool positive = true;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
      Fin::AskSurf(fin, surf) != MX_ERROR_none)
    return false;
  double precision = 0.0;
  // The projection may be as loose as the edge already is: with a tolerance of 1e-5 and an edge
  // precision of 1e-4, it runs at 1e-4. If the precision cannot be read, the tolerance is used
  // alone.
  const double used = Edge::AskPrecision(edge, precision) == MX_ERROR_none
                          ? std::max(tolerance, precision)
                          : tolerance;
  Source source;
  if (!EdgeCurveSource(edge, positive, source) && !OtherFinSource(edge, fin, positive, source))
    return false;
  return RemakeFinSPCurve(fin, source.curve, source.interval, source.sameSense, used, skipCheck,
                          secondProjection);
}

// The present fin curve is not examined; a new one is made whenever the edge has a curve of its
// own, and an edge without one gives false.
bool RemakeFinSPCurveIfNeeded(MX_FIN_t fin, double tolerance, bool skipCheck) {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool positive = true;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
      Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none || curve == MX_ENTITY_null)
    return false;
  return RemakeFinSPCurve(fin, curve, {0.0, 0.0}, positive == static_cast<bool>(sense), tolerance,
                          skipCheck, false);
}

// Copies the course of sourceFin onto the surface of fin. Unlike OtherFinSource it fails when the
// source interval cannot be found.
bool RemakeFinCurve(MX_FIN_t fin, MX_FIN_t sourceFin, double tolerance, bool skipCheck) {
  bool positive = true, sourcePositive = true, sourceSense = true;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
      Fin::IsPositiveBool(sourceFin, sourcePositive) != MX_ERROR_none ||
      Fin::AskOrientedCurve(sourceFin, curve, sourceSense) != MX_ERROR_none ||
      Fin::FindInterval(sourceFin, interval) != MX_ERROR_none || curve == MX_ENTITY_null)
    return false;
  // For fins of opposite direction the source fin's sense is inverted: with sourceSense false the
  // new curve runs with the source.
  return RemakeFinSPCurve(fin, curve, interval, (positive == sourcePositive) == sourceSense,
                          tolerance, skipCheck, false);
}

// A tolerant edge goes straight to its fins. An exact edge first loses its curve and gets the
// tolerance as its precision, which must make it tolerant before the fins can take curves of their
// own.
bool RepairEdgeFinCurves(MX_EDGE_t edge, MX_CURVE_t source, const MX_INTERVAL_t& interval,
                         bool sameSense, double tolerance, bool skipCheck) {
  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  if (tolerant)
    return RemakeFinsOfTolerantEdge(edge, {source, interval, sameSense}, tolerance, skipCheck);

  // A precision that leaves the edge exact would send it round here again without end.
  ScopedMark mark;
  // Read before the detach, since the edge can no longer name its curve afterwards.
  MX_CURVE_t old = MX_ENTITY_null;
  const bool made =
      Edge::AskCurve(edge, old) == MX_ERROR_none &&
      Topol::DetachGeom(edge, false) == MX_ERROR_none &&
      Edge::SetPrecision(edge, tolerance) == MX_ERROR_none &&
      Edge::IsTolerant(edge, tolerant) == MX_ERROR_none && tolerant &&
      RemakeFinsOfTolerantEdge(edge, {source, interval, sameSense}, tolerance, skipCheck);
  if (!made) {
    mark.RollBack();
    return false;
  }
  // Deleted only after the fins are done, because the source passed in may be this same curve and
  // a rollback needs it as well.
  if (old != MX_ENTITY_null) Geom::DeleteWithOwners(old);
  return true;
}

bool RemakeEdgeNominalCurve(MX_EDGE_t /*edge*/, MX_CURVE_t /*curve*/,
                            const MX_INTERVAL_t& /*interval*/, bool /*sameSense*/,
                            double /*tolerance*/, bool /*skipCheck*/) {
  MX_CURVE_t restricted = MX_ENTITY_null;
  Curve::MakeCurveNoOp(restricted);
  return restricted != MX_ENTITY_null;
}

bool RemakeSPCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                   double tolerance, MX_CURVE_t& result) {
  result = MX_ENTITY_null;
  // Shares the tolerance between two approximations so that their sum stays within it. For 1e-5
  // the first round allows 1e-6 for the B-curve and 9e-6 for the projection, the second 5e-6 for
  // each; the next split would be 2.5 and ends the loop.
  for (double split = kFirstSplit; split < 1.0; split *= kSplitGrowth) {
    ScopedSingleGeomTag bcurve;
    bool exact = false;
    MX_INTERVAL_t range{};
    if (Curve::MakeBCurveExact(curve, interval, false, false, tolerance * split, bcurve.Out(),
                               exact) != MX_ERROR_none ||
        !bcurve || Curve::AskInterval(bcurve.Get(), range) != MX_ERROR_none)
      continue;
    std::vector<MX_SPCURVE_t> made;
    if (Curve::MakeSPCurvesTolerant(bcurve.Get(), range, surf, tolerance * (1.0 - split), made) ==
            MX_ERROR_none &&
        made.size() == 1 && ChecksClean(made.front(), 1)) {
      result = made.front();
      return true;
    }
    // Pieces of a refused round are deleted before the next split is tried.
    Common::DeleteExistingEntities(made);
  }
  return false;
}

}  // namespace mendrix
