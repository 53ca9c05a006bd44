/*
 * Collects the curves carried by a body's edges and fins into owned records, then has those
 * records make and attach replacement curves in rounds. Run drives it: CollectCurves fills
 * records_, the trimming, conversion and fallback rounds thin the list out, and RepairChangedEdges
 * finally mends the touched edges and vertices. A record leaves the list when its step succeeds
 * and it has no users left, so what remains is the work still open for the next round. The rounds
 * gather the edges they altered in changedEdges_, so repair has to come last. Branches on version_
 * keep separate behaviour for older releases.
 */
#include "core/preprocess/curves/curve_prep_pass.h"

#include <algorithm>
#include <map>
#include <set>

#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/topology.h>

#include "api/recovery.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/fit/deviation.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/body/topology.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/users.h"
#include "kernel/edge/category.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/classes.h"

namespace mendrix {

namespace {

// Also the answer for a null handle or a failed query, so class comparisons need no error path of
// their own.
constexpr MX_CLASS_t kUnknownClass = 500;

bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = kUnknownClass;
  if (entity == MX_ENTITY_null ||
      ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) {
    return kUnknownClass;
  }
  return entityClass;
}

// EnsureNominalCurve does not accept these two classes as a nominal curve and makes a B-curve in
// their place.
bool IsLooseCurveClass(MX_CLASS_t curveClass) {
  return curveClass == MX_CLASS_icurve || curveClass == MX_CLASS_spcurve;
}

}  // namespace

// The three option blocks are held by pointer, so they must outlive the pass. An unused fallback
// is stored as 0, which switches off the later retries. Before 35.1.5 a fallback in use replaces
// the working tolerance outright: with a fallback of 1e-4 and a pspace tolerance of 1e-5, release
// 35.1.4 works at 1e-4 and 35.1.5 at 1e-5. kCurrentBehaviour is tested first, so that it is never
// compared as a release number.
CurvePrepPass::CurvePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options,
                             int version)
    : body_(body),
      fallbackTolerance_(options->use_fallback_tolerance ? options->fallback_tolerance : 0.0),
      noPspaceLoops_(!options->ensure_pspace_loops),
      splineConversion_(options->spline_conversion),
      ensureContinuity_(options->ensure_continuity),
      representationConstraints_(options->representation_constraints),
      ensure3dCurve_(options->ensure_3d_curve != MND_EDGE_ensure_3d_curve_no),
      tolerance_(version != kCurrentBehaviour && version < Release(35, 1, 5) &&
                         options->use_fallback_tolerance
                     ? options->fallback_tolerance
                     : options->pspace_curve_tolerance),
      version_(version) {}

CurvePrepPass::~CurvePrepPass() {
  CleanUp([&] { ClearRecords(); });
}

void CurvePrepPass::ClearRecords() {
  for (CurvePrepCurve* record : records_) delete record;
  records_.clear();
}

// A non-zero code is not passed on: it means "not yet", and the record stays, together with its
// changed edges, for a later round. Survivors go into a second list in their old order, so nothing
// is erased while records_ is being walked.
template <class Step>
void CurvePrepPass::FinishRecords(Step step) {
  std::vector<CurvePrepCurve*> kept;
  for (CurvePrepCurve* record : records_) {
    if (step(*record) == 0) {
      changedEdges_.insert(changedEdges_.end(), record->changedEdges.begin(),
                           record->changedEdges.end());
      // A record that still has users comes through here again in later rounds; without the clear
      // it would hand over the same edges twice.
      record->changedEdges.clear();
      if (!record->HasUsers()) {
        delete record;
        continue;
      }
    }
    kept.push_back(record);
  }
  records_ = std::move(kept);
}

