/*
 * Heals a curve into one or more replacement curves and puts them on the edge or fin that uses the
 * original. The healers share the list `results`: finding and fixing faults fills it, and PostStep
 * reads it, so PostStep has to come second. One result replaces the curve directly, while several
 * are laid along the edge, which is split at the end of each piece but the last under a mark that
 * a failure rolls back. SP-curves have further fallbacks when fault fixing or attaching fails, and
 * trimmed curves hand the work to a healer of their basis curve.
 */
#include "core/geomheal/healers/curve_healers.h"

#include <vormel/bspline.h>
#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/geomheal/faults/corrupt_state_faults.h"
#include "core/geomheal/faults/geom_faults.h"
#include "core/healutil/imprints/point_imprints.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/face/queries.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Below this an edge or a piece has no length to stretch to, and a stretch is not worth making.
constexpr double kNoLength = 1e-8;

// Where a corner is cut: new knots at these fractions of the spans on either side of it.
constexpr double kCutBefore = 0.9;
constexpr double kCutAfter = 0.1;

// Evaluates the curve at the high end of its interval. The split loops imprint a vertex at this
// point, so a failed query counts as a failed split.
bool EndPoint(MX_CURVE_t curve, MX_VECTOR_t& point) {
  MX_INTERVAL_t interval{};
  return Curve::AskInterval(curve, interval) == MX_ERROR_none &&
         Curve::Eval(curve, interval.high, point) == MX_ERROR_none;
}

// Whether the curve is the healer's own and so already in place.
bool IsInPlace(MX_GEOM_t result, MX_GEOM_t geometry) { return result == geometry; }

}  // namespace

Self_Heal_Curve::Self_Heal_Curve(const SelfHealOptions& options) : Self_Heal_Geom(options) {
  if (options.remove_self_intersections) {
    SelfHealFactory::Register(creators, MX_FAULT_self_intersection,
                              SelfHealFaultCreator{&CreateSelfIntCurveFault});
  }
  if (options.fix_degeneracies) {
    SelfHealFactory::Register(creators, MX_FAULT_degenerate,
                              SelfHealFaultCreator{&CreateDegenerateCurveFault});
  }
}

// A curve used by no edge or by several is refused before anything is changed, because the result
// is fitted to one edge only.
bool Self_Heal_Curve::PostStep() {
  std::vector<int> edges;
  if (Curve::AskEdgesVector(options->geometry, edges) != MX_ERROR_none || edges.size() != 1) {
    return false;
  }
  MX_EDGE_t edge = edges.front();
  // With no result there is nothing to put on the edge.
  if (results.empty()) return false;
  const double tolerance = options->tolerance;

  if (results.size() == 1) {
    MX_CURVE_t curve = results.front().geometry;
    if (curve == MX_ENTITY_null) return false;
    // Sound geometry is its own result, and is on its edge already.
    if (IsInPlace(curve, options->geometry)) return true;
    MX_CURVE_t oriented = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    if (Edge::AskOrientedCurveRaw(edge, oriented, sense) != MX_ERROR_none) return false;
    // The edge runs against its present curve, so the result is reversed before it goes on. The
    // forward curve is deleted only once the reversed one exists, and the list entry is then
    // updated so that it does not keep the deleted curve.
    if (!sense) {
      MX_CURVE_t reversed = MX_ENTITY_null;
      if (Curve::MakeReversed(curve, reversed) != MX_ERROR_none || reversed == MX_ENTITY_null) {
        return false;
      }
      Common::DeleteEntity(curve);
      curve = reversed;
      results.front().geometry = curve;
    }
    // The lambda limits the life of `checksOff` to the replacement itself; it is destroyed before
    // the outcome is handled.
    const int replaced = [&] {
      const SessionChecksOff checksOff;
      return ReplaceEdgeCurveUnchecked(edge, curve, tolerance, true);
    }();
    if (replaced != MX_ERROR_none) {
      Common::DeleteEntity(curve);
      return false;
    }
    return true;
  }

  // Several pieces need several edge changes that must succeed together, so the work is refused
  // when no mark can be set to return to.
  ScopedMark mark;
  if (!mark.Exists()) return false;
  bool failed = false;
  // Needs the pieces in order along the edge, and makes one split fewer than there are pieces.
  // With three pieces, the ends of pieces 0 and 1 are imprinted and piece 2 takes what remains.
  for (size_t i = 0; i + 1 < results.size() && !failed; ++i) {
    const MX_CURVE_t piece = results[i].geometry;
    MX_VECTOR_t end{};
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_EDGE_t next = MX_ENTITY_null;
    // The edge is split before its curve is replaced, so the piece goes on the part it covers.
    // `next` is the remainder, which the following pass splits again.
    failed = !EndPoint(piece, end) ||
             ImprintNewPointOnEdge(edge, end, vertex, next) != MX_ERROR_none ||
             ReplaceEdgeCurveUnchecked(edge, piece, tolerance, true) != MX_ERROR_none;
    edge = next;
  }
  if (!failed) {
    failed =
        ReplaceEdgeCurveUnchecked(edge, results.back().geometry, tolerance, true) != MX_ERROR_none;
  }
  // A half-split edge is put back as it was, and the step has not put the curve back.
  if (failed) mark.RollBack();
  return !failed;
}

