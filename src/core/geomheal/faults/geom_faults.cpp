/*
 * Repairs curves and surfaces that intersect themselves or are degenerate. The curve classes
 * search in Detect and hand the kernel's find result to Fix through findResult, which Fix gives up
 * when it is done. The surface classes first try to loft a replacement for the face; after that
 * the self-intersection class repairs the B-surface itself, and both can turn to the kernel's own
 * fix. Kernel fixes run under marks, so that a refused one can be rolled back, and accepted
 * geometry is appended to the results.
 */
#include "core/geomheal/faults/geom_faults.h"

#include <algorithm>

#include <vormel/errors.h>
#include <vormel/faults.h>

#include "api/kernel_option_defaults.h"
#include "api/recovery.h"
#include "core/fit/curve_deviation.h"
#include "core/fit/surface_deviation.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/simplify/surf_sense.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/surf/replacement.h"
#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// A fix that splits a curve into more pieces, or a surface into as many, is refused.
constexpr int kMostFixedCurves = 5;
// This is the first count refused and the curve limit is the last one accepted, so five pieces
// pass in both cases and six do not.
constexpr int kFewestRefusedSurfs = 6;
constexpr int kDeviationSamples = 5;
// Used in place of the tolerance of the fault, so a looser or tighter heal does not change how
// degenerate curves are fixed.
constexpr double kCurveDegeneracyTolerance = 1e-5;
// The kernel's fix of a self-intersecting surface is held to a tenth of the tolerance.
constexpr double kKernelSurfFixShare = 0.1;
// Around the fault point the old surface is not compared with its replacement.
constexpr double kFaultPointExclusionTolerances = 10.0;
// The box of a face that could not be had: empty in both directions.
constexpr MX_UVBOX_t kNoFaceBox{0.0, -1.0, 0.0, -1.0};

// Serves the four factories below, which must be given a non-null context because it is
// dereferenced at once.
template <class Fault>
std::unique_ptr<Self_Heal_Fault> Create(const SelfHealFaultContext* context) {
  return std::make_unique<Fault>(*context);
}

MX_INTERVAL_t WholeInterval(MX_CURVE_t curve) {
  MX_INTERVAL_t interval{};
  Curve::AskInterval(curve, interval);
  return interval;
}

// Narrows the box to the surface's in the directions in which the surface is not periodic.
void ClipToSurfBox(MX_SURF_t surf, MX_UVBOX_t& box) {
  MX_UVBOX_t own{};
  // Without the surface's own box there is nothing to clip to, and the caller's box stays as it
  // is.
  if (Surf::AskUVBox(surf, own) != MX_ERROR_none) return;
  bool uPeriodic = false, vPeriodic = false;
  if (Surf::AskPeriodicity(surf, uPeriodic, vPeriodic) != MX_ERROR_none) {
    // When the periodicity is unknown both directions are clipped, as for a surface that is not
    // periodic.
    uPeriodic = vPeriodic = false;
  }
  // A face on a periodic surface may run across the seam. With a period from 0 to 6.28 and a face
  // from 5 to 7, clipping would lose the part from 6.28 to 7.
  if (!uPeriodic) {
    box.umin = std::max(box.umin, own.umin);
    box.umax = std::min(box.umax, own.umax);
  }
  if (!vPeriodic) {
    box.vmin = std::max(box.vmin, own.vmin);
    box.vmax = std::min(box.vmax, own.vmax);
  }
}

}  // namespace

std::unique_ptr<Self_Heal_Fault> CreateSelfIntCurveFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_self_int_curve>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateDegenerateCurveFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_degenerate_curve>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateSelfIntSurfFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_self_int_surf>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateDegenerateSurfFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_degenerate_surf>(context);
}

bool Self_Heal_degenerate_curve::Detect() {
  findResult = std::make_unique<KernelResult<MX_CURVE_degens_t, MX_CURVE_degens_f>>();
  const MX_CURVE_find_degens_o_t options{.o_t_version = 1};
  // True means that the search ran without an error; how many degeneracies it found is not looked
  // at here.
  return MX_CURVE_find_degens(fault.entity1, &options, findResult.get()) == MX_ERROR_none;
}

