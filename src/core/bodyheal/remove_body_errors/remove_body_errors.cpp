/*
 * Prepares and winds up one clean of a body, and runs single checks of it. Both constructors end
 * in Init, which classes the body and, when simplification is asked for, may attach a default
 * simplify record to the caller's options; the destructor takes that record off again. CheckBody
 * works with whatever SetBodyCheckOptions last left in `checkOptions`, changing only the fault
 * limit, and adds its finds to the shared `faults` list.
 */
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"

#include <vormel/body.h>

#include "api/version.h"
#include "core/inspect/unfixed_faults.h"
#include "core/simplify/body_simplify_data.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"

namespace mendrix {
namespace {

// The classes of body that decide which passes apply.
constexpr int kSolidOrSheetClass = 1;
constexpr int kWireClass = 2;
constexpr int kBareGeneralClass = 3;
constexpr int kOtherClass = 4;
constexpr int kGeneralWithFacesClass = 5;
constexpr int kGeneralWithEdgesClass = 6;

// The fault limits of a round of the body check.
constexpr int kFirstFaultLimit = 10;
constexpr int kFaultLimitFrom270000 = 1000;
constexpr int kFaultLimitFrom370007 = 100000;

// A failed type query gives class 4, while a failed count on a general body gives class 3, as if
// it were bare. Faces decide before edges: a general body with 4 faces is class 5 and its edges
// are not counted, one with 0 faces and 12 edges is class 6.
int BodyClassOf(MX_BODY_t body) {
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none) return kOtherClass;
  switch (type) {
    case MX_BODY_type_solid:
    case MX_BODY_type_sheet: return kSolidOrSheetClass;
    case MX_BODY_type_wire: return kWireClass;
    case MX_BODY_type_general: {
      int faces = 0;
      if (ToMXApi::Body::CountFaces(body, faces) != MX_ERROR_none) return kBareGeneralClass;
      if (faces > 0) return kGeneralWithFacesClass;
      int edges = 0;
      if (ToMXApi::Body::CountEdges(body, edges) != MX_ERROR_none) return kBareGeneralClass;
      return edges > 0 ? kGeneralWithEdgesClass : kBareGeneralClass;
    }
    default: return kOtherClass;
  }
}

}  // namespace

RemoveBodyErrors::RemoveBodyErrors(MX_BODY_t workBody, MND_BODY_clean_o_t* cleanOptions,
                                   VHL_GeomSimplifier* simplifier, SmallEntityRemover* smallRemover,
                                   int version, std::vector<MX_TOPOL_track_r_t>* results)
    : RemoveBodyErrors(workBody, cleanOptions, simplifier, smallRemover, false, version, results) {}

RemoveBodyErrors::RemoveBodyErrors(MX_BODY_t workBody, MND_BODY_clean_o_t* cleanOptions,
                                   VHL_GeomSimplifier* simplifier, SmallEntityRemover* smallRemover,
                                   bool spikes, int version,
                                   std::vector<MX_TOPOL_track_r_t>* results)
    : options(cleanOptions),
      removeSpikes(spikes),
      behaviourVersion(version),
      trackedSets(version),
      trackResults(results),
      smallEntityRemover(smallRemover),
      body(workBody) {
  Init(workBody, cleanOptions, simplifier, results);
}

