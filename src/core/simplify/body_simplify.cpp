#include "core/simplify/body_simplify.h"

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/version.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

// From this release the curve pass fits by least squares and with the alternative fits.
bool RefinesCurveFits(int version) { return IsVersionAtLeast(version, Release(36, 1, 0)); }

int ClassMaskOf(const MND_BODY_simplify_geom_o_t& options) {
  int mask = 0;
  if (options.simplify_bsurfs) mask |= kBSurfBit;
  if (options.simplify_swept_spun_surfs) mask |= kSweptBit | kSpunBit;
  return mask;
}

bool KeepsSmoothEdges(const MND_BODY_simplify_geom_o_t& options) {
  return options.normal_constraint == MND_SURF_normal_constraint_keep_smooth;
}

constexpr int kSimplifyToBlendsTokens[] = {MND_BODY_simplify_to_blends_no,
                                           MND_BODY_simplify_to_blends_face,
                                           MND_BODY_simplify_to_blends_chain};
constexpr int kNormalConstraintTokens[] = {MND_SURF_normal_constraint_none,
                                           MND_SURF_normal_constraint_keep_smooth};

// Tolerances below the least that the simplifier works with are raised to it, and a negative
// normal tolerance counts by its size; so only numbers that are not finite are refused.
int ValueRefusal(const MND_BODY_simplify_geom_o_t& options) {
  OptionValues values;
  return CheckSPCurveValues(values, options.spcurve_simplification)
      .Logical(options.simplify_bsurfs)
      .Logical(options.simplify_swept_spun_surfs)
      .Logical(options.simplify_bcurves)
      .Logical(options.simplify_rational_bgeometry)
      .Logical(options.simplify_bgeometry)
      .Logical(options.use_repair_tolerance)
      .Finite(options.tolerance)
      .Finite(options.repair_tolerance)
      .Token(options.simplify_to_blends, kSimplifyToBlendsTokens)
      .Token(options.normal_constraint, kNormalConstraintTokens)
      .Finite(options.normal_tolerance)
      .Refusal();
}

}  // namespace

int VHL_BodySimplifyGeom::CheckOptions(MX_BODY_t body, const MND_BODY_simplify_geom_o_t* options,
                                       const RepConstraintRecord* constraints) {
  options_ = CopySimplifyGeomOptions(options);
  if (!options_) return MND_ERROR_bad_value;
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(*options_);
  });
  if (const int code = ValueRefusal(*options_)) return code;
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  version_ = BehaviourInEffect();
  simplifier_ = std::make_unique<VHL_GeomSimplifier>(version_);
  data_ = std::make_unique<BodySimplifyGeomData>(version_);
  if (const int code = CheckSimplifyGeomOptions(*data_, body, options_.get(), simplifier_.get())) {
    return code;
  }
  VHL_GeomSimplifier& simplifier = *simplifier_;
  simplifier.classMask = ClassMaskOf(*options_);
  simplifier.simplifyBGeometry = options_->simplify_bgeometry;
  simplifier.optionTolerance = options_->tolerance;
  simplifier.repairTolerance =
      options_->use_repair_tolerance ? options_->repair_tolerance : options_->tolerance;
  simplifier.blendToken = options_->simplify_to_blends;
  simplifier.collectSmoothEdges = KeepsSmoothEdges(*options_);
  simplifier.normalTolerance = options_->normal_tolerance;
  simplifier.allowRationalBSurfaces = false;
  simplifier.refineFits = false;
  simplifier.repConstraints = constraints;
  return MND_ERROR_no_errors;
}

MX_ENTITY_t VHL_BodySimplifyGeom::GetTargetEntity() const {
  if (!data_) return MX_ENTITY_null;
  if (data_->body != MX_ENTITY_null) return data_->body;
  return data_->faces.empty() ? MX_ENTITY_null : data_->faces.front();
}

MX_PMARK_t VHL_BodySimplifyGeom::GetSharedPmark() const {
  return data_ && options_ ? options_->shared_pmark : 0;
}

int VHL_BodySimplifyGeom::Run() {
  BodySimplifyGeomData& data = *data_;
  // First, so that no surface is fitted to a face that is about to go.
  if (data.faces.empty()) {
    simplifier_->RemoveSliverFacesOfBody(data.body, options_->tolerance);
  } else {
    simplifier_->RemoveSliverFaces(data.faces, options_->tolerance);
  }
  SimplifyGeomByKernel(data);
  // The face pass fails only when the body's faces cannot be had; the undo of the failed call
  // then puts the body back.
  if (!SimplifySurfacesAndBlends(data)) return MND_ERROR_kernel_mild;
  SimplifyEdgeCurves(data);
  return MND_ERROR_no_errors;
}

