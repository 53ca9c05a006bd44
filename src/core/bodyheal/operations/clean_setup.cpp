/*
 * Prepares a clean before its repairs run, with free functions that keep no state of their own.
 * CheckCleanBody turns away bodies a clean cannot take, and MakeWorkingBody then gives either the
 * input or a copy, which DeleteWorkingCopy can later tell apart by comparing the two. The options
 * side copies the caller's sub-records into storage owned by the operation, and the simplifier and
 * small-entity settings are derived from plain option values.
 */
#include "core/bodyheal/operations/clean_setup.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/errors.h>

#include "core/simplify/body_simplify_data.h"
#include "kernel/body/checks.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/session.h"

namespace mendrix {
namespace {

// The normals of a simplified face may turn by half a degree.
constexpr double kCleanNormalTolerance = 0.008726646;

}  // namespace

bool CopyCleanSubRecords(const MND_BODY_simplify_geom_o_t*& simplify,
                         const MND_BODY_facet_quality_o_t*& facetQuality, CleanSubRecords& owned) {
  // A null sub-record is left null and `owned` is not touched for it. On failure the pointer still
  // aims at the caller's record, so the options copy must be dropped, as CopyCleanOptions does.
  if (simplify != nullptr) {
    owned.simplify = CopySimplifyGeomOptions(simplify);
    if (!owned.simplify) return false;
    simplify = owned.simplify.get();
  }
  if (facetQuality != nullptr) {
    owned.facetQuality = CopyFacetQualityOptions(facetQuality);
    if (!owned.facetQuality) return false;
    facetQuality = owned.facetQuality.get();
  }
  return true;
}

void ApplyCleanSessionChecks(MX_BODY_t body, bool checksSelfIntersections, bool checksContinuity,
                             bool keepsNominalGeometry) {
  // Both checks are written in either direction, so a check the session had on is turned off when
  // the options do not ask for it. The nominal state is only ever turned on here.
  ToMXApi::Common::SetSessionCheckSelfInt(checksSelfIntersections);
  ToMXApi::Common::SetSessionCheckContinuity(checksContinuity);
  if (keepsNominalGeometry) MX_BODY_set_curve_nmnl_state(body, MX_NOMINAL_state_on);
}

std::unique_ptr<VHL_GeomSimplifier> MakeCleanSimplifier(int version,
                                                        const MND_BODY_simplify_geom_o_t* options) {
  auto simplifier = std::make_unique<VHL_GeomSimplifier>(version);
  // Without options the simplifier keeps the settings of its constructor; none of the values
  // below, the normal tolerance included, is applied.
  if (options == nullptr) return simplifier;
  simplifier->classMask = (options->simplify_bsurfs ? kBSurfBit : 0) |
                          (options->simplify_swept_spun_surfs ? kSweptBit | kSpunBit : 0);
  simplifier->simplifyBGeometry = options->simplify_bgeometry;
  simplifier->optionTolerance = options->tolerance;
  simplifier->repairTolerance =
      options->use_repair_tolerance ? options->repair_tolerance : options->tolerance;
  simplifier->blendToken = options->simplify_to_blends;
  simplifier->collectSmoothEdges = false;
  simplifier->normalTolerance = kCleanNormalTolerance;
  simplifier->allowRationalBSurfaces = false;
  simplifier->refineFits = true;
  return simplifier;
}

int CheckCleanBody(MX_BODY_t body, bool checksCategory) {
  // The class comes first, because the later queries are about bodies only.
  if (ToMXApi::Common::AskEntityClass(body) != MX_CLASS_body) return MND_ERROR_wrong_entity;
  bool isCompound = false;
  if (ToMXApi::Body::AskConfig(body, isCompound) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  if (isCompound) return MND_ERROR_compound_body;
  if (checksCategory) {
    bool hasMeshGeometry = false;
    if (ToMXApi::Body::CategoriseGeom(body, hasMeshGeometry) != MX_ERROR_none) {
      return MND_ERROR_wrong_entity;
    }
    if (hasMeshGeometry) return MX_ERROR_mesh_not_supported;
  }
  return MND_ERROR_no_errors;
}

MX_BODY_t MakeWorkingBody(MX_BODY_t body, bool cleanInPlace, bool intoOwnPartition) {
  if (cleanInPlace) return body;
  MX_ENTITY_t copy = MX_ENTITY_null;
  if (intoOwnPartition) {
    ToMXApi::Common::CopyEntityToPartition(body, copy);
  } else {
    ToMXApi::Common::CopyEntity(body, copy);
  }
  return copy;
}

void DeleteWorkingCopy(MX_BODY_t workingBody, MX_BODY_t inputBody) {
  // A body cleaned in place is the input itself and belongs to the caller, so it must not be
  // deleted here.
  if (workingBody == MX_ENTITY_null || workingBody == inputBody) return;
  if (ToMXApi::Common::EntityExists(workingBody)) ToMXApi::Common::DeleteEntity(workingBody);
}

bool HasUncleanableFault(MX_BODY_t body, int version) {
  bool unacceptable = true;
  ToMXApi::Body::CheckByVersion(body, unacceptable, version, false);
  return unacceptable;
}

MND_BODY_remove_small_entity_o_t CleanSmallEntityOptions(double t, double minLength) {
  MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  options.mnd_version = 0;
  options.remove_spikes = MX_LOGICAL_false;
  options.spike_tolerance = 1e-6;
  options.remove_small_edges = MX_LOGICAL_false;
  options.remove_small_faces = MX_LOGICAL_false;
  options.face_size = 1e-6;
  options.remove_sliver_faces = MX_LOGICAL_false;
  options.sliver_tolerance = 1e-6;
  options.remove_edge_pinches = MX_LOGICAL_false;
  options.edge_pinch_tolerance = 1e-6;
  options.remove_gashes = MX_LOGICAL_false;
  options.gash_width_bound = 1e-6;
  options.gash_aspect_bound = 0.1;
  options.heal_wound = MND_EDGE_heal_wound_no;
  options.min_length = minLength;
  // For positive sizes the result does not exceed `t`. With both at 1e-5 it is max(5e-7, 1e-6) =
  // 1e-6; with `t` at 1e-7 the first term wins and gives 1e-7.
  options.fitting_tolerance = std::max(std::min(t, 5e-7), 0.1 * std::min(minLength, t));
  options.thread_safety_policy = MND_thread_safety_chain;
  return options;
}

}  // namespace mendrix