bool Self_Heal_degenerate_curve::Fix() {
  // Needs the result of a successful Detect. The result is dropped on each path below, so a second
  // Fix without a new Detect returns false.
  if (!findResult) return false;
  ScopedMark mark;
  // The fix is not attempted without a mark, because a failure could then not be rolled back.
  if (!mark.Exists()) {
    findResult.reset();
    return false;
  }
  const MX_CURVE_fix_degens_o_t options{.o_t_version = 1, .tolerance = kCurveDegeneracyTolerance};
  KernelResult<MX_CURVE_fix_degens_r_t, MX_CURVE_fix_degens_r_f> fixed;
  const int code = MX_CURVE_fix_degens(fault.entity1, findResult.get(), &options, &fixed);
  // The find result is of no use after the call, whatever the outcome, so it goes before the code
  // is looked at.
  findResult.reset();
  if (code != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  for (int i = 0; i < fixed.n_curves; ++i) results.push_back({.geometry = fixed.curves[i]});
  return true;
}

bool Self_Heal_self_int_curve::Detect() {
  findResult = std::make_unique<KernelResult<MX_CURVE_self_ints_t, MX_CURVE_self_ints_f>>();
  ScopedMark mark;
  const MX_CURVE_find_self_int_o_t options{.o_t_version = 1};
  // The search needs a mark to exist, and a search that fails is rolled back to it.
  if (mark.Exists() &&
      MX_CURVE_find_self_int(fault.entity1, &options, findResult.get()) == MX_ERROR_none) {
    return true;
  }
  if (mark.Exists()) mark.RollBack();
  return false;
}

// Every try works under the one mark of Fix: a refused try rolls back to it, and Fix alone gives
// it up.
bool Self_Heal_self_int_curve::Fix() {
  if (!findResult) return false;
  ScopedMark mark;
  MX_CURVE_fix_self_int_o_t options{.o_t_version = 2,
                                    .method = MX_FIX_method_reshape,
                                    .allow_partial = MX_LOGICAL_false,
                                    .tolerance = tolerance,
                                    .have_angular_tolerance = MX_LOGICAL_false,
                                    .angular_tolerance = 0.0,
                                    .behaviour = MX_CURVE_fix_behaviour_current};
  KernelOptionDefaults::FillCurveFixSelfIntOptions(options);
  const auto tryMethods = [&](bool reshapeFirst) {
    // Reshaping comes before cutting out, so that a cut is made when reshaping was refused or not
    // tried.
    if (reshapeFirst) {
      options.method = MX_FIX_method_reshape;
      if (TryKernelFix(mark, options)) return true;
    }
    options.method = MX_FIX_method_cut_out;
    return TryKernelFix(mark, options);
  };
  // Without a mark the first round goes straight to cutting out. The second round, run when kernel
  // repair is switched on, tries both methods either way, so there are at most four tries.
  bool fixed = tryMethods(mark.Exists());
  if (!fixed && kernel_self_int_repair) {
    options.allow_partial = MX_LOGICAL_true;
    fixed = tryMethods(true);
  }
  findResult.reset();
  return fixed;
}

bool Self_Heal_self_int_curve::TryKernelFix(ScopedMark& mark,
                                            const MX_CURVE_fix_self_int_o_t& options) {
  const MX_CURVE_t curve = fault.entity1;
  KernelResult<MX_CURVE_fix_self_int_r_t, MX_CURVE_fix_self_int_r_f> fixed;
  const int code = MX_CURVE_fix_self_int(curve, findResult.get(), &options, &fixed);
  // A negative count is taken as zero, since it would otherwise give a range that ends before it
  // starts.
  const std::vector<MX_GEOM_t> pieces(fixed.curves, fixed.curves + std::max(fixed.n_curves, 0));
  const MX_INTERVAL_t interval = WholeInterval(curve);
  bool accepted = code == MX_ERROR_none && fixed.fault == MX_FIX_fault_none &&
                  fixed.n_curves <= kMostFixedCurves;
  // A single piece has to pass two measurements: directly against the curve here, and then as a
  // list of one below. Several pieces are measured together, because each covers just a part of
  // the curve.
  if (accepted && pieces.size() == 1) {
    accepted = MaxDeviationFromGeom(curve, interval, pieces.front(), kDeviationSamples, false, 0) <=
               tolerance;
  }
  if (accepted && !pieces.empty()) {
    accepted =
        MaxDeviationFromOtherGeoms(curve, interval, pieces, kDeviationSamples, false) <= tolerance;
  }
  if (accepted) {
    for (const MX_GEOM_t piece : pieces) results.push_back({.geometry = piece});
    return true;
  }
  // Rolling back already removes the pieces, so they are deleted by hand just when there is no
  // mark.
  if (mark.Exists()) {
    mark.RollBack();
  } else if (!pieces.empty()) {
    Geom::DeleteSinglesArray(static_cast<int>(pieces.size()), pieces.data());
  }
  return false;
}

// Makes a replacement for the surface of the first face on the faulty surface. The checked loft is
// tried first and the plain one after it; a success adds one result that is to replace the face's
// surface. A null surf means the faulty surface itself.
bool Self_Heal_Surface_Fault::LoftReplacement(MX_SURF_t surf, bool hasUVPoint,
                                              const MX_UV_t* uvPoint) {
  const MX_SURF_t faulty = fault.entity1;
  if (surf == MX_ENTITY_null) surf = faulty;
  std::vector<int> faces;
  MX_SURF_t faceSurf = MX_ENTITY_null;
  bool faceSense = true;
  // The faces are asked of the faulty surface even when surf is another one, as that is where the
  // face is attached. Without a face the method refuses, and the caller goes on to its other
  // repairs.
  if (Surf::AskFacesVector(faulty, faces) != MX_ERROR_none || faces.empty() ||
      faces.front() == MX_ENTITY_null ||
      Face::AskOrientedSurf(faces.front(), faceSurf, faceSense) != MX_ERROR_none) {
    return false;
  }
  MX_UVBOX_t box{};
  if (Face::FindUVBox(faces.front(), box) != MX_ERROR_none) box = kNoFaceBox;
  ClipToSurfBox(surf, box);

  // Without a point the probe is zero, and hasUVPoint tells the loft whether to heed it.
  const MX_UV_t probe = uvPoint != nullptr ? *uvPoint : MX_UV_t{};
  MX_SURF_t lofted = MX_ENTITY_null;
  bool loftSameSense = false, wasLofted = false;
  if (Surf::MakeLoftedSurfChecked(surf, box, lofted, &loftSameSense, wasLofted, true, tolerance,
                                  version, false, false, hasUVPoint, probe) == MX_ERROR_none) {
    // Two reversals cancel out: a loft opposite to the surface on a face opposite to the surface
    // gives false == false, so the sense is the same.
    results.push_back({.geometry = lofted,
                       .replaces_face_surface = true,
                       .same_sense = loftSameSense == faceSense,
                       .skip_check = true});
    return true;
  }
  // A loft that failed its check can still have left a surface behind, which has to be deleted
  // here.
  if (lofted != MX_ENTITY_null) Common::DeleteEntity(lofted);
  // When a loft was made but not accepted, the plain loft is not tried.
  if (wasLofted) return false;

  MX_SURF_t plain = MX_ENTITY_null;
  bool plainSameSense = false;
  // The plain loft brings no sense of its own: it is compared with the surface at the middle of
  // the face, as for any new face surface.
  if (Surf::MakeLoftedSurf(surf, plain, tolerance, version) != MX_ERROR_none ||
      plain == MX_ENTITY_null || !CompareSurfSense(plain, surf, UVBoxCentre(box), plainSameSense)) {
    if (plain != MX_ENTITY_null) Common::DeleteEntity(plain);
    return false;
  }
  results.push_back({.geometry = plain,
                     .replaces_face_surface = true,
                     .same_sense = plainSameSense == faceSense,
                     .skip_check = true});
  return true;
}

bool Self_Heal_Surface_Fault::AcceptReplacement(MX_SURF_t surf, double limit) {
  // Zero stands for the tolerance of the fault; other limits are used as given.
  if (limit == 0.0) limit = tolerance;
  MX_UVBOX_t region{};
  if (!RegionBox(region)) return false;
  // The comparison covers the region in use and leaves out the surroundings of the fault point,
  // where a repair has to depart from the old surface. With a tolerance of 0.001 that is a
  // distance of 0.01.
  const double deviation = BSurfKnotGridDeviationFromGeom(
      surf, geometry, version, &region, &fault.point, kFaultPointExclusionTolerances * tolerance);
  return deviation <= limit;
}

bool Self_Heal_Surface_Fault::RegionBox(MX_UVBOX_t& box) {
  MX_UVBOX_t own{};
  if (Surf::AskUVBox(geometry, own) != MX_ERROR_none) return false;
  // A surface without faces is compared over its whole box. An attached one is compared where its
  // faces lie, so a deviation in an unused part does not count against the replacement.
  if (!attached) {
    box = own;
    return true;
  }
  std::vector<int> faces;
  MX_UVBOX_t used{};
  if (Surf::AskFacesVector(geometry, faces) != MX_ERROR_none || faces.empty() ||
      Face::FindUVBoxOfFaces(faces, used) != MX_ERROR_none) {
    return false;
  }
  // The two boxes are intersected: a surface from 0 to 10 in u with faces from 2 to 12 gives 2 to
  // 10.
  box = {std::max(own.umin, used.umin), std::max(own.vmin, used.vmin),
         std::min(own.umax, used.umax), std::min(own.vmax, used.vmax)};
  return true;
}

bool Self_Heal_degenerate_surf::Fix() {
  // The loft stands outside the mark below, which covers the kernel's search and fix.
  if (LoftReplacement(MX_ENTITY_null, false, nullptr)) return true;
  const MX_SURF_t surf = fault.entity1;
  ScopedMark mark;
  // The common way out of a failure: undo the kernel's work as far as there is a mark, and drop
  // the find result.
  const auto refuse = [&] {
    if (mark.Exists()) mark.RollBack();
    findResult.reset();
    return false;
  };
  findResult = std::make_unique<KernelResult<MX_SURF_degens_t, MX_SURF_degens_f>>();
  const MX_SURF_find_degens_o_t findOptions{.o_t_version = 1};
  if (MX_SURF_find_degens(surf, &findOptions, findResult.get()) != MX_ERROR_none) return refuse();
  const MX_SURF_fix_degens_o_t fixOptions{.o_t_version = 1, .tolerance = tolerance};
  MX_SURF_fixed_t fixed{};
  if (MX_SURF_fix_degens(surf, findResult.get(), &fixOptions, &fixed) != MX_ERROR_none) {
    return refuse();
  }
  if (!AcceptReplacement(fixed.surf, 0.0)) {
    // With a mark, the rollback in refuse removes the surface; without one it must be deleted
    // here. Doing both would delete it twice.
    if (!mark.Exists() && fixed.surf != MX_ENTITY_null) Common::DeleteEntity(fixed.surf);
    return refuse();
  }
  results.push_back({.geometry = fixed.surf});
  findResult.reset();
  return true;
}

Self_Heal_self_int_surf::~Self_Heal_self_int_surf() {
  if (repairedSurface != MX_ENTITY_null) {
    CleanUp([this] { Geom::DeleteSingle(repairedSurface); });
  }
}

bool Self_Heal_self_int_surf::Fix() {
  // A surface repaired earlier by RepairBSurf, where there is one, is the starting point in place
  // of the faulty one.
  const MX_SURF_t surf = repairedSurface != MX_ENTITY_null ? repairedSurface : fault.entity1;
  MX_UV_t uv{};
  // Failing to find the parameters of the fault point does not end the fix; the loft is then told
  // that it has no point.
  const bool found = Surf::ParameteriseVectorUnchecked(surf, fault.point, uv) == MX_ERROR_none;
  // The order matters: RepairBSurf runs when the loft has failed, and the kernel's fix below when
  // both have failed and kernel repair is switched on.
  const bool replaced = LoftReplacement(surf, found, &uv) || RepairBSurf();
  if (replaced || !kernel_self_int_repair) return replaced;

  ScopedMark mark;
  // The mark is required here, because TryKernelFix rolls back to it without testing that it
  // exists.
  if (!mark.Exists()) return false;
  const MX_SURF_fix_self_int_o_t options{.o_t_version = 1,
                                         .method = MX_FIX_method_reshape,
                                         .allow_partial = MX_LOGICAL_false,
                                         .scope = MX_SURF_fix_scope_whole,
                                         .tolerance = kKernelSurfFixShare * tolerance};
  findResult = std::make_unique<KernelResult<MX_SURF_self_ints_t, MX_SURF_self_ints_f>>();
  const MX_SURF_find_self_int_o_t findOptions{.o_t_version = 1};
  // Without a find result there is nothing that the fixes could work from.
  if (MX_SURF_find_self_int(surf, &findOptions, findResult.get()) != MX_ERROR_none) {
    findResult.reset();
    return false;
  }
  bool fixed = TryKernelFix(surf, mark, options);
  // The cut is tried from the same find result, after the refused reshape has been rolled back.
  if (!fixed) {
    MX_SURF_fix_self_int_o_t cutOut = options;
    cutOut.method = MX_FIX_method_cut_out;
    fixed = TryKernelFix(surf, mark, cutOut);
  }
  if (findResult->n_self_ints > 0) findResult.reset();
  return fixed;
}

bool Self_Heal_self_int_surf::TryKernelFix(MX_SURF_t surf, ScopedMark& mark,
                                           MX_SURF_fix_self_int_o_t options) {
  KernelResult<MX_SURF_fix_self_int_r_t, MX_SURF_fix_self_int_r_f> fixed;
  const int code = MX_SURF_fix_self_int(surf, findResult.get(), &options, &fixed);
  // The span refers to arrays held by the kernel result, so it must not be used after that goes
  // out of scope.
  const std::span<const MX_SURF_fixed_t> made(fixed.surfs, std::max(fixed.n_surfs, 0));
  bool accepted = code == MX_ERROR_none && fixed.fault == MX_FIX_fault_none &&
                  fixed.n_surfs < kFewestRefusedSurfs &&
                  std::ranges::none_of(made, [](const auto& one) { return one.surf == 0; });
  // A single surface can be compared with the old one as a whole. Several parts are accepted
  // without a measurement.
  if (accepted && made.size() == 1) {
    // The limit is the one the kernel was given: for a tolerance of 0.01 the surface may deviate
    // by 0.001.
    accepted = AcceptReplacement(made.front().surf, kKernelSurfFixShare * tolerance);
  }
  if (!accepted) {
    mark.RollBack();
    return false;
  }
  for (const MX_SURF_fixed_t& one : made) results.push_back({.geometry = one.surf});
  return true;
}

bool Self_Heal_self_int_surf::RepairBSurf() {
  const MX_SURF_t faulty = fault.entity1;
  // The wrapper repairs B-surface data, so other classes are left to the later steps of Fix.
  if (Common::AskEntityClass(faulty) != MX_CLASS_bsurf) return false;
  auto wrapper = std::make_unique<KW_BSurf>(faulty);
  // A step that failed leaves the data to be committed, or read again.
  const auto recovers = [&](StepResult step) {
    return step != StepResult::kFailed || wrapper->Commit() || wrapper->RefreshData();
  };
  // The steps run in this order and stop at the first one that cannot be recovered: the ends are
  // repaired before the self-intersections are cured, and the commit brings the data into the
  // working surface whose tag is read next.
  bool repaired = wrapper->RefreshData() &&
                  recovers(wrapper->RepairEnds(angular_tolerance, tolerance, false)) &&
                  recovers(wrapper->CureSelfIntersections(tolerance)) && wrapper->Commit() &&
                  wrapper->WorkingTag() != MX_ENTITY_null;
  const MX_SURF_t working = wrapper->WorkingTag();
  if (repaired) {
    std::vector<FaultRecord> faults;
    if (Geom::CheckFaults(working, faults, kGeomCheckFaultLimit) == MX_ERROR_none) {
      // Other kinds of fault do not count against the repair, as a self-intersection is what this
      // class has to remove.
      repaired = std::ranges::none_of(faults, [](const FaultRecord& found) {
        return found.token == MX_FAULT_self_intersection;
      });
    }
  }
  if (!repaired) {
    // Whether the working surface is to be kept must be settled before the wrapper is destroyed:
    // not here, but on the success path below, where the results refer to it.
    wrapper->SetKeep(false);
    return false;
  }
  SelfHealFaultInfo result{.geometry = working, .skip_check = true};
  std::vector<int> faces;
  // The result is tied to a face when the faulty surface carries exactly one. With several faces,
  // or none, it is reported as plain geometry.
  if (attached && Surf::AskFacesVector(faulty, faces) == MX_ERROR_none && faces.size() == 1) {
    MX_SURF_t faceSurf = MX_ENTITY_null;
    bool faceSense = true;
    if (Face::AskOrientedSurf(faces.front(), faceSurf, faceSense) == MX_ERROR_none) {
      result.replaces_face_surface = true;
      result.same_sense = faceSense;
    }
  }
  wrapper->SetKeep(true);
  repairedSurface = working;
  results.push_back(result);
  return true;
}

}  // namespace mendrix
