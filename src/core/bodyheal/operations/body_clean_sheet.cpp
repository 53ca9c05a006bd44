/*
 * Repairs a sheet body in the same way as the general clean, with extra work on its fin curves,
 * vertices and face boundaries. CheckOptions has to come first, because it makes the working body
 * and builds the feature remover and the simplifier that Run uses. Run simplifies the SP-curves of
 * the fins and sets the vertex precision, then CleanSheet runs the body-error remover. Older
 * behaviours also remove boundary features in passes of their own before the clean and close loop
 * gaps after it. The feature remover and the body-error remover each hold a body of their own, so
 * workingBody_ has to be brought into step after each of them.
 */
#include "core/bodyheal/operations/body_clean_sheet.h"

#include <optional>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/errors.h>

#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/inspect/fault_report.h"
#include "core/smallent/operations/remove_small_entity.h"
#include "kernel/body/manifold.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"

namespace mendrix {
namespace {

using Options = MND_BODY_clean_sheet_o_t;

// Before this release a body of mesh or mixed geometry is refused.
bool RefusesMeshBodies() { return !BehaviourAtLeast(Release(33, 1, 1)); }
// From this release a copy made under the kernel-checked policy stays in the body's partition.
bool CopiesIntoOwnPartition() { return BehaviourAtLeast(Release(36, 1, 0)); }
// Before this release the boundary features of the faces are removed apart, around the clean.
bool RemovesBoundaryFeaturesApart(int version) {
  // Release 27 takes the separate passes, 28.0.0 does not.
  return !IsVersionAtLeast(version, Release(28, 0, 0));
}
// From this release a short edge that goes leaves its wound healed.
bool HealsWounds(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }

constexpr Options kDefaultOptions = MND_BODY_clean_sheet_o_defaults;

// The tolerances are taken as they are: a sheet's clean floors none of them.
std::unique_ptr<Options> CopyOptions(const Options* given, CleanSubRecords& owned) {
  // The layout numbers are those of the sheet options and differ from the general clean's:
  // mnd_version comes with layout 10 here and with 11 there. A null result becomes
  // MND_ERROR_bad_value in CheckOptions.
  return CopyCleanOptions(given, kDefaultOptions,
                          {{&Options::mnd_version, {.from = 10}},
                           &Options::remove_small_edges,
                           &Options::min_length,
                           &Options::remove_self_intersections,
                           {&Options::self_int_repair, {.from = 8}},
                           &Options::remove_spikes,
                           &Options::spike_tolerance,
                           &Options::tolerance,
                           {&Options::use_repair_tolerance, {.from = 2}},
                           {&Options::repair_tolerance, {.from = 2}},
                           &Options::remove_discontinuity,
                           {&Options::suppress_surf_modification, {.from = 3}},
                           {&Options::preserve_nominal_geom, {.from = 3}},
                           &Options::angular_tolerance,
                           {&Options::simplify, {.from = 4}},
                           {&Options::simplify_geometry_options, {.from = 4}},
                           {&Options::facet_quality_options, {.from = 13}},
                           {&Options::clean_to_blends, {.from = 5}},
                           {&Options::clean_nmnl_geom, {.from = 6}},
                           {&Options::clean_copy, {.from = 7}},
                           {&Options::tracking_type, {.from = 9}},
                           {&Options::clean_report, {.from = 11}},
                           {&Options::shared_pmark, {.from = 12}},
                           {&Options::thread_safety_policy, {.from = 14}}},
                          owned);
}

// Numbers that are not finite, tolerances below 0 (a sheet's clean keeps 0, but floors nothing) and
// tokens outside their sets. The copy mode, the tracking and the report give a meaning to every
// value, so they are not refused.
int ValueRefusal(const Options& options) {
  // Gives 0 when nothing is refused. min_length only has to be finite, while the spike tolerance
  // is held to the same rule as the other tolerances.
  return OptionValues()
      .Logical(options.remove_small_edges)
      .Finite(options.min_length)
      .Logical(options.remove_self_intersections)
      .Token(options.self_int_repair, kSelfIntRepairTokens)
      .Logical(options.remove_spikes)
      .NotNegative(options.spike_tolerance)
      .NotNegative(options.tolerance)
      .Logical(options.use_repair_tolerance)
      .NotNegative(options.repair_tolerance)
      .Logical(options.remove_discontinuity)
      .Logical(options.suppress_surf_modification)
      .Logical(options.preserve_nominal_geom)
      .NotNegative(options.angular_tolerance)
      .Logical(options.simplify)
      .Token(options.clean_to_blends, kCleanToBlendsTokens)
      .Token(options.clean_nmnl_geom, kNominalGeomTokens)
      .Refusal();
}

// Returned tracking goes through the track list here, unlike in the general clean, which merges it
// into a result for the caller. Any other value, known or not, turns the list off.
TrackMode TrackModeOf(MND_clean_tracking_t tracking) {
  switch (tracking) {
    case MND_clean_tracking_returned: return TrackMode::kKernelTracking;
    case MND_clean_tracking_report: return TrackMode::kReportRecords;
    default: return TrackMode::kOff;
  }
}

// The options of the clean proper, which works on the sheet as a clean of any body does.
MND_BODY_clean_o_t CleanOptionsOf(const Options& sheet) {
  // Starting from the defaults gives a value to the fields that the sheet options have no
  // counterpart for.
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  // The version is left at 0 because CleanSheet passes the behaviour to the remover as an argument
  // of its own.
  options.mnd_version = 0;
  options.remove_small_edges = sheet.remove_small_edges;
  options.min_length = sheet.min_length;
  options.tolerance = sheet.tolerance;
  options.use_repair_tolerance = sheet.use_repair_tolerance;
  options.repair_tolerance = sheet.repair_tolerance;
  options.remove_self_intersections = sheet.remove_self_intersections;
  options.self_int_repair = sheet.self_int_repair;
  options.remove_discontinuity = sheet.remove_discontinuity;
  options.suppress_surf_modification = sheet.suppress_surf_modification;
  options.preserve_nominal_geom = sheet.preserve_nominal_geom;
  options.angular_tolerance = sheet.angular_tolerance;
  // The sheet options have no such switch, so this repair is off whatever the caller passes.
  options.clean_fa_fa_error = MX_LOGICAL_false;
  options.simplify = sheet.simplify;
  options.simplify_geometry_options = sheet.simplify_geometry_options;
  options.facet_quality_options = sheet.facet_quality_options;
  options.clean_to_blends = sheet.clean_to_blends;
  options.clean_nmnl_geom = sheet.clean_nmnl_geom;
  options.clean_copy = sheet.clean_copy;
  // Does not depend on the caller's choice; Run looks at that later, when it decides whether the
  // collected results go to the track list.
  options.tracking_type = MND_clean_tracking_returned;
  options.clean_report = sheet.clean_report;
  // The pmark and the thread safety policy belong to the outer call, which takes them from the
  // sheet options itself.
  options.shared_pmark = 0;
  options.thread_safety_policy = MND_thread_safety_chain;
  return options;
}

// Deletes a curve that no topology uses any more; a fin alone counts as a user.
void DeleteIfNoTopolUses(MX_CURVE_t curve) {
  // The curve may already be gone along with its last use, so its existence is checked before its
  // users are counted. If the count fails the curve is kept, as it might still be in use.
  if (!ToMXApi::Common::EntityExists(curve)) return;
  int users = 0;
  if (ToMXApi::Geom::CountUsingTopols(curve, users) == MX_ERROR_none && users == 0) {
    ToMXApi::Geom::DeleteSingle(curve);
  }
}

}  // namespace

VHL_BodyCleanSheet::VHL_BodyCleanSheet(Caller caller)
    : VHL_API(caller, {.useWorkPartition = true, .undoesFailedWork = true}) {}

VHL_BodyCleanSheet::~VHL_BodyCleanSheet() {
  // The undo brings back the copy as it was made, which the run may have replaced.
  UndoUnkeptWork();
  // The two handles can name different bodies, because Run may take over the body of the feature
  // remover or of the body-error remover. The input goes along because a clean in place works on
  // the caller's own body.
  CleanUp([&] {
    if (!deleteCopy_) return;
    DeleteWorkingCopy(workingBody_, inputBody_);
    DeleteWorkingCopy(copy_, inputBody_);
  });
}

// The thread safety policy and the behaviour are applied before the working body is made, since
// both decide which partition a copy goes to. Refused options give a code, an unfit body a thrown
// mild error, and in both cases no copy has been made yet.
int VHL_BodyCleanSheet::CheckOptions(MX_BODY_t body, const MND_BODY_clean_sheet_o_t* options) {
  options_ = CopyOptions(options, subRecords_);
  if (!options_) return MND_ERROR_bad_value;
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddEntity("BODY", "sheet", body);
    arguments.AddStructure(*options_);
  });
  if (const int code = ValueRefusal(*options_)) return code;
  // Before the requested behaviour applies: inside heal-and-sew, that call's behaviour decides.
  if (const int code = CheckBody(body)) throw CKWMildErrorException(code);
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  inputBody_ = body;
  workingBody_ = MakeWorkingBody(body, options_->clean_copy == MND_ENTITY_copy_input_no,
                                 CopiesIntoOwnPartition() && options_->thread_safety_policy ==
                                                                 MND_thread_safety_held_partition);
  copy_ = workingBody_;
  deleteCopy_ = true;
  const Options& copy = *options_;
  // Built after the working body, which it is given to work on, and under every behaviour: even
  // where no separate passes run, Run asks it for its body.
  featureRemover_ = std::make_unique<FaceBoundaryFeatureRemover>(
      workingBody_, copy.tolerance, copy.use_repair_tolerance == MX_LOGICAL_true,
      copy.repair_tolerance, copy.angular_tolerance, copy.min_length, copy.spike_tolerance,
      copy.clean_report != MND_clean_report_no, copy.remove_spikes == MX_LOGICAL_true);
  // Read once the requested version has been applied, so that Run and CleanSheet follow the
  // behaviour of this call.
  behaviourVersion_ = BehaviourInEffect();
  geomSimplifier_ = MakeCleanSimplifier(behaviourVersion_, copy.simplify_geometry_options);
  return MND_ERROR_no_errors;
}