Self_Heal_BCurve::Self_Heal_BCurve(const SelfHealOptions& options) : Self_Heal_Curve(options) {
  // Both corruption codes lead to the same creator, so either one gets the same kind of fault
  // object.
  if (options.fix_corrupt_state) {
    SelfHealFactory::Register(creators, MX_FAULT_corrupt_2,
                              SelfHealFaultCreator{&CreateCorruptBCurveFault});
    SelfHealFactory::Register(creators, MX_FAULT_corrupt,
                              SelfHealFaultCreator{&CreateCorruptBCurveFault});
  }
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_BCurve::Create(
    const SelfHealOptions* options) {
  return std::make_unique<Self_Heal_BCurve>(*options);
}

bool Self_Heal_BCurve::FindFaults(bool attached) {
  const MX_BCURVE_t curve = options->geometry;
  std::vector<double> corners;
  // Starts as true so that a curve without corners counts as smoothed. A failed corner search
  // makes the return value false but does not stop the fault fixing below.
  bool smoothed = true;
  if (Common::FindBCurveG1Discontinuities(curve, corners) != MX_ERROR_none) {
    smoothed = false;
  } else if (!corners.empty()) {
    MX_BCURVE_t approximation = MX_ENTITY_null;
    Curve::MakeBCurveWithin(curve, options->tolerance, approximation);
    // A fit that misses reports success with no curve; the corners are then cut by knots.
    if (approximation != MX_ENTITY_null) {
      results = {{.geometry = approximation}};
    } else {
      KW_BCurve wrapper(curve);
      wrapper.LoadCache();
      BCurveCache& cache = *wrapper.Cache();
      for (const double t : corners) {
        // A corner sharper than the angular tolerance is kept as intended shape and does not count
        // as a failure. With a tolerance of 0.1, a corner of 0.05 is cut and one of 0.3 stays.
        if (KW_BCurve::TangentAngleAtKnot(cache, t) > options->angular_tolerance) continue;
        int k = 0;
        if (!cache.knots.FindKnot(t, k)) continue;
        // The cut needs a neighbouring knot on both sides, since k - 1 and k + 1 are read next.
        // The index is looked up afresh for each corner because earlier insertions have shifted
        // it.
        if (k <= cache.knots.StartKnotIndex() || k >= cache.knots.EndKnotIndex()) continue;
        // Both neighbours are read before the first insertion, which would move the indices.
        const double t0 = cache.knots.knots[k - 1].value;
        const double t1 = cache.knots.knots[k + 1].value;
        // With neighbours 0 and 3 around a corner at 1, the new knots are 0 + 0.9 * 1 = 0.9 and 1
        // + 0.1 * 2 = 1.2. Both lie close to the corner, which keeps the change local.
        cache.InsertKnot(t0 + kCutBefore * (t - t0), 1);
        cache.InsertKnot(t + kCutAfter * (t1 - t), 1);
        // The knot is searched again because the insertion before it moved its index. A
        // multiplicity that reaches the degree, such as 3 on a cubic, is what lets a B-spline have
        // a corner; below that the tangent is already continuous and nothing is removed.
        if (cache.knots.FindKnot(t, k) && cache.knots.knots[k].multiplicity >= cache.Degree()) {
          KW_BCurve::RemoveKnotPoint(cache, t);
        }
      }
      const MX_BCURVE_t made = CreateBCurveFromCache(cache);
      smoothed = made != MX_ENTITY_null;
      results = {{.geometry = made}};
    }
  }
  // Runs even when smoothing failed. FixFaults stands on the left of the && for the same reason:
  // `smoothed` affects the return value but never skips the fix.
  CollectFaults(attached);
  return FixFaults(attached) && smoothed;
}

Self_Heal_SPCurve::Self_Heal_SPCurve(const SelfHealOptions& options) : Self_Heal_Curve(options) {
  if (options.fix_corrupt_state) {
    SelfHealFactory::Register(creators, MX_FAULT_corrupt_2,
                              SelfHealFaultCreator{&CreateCorruptSPCurveFault});
    SelfHealFactory::Register(creators, MX_FAULT_corrupt,
                              SelfHealFaultCreator{&CreateCorruptSPCurveFault});
  }
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_SPCurve::Create(
    const SelfHealOptions* options) {
  return std::make_unique<Self_Heal_SPCurve>(*options);
}

// Each fault gets a fresh wrapper around the original geometry, and the fault's token selects the
// repair.
bool Self_Heal_SPCurve::RepairFault(Self_Heal_Fault* fault) {
  KW_SPCurve wrapper(options->geometry);
  return RepairWithWrapper(wrapper, fault->fault.token);
}

// Tries three ways in turn: the fixes fault by fault, then a remake of the curve on the face's
// surface, then a cure of its self-intersections. Each fallback replaces the whole result list
// with its single curve. A curve without a fin, or whose fin has no face with a surface, gets
// neither fallback.
bool Self_Heal_SPCurve::FixFaults(bool attached) {
  if (Self_Heal_Geom::FixFaults(attached)) return true;
  const MX_SPCURVE_t spcurve = options->geometry;
  MX_FIN_t fin = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (Curve::AskFin(spcurve, fin) != MX_ERROR_none || fin == MX_ENTITY_null ||
      Fin::AskFace(fin, face) != MX_ERROR_none || face == MX_ENTITY_null ||
      Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) {
    return false;
  }
  MX_INTERVAL_t interval{};
  if (AskFinInterval(fin, spcurve, interval) != MX_ERROR_none) return false;
  MX_CURVE_t remade = MX_ENTITY_null;
  if (RemakeSPCurve(spcurve, interval, surf, options->tolerance, remade) &&
      remade != MX_ENTITY_null) {
    results = {{.geometry = remade}};
    return true;
  }
  KW_SPCurve wrapper(spcurve);
  // Only an actual change counts. If the cure finds nothing to do, the earlier failure still
  // stands.
  if (wrapper.CureSelfIntersections(options->tolerance) != StepResult::kChanged) return false;
  const MX_GEOM_t cured = wrapper.CreateEntity();
  if (cured == MX_ENTITY_null) return false;
  results = {{.geometry = cured}};
  return true;
}

// PostStep is skipped when the faults could not be fixed. The last resort works from the fin and
// not from `results`, so it can run after either step has failed.
bool Self_Heal_SPCurve::Heal() {
  if (FindFaults(true) && PostStep()) return true;
  MX_FIN_t fin = MX_ENTITY_null;
  if (Curve::AskFin(options->geometry, fin) != MX_ERROR_none || fin == MX_ENTITY_null) {
    return false;
  }
  return RepairFinCurves(fin, options->tolerance, false, false);
}

bool Self_Heal_SPCurve::PostStep() {
  if (!DropShortPieces() || results.empty()) return false;
  MX_FIN_t fin = MX_ENTITY_null;
  if (Curve::AskFin(options->geometry, fin) != MX_ERROR_none || fin == MX_ENTITY_null) {
    return false;
  }
  if (results.size() == 1) {
    MX_CURVE_t curve = results.front().geometry;
    const bool done = ReplaceEdgeCurveAndRepair(fin, curve, options->tolerance, true, true, true);
    // The call receives the curve as a variable, so whatever that holds afterwards goes back into
    // the list, on failure too.
    results.front().geometry = curve;
    return done;
  }
  return AttachPieces(fin, static_cast<int>(results.size()));
}

// A length equal to the tolerance counts as short: with a tolerance of 0.01, pieces of 0.005, 2
// and 0.01 leave only the one of 2. A failed measurement does not stop the sorting, but the false
// it returns makes PostStep give up.
bool Self_Heal_SPCurve::DropShortPieces() {
  bool measured = true;
  std::vector<SelfHealFaultInfo> longPieces;
  std::vector<MX_GEOM_t> shortPieces;
  for (const SelfHealFaultInfo& result : results) {
    MX_INTERVAL_t interval{};
    double length = 0.0;
    if (Curve::AskInterval(result.geometry, interval) != MX_ERROR_none ||
        Curve::FindLength(result.geometry, interval, length) != MX_ERROR_none) {
      measured = false;
    } else if (length <= options->tolerance) {
      shortPieces.push_back(result.geometry);
    } else {
      longPieces.push_back({.geometry = result.geometry});
    }
  }
  if (longPieces.empty()) {
    // Without any piece there is nothing to stretch.
    MX_SPCURVE_t extended = MX_ENTITY_null;
    // The stretch reads the first piece, so the pieces are deleted only after it has succeeded. If
    // it fails, the list stays as it was.
    if (!results.empty() && ExtendBasis(results.front().geometry, extended)) {
      for (const SelfHealFaultInfo& result : results) Common::DeleteEntity(result.geometry);
      results = {{.geometry = extended}};
    }
  } else {
    for (const MX_GEOM_t piece : shortPieces) Common::DeleteEntity(piece);
    results = std::move(longPieces);
  }
  return measured;
}

// Works through a space curve: the piece is converted to a B-curve, lengthened at its end, and
// laid back on the piece's own surface. `spcurve` stays null on every failure.
bool Self_Heal_SPCurve::ExtendBasis(MX_GEOM_t piece, MX_SPCURVE_t& spcurve) {
  spcurve = MX_ENTITY_null;
  MX_FIN_t fin = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  double edgeLength = 0.0;
  if (Curve::AskFin(options->geometry, fin) != MX_ERROR_none ||
      Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      Edge::FindLength(edge, edgeLength) != MX_ERROR_none || edgeLength < kNoLength) {
    return false;
  }
  MX_INTERVAL_t interval{};
  double pieceLength = 0.0;
  if (Curve::AskInterval(piece, interval) != MX_ERROR_none ||
      Curve::FindLength(piece, interval, pieceLength) != MX_ERROR_none || pieceLength < kNoLength) {
    return false;
  }
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  if (Curve::MakeBCurveOverInterval(piece, options->tolerance, bcurve) != MX_ERROR_none ||
      bcurve == MX_ENTITY_null) {
    return false;
  }
  std::vector<MX_SPCURVE_t> made;
  // The share of its own length that the piece lacks. An edge of 10 and a piece of 4 give 10 / 4 -
  // 1 = 1.5, so one and a half piece lengths are added. A piece as long as the edge gives 0 and
  // fails the test below.
  const double ratio = edgeLength / pieceLength - 1.0;
  MX_SPCURVE_form_t form{};
  MX_INTERVAL_t bcurveInterval{};
  // The order matters: the interval is asked after the extension so that it includes the added
  // part. More than one SP-curve is a failure, because the caller expects a single curve for the
  // whole edge.
  if (ratio >= kNoLength &&
      Common::ExtendBCurve(bcurve, 0.0, ratio, true, MX_BCURVE_EXTEND_by_fraction) ==
          MX_ERROR_none &&
      Common::AskSPCurve(piece, form) == MX_ERROR_none &&
      Curve::AskInterval(bcurve, bcurveInterval) == MX_ERROR_none &&
      Curve::MakeSPCurvesTolerant(bcurve, bcurveInterval, form.surf, options->tolerance, made) ==
          MX_ERROR_none &&
      made.size() == 1) {
    spcurve = made.front();
    // The space curve was only the way to the new SP-curve.
    Geom::DeleteIfUnused(bcurve);
    return true;
  }
  Geom::DeleteSingle(bcurve);
  // `made` can hold curves here when the conversion succeeded but did not give exactly one.
  Geom::DeleteSingles(std::vector<int>(made.begin(), made.end()));
  return false;
}

// Expects at least one piece, with the pieces in order along the edge. The surface is taken from
// the fin before any split, and later identifies the right side of each new edge part.
bool Self_Heal_SPCurve::AttachPieces(MX_FIN_t fin, int pieceCount) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none || edge == MX_ENTITY_null ||
      Fin::AskSurf(fin, surf) != MX_ERROR_none || surf == MX_ENTITY_null) {
    return false;
  }
  ScopedMark mark;
  if (!mark.Exists()) return false;
  bool failed = false;
  for (int i = 0; i + 1 < pieceCount && !failed; ++i) {
    const MX_SPCURVE_t piece = results[i].geometry;
    MX_VECTOR_t end{};
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_EDGE_t next = MX_ENTITY_null;
    failed = !EndPoint(piece, end) ||
             ImprintNewPointOnEdge(edge, end, vertex, next) != MX_ERROR_none ||
             vertex == MX_ENTITY_null || next == MX_ENTITY_null || !AttachToEdge(edge, surf, piece);
    edge = next;
  }
  if (!failed) failed = !AttachToEdge(edge, surf, results[pieceCount - 1].geometry);
  if (failed) mark.RollBack();
  return !failed;
}