int CurvePrepPass::Run() {
  // A conversion block with none of these three flags set asks for no work here, and neither does
  // a continuity level other than "all". With no 3D curve wanted either, the pass ends without
  // collecting anything.
  const bool curveFlags =
      splineConversion_ != nullptr && (IsOn(splineConversion_->foreign_curves_to_bcurves) ||
                                       IsOn(splineConversion_->intersection_curves_to_bcurves) ||
                                       IsOn(splineConversion_->curves_to_bcurves));
  const bool continuity =
      ensureContinuity_ != nullptr && ensureContinuity_->level == MND_GEOM_continuity_level_all;
  if (!curveFlags && !continuity && !ensure3dCurve_) {
    RepairChangedEdges();
    return 0;
  }
  // This is the one failure that Run reports. Codes from the later steps are dropped, since a
  // curve that could not be replaced simply keeps what it has.
  if (const int code = CollectCurves()) return code;
  // The list is tested again before each stage because the stage before it may have finished all
  // the records.
  if (!records_.empty()) AttachSubCurves();
  if (!records_.empty()) {
    // Older behaviour lets the records convert and attach singly; from 31.1.0 the suitable curves
    // are converted in one call first.
    if (!BehaviourAtLeast(Release(31, 1, 0))) {
      AttachRecordsOneByOne();
    } else {
      ConvertCurvesTogether();
    }
  }
  if (!records_.empty()) Finish();
  RepairChangedEdges();
  return 0;
}

// Gives each distinct curve at most one record. The first visit decides which options it gets:
// edge curves come in a loop of their own before fin and nominal curves, so a curve that is both
// an edge's own and a nominal one keeps the edge curve's options.
int CurvePrepPass::CollectCurves() {
  std::set<int> seen;
  MX_NOMINAL_state_t state = MX_NOMINAL_state_off;
  // A failed query counts as "off", so nominal handling is not switched on by accident.
  if (MX_BODY_ask_curve_nmnl_state(body_, &state) != MX_ERROR_none) state = MX_NOMINAL_state_off;
  const bool nominalOn = state == MX_NOMINAL_state_on;
  // When pspace loops are asked for, the edges' own curves are left out unless the option block
  // covers nominal geometry and the body has its nominal state on. The same rule holds for
  // conversion below.
  const bool useContinuity =
      ensureContinuity_ != nullptr &&
      (noPspaceLoops_ || (IsOn(ensureContinuity_->nominal_geom) && nominalOn));
  const bool useConversion =
      splineConversion_ != nullptr &&
      (noPspaceLoops_ || (IsOn(splineConversion_->nominal_geom) && nominalOn));
  const bool continuityNominal =
      ensureContinuity_ != nullptr && IsOn(ensureContinuity_->nominal_geom);
  const bool conversionNominal =
      splineConversion_ != nullptr && IsOn(splineConversion_->nominal_geom);

  ClearRecords();
  changedEdges_.clear();
  std::vector<int> edges;
  if (const int code = ToMXApi::Body::AskEdgesVector(body_, edges)) return code;

  // Holds a record that turned out not to be wanted, so the next curve can reuse it through Reset
  // instead of a new allocation. At most one exists at a time, and it is not in records_, so it
  // has to be deleted separately at the end.
  CurvePrepCurve* spare = nullptr;
  auto prepare = [&](MX_CURVE_t curve, MX_EDGE_t owner,
                     const MND_GEOM_convert_to_bspline_o_t* conversion,
                     const MND_GEOM_ensure_continuity_o_t* continuity, bool dropContinuity) {
    CurvePrepCurve* record = spare;
    spare = nullptr;
    if (record != nullptr) {
      record->Reset(curve, conversion, continuity, representationConstraints_);
    } else {
      record = new CurvePrepCurve(curve, owner, version_, conversion, continuity,
                                  representationConstraints_);
    }
    if (dropContinuity) record->continuityWanted = false;
    // Classify has to run before the users are looked at. A curve that fails here stays in `seen`,
    // so later visits do not try it again.
    if (record->Classify() == 0 && record->HasUsers()) {
      records_.push_back(record);
    } else {
      spare = record;
    }
  };

  if (useConversion || useContinuity) {
    for (const int edge : edges) {
      MX_CURVE_t curve = MX_ENTITY_null;
      // The order of the tests matters: the insert comes last, so null handles never enter the
      // set.
      if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
          !seen.insert(curve).second) {
        continue;
      }
      prepare(curve, edge, useConversion ? splineConversion_ : nullptr,
              useContinuity ? ensureContinuity_ : nullptr, false);
    }
  }
  for (const int edge : edges) {
    // Done before the nominal query further down, so a nominal curve made here can be collected in
    // the same turn. A failure on one edge does not stop the others.
    if (ensure3dCurve_) EnsureNominalCurve(edge);
    MX_CURVE_t own = MX_ENTITY_null;
    // Fin curves are looked at only where the edge has no curve of its own. They are never given
    // the conversion options, only the continuity ones.
    if (ToMXApi::Edge::AskCurve(edge, own) == MX_ERROR_none && own == MX_ENTITY_null) {
      std::vector<int> fins;
      ToMXApi::Edge::AskFinsVector(edge, fins);
      for (const int fin : fins) {
        MX_CURVE_t curve = MX_ENTITY_null;
        if (ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
            !seen.insert(curve).second) {
          continue;
        }
        // SP-curves that were in the body before the face pass still get a record, but their wish
        // for continuity is dropped. The empty test spares the class query when the caller gave no
        // such curves.
        const bool known = !knownSPCurves.empty() && ClassOf(curve) == MX_CLASS_spcurve &&
                           knownSPCurves.contains(curve);
        prepare(curve, edge, nullptr, ensureContinuity_, known);
      }
    }
    if (continuityNominal || conversionNominal) {
      MX_CURVE_t nominal = MX_ENTITY_null;
      if (ToMXApi::Edge::AskCurveNominal(edge, nominal) == MX_ERROR_none &&
          nominal != MX_ENTITY_null && seen.insert(nominal).second) {
        prepare(nominal, edge, conversionNominal ? splineConversion_ : nullptr,
                continuityNominal ? ensureContinuity_ : nullptr, false);
      }
    }
  }
  delete spare;
  return 0;
}