// Gives 0 only for a sheet. A type query that fails is treated like a body of another type.
int VHL_BodyCleanSheet::CheckBody(MX_BODY_t body) const {
  if (const int code = CheckCleanBody(body, RefusesMeshBodies())) return code;
  bool isSheet = false;
  if (ToMXApi::Body::IsType5602(body, isSheet) != MX_ERROR_none || !isSheet) {
    return MND_ERROR_wrong_entity;
  }
  return MND_ERROR_no_errors;
}

bool VHL_BodyCleanSheet::PrepareRollback() {
  return GetRollbackHandler().MoveBodiesToWorkPartition(GetTargetEntity());
}

MX_PMARK_t VHL_BodyCleanSheet::GetSharedPmark() const {
  // May be asked while there are no options yet; 0 then stands for no shared pmark.
  return options_ ? options_->shared_pmark : 0;
}

int VHL_BodyCleanSheet::Run() {
  const Options& options = *options_;
  // Comes before every change to the body. A copy is deleted, a body cleaned in place is left
  // alone, and workingBody_ is null afterwards in both cases.
  if (HasUncleanableFault(workingBody_, behaviourVersion_)) {
    if (workingBody_ != inputBody_) ToMXApi::Common::DeleteEntity(workingBody_);
    workingBody_ = MX_ENTITY_null;
    AttachErrorToDebugReport(MND_ERROR_cant_clean_body);
    return MND_ERROR_cant_clean_body;
  }
  ApplyCleanSessionChecks(workingBody_, options.remove_self_intersections,
                          options.remove_discontinuity, options.preserve_nominal_geom);
  if (options.tracking_type != MND_clean_tracking_none) {
    GetTrackList().SetEnabled(TrackModeOf(options.tracking_type));
  }
  // The order matters, as each step works on what the one before it left: sliver faces and small
  // loops go before the vertex precision is set, spikes and hairpins after it. CleanSheet asks the
  // small-entity remover for slivers, and for spikes if wanted, under every behaviour, so these
  // passes come on top of that for the older ones.
  if (RemovesBoundaryFeaturesApart(behaviourVersion_)) {
    geomSimplifier_->RemoveSliverFacesOfBody(workingBody_, options.tolerance);
    SimplifyFinSPCurves();
    if (options.remove_small_edges == MX_LOGICAL_true) featureRemover_->DeleteSmallLoops();
    SetVertexPrecisionAndOptimise(workingBody_, options.tolerance, behaviourVersion_);
    if (options.remove_spikes == MX_LOGICAL_true) {
      featureRemover_->RemoveLoopSpikes();
      featureRemover_->RemoveHairpins();
    }
  } else {
    SimplifyFinSPCurves();
    SetVertexPrecisionAndOptimise(workingBody_, options.tolerance, behaviourVersion_);
  }
  // The passes above may have left the feature remover with a body other than workingBody_, so the
  // two are brought together before the clean.
  const MX_BODY_t featureBody = featureRemover_->GetBody();
  // For a copy the feature remover's body is simply taken over and MakeManifold is not called. In
  // place, workingBody_ keeps its handle if MakeManifold succeeds, so the caller's body remains
  // the one being cleaned; if it fails, the other body is used.
  if (options.clean_copy != MND_ENTITY_copy_input_no ||
      ToMXApi::Body::MakeManifold(workingBody_, featureBody) != MX_ERROR_none) {
    workingBody_ = featureBody;
  }
  std::vector<MX_TOPOL_track_r_t> trackResults;
  // Declared after the vector, so it is destroyed first, while the results still exist. It covers
  // an exit by exception as well.
  const FreedTrackResults freed{trackResults};
  CleanSheet(trackResults);
  // CleanSheet may have changed workingBody_, and without this CloseLoopGaps would work on the
  // body from before the clean.
  featureRemover_->SetBody(workingBody_);
  if (RemovesBoundaryFeaturesApart(behaviourVersion_)) featureRemover_->CloseLoopGaps();
  if (options.tracking_type != MND_clean_tracking_none) {
    // The results must be appended before the function returns, because the guard above then frees
    // them.
    for (const MX_TOPOL_track_r_t& result : trackResults) {
      GetTrackList().AppendKernelTracking(result);
    }
    GetTrackList().WriteToReport();
  }
  return MND_ERROR_no_errors;
}