// Accepts edges with one or two fins. A lone fin is taken as it is; of two, the first is used if
// it lies on `surf`, otherwise the second.
bool Self_Heal_SPCurve::AttachToEdge(MX_EDGE_t edge, MX_SURF_t surf, MX_SPCURVE_t spcurve) {
  std::vector<int> fins;
  if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none || fins.empty() || fins.size() > 2) {
    return false;
  }
  MX_FIN_t fin = fins.front();
  if (fins.size() == 2) {
    MX_SURF_t finSurf = MX_ENTITY_null;
    if (Fin::AskSurf(fin, finSurf) != MX_ERROR_none) return false;
    if (finSurf != surf) fin = fins[1];
  }
  MX_CURVE_t curve = spcurve;
  return ReplaceEdgeCurveAndRepair(fin, curve, options->tolerance, true, true, true);
}

Self_Heal_Trim_Curve::Self_Heal_Trim_Curve(const SelfHealOptions& options)
    : Self_Heal_Curve(options) {}

Self_Heal_Trim_Curve::~Self_Heal_Trim_Curve() { basisHealer.reset(); }

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_Trim_Curve::Create(
    const SelfHealOptions* options) {
  return std::make_unique<Self_Heal_Trim_Curve>(*options);
}

bool Self_Heal_Trim_Curve::RepairFault(Self_Heal_Fault* fault) {
  return basisHealer && basisHealer->RepairFault(fault);
}

bool Self_Heal_Trim_Curve::PostStep() { return basisHealer && basisHealer->PostStep(); }

// Has to run before RepairFault or PostStep can do anything, as both return false without a basis
// healer.
bool Self_Heal_Trim_Curve::MakeBasisHealer() {
  MX_CURVE_t basis = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Common::AskTRCurve(options->geometry, basis, interval) != MX_ERROR_none ||
      basis == MX_ENTITY_null) {
    return false;
  }
  // The basis healer works with the same tolerances and switches; only the geometry differs.
  SelfHealOptions basisOptions = *options;
  basisOptions.geometry = basis;
  basisHealer = SelfHealFactory::Create(&basisOptions);
  if (!basisHealer) return false;
  const bool found = basisHealer->FindFaults(false);
  // The results are copied, not moved, because the basis healer's own PostStep still reads its
  // list. They are taken over even when `found` is false, and an empty list leaves this healer's
  // results alone.
  if (!basisHealer->results.empty()) results = basisHealer->results;
  return found;
}

}  // namespace mendrix