void RemoveBodyErrors::Init(MX_BODY_t workBody, MND_BODY_clean_o_t* cleanOptions,
                            VHL_GeomSimplifier* simplifier,
                            std::vector<MX_TOPOL_track_r_t>* results) {
  body = workBody;
  options = cleanOptions;
  trackResults = results;
  simplifyData.reset();
  checkRounds = true;
  maxRounds = 2;
  bodyClass = BodyClassOf(body);
  reportFaults = options->clean_report != MND_clean_report_no;
  SetDefaultSimplifyTolerance(options->tolerance);
  simplify = options->simplify == MX_LOGICAL_true;
  // Leaving here keeps `geomSimplifier` null even when the caller passed a simplifier, and
  // `simplifyData` empty.
  if (!simplify) return;
  if (options->simplify_geometry_options == nullptr) {
    defaultSimplifyOptions_ = std::make_unique<MND_BODY_simplify_geom_o_t>(
        MND_BODY_simplify_geom_o_t MND_BODY_simplify_geom_o_defaults);
    // The caller's options now point at a record owned by this object, so the pointer must be
    // cleared before the record is freed. The flag below tells the destructor to do so.
    options->simplify_geometry_options = defaultSimplifyOptions_.get();
    ownsSimplifyOptions = true;
  }
  simplifyData = std::make_unique<BodySimplifyGeomData>(behaviourVersion);
  geomSimplifier = simplifier;
  // The record is the operation's own copy (or ours), which the check may normalise.
  auto* simplifyOptions =
      const_cast<MND_BODY_simplify_geom_o_t*>(options->simplify_geometry_options);
  // The check may change the record, so its tolerance is read only afterwards, for the simplifier
  // and for the default that replaces the clean's own tolerance set above.
  CheckSimplifyGeomOptions(*simplifyData, body, simplifyOptions, geomSimplifier);
  if (geomSimplifier != nullptr) geomSimplifier->SetTolerance(simplifyOptions->tolerance);
  SetDefaultSimplifyTolerance(simplifyOptions->tolerance);
}

RemoveBodyErrors::~RemoveBodyErrors() {
  if (reportFaults) {
    std::vector<int> faces;
    // The map also holds faces marked false; only those marked true are handed on.
    for (const auto& [face, hasFaults] : facesWithFaults) {
      if (hasFaults) faces.push_back(face);
    }
    AddTrackedEntities(faces);
  }
  simplifyData.reset();
  // The options are written here, so the caller's record must outlive this object. A simplify
  // record that the caller supplied is left attached.
  if (ownsSimplifyOptions) {
    options->simplify_geometry_options = nullptr;
    defaultSimplifyOptions_.reset();
  }
}

double RemoveBodyErrors::RepairTolerance() const {
  return options->use_repair_tolerance == MX_LOGICAL_true ? options->repair_tolerance
                                                          : options->tolerance;
}

void RemoveBodyErrors::SetBodyCheckOptions(int mode) {
  if (mode < 0 || mode > 2) return;
  // Everything on, as the version in effect checks it; then the remover's own settings.
  checkOptions = ToMXApi::Body::DefaultCheckOptions();
  // This limit lasts only for behaviour before 27.0.0, as CheckBody raises it for later ones.
  checkOptions.max_faults = kFirstFaultLimit;
  // The rounds look only at what the passes before them cannot see: the structure of shells
  // and regions, and with mode 0 the clashes of face pairs.
  checkOptions.geometry = MX_CHECK_geometry_off;
  checkOptions.continuity = MX_CHECK_continuity_off;
  checkOptions.fit = MX_CHECK_fit_off;
  checkOptions.extra = MX_CHECK_extra_off;
  checkOptions.boundary = MX_CHECK_boundary_off;
  checkOptions.loops = MX_CHECK_loops_off;
  checkOptions.variant = MX_CHECK_variant_usual;
  // Mode 0 keeps the default face-pair check. Mode 2 differs from mode 1 only in the finer detail.
  if (mode != 0) checkOptions.face_pairs = MX_CHECK_face_pairs_off;
  if (mode == 2) checkOptions.detail = MX_CHECK_detail_fine;
}

void RemoveBodyErrors::CheckBody() {
  // The newest release is tested first, because it would also pass the older test: 37.0.7 gets
  // 100000, 30.0.0 gets 1000, and 26.0.0 keeps the limit already in the options.
  if (IsVersionAtLeast(behaviourVersion, Release(37, 0, 7))) {
    checkOptions.max_faults = kFaultLimitFrom370007;
  } else if (IsVersionAtLeast(behaviourVersion, Release(27, 0, 0))) {
    checkOptions.max_faults = kFaultLimitFrom270000;
  }
  std::vector<FaultRecord> found;
  if (ToMXApi::Body::CheckFaults(body, checkOptions, found) != MX_ERROR_none) return;
  // Faults of earlier checks stay in front, so a caller that wants one round alone must empty the
  // list beforehand.
  faults.reserve(faults.size() + found.size());
  faults.insert(faults.end(), found.begin(), found.end());
}

}  // namespace mendrix