// Gives each fin that lies on an SP-curve a simpler curve where one can be made. A fin for which
// any step fails keeps its old curve, and the new one is deleted, so a failure costs only the
// simplification.
void VHL_BodyCleanSheet::SimplifyFinSPCurves() {
  std::vector<int> fins;
  ToMXApi::Body::AskFinsVector(workingBody_, fins);
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t old = MX_ENTITY_null;
    bool sense = true;
    // Fins whose curve cannot be read, or is of another class, are passed over.
    if (ToMXApi::Fin::AskOrientedCurve(fin, old, sense) != MX_ERROR_none ||
        ToMXApi::Common::AskEntityClass(old) != MX_CLASS_spcurve) {
      continue;
    }
    MX_SPCURVE_t simpler = MX_ENTITY_null;
    if (!SimplifySPCurveGeom(old, simpler, 0.0, behaviourVersion_)) continue;
    // With sense false the fin runs against its curve. ReplaceFinCurve is given no sense, so the
    // new curve itself has to be turned round. The reversed curve is a separate entity, so the
    // unreversed one is deleted whether or not the reversal worked.
    if (!sense) {
      MX_CURVE_t reversed = MX_ENTITY_null;
      const bool made = ToMXApi::Curve::MakeReversed(simpler, reversed) == MX_ERROR_none &&
                        reversed != MX_ENTITY_null;
      ToMXApi::Geom::DeleteSingle(simpler);
      if (!made) continue;
      simpler = reversed;
    }
    // Asked of the final curve, since the interval must fit the curve that is attached and a
    // reversal may have changed its parameters.
    MX_INTERVAL_t interval{};
    if (ToMXApi::Curve::AskInterval(simpler, interval) != MX_ERROR_none ||
        ReplaceFinCurve(fin, simpler, interval) != MX_ERROR_none) {
      ToMXApi::Geom::DeleteSingle(simpler);
      continue;
    }
    // Possible only now that the fin has let go of the old curve. Another fin may share it, hence
    // the count of users.
    DeleteIfNoTopolUses(old);
  }
}