// Leaves a usable nominal curve alone, and otherwise makes a B-curve from the fins or from the
// loose nominal curve and attaches it. A result of 0 does not prove that a curve was made: the
// fins may have given none.
int CurvePrepPass::EnsureNominalCurve(MX_EDGE_t edge) {
  MX_CURVE_t newCurve = MX_ENTITY_null;
  MX_CURVE_t nominal = MX_ENTITY_null;
  MX_CLASS_t nominalClass = kUnknownClass;
  MX_VECTOR_t ends[2]{};
  MX_INTERVAL_t range{};
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  int code = MX_EDGE_ask_geometry_nmnl(edge, MX_LOGICAL_true, &nominal, &nominalClass, ends, &range,
                                       &sense);
  if (nominal != MX_ENTITY_null && nominalClass == 0) nominalClass = ClassOf(nominal);
  if (code == MX_ERROR_none && nominal != MX_ENTITY_null && !IsLooseCurveClass(nominalClass)) {
    return 0;
  }
  // This branch is also taken when the geometry query failed without giving a curve; the code from
  // the fins then replaces the query's code.
  if (nominal == MX_ENTITY_null) {
    code = MakeCurveFromFins(edge, newCurve);
  } else if (IsLooseCurveClass(nominalClass)) {
    MX_CURVE_t own = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurve(edge, own) == MX_ERROR_none && own != MX_ENTITY_null) {
      // An edge with its own curve is first given the working precision. Its geometry is then
      // asked again, since the earlier answer belongs to the state before that change, and a
      // B-curve is made only if the nominal curve is still a loose one.
      code = version_ != kCurrentBehaviour && version_ < Release(35, 1, 5)
                 ? ToMXApi::Edge::SetPrecision(edge, tolerance_)
                 : ToMXApi::Edge::SetPrecisionChecked(edge, tolerance_, fallbackTolerance_, nullptr,
                                                      nullptr, true, 16);
      if (code == MX_ERROR_none) {
        code = MX_EDGE_ask_geometry_nmnl(edge, MX_LOGICAL_true, &nominal, &nominalClass, ends,
                                         &range, &sense);
        if (code == MX_ERROR_none && nominal != MX_ENTITY_null &&
            IsLooseCurveClass(ClassOf(nominal))) {
          MakeBCurve(nominal, newCurve, &range);
        }
      }
    } else {
      MakeBCurve(nominal, newCurve, &range);
    }
  }
  if (newCurve != MX_ENTITY_null) {
    const MX_EDGE_t attachEdges[] = {edge};
    const MX_CURVE_t attachCurves[] = {newCurve};
    code = AttachEdgeNominalCurves(attachEdges, attachCurves);
    if (code == MX_ERROR_none) {
      if (IsVersionAtLeast(version_, Release(36, 0, 0))) FitEdgePrecisionToNominalCurve(edge);
    } else {
      // Nothing carries the curve after a failed attach, so it is deleted here or it would be left
      // behind.
      ToMXApi::Common::DeleteEntity(newCurve);
    }
  }
  return code;
}

