/*
 * Prepares a body for output: checks and copies the caller's options, then runs the preparation
 * steps on the body in a fixed order. CheckOptions has to succeed before Run, which works on the
 * copied options, the body, the version and the step object that it stores. Run either turns the
 * body into facets or takes it through simplification, the face and curve passes, splitting and
 * the curves in parameter space, each step working on what the last one left. It compares the
 * body's faults before and after, so that a preparation that does harm counts as a failure.
 * Tracking is switched off while the steps run, and its records are added at the end.
 */
#include "core/preprocess/output_preprocess.h"

#include <algorithm>
#include <set>
#include <vector>

#include <vormel/body.h>
#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/session_guards.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/preprocess/curves/curve_prep_pass.h"
#include "core/preprocess/faces/face_prep_pass.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/simplify/body_simplify_data.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/fault_record.h"
#include "kernel/topol/queries.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

using Options = MND_BODY_output_preprocess_o_t;

namespace {

// From this release the kernel's multi-processing settings are set for the run.
constexpr int kSetsSmpSettings = Release(30, 1, 0);
// From this release faces are reparameterised for the edges that got no curves in parameter space.
constexpr int kReparameterisesFaces = Release(38, 0, 4);
// From this layout a sub-record that cannot be copied refuses the whole call.
constexpr int kStrictSubRecordLayout = 6;

// The starting point of each copy: a field that the caller's layout does not have keeps its value
// from here.
const Options kDefaultOptions = MND_BODY_output_preprocess_o_defaults;

// Version 0 passes the test for any release, so it stands for the newest behaviour.
bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

// The largest precision that the step of the curves in parameter space gives an edge: the
// tolerance of those curves, or the fallback tolerance of its last retry.
double LargestPspaceTolerance(const Options& options) {
  // The larger of the two is taken because the fallback need not be the looser one. With 1e-5 for
  // the curves and 1e-4 as fallback the result is 1e-4, or 1e-5 when the fallback is off.
  return options.use_fallback_tolerance == MX_LOGICAL_true
             ? std::max(options.pspace_curve_tolerance, options.fallback_tolerance)
             : options.pspace_curve_tolerance;
}

// Used for ring edges and for periodic faces alike, so a method added here is accepted for both.
constexpr int kSplitTokens[] = {MND_periodic_split_type_seam, MND_periodic_split_type_seam_and_half,
                                MND_periodic_split_type_half_if_seam};
constexpr int kContinuityTokens[] = {MND_LOOP_2d_continuity_none, MND_LOOP_2d_continuity_level_1,
                                     MND_LOOP_2d_continuity_level_2, MND_LOOP_2d_continuity_level_3,
                                     MND_LOOP_2d_continuity_level_4};
constexpr int kConfinementTokens[] = {MND_LOOP_2d_confinement_no, MND_LOOP_2d_confinement_yes};

// The values that no step can work with. The tokens to which the steps give a meaning for any
// value ("anything but ...") are left to them.
int ValueRefusal(const Options& options) {
  // The checks gather in `values`, and its Refusal is 0 when nothing was refused, which
  // CheckOptions takes as leave to go on. Each number and token is tested even when the switch it
  // belongs to is off.
  OptionValues values;
  values.Logical(options.remove_small_edges)
      .Finite(options.min_length)
      .Logical(options.split_ring_edges)
      .Token(options.split_ring_edge_method, kSplitTokens)
      .Logical(options.split_singular_edges)
      .Finite(options.singular_tolerance)
      .Logical(options.split_periodic_faces)
      .Token(options.split_periodic_face_method, kSplitTokens)
      .Logical(options.ensure_pspace_loops)
      .Finite(options.pspace_curve_tolerance)
      .Logical(options.use_fallback_tolerance)
      .Finite(options.fallback_tolerance);
  // A null sub-record means that it was not given, so its fields are looked at only when it is
  // there.
  if (const auto* conversion = options.spline_conversion) values.Finite(conversion->tolerance);
  if (const auto* continuity = options.ensure_continuity) {
    values.Finite(continuity->tolerance).Finite(continuity->angular_tolerance);
  }
  if (const auto* constraints = options.representation_constraints) {
    values.Finite(constraints->constraint_tolerance)
        .Finites(2, constraints->weights_bounds)
        .Logical(constraints->impose_clamping)
        .Logical(constraints->fully_explicit)
        .Logical(constraints->degree_bounded)
        .Logical(constraints->weights_bounded);
  }
  if (const auto* loops = options.constraints_in_2d) {
    values.Token(loops->continuity, kContinuityTokens)
        .Token(loops->confinement, kConfinementTokens)
        .Finite(loops->gap_limit_in_2_space);
  }
  if (const auto* facets = options.facet_conversion) {
    values.Finite(facets->distance_tolerance)
        .Finite(facets->angular_tolerance)
        .Finite(facets->max_chord_length)
        .Finite(facets->max_facet_width);
  }
  return values.Refusal();
}

// A tag that is not a solid, sheet or wire body of one piece, with geometry the kernel can
// categorise; thrown as the argument checks do.
void CheckBody(MX_BODY_t body, const Options& options) {
  bool isBody = false;
  // A tag that cannot be asked and a tag that is no body give the same error.
  if (ToMXApi::Common::IsBody(body, isBody) != MX_ERROR_none || !isBody) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  bool compound = false;
  if (ToMXApi::Topol::AskBodyConfigFlag(body, compound) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  // Tested before the type, so that a compound body gets its own error and not the general one.
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  bool hasMesh = false;
  // Only the success of this call counts: `hasMesh` is not read afterwards.
  if (ToMXApi::Body::CategoriseGeom(body, hasMesh) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  if (type == MX_BODY_type_solid || type == MX_BODY_type_sheet || type == MX_BODY_type_wire) return;
  // A body of another type still passes if it has frames and the options do not rule out
  // imprinting them, since Run imprints frames before its other work on the body.
  bool hasFrames = false;
  if (options.imprint_frames == MND_FRAME_imprint_no ||
      ToMXApi::Body::HasFrames(body, hasFrames) != MX_ERROR_none || !hasFrames) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
}

// The body's faults but the clashes between its faces: the steps change faces and edges, not where
// one face lies against another. False when the body cannot be checked.
bool CheckBodyFaults(MX_BODY_t body, std::vector<FaultRecord>& faults) {
  MX_BODY_check_o_t options = ToMXApi::Body::DefaultCheckOptions();
  // The lists from before and after are compared with each other, so neither may be cut short by a
  // limit.
  options.max_faults = kNoFaultLimit;
  options.geometry = MX_CHECK_geometry_normal;
  options.face_pairs = MX_CHECK_face_pairs_off;
  return ToMXApi::Body::CheckFaults(body, options, faults) == MX_ERROR_none;
}

// Whether the body now has more faults than it had, or a kind of fault that it did not have. A
// body that can no longer be checked is worse.
bool IsWorseThan(MX_BODY_t body, const std::vector<FaultRecord>& before) {
  std::vector<FaultRecord> after;
  // The check comes first because it fills `after`; if it fails, the comparison is not reached.
  return !CheckBodyFaults(body, after) || IsWorseFaultList(before, after);
}

}  // namespace

// Gives null both for no record and for one whose layout is not known. The caller tells them apart
// by testing its pointer first, as `adopt` does in CopyOptions.
std::unique_ptr<MND_GEOM_convert_to_bspline_o_t> CopyConvertToBsplineOptions(
    const MND_GEOM_convert_to_bspline_o_t* options) {
  using Record = MND_GEOM_convert_to_bspline_o_t;
  if (options == nullptr) return nullptr;
  auto copy = std::make_unique<Record>(Record(MND_GEOM_convert_to_bspline_o_defaults));
  // A field named alone is in every layout that is read; one with `.from` is taken only from that
  // layout on. A record of layout 1 thus keeps the default for nominal_geom.
  const bool known = ReadOptions(options, *copy,
                                 {&Record::tolerance,
                                  &Record::blend_surf_to_bsurf,
                                  &Record::offset_surf_to_bsurf,
                                  &Record::foreign_surf_to_bsurf,
                                  &Record::swept_and_spun_surf_to_bsurf,
                                  &Record::surfs_to_bsurfs,
                                  &Record::foreign_curves_to_bcurves,
                                  &Record::intersection_curves_to_bcurves,
                                  &Record::curves_to_bcurves,
                                  {&Record::nominal_geom, {.from = 2}},
                                  {&Record::degenerate_tori_to_bsurf, {.from = 3}}});
  return known ? std::move(copy) : nullptr;
}

std::unique_ptr<MND_LOOP_2d_constraints_o_t> CopyLoop2dConstraintOptions(
    const MND_LOOP_2d_constraints_o_t* options) {
  using Record = MND_LOOP_2d_constraints_o_t;
  if (options == nullptr) return nullptr;
  auto copy = std::make_unique<Record>(Record(MND_LOOP_2d_constraints_o_defaults));
  const bool known = ReadOptions(
      options, *copy,
      {&Record::continuity, &Record::confinement, {&Record::gap_limit_in_2_space, {.from = 2}}});
  return known ? std::move(copy) : nullptr;
}

std::unique_ptr<MND_GEOM_convert_to_facet_o_t> CopyConvertToFacetOptions(
    const MND_GEOM_convert_to_facet_o_t* options) {
  using Record = MND_GEOM_convert_to_facet_o_t;
  // Only layout 1 is taken, and so the whole record can be copied as it stands, without going
  // field by field.
  if (options == nullptr || options->o_t_version != 1) return nullptr;
  return std::make_unique<Record>(*options);
}

// A call that fails puts the body back as it was, whatever its steps kept.
VHL_BodyOutputPreprocess::VHL_BodyOutputPreprocess(Caller caller)
    : VHL_API(caller, {.undoesFailedWork = true}) {}

VHL_BodyOutputPreprocess::~VHL_BodyOutputPreprocess() = default;

// Gives 0 until CopyOptions has succeeded, because there are no options before that.
MX_PMARK_t VHL_BodyOutputPreprocess::GetSharedPmark() const {
  return options_ ? options_->shared_pmark : 0;
}

bool VHL_BodyOutputPreprocess::CopyOptions(const Options* given) {
  // A null record is refused like an unknown layout, before anything is journalled.
  if (given == nullptr) return false;
  auto copy = std::make_unique<Options>(kDefaultOptions);
  // Each `.from` must match the layout in which the field first appeared, or memory beyond an
  // older caller's record would be read. A record of layout 4, for example, has no fallback
  // tolerance and keeps the default.
  const bool known = ReadOptions(given, *copy,
                                 {{&Options::mnd_version, {.from = 8}},
                                  &Options::remove_small_edges,
                                  &Options::min_length,
                                  &Options::split_ring_edges,
                                  {&Options::split_ring_edge_method, {.from = 4}},
                                  {&Options::split_singular_edges, {.from = 3}},
                                  {&Options::singular_tolerance, {.from = 3}},
                                  &Options::split_periodic_faces,
                                  {&Options::split_periodic_face_method, {.from = 4}},
                                  &Options::simplify_spline_geometry,
                                  &Options::spline_conversion,
                                  {&Options::ensure_continuity, {.from = 2}},
                                  {&Options::representation_constraints, {.from = 3}},
                                  {&Options::constraints_in_2d, {.from = 4}},
                                  {&Options::ensure_pspace_loops, {.from = 4}},
                                  {&Options::pspace_curve_tolerance, {.from = 4}},
                                  {&Options::use_fallback_tolerance, {.from = 5}},
                                  {&Options::fallback_tolerance, {.from = 5}},
                                  {&Options::trim_fin_geom, {.from = 6}},
                                  {&Options::conceal_face_seam, {.from = 7}},
                                  {&Options::shared_pmark, {.from = 9}},
                                  {&Options::force_trim_loop, {.from = 10}},
                                  {&Options::ensure_3d_curve, {.from = 11}},
                                  {&Options::facet_conversion, {.from = 12}},
                                  {&Options::thread_safety_policy, {.from = 13}},
                                  {&Options::tracking_type, {.from = 14}},
                                  {&Options::imprint_frames, {.from = 15}}});
  if (!known) return false;
  // An unreadable spline_conversion in a record of layout 5 is dropped and the call goes on
  // without it; in layout 6 the same record refuses the call.
  const bool strict = given->o_t_version >= kStrictSubRecordLayout;
  // Each present sub-record is replaced by a copy of its own; one that cannot be copied refuses
  // the call from the strict layouts on, and counts as not given before them.
  auto adopt = [&](auto& owned, auto& field, auto copier) {
    // The field is pointed at the copy held by the operation, so the steps no longer depend on the
    // caller's sub-record. A failed copy sets the field to null, which the steps read as not
    // given.
    if (field == nullptr) return true;
    owned = copier(field);
    field = owned.get();
    return owned != nullptr || !strict;
  };
  // The continuity and representation constraint records are not among these: their fields go on
  // pointing at the caller's own records, which must therefore last for the whole call.
  if (!adopt(simplifyCopy_, copy->simplify_spline_geometry, CopySimplifyGeomOptions) ||
      !adopt(conversionCopy_, copy->spline_conversion, CopyConvertToBsplineOptions) ||
      !adopt(constraints2dCopy_, copy->constraints_in_2d, CopyLoop2dConstraintOptions) ||
      !adopt(facetCopy_, copy->facet_conversion, CopyConvertToFacetOptions)) {
    return false;
  }
  // Stored last, so a refused record never becomes the operation's options. The move hands over
  // only the pointer, and the addresses set up above stay valid.
  options_ = std::move(copy);
  return true;
}

// Refuses requests that would undo each other, such as simplifying spline surfaces while
// converting surfaces to splines, and tolerances too small to work with. Sub-records that were not
// given count as asking for nothing.
bool VHL_BodyOutputPreprocess::CheckOptionConsistency(const Options& options) {
  const MND_BODY_simplify_geom_o_t* simplify = options.simplify_spline_geometry;
  const MND_GEOM_convert_to_bspline_o_t* conversion = options.spline_conversion;
  const bool simplifyBSurfs = simplify != nullptr && simplify->simplify_bsurfs;
  const bool simplifySwept = simplify != nullptr && simplify->simplify_swept_spun_surfs;
  const bool simplifyBCurves = simplify != nullptr && simplify->simplify_bcurves;
  const bool simplifyToBlends =
      simplify != nullptr && (simplify->simplify_to_blends == MND_BODY_simplify_to_blends_face ||
                              simplify->simplify_to_blends == MND_BODY_simplify_to_blends_chain);
  const bool sweptToBSurf = conversion != nullptr && conversion->swept_and_spun_surf_to_bsurf;
  const bool surfsToBSurfs = conversion != nullptr && conversion->surfs_to_bsurfs;
  const bool curvesToBCurves = conversion != nullptr && conversion->curves_to_bcurves;
  const bool blendToBSurf = conversion != nullptr && conversion->blend_surf_to_bsurf;
  if (simplifyBSurfs && (sweptToBSurf || surfsToBSurfs)) return false;
  if (simplifySwept && surfsToBSurfs) return false;
  if (simplifyBCurves && curvesToBCurves) return false;
  if (simplifyToBlends && (blendToBSurf || surfsToBSurfs)) return false;
  // Written as a negated comparison so that a value that is not a number is refused too. A limit
  // of exactly 1e-8 is also refused.
  if (options.constraints_in_2d != nullptr &&
      !(options.constraints_in_2d->gap_limit_in_2_space > 1e-8)) {
    return false;
  }
  // No edge takes so small a precision: every fin would be left without its curve, and the call
  // would answer success all the same.
  if (options.ensure_pspace_loops == MX_LOGICAL_true &&
      !(LargestPspaceTolerance(options) >= kLeastTolerantPrecision)) {
    return false;
  }
  return true;
}

void VHL_BodyOutputPreprocess::LogOptions(MX_BODY_t body, const Options& options) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options);
  });
}