// Runs the clean proper on workingBody_, which may name another body afterwards, and leaves the
// tracking in trackResults for the caller to free.
int VHL_BodyCleanSheet::CleanSheet(std::vector<MX_TOPOL_track_r_t>& trackResults) {
  const Options& sheet = *options_;
  MND_BODY_clean_o_t cleanOptions = CleanOptionsOf(sheet);
  // The same choice as in the general clean: the repair tolerance counts only if its flag is set.
  const double t = sheet.use_repair_tolerance ? sheet.repair_tolerance : sheet.tolerance;
  MND_BODY_remove_small_entity_o_t smallOptions = CleanSmallEntityOptions(t, sheet.min_length);
  smallOptions.remove_spikes = sheet.remove_spikes;
  smallOptions.spike_tolerance = sheet.spike_tolerance;
  smallOptions.remove_small_edges = sheet.remove_small_edges;
  smallOptions.remove_sliver_faces = MX_LOGICAL_true;
  // Slivers are judged by the plain tolerance, not by t. With tolerance 1e-5, repair tolerance
  // 1e-4 and the flag set, small entities are removed at 1e-4 but slivers at 1e-5.
  smallOptions.sliver_tolerance = sheet.tolerance;
  // Under behaviour 32.0.6 the wound is left, from 32.0.7 it is healed.
  smallOptions.heal_wound =
      HealsWounds(behaviourVersion_) ? MND_EDGE_heal_wound_yes : MND_EDGE_heal_wound_no;
  // Must outlive the body-error remover in the block below, which works through smallRemover; that
  // is why it is destroyed only after the block.
  std::optional<SmallEntityRemover> smallEntities;
  SmallEntityRemover& smallRemover =
      MakeSmallEntityRemover(smallEntities, workingBody_, &smallOptions, t, behaviourVersion_);
  {
    RemoveBodyErrors remover(workingBody_, &cleanOptions, geomSimplifier_.get(), &smallRemover,
                             sheet.remove_spikes == MX_LOGICAL_true, behaviourVersion_,
                             &trackResults);
    remover.Run();
    // Done inside the block because remover.body is gone once it ends. The rule is the one Run
    // uses: a copy takes over the new body, a clean in place keeps its handle unless MakeManifold
    // fails.
    if (sheet.clean_copy != MND_ENTITY_copy_input_no ||
        ToMXApi::Body::MakeManifold(workingBody_, remover.body) != MX_ERROR_none) {
      workingBody_ = remover.body;
    }
  }
  DestroySmallEntityRemover(smallEntities);
  return MND_ERROR_no_errors;
}

void VHL_BodyCleanSheet::LogResults() const {
  // Logs the body as the run left it, which is null after an uncleanable fault.
  JournalReturned(
      [&](JournalArguments& arguments) { arguments.AddEntity("BODY", "body", workingBody_); });
}

void VHL_BodyCleanSheet::WriteCleanReport() const {
  // The options are tested first because they are null if CheckOptions could not build them.
  if (options_ && options_->clean_report != MND_clean_report_no) ReportBodyFaults();
}

}  // namespace mendrix