bool SimplifySurfacesAndBlends(BodySimplifyGeomData& data) {
  const MND_BODY_simplify_geom_o_t& options = *data.options;
  VHL_GeomSimplifier& simplifier = *data.simplifier;
  std::vector<int> made;
  // The face pass itself never turns faces into blends.
  const auto pass = [&](auto&& run) {
    return run(options.tolerance, options.use_repair_tolerance, options.repair_tolerance,
               ClassMaskOf(options), options.simplify_rational_bgeometry,
               options.simplify_bgeometry, &made, data.markFlag, MND_BODY_simplify_to_blends_no,
               KeepsSmoothEdges(options), options.normal_tolerance);
  };
  const bool simplified =
      data.faces.empty()
          ? pass([&](auto... args) {
              return simplifier.SimplifyFaceSurfsOfBody(data.body, args...);
            })
          : pass([&](auto... args) { return simplifier.SimplifyFaceSurfs(data.faces, args...); });
  data.surfaceResults.insert(data.surfaceResults.end(), made.begin(), made.end());
  if (simplified && options.simplify_to_blends != MND_BODY_simplify_to_blends_no) {
    if (data.faces.empty()) {
      simplifier.IdentifyBlendsOfBody(data.body, KeepsSmoothEdges(options),
                                      options.normal_tolerance);
    } else {
      simplifier.IdentifyBlends(data.faces, KeepsSmoothEdges(options), options.normal_tolerance);
    }
  }
  return simplified;
}

bool SimplifyEdgeCurves(BodySimplifyGeomData& data) {
  const MND_BODY_simplify_geom_o_t& options = *data.options;
  VHL_GeomSimplifier& simplifier = *data.simplifier;
  bool any = false;
  if (options.simplify_bcurves == MX_LOGICAL_true ||
      options.simplify_rational_bgeometry == MX_LOGICAL_true || options.simplify_bgeometry) {
    const bool refine = simplifier.refineFits, alternative = simplifier.alternativeFits;
    if (RefinesCurveFits(simplifier.version)) {
      simplifier.refineFits = true;
      simplifier.alternativeFits = true;
    }
    std::vector<int> made;
    any = data.faces.empty()
              ? simplifier.SimplifyEdgeCurvesOfBody(
                    data.body, options.tolerance, options.use_repair_tolerance,
                    options.repair_tolerance, options.simplify_bcurves,
                    options.simplify_rational_bgeometry, options.simplify_bgeometry, &made)
              : simplifier.simplifycurvegeoms(
                    data.faces, options.tolerance, options.use_repair_tolerance,
                    options.repair_tolerance, options.simplify_bcurves,
                    options.simplify_rational_bgeometry, options.simplify_bgeometry, &made);
    simplifier.refineFits = refine;
    simplifier.alternativeFits = alternative;
    data.curveResults.insert(data.curveResults.end(), made.begin(), made.end());
  }
  const MND_SPCURVE_simplify_o_t& spcurves = *options.spcurve_simplification;
  if (spcurves.make_const_uv == MX_LOGICAL_true || spcurves.merge_segments == MX_LOGICAL_true) {
    std::vector<int> made;
    const bool ran = data.faces.empty()
                         ? simplifier.SimplifySPCurvesOfBody(
                               data.body, options.tolerance, options.use_repair_tolerance,
                               options.repair_tolerance, data.version, &made,
                               spcurves.make_const_uv, spcurves.merge_segments)
                         : simplifier.SimplifySPCurves(
                               data.faces, options.tolerance, options.use_repair_tolerance,
                               options.repair_tolerance, data.version, &made,
                               spcurves.make_const_uv, spcurves.merge_segments);
    data.spcurveResults.insert(data.spcurveResults.end(), made.begin(), made.end());
    any = any || ran;
  }
  return any;
}

int VHL_BodySimplifyGeom::Output(int* count, int** array) const {
  const BodySimplifyGeomData& data = *data_;
  std::vector<int> all(data.kernelResults.begin(), data.kernelResults.end());
  all.insert(all.end(), data.surfaceResults.begin(), data.surfaceResults.end());
  all.insert(all.end(), data.curveResults.begin(), data.curveResults.end());
  all.insert(all.end(), data.spcurveResults.begin(), data.spcurveResults.end());
  *count = static_cast<int>(all.size());
  if (!all.empty() && array != nullptr) {
    void* memory = nullptr;
    if (const int code = ToMXApi::Common::AllocMemory(all.size() * sizeof(int), memory)) {
      *count = 0;
      return code;
    }
    std::ranges::copy(all, static_cast<int*>(memory));
    *array = static_cast<int*>(memory);
  }
  JournalReturned(
      [&](JournalArguments& arguments) { arguments.AddEntities("GEOM", "new_geoms", all); });
  return MND_ERROR_no_errors;
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_simplify_geom(MX_BODY_t body, const MND_BODY_simplify_geom_o_t* options,
                                   int* n_new_geoms, MX_GEOM_t** new_geoms) {
  return mendrix::RunOperation<mendrix::VHL_BodySimplifyGeom>(
      __func__, {options, n_new_geoms},
      [&](auto& operation) { return operation.CheckOptions(body, options, nullptr); },
      [&](auto& operation) { return operation.Output(n_new_geoms, new_geoms); });
}