int CurvePrepPass::MakeCurveFromFins(MX_EDGE_t edge, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  std::vector<int> fins;
  if (const int code = ToMXApi::Edge::AskFinsVector(edge, fins)) return code;
  if (fins.empty()) return 0;
  MX_CURVE_t finCurve = MX_ENTITY_null;
  if (fins.size() == 1) {
    ToMXApi::Fin::AskCurve(fins.front(), finCurve);
  } else {
    PickFinCurve(fins, finCurve);
  }
  // The null interval makes MakeBCurve take the range from a fin that uses the curve.
  if (finCurve != MX_ENTITY_null) MakeBCurve(finCurve, curve, nullptr);
  return 0;
}

// A fin whose curve or surface cannot be found still takes part, with a null handle that ranks as
// an unknown class. The sort is stable, so fins of equal rank keep the edge's order and the choice
// is repeatable.
void CurvePrepPass::PickFinCurve(const std::vector<int>& fins, MX_CURVE_t& curve) {
  std::vector<FinCurveCandidate> candidates;
  for (const int fin : fins) {
    FinCurveCandidate candidate{MX_ENTITY_null, MX_ENTITY_null, fin, version_};
    if (ToMXApi::Fin::AskCurve(fin, candidate.curve) != MX_ERROR_none) {
      candidate.curve = MX_ENTITY_null;
    }
    MX_FACE_t face = MX_ENTITY_null;
    if (MX_FIN_ask_face(fin, &face) != MX_ERROR_none ||
        MX_FACE_ask_surf(face, &candidate.surf) != MX_ERROR_none) {
      candidate.surf = MX_ENTITY_null;
    }
    candidates.push_back(candidate);
  }
  std::stable_sort(candidates.begin(), candidates.end(), FinCurveRankLess);
  curve = candidates.empty() ? MX_ENTITY_null : candidates.front().curve;
}

