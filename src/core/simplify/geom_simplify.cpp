// MND_GEOM_simplify: one free surface or curve replaced by a simpler geometry of the same shape,
// which is the caller's. The given geometry is left as it was.

#include "core/simplify/geom_simplify.h"

#include <memory>

#include <mendrix/simplify.h>
#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/surface.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/simplify/body_simplify_data.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/common/entity.h"
#include "kernel/common/threads.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"

namespace mendrix {
namespace {

using Options = MND_GEOM_simplify_o_t;

// Inside the library, mesh geometry is refused elsewhere from this release.
bool SkipsCategoryCheckInside(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
bool AllowsAlternativeFits(int version) { return IsVersionAtLeast(version, Release(36, 0, 2)); }
bool FitsCurvesByLeastSquares(int version) { return IsVersionAtLeast(version, Release(35, 1, 6)); }

// Lines, circles, planes and other analytic classes are absent, so they are refused as wrong
// entities instead of being handed back unsimplified; offset surfaces are refused too.
bool Simplifiable(MX_CLASS_t geomClass) {
  return geomClass == MX_CLASS_bcurve || geomClass == MX_CLASS_spcurve ||
         geomClass == MX_CLASS_bsurf || geomClass == MX_CLASS_swept || geomClass == MX_CLASS_spun;
}

}  // namespace

// The checks run in a fixed order, and the first that fails decides the code. Members that Run
// needs are filled only at the end, so GetTargetEntity answers null until the arguments have
// passed.
int VHL_GeomSimplify::CheckOptions(MX_GEOM_t geom, const MND_GEOM_simplify_o_t* options) {
  // The defaults go in first, so a field that the caller's structure does not supply keeps its
  // default.
  options_ = std::make_unique<Options>(Options MND_GEOM_simplify_o_defaults);
  if (!ReadOptions(options, *options_,
                   {{&Options::mnd_version, {.from = 2, .slot = 1}},
                    &Options::spcurve_simplification,
                    &Options::tolerance,
                    {&Options::thread_safety_policy, {.from = 3}}})) {
    options_.reset();
    return MND_ERROR_bad_value;
  }
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddEntity("GEOM", "geom", geom);
    arguments.AddStructure(*options_);
  });
  // A tolerance below the least that the simplifier works with is raised to it.
  OptionValues values;
  if (const int code = CheckSPCurveValues(values, options_->spcurve_simplification)
                           .Finite(options_->tolerance)
                           .Refusal()) {
    return code;
  }
  // This throws instead of returning a code, and it runs before the requested version is applied,
  // so its own version test sees the behaviour in effect until then.
  RefuseArguments(geom);
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, geom)) {
    return code;
  }
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  geom_ = geom;
  sense_ = true;
  // Read after ApplyBehaviourVersion, so that the fits chosen in Run follow the version asked for
  // in the options.
  version_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

// A null geometry is a normal outcome meaning that nothing simpler was found. For curves the sense
// stays true, since only the surface path writes it.
void VHL_GeomSimplify::Output(MX_GEOM_t& simplified, MX_LOGICAL_t& sense) const {
  simplified = simplifiedGeom_;
  sense = sense_ ? MX_LOGICAL_true : MX_LOGICAL_false;
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddEntity("GEOM", "simplified_geom", simplifiedGeom_);
    arguments.AddLogical("sense", sense_);
  });
}

void VHL_GeomSimplify::RefuseArguments(MX_GEOM_t geom) const {
  bool compound = false;
  if (const int code = ToMXApi::Geom::IsInBodyPart(geom, compound)) {
    throw CKWMildErrorException(code);
  }
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  // Calls from outside are checked for mesh geometry at every version, library calls only below
  // 33.1.1.
  if (!IsInternalCall() || !SkipsCategoryCheckInside(BehaviourInEffect())) {
    bool mesh = false;
    if (const int code = ToMXApi::Geom::CheckCategory(geom, mesh)) {
      throw CKWMildErrorException(code);
    }
    if (mesh) throw CKWMildErrorException(MX_ERROR_mesh_not_supported);
  }
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(geom, geomClass) != MX_ERROR_none ||
      !Simplifiable(geomClass)) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
}