// Refuses in two ways: bad values, thread policy and version come back as codes, while an
// unsuitable body or contradictory options are thrown. The members that Run needs are set only
// after all of these have passed.
int VHL_BodyOutputPreprocess::CheckOptions(MX_BODY_t body, const Options* options) {
  if (!CopyOptions(options)) return MND_ERROR_bad_value;
  // Journalled before the values are checked, so a call refused for its values or its body still
  // shows what it was given. A record that could not be copied is not journalled.
  LogOptions(body, *options_);
  if (const int code = ValueRefusal(*options_)) return code;
  CheckBody(body, *options_);
  if (!CheckOptionConsistency(*options_)) {
    throw CKWMildErrorException(MX_ERROR_request_refused);
  }
  // From here on the call changes settings and no longer only checks, so the tests of the
  // arguments come before it.
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  body_ = body;
  // Read after the version has been applied, since that decides what is in effect. The step object
  // below is made last because it takes this version.
  version_ = BehaviourInEffect();
  operations_ = std::make_unique<VHL_PreProcessOperations>(body_, options_.get(), version_);
  return MND_ERROR_no_errors;
}

// Fills the tracker with the tags to follow and switches tracking off for the steps. If the tags
// cannot be gathered or the type is unknown, the tracker's set is left alone and the result is
// false.
bool VHL_BodyOutputPreprocess::SetUpTracking(MND_Tracker& tracker,
                                             MND_preproc_tracking_t trackingType) {
  std::set<MX_ENTITY_t> tracked;
  bool made = false;
  if (trackingType == MND_preproc_tracking_none) {
    made = true;
  } else if (trackingType == MND_preproc_tracking_faces ||
             trackingType == MND_preproc_tracking_faces_and_laminar_edges) {
    std::set<int> faces;
    made = ToMXApi::Body::AskFacesSet(body_, faces) == MX_ERROR_none;
    tracked.insert(faces.begin(), faces.end());
    if (made && trackingType == MND_preproc_tracking_faces_and_laminar_edges) {
      std::vector<int> edges;
      made = ToMXApi::Body::AskEdgesVector(body_, edges) == MX_ERROR_none;
      for (const int edge : edges) {
        int count = 0;
        // An edge with exactly one face is laminar. An edge that cannot be asked is left out
        // without failing the setup.
        if (ToMXApi::Edge::CountFaces(edge, count) == MX_ERROR_none && count == 1) {
          tracked.insert(edge);
        }
      }
    }
  }
  if (made) tracker.ResetTrackedSet(tracked);
  // Done even when the setup failed, because Run restores the saved mode in either case.
  savedTrackMode_ = GetTrackList().SetEnabled(TrackMode::kOff);
  return made;
}