// The tests run from strongest to weakest, and a later one counts only when the earlier ones leave
// a tie. Only the edge of `a` is asked for its category, so both candidates must be fins of the
// same edge. On a mixed edge, being an SP-curve is the sole test.
bool FinCurveRankLess(const FinCurveCandidate& a, const FinCurveCandidate& b) {
  MX_EDGE_t edge = MX_ENTITY_null;
  ToMXApi::Fin::AskEdge(a.fin, edge);
  const bool aSP = ClassOf(a.curve) == MX_CLASS_spcurve;
  const bool bSP = ClassOf(b.curve) == MX_CLASS_spcurve;
  if (ToMXApi::Edge::CategoriseGeom(edge) == GeomCategory::kMixed) return aSP && !bSP;

  const MX_CLASS_t aSurf = ClassOf(a.surf), bSurf = ClassOf(b.surf);
  bool isoA = false, isoB = false;
  ToMXApi::Fin::IsCurveIsoparam(a.fin, isoA);
  ToMXApi::Fin::IsCurveIsoparam(b.fin, isoB);
  // An isoparametric curve on a blend surface earns no preference, so against an isoparametric
  // curve on a plane the plane's fin wins.
  if (aSurf == MX_CLASS_blendsf) isoA = false;
  if (bSurf == MX_CLASS_blendsf) isoB = false;
  if (isoA != isoB) return isoA;

  bool aFirst = false, bFirst = false;
  const bool comparable = ToMXApi::Surf::ClassRankLess(aSurf, bSurf, aFirst) == MX_ERROR_none &&
                          ToMXApi::Surf::ClassRankLess(bSurf, aSurf, bFirst) == MX_ERROR_none;
  if (comparable) {
    if (!IsVersionAtLeast(a.version, Release(35, 1, 5))) {
      if (aFirst) return true;
      if (!bFirst) return false;
    } else {
      if (aFirst) return true;
      if (bFirst) return false;
    }
  }

  // Unless both surfaces are offsets, the positive fin goes first. Two fins of the same sense
  // compare as equal, which leaves their order to the stable sort.
  if (!(aSurf == MX_CLASS_offset && bSurf == MX_CLASS_offset)) {
    bool aPositive = false, bPositive = false;
    ToMXApi::Fin::IsPositiveBool(a.fin, aPositive);
    ToMXApi::Fin::IsPositiveBool(b.fin, bPositive);
    if (aPositive != bPositive) return aPositive;
    return false;
  }
  // Two offsets look alike by class, so the surfaces they are offset from are ranked instead.
  MX_SURF_t aBase = MX_ENTITY_null, bBase = MX_ENTITY_null;
  double distance = 0.0;
  ToMXApi::Common::AskOffset(a.surf, aBase, distance);
  ToMXApi::Common::AskOffset(b.surf, bBase, distance);
  bool less = false;
  return ToMXApi::Surf::ClassRankLess(ClassOf(aBase), ClassOf(bBase), less) == MX_ERROR_none &&
         less;
}

// Success shows only in `out`, which stays null when no range is found or every attempt fails.
void CurvePrepPass::MakeBCurve(MX_CURVE_t curve, MX_CURVE_t& out, const MX_INTERVAL_t* given) {
  out = MX_ENTITY_null;
  MX_INTERVAL_t range{};
  if (given != nullptr) {
    range = *given;
  } else {
    MX_FIN_t fin = MX_ENTITY_null;
    if (ToMXApi::Curve::AskFin(curve, fin) != MX_ERROR_none ||
        ToMXApi::Fin::FindInterval(fin, range) != MX_ERROR_none) {
      return;
    }
  }
  auto attempt = [&](bool second, double t) {
    MX_BCURVE_t made = MX_ENTITY_null;
    const int code = second ? ToMXApi::Curve::MakeBCurve2(curve, range, t, made)
                            : ToMXApi::Curve::MakeBCurve(curve, range, t, made);
    if (code == MX_ERROR_none && made != MX_ENTITY_null) out = made;
    return out != MX_ENTITY_null;
  };
  const bool nominal = ensureContinuity_ != nullptr && IsOn(ensureContinuity_->nominal_geom);
  // Older releases try the second maker at the fallback tolerance, then the first maker at the
  // working tolerance, and have no steps in between.
  if (version_ != kCurrentBehaviour && version_ < Release(35, 1, 5)) {
    if (nominal && ensureContinuity_->level == MND_GEOM_continuity_level_all &&
        attempt(true, fallbackTolerance_)) {
      return;
    }
    attempt(false, tolerance_);
    return;
  }
  const bool second = nominal && (ensureContinuity_->level == MND_GEOM_continuity_level_all ||
                                  ensureContinuity_->level == MND_GEOM_continuity_level_spcurves);
  if (attempt(second, tolerance_)) return;
  // Loosens in steps, so the curve stays as close as it can: with a working tolerance of 1e-5 and
  // a fallback of 5e-5 the attempts run at 1e-5, 3e-5 and 5e-5. An unused fallback is 0 and never
  // gets here.
  if (fallbackTolerance_ > tolerance_) {
    if (attempt(second, (fallbackTolerance_ + tolerance_) / 2)) return;
    attempt(second, fallbackTolerance_);
  }
}