// Succeeds whether or not something simpler was found; simplifiedGeom_ alone tells the two apart.
int VHL_GeomSimplify::Run() {
  bool isSurf = false;
  ToMXApi::Common::IsSurf(geom_, isSurf);
  bool isCurve = false;
  ToMXApi::Common::IsCurve(geom_, isCurve);
  VHL_GeomSimplifier simplifier(version_);
  // SetTolerance also derives the fine tolerance: 1e-5 gives 1e-6, while 1e-10 is raised to 1e-8
  // and gives 1e-9.
  simplifier.SetTolerance(options_->tolerance);
  if (isSurf) {
    SimplifySurf(simplifier);
  } else if (isCurve) {
    SimplifyCurve(simplifier);
  }
  return MND_ERROR_no_errors;
}

void VHL_GeomSimplify::SimplifySurf(VHL_GeomSimplifier& simplifier) {
  const MX_CLASS_t surfClass = ToMXApi::Common::AskEntityClass(geom_);
  if (surfClass != MX_CLASS_bsurf && surfClass != MX_CLASS_swept && surfClass != MX_CLASS_spun) {
    return;
  }
  MX_UVBOX_t box{};
  // With no face to bound it, the surface is matched over its whole parameter box; without a box
  // the result stays null.
  if (ToMXApi::Surf::AskUVBox(geom_, box) != MX_ERROR_none) return;
  // sense_ goes in as true from CheckOptions, because the recogniser reads it before writing it.
  simplifier.SimplifySurf(geom_, box, simplifiedGeom_, sense_, false, false, false, nullptr);
}

void VHL_GeomSimplify::SimplifyCurve(VHL_GeomSimplifier& simplifier) {
  MX_CLASS_t curveClass = MX_CLASS_none;
  ToMXApi::Common::AskEntityClass(geom_, curveClass);
  if (curveClass == MX_CLASS_bcurve) {
    simplifier.alternativeFits = AllowsAlternativeFits(version_);
    const bool leastSquares = FitsCurvesByLeastSquares(version_);
    // One version gate drives both the relaxed line test and the least-squares fits, so from
    // 35.1.6 they are switched on together.
    simplifier.SimplifyCurveToAnalytic(geom_, simplifiedGeom_, kAnyAnalyticCurve, false,
                                       leastSquares, leastSquares);
    return;
  }
  const MND_SPCURVE_simplify_o_t* spcurves = options_->spcurve_simplification;
  // SP-curves are simplified only on request: without the nested options the result stays null.
  if (curveClass != MX_CLASS_spcurve || spcurves == nullptr) return;
  // Either flag leads here, and this entry point always allows constant-u and constant-v lines, so
  // merge_segments alone may yield one too.
  if (spcurves->make_const_uv || spcurves->merge_segments) {
    simplifier.SimplifySPCurveEntry(geom_, simplifiedGeom_, options_->tolerance, true);
  }
  // Refitting the polyline is the fallback. It must not run after a success, or the tag of the
  // SP-curve just made would be overwritten and lost.
  if (spcurves->merge_segments && simplifiedGeom_ == MX_ENTITY_null) {
    SimplifySPCurveGeom(geom_, simplifiedGeom_, options_->tolerance, version_);
  }
}

}  // namespace mendrix

MND_ERROR_t MND_GEOM_simplify(MX_GEOM_t geom, const MND_GEOM_simplify_o_t* options,
                              MX_GEOM_t* simplified_geom, MX_LOGICAL_t* sense) {
  // The output pointers are dereferenced only in the second lambda, so checking the arguments
  // writes nothing to them.
  return mendrix::RunOperation<mendrix::VHL_GeomSimplify>(
      __func__, {options, simplified_geom, sense},
      [&](auto& operation) { return operation.CheckOptions(geom, options); },
      [&](auto& operation) { operation.Output(*simplified_geom, *sense); });
}