// The order of the steps matters, since each works on the body as the last one left it. Failures
// within the passes are not looked at one by one; what decides the result is the state of the body
// at the end, or the facet conversion when that was asked for.
int VHL_BodyOutputPreprocess::Run() {
  Options& options = *options_;
  VHL_PreProcessOperations& steps = *operations_;
  CurveNominalStateGuard nominalCurves(body_,
                                       options.ensure_3d_curve != MND_EDGE_ensure_3d_curve_no);
  SmpSessionGuard smp(IsAtLeast(version_, kSetsSmpSettings));
  MND_Tracker tracker(version_);
  // Has to come before the first step, so that the tags followed are those of the body as it was
  // handed in.
  SetUpTracking(tracker, options.tracking_type);

  int result = MND_ERROR_no_errors;
  const bool facetOnly = options.facet_conversion != nullptr &&
                         options.facet_conversion->make_facet == MND_GEOM_make_facet_yes;
  // Facets replace the whole spline preparation: apart from imprinting frames no other step runs,
  // and the faults are not compared.
  if (facetOnly) {
    steps.ImprintFrames();
    if (!steps.ConvertToFacets()) result = MND_ERROR_failed_to_facet;
  } else {
    // A body that the steps leave worse than they found it has not been prepared: the call fails
    // with it, and the body is put back as it was.
    std::vector<FaultRecord> entryFaults;
    // If the body cannot be checked on entry there is nothing to compare with, and the test at the
    // end is left out.
    const bool measured = CheckBodyFaults(body_, entryFaults);
    std::set<int> spcurves;
    // Collected before simplification and the face pass can change the geometry, then handed to
    // the curve pass as what was there at the start.
    steps.CollectSPCurves(spcurves);
    steps.ImprintFrames();
    steps.SimplifySplineGeometry();
    {
      FacePrepPass facePass(body_, options_.get(), version_);
      facePass.Run();
      CurvePrepPass curvePass(body_, options_.get(), version_);
      if (!spcurves.empty()) curvePass.knownSPCurves = spcurves;
      curvePass.Run();
      if (options.representation_constraints != nullptr) steps.ApplyRepresentationConstraints();
      // Continuity from level 2 up, or confinement, forces periodic faces to be split at the seam,
      // even if the caller did not ask for a split. If the caller did ask, the chosen method
      // stands. Only the operation's own copy of the options is changed.
      if (const MND_LOOP_2d_constraints_o_t* loops = options.constraints_in_2d;
          loops != nullptr && options.split_periodic_faces != MX_LOGICAL_true &&
          (loops->continuity == MND_LOOP_2d_continuity_level_2 ||
           loops->continuity == MND_LOOP_2d_continuity_level_3 ||
           loops->continuity == MND_LOOP_2d_continuity_level_4 ||
           loops->confinement == MND_LOOP_2d_confinement_yes)) {
        options.split_periodic_faces = MX_LOGICAL_true;
        options.split_periodic_face_method = MND_periodic_split_type_seam;
      }
      steps.SplitFaces(options.split_ring_edge_method, options.split_periodic_face_method,
                       options.conceal_face_seam);
      if (options.ensure_pspace_loops == MX_LOGICAL_true) {
        std::set<int> failed;
        // Up to three rounds follow, each only for what the last one left: first with no special
        // tolerance, then halfway to the fallback, then at the fallback itself. With 1e-5 for the
        // curves and 1e-3 as fallback, the second round uses 5.05e-4.
        steps.EnsurePspaceLoops(failed, nullptr, 0.0);
        if (options.use_fallback_tolerance == MX_LOGICAL_true && !failed.empty()) {
          std::set<int> failedAgain;
          const std::set<int> retry = std::move(failed);
          // `failed` is filled again by the last round, and a set that was moved from has no
          // certain content, so it is cleared. If the second round leaves nothing over, it stays
          // empty and the faces are not reparameterised.
          failed.clear();
          steps.EnsurePspaceLoops(
              failedAgain, &retry,
              (options.fallback_tolerance + options.pspace_curve_tolerance) * 0.5);
          if (!failedAgain.empty()) {
            steps.EnsurePspaceLoops(failed, &failedAgain, options.fallback_tolerance);
          }
        }
        if (!failed.empty() && IsAtLeast(version_, kReparameterisesFaces)) {
          steps.ReparameteriseFaces(failed, options.pspace_curve_tolerance);
        }
      }
      if (options.constraints_in_2d != nullptr) {
        std::vector<int> loops;
        steps.ApplyLoopConstraintsIn2D(loops);
      }
      if (options.trim_fin_geom == MND_LOOP_trim_geom_yes) {
        std::vector<int> loops;
        steps.TrimFinGeometry(loops);
      }
      // The curve pass ends before the face pass.
    }
    // The last word on the steps: more faults than on entry, or a new kind of fault, turns the
    // whole run into a failure, even if each step went through.
    if (measured && IsWorseThan(body_, entryFaults)) result = MND_ERROR_cant_clean_body;
  }

  // The saved mode comes back first, and so it stands when nothing is tracked or the update fails.
  // Only when there are records to hand over does the mode change to reporting.
  GetTrackList().SetEnabled(savedTrackMode_);
  if (options.tracking_type != MND_preproc_tracking_none) {
    std::vector<TrackRecord> records;
    if (tracker.Update(body_, records)) {
      GetTrackList().SetEnabled(TrackMode::kReportRecords);
      GetTrackList().AppendAll(records);
    }
  }
  // Success closes the journal entry without returned values; a failure goes to the debug report
  // as a mild error instead.
  if (result == MND_ERROR_no_errors) {
    JournalReturned([](JournalArguments&) {});
  } else {
    AttachErrorToDebugReport(result, Severity::kMild);
  }
  return result;
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_output_preprocess(MX_BODY_t body,
                                       const MND_BODY_output_preprocess_o_t* options) {
  // The first callback checks the arguments and fills the operation; the second writes the track
  // list to the report, which is why Run leaves its records there.
  return mendrix::RunOperation<mendrix::VHL_BodyOutputPreprocess>(
      __func__, {}, [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) { operation.GetTrackList().WriteToReport(); });
}