bool FitEdgePrecisionToNominalCurve(MX_EDGE_t edge) {
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  // An edge at or below 1e-8 is not treated as tolerant, so its precision is left alone and this
  // counts as success.
  if (precision <= 1e-8) return true;
  MX_CURVE_t nominal = MX_ENTITY_null;
  MX_INTERVAL_t range{};
  bool sense = true;
  if (ToMXApi::Edge::AskGeometryNominalSense(edge, nominal, &range, &sense) != MX_ERROR_none ||
      nominal == MX_ENTITY_null) {
    return false;
  }
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  if (CollectEdgeCurves(edge, false, curves, intervals) != MX_ERROR_none) return false;
  if (curves.empty()) return true;
  const double deviation =
      CurveDeviationFromGeomSets(nominal, range, curves, intervals, 3, true, 20);
  // A failed measure is no deviation: the precision stays as it is.
  if (deviation == kFailedDeviation) return false;
  // Precision is only ever raised. At 1e-6, a deviation of 3e-6 sets 3e-6, while one of 5e-7
  // changes nothing.
  if (deviation > precision) return ToMXApi::Edge::SetPrecision(edge, deviation) == MX_ERROR_none;
  return true;
}

int CurvePrepPass::AttachSubCurves() {
  if (ensureContinuity_ == nullptr || !IsOn(ensureContinuity_->trim)) return 0;
  FinishRecords([](CurvePrepCurve& record) { return record.AttachSubCurves(); });
  return 0;
}

int CurvePrepPass::AttachRecordsOneByOne() {
  FinishRecords([](CurvePrepCurve& record) { return record.AttachNewCurve(); });
  return 0;
}

// Converts the suitable curves in one call, attaches the results, then lets the remaining records
// make their own. The list itself is not changed until the end, so the pointers in `collected` and
// `done` stay valid throughout.
int CurvePrepPass::ConvertCurvesTogether() {
  std::set<CurvePrepCurve*> done;
  bool anyContinuity = false;
  MX_CONTINUITY_t token = MX_CONTINUITY_c1;
  double smallest = 1000.0;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<CurvePrepCurve*> collected;
  for (CurvePrepCurve* record : records_) {
    record->RefreshCurve();
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t range{};
    bool continuity = false;
    double tolerance = 1000.0;
    if (!record->AskState(curve, range, continuity, tolerance)) continue;
    const MX_CLASS_t curveClass = ClassOf(curve);
    // SP-curves, unknown classes and records that want no conversion stay out of the batch and are
    // handled by the closing step.
    if (curveClass == kUnknownClass || curveClass == MX_CLASS_spcurve ||
        !record->IsConversionRequested()) {
      continue;
    }
    curves.push_back(curve);
    intervals.push_back(range);
    collected.push_back(record);
    // Continuity is shared by the whole batch: one record that wants it makes the call ask for C2
    // on all the curves.
    if (record->continuityWanted && !anyContinuity) {
      anyContinuity = true;
      token = MX_CONTINUITY_c2;
    }
    // One tolerance serves the whole batch, so the strictest is used, to within 1e-8: records at
    // 1e-4 and 1e-5 are converted at 1e-5.
    if (record->tolerance < smallest + 1e-8) smallest = record->tolerance;
  }
  if (!curves.empty()) {
    std::vector<MX_CURVE_t> results;
    std::vector<bool> exact;
    if (SplineConvertCurves(curves, intervals, results, exact, smallest, true,
                            {.cubic = false,
                             .knotOption = false,
                             .hasContinuity = anyContinuity,
                             .continuity = token})) {
      for (std::size_t i = 0; i < collected.size() && i < results.size(); ++i) {
        CurvePrepCurve& record = *collected[i];
        if (results[i] == MX_ENTITY_null) continue;
        // An earlier new curve that no user carries yet would be lost once the handle is
        // overwritten, so it is deleted first.
        if (record.newCurve != MX_ENTITY_null && record.newCurveOwned) {
          ToMXApi::Common::DeleteEntity(record.newCurve);
        }
        record.newCurveOwned = true;
        // All three steps must succeed, in this order. If one fails the record is not marked done
        // and gets another try on its own below.
        if (record.SetNewCurve(results[i], exact[i]) && record.ApplyConstraints() &&
            record.AttachNewCurve() == 0) {
          done.insert(&record);
        }
      }
    }
  }
  // Records already attached answer 0 at once, which hands over their changed edges without
  // attaching twice.
  FinishRecords(
      [&](CurvePrepCurve& record) { return done.contains(&record) ? 0 : record.AttachNewCurve(); });
  return 0;
}

// Splitting comes before the looser retries. Those run first halfway to the fallback and then at
// the full fallback, so a record that succeeds early gets the closer curve.
int CurvePrepPass::Finish() {
  if (!records_.empty() && ensureContinuity_ != nullptr && IsOn(ensureContinuity_->split_last)) {
    FinishRecords([](CurvePrepCurve& record) { return record.SplitAtDiscontinuities(); });
  }
  if (fallbackTolerance_ > 0.0 && !records_.empty()) {
    AttachWithTolerance(fallbackTolerance_, true);
    if (!records_.empty()) AttachWithTolerance(fallbackTolerance_, false);
  }
  return 0;
}

int CurvePrepPass::AttachWithTolerance(double tolerance, bool average) {
  std::vector<CurvePrepCurve*> kept;
  for (CurvePrepCurve* record : records_) {
    // With a fallback of 1e-4 and a record at 2e-5, the averaged round uses 6e-5 and the next one
    // 1e-4.
    record->SetTolerance(average ? (tolerance + record->tolerance) / 2 : tolerance);
    if (record->AttachNewCurve() != 0) {
      // Zero gives the record its own tolerance back, so a later average does not start from an
      // already loosened value.
      record->SetTolerance(0.0);
      kept.push_back(record);
      continue;
    }
    changedEdges_.insert(changedEdges_.end(), record->changedEdges.begin(),
                         record->changedEdges.end());
    record->changedEdges.clear();
    if (record->HasUsers()) {
      record->SetTolerance(0.0);
      kept.push_back(record);
    } else {
      delete record;
    }
  }
  records_ = std::move(kept);
  return 0;
}

int CurvePrepPass::RepairChangedEdges() {
  if (changedEdges_.empty()) return 0;
  const double conversion = splineConversion_ != nullptr ? splineConversion_->tolerance : 0.0;
  const double continuity = ensureContinuity_ != nullptr ? ensureContinuity_->tolerance : 0.0;
  // Repairs at the looser of the two option tolerances, with a floor of 5e-9 when neither block is
  // given. For 1e-5 and 1e-6 the repair runs at 1e-5.
  const double t = std::max({conversion, continuity, 5e-9});
  if (const int code = ToMXApi::Edge::Repair(
          changedEdges_, {.thorough = false, .haveTolerance = true, .tolerance = t})) {
    return code;
  }
  int result = 0;
  // Changed edges often share vertices; the set makes sure each vertex is treated once.
  std::set<int> vertices;
  for (const int edge : changedEdges_) {
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    result = ToMXApi::Edge::AskVertexPair(edge, start, end);
    if (start != MX_ENTITY_null) vertices.insert(start);
    if (end != MX_ENTITY_null) vertices.insert(end);
  }
  // From 36.0.6, with continuity asked at one of these levels, vertex precisions are tightened
  // rather than repaired at `t`, and the outcome of the tightening does not affect the result.
  if (ensureContinuity_ != nullptr &&
      (ensureContinuity_->level == MND_GEOM_continuity_level_all ||
       ensureContinuity_->level == MND_GEOM_continuity_level_spcurves) &&
      IsVersionAtLeast(version_, Release(36, 0, 6))) {
    for (const int vertex : vertices) {
      TightenVertexPrecision(vertex, version_, {.factor = 1.3, .leastPrecision = 1e-7}, true);
    }
  } else if (result == 0) {
    for (const int vertex : vertices) {
      // Takes a vertex despite its name. The second call, with its third argument switched on,
      // runs only when the first fails; if both fail the result becomes a bad tolerance, but the
      // other vertices are still tried.
      if (!RepairEdgeTolerance(vertex, t, false, true, false) &&
          !RepairEdgeTolerance(vertex, t, true, true, false)) {
        result = MX_ERROR_bad_tolerance;
      }
    }
  }
  return result;
}

}  // namespace mendrix
