/*
 * Heals one B-curve, SP-curve, B-surface, offset, spun or swept surface and hands back new
 * geometry. CheckOptions validates the call and stores the options, Run picks the method for the
 * geometry's class, and Output sorts what was made and returns the geometries that pass the kernel
 * check. The steps share `newGeoms_`: a heal method appends to it, LoftBSurf rebuilds it and
 * Output trims it, so a geometry that is replaced has to be deleted by the step that drops it. A
 * swept surface is healed by running a second operation of the same class on its profile.
 */
#include "core/geomheal/geom_heal.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/geomheal/surface_lofter.h"
#include "core/kw/heal_wrapped_geom.h"
#include "core/kw/procedural_surfaces.h"
#include "core/simplify/recognisers/analytic_tests.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Options = MND_GEOM_heal_o_t;

// Inside the library, mesh geometry is refused elsewhere from this release.
bool SkipsCategoryCheckInside(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
// Before this release HealSwept does nothing and reports success, so the caller gets no new
// geometry.
bool HealsSweptSurfaces(int version) { return IsVersionAtLeast(version, Release(36, 0, 6)); }

// This list has to match the cases in VHL_GeomHeal::Run. A class accepted here without a case
// there would end in success with nothing made.
bool Healable(MX_CLASS_t geomClass) {
  return geomClass == MX_CLASS_bcurve || geomClass == MX_CLASS_spcurve ||
         geomClass == MX_CLASS_bsurf || geomClass == MX_CLASS_offset ||
         geomClass == MX_CLASS_swept || geomClass == MX_CLASS_spun;
}

// The swept profile is healed within half the tolerance, and kept within this share of it.
constexpr double kProfileToleranceShare = 0.5;
// With a tolerance of 0.01 the profile is healed at 0.005, and its measured deviation then has to
// be below 0.008.
constexpr double kProfileDeviationShare = 0.8;
// The samples of the old profile at which the new one is measured.
constexpr int kProfileSamplesPerSpan = 2;
constexpr int kProfileMinimumSamples = 50;
// A B-surface of too high a degree is converted within this multiple of the tolerance.
constexpr double kConversionToleranceFactor = 10.0;

// The parameters between which a curve over `interval` is cut at `corners`.
std::vector<MX_INTERVAL_t> PiecesBetween(const MX_INTERVAL_t& interval,
                                         std::vector<double> corners) {
  // `corners` is taken by value, so sorting leaves the caller's list alone. For the interval 0 to
  // 10 and corners 7 and 3 the pieces are 0 to 3, 3 to 7 and 7 to 10; without corners the whole
  // interval is the one piece. Corners should be distinct and inside the interval, since a
  // repeated one gives a piece of zero length.
  std::sort(corners.begin(), corners.end());
  std::vector<MX_INTERVAL_t> pieces;
  double start = interval.low;
  for (const double corner : corners) {
    pieces.push_back({start, corner});
    start = corner;
  }
  pieces.push_back({start, interval.high});
  return pieces;
}

// Deletes without asking whether the geometry is in use, so it is meant for pieces just made that
// nothing refers to yet.
void DeleteAll(const std::vector<MX_GEOM_t>& geoms) {
  for (const MX_GEOM_t geom : geoms) Common::DeleteEntity(geom);
}

// The B-surfaces of `surf` over the strips of `box` between the parameters in one direction; false,
// with none left behind, when one cannot be made.
bool CutSurf(MX_SURF_t surf, const MX_UVBOX_t& box, const std::vector<double>& params, bool inU,
             double tolerance, std::vector<MX_GEOM_t>& pieces) {
  const MX_INTERVAL_t range =
      inU ? MX_INTERVAL_t{box.umin, box.umax} : MX_INTERVAL_t{box.vmin, box.vmax};
  // The strips are gathered here first, so that `pieces`, which may already hold the patches of
  // other strips, gets either the full set or nothing.
  std::vector<MX_GEOM_t> made;
  for (const MX_INTERVAL_t& strip : PiecesBetween(range, params)) {
    MX_UVBOX_t stripBox = box;
    if (inU) {
      stripBox.umin = strip.low;
      stripBox.umax = strip.high;
    } else {
      stripBox.vmin = strip.low;
      stripBox.vmax = strip.high;
    }
    MX_BSURF_t piece = MX_ENTITY_null;
    // A good code with a null tag counts as a failure too.
    if (Surf::MakeBSurfTolerant(surf, stripBox, tolerance, piece) != MX_ERROR_none ||
        piece == MX_ENTITY_null) {
      DeleteAll(made);
      return false;
    }
    made.push_back(piece);
  }
  pieces.insert(pieces.end(), made.begin(), made.end());
  return true;
}

}  // namespace

int VHL_GeomHeal::CheckOptions(MX_GEOM_t geom, const Options* options,
                               bool splitAtDiscontinuities) {
  // The options are read into a copy that starts from the defaults, and `options_` is set only
  // when the reading succeeds.
  auto copy = std::make_unique<Options>(Options MND_GEOM_heal_o_defaults);
  if (!ReadOptions(options, *copy,
                   {{&Options::mnd_version, {.from = 2}},
                    &Options::tolerance,
                    &Options::remove_self_intersections,
                    &Options::remove_discontinuity,
                    &Options::angular_tolerance,
                    {&Options::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  options_ = std::move(copy);
  // Comes before the checks of the values, so the journal call is also made for options that are
  // refused below.
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddEntity("GEOM", "geom", geom);
    arguments.AddStructure(*options_);
  });
  if (const int code = OptionValues()
                           .Finite(options_->tolerance)
                           .NotNegative(options_->angular_tolerance)
                           .Refusal()) {
    return code;
  }
  // A refused geometry is thrown, while the other refusals of this method are returned as codes.
  if (const int code = CheckGeometry(geom)) throw CKWMildErrorException(code);
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, geom)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  // The members are set last, after every check has passed. The behaviour version has to be read
  // after ApplyBehaviourVersion, so that it takes account of the version in the options.
  geom_ = geom;
  splitAtDiscontinuities_ = splitAtDiscontinuities;
  behaviourVersion_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

// CheckOptions calls this before it applies the version from the options, so the behaviour tested
// here is the one in effect on entry. Zero means that the geometry can be healed.
int VHL_GeomHeal::CheckGeometry(MX_GEOM_t geom) const {
  bool compound = false;
  if (const int code = Geom::IsInBodyPart(geom, compound)) return code;
  if (compound) return MND_ERROR_compound_body;
  // The mesh check is left out only when both conditions hold: a call from inside the library and
  // a behaviour of at least 33.1.1. A call from outside is checked at every version.
  if (!IsInternalCall() || !SkipsCategoryCheckInside(BehaviourInEffect())) {
    bool mesh = false;
    if (const int code = Geom::CheckCategory(geom, mesh)) return code;
    if (mesh) return MX_ERROR_mesh_not_supported;
  }
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(geom, geomClass)) return code;
  return Healable(geomClass) ? MND_ERROR_no_errors : MND_ERROR_wrong_entity;
}

// The option alone is not enough: HealSwept asks for discontinuities to be removed but passes
// false for splitting, because it can use only a single profile.
bool VHL_GeomHeal::Splits() const {
  return options_->remove_discontinuity && splitAtDiscontinuities_;
}

int VHL_GeomHeal::Run() {
  int result = MND_ERROR_no_errors;
  switch (Common::AskEntityClass(geom_)) {
    case MX_CLASS_bcurve: result = HealBCurve(); break;
    case MX_CLASS_spcurve: result = HealSPCurve(); break;
    case MX_CLASS_bsurf: result = HealBSurf(); break;
    case MX_CLASS_offset: result = HealOffset(); break;
    case MX_CLASS_spun: result = HealSpun(); break;
    case MX_CLASS_swept: result = HealSwept(); break;
    // CheckGeometry has already refused the classes that have no case here.
    default: break;
  }
  if (result != MND_ERROR_no_errors) AttachErrorToDebugReport(result);
  return result;
}

// Has three outcomes. A heal failure is returned, with `healed` null. Any other error code puts a
// plain copy of the geometry into `newGeoms_` and returns success, again with `healed` null.
// Otherwise `healed` is the new entity, which the caller has to add itself. Callers therefore test
// `healed` and not only the code.
template <class Wrapper>
int VHL_GeomHeal::HealWrapped(Wrapper& wrapper, MX_GEOM_t& healed) {
  healed = MX_ENTITY_null;
  const int result =
      HealWrappedGeom(wrapper, options_->remove_discontinuity, options_->remove_self_intersections,
                      true, options_->angular_tolerance, options_->tolerance);
  if (result == MND_ERROR_geom_heal_failure) return result;
  if (result != MND_ERROR_no_errors) {
    MX_GEOM_t copy = MX_ENTITY_null;
    Common::CopyEntity(geom_, copy);
    newGeoms_.push_back(copy);
    return MND_ERROR_no_errors;
  }
  healed = wrapper.CreateEntity();
  return MND_ERROR_no_errors;
}

int VHL_GeomHeal::HealBCurve() {
  KW_BCurve wrapper(geom_);
  MX_GEOM_t healed = MX_ENTITY_null;
  const int result = HealWrapped(wrapper, healed);
  // Null covers both a failure and the copy that HealWrapped has already added, so nothing more
  // may be added here.
  if (healed == MX_ENTITY_null) return result;
  if (Splits()) {
    AddSplitBCurve(healed);
  } else {
    newGeoms_.push_back(healed);
  }
  return MND_ERROR_no_errors;
}

void VHL_GeomHeal::AddSplitBCurve(MX_BCURVE_t healed) {
  // The healed curve is both the whole and the curve to cut, and a cut part is already a finished
  // piece.
  AddPiecesOf(healed, healed, [](MX_BCURVE_t piece) { return piece; });
}

// Cuts `bcurve` at its tangent discontinuities, lets `piece` turn each part into the final
// geometry, and puts the pieces in place of `healed`. The two arguments differ for an SP-curve,
// where `bcurve` is the parameter-space curve of `healed`.
void VHL_GeomHeal::AddPiecesOf(MX_GEOM_t healed, MX_BCURVE_t bcurve,
                               const std::function<MX_GEOM_t(MX_BCURVE_t)>& piece) {
  std::vector<double> corners;
  // A failed search is treated like a curve without corners: the healed geometry is kept in one
  // piece.
  if (Common::FindBCurveG1Discontinuities(bcurve, corners) != MX_ERROR_none || corners.empty()) {
    newGeoms_.push_back(healed);
    return;
  }
  MX_INTERVAL_t interval{};
  Curve::AskInterval(bcurve, interval);
  std::vector<MX_GEOM_t> pieces;
  for (const MX_INTERVAL_t& stretch : PiecesBetween(interval, corners)) {
    MX_BCURVE_t part = MX_ENTITY_null;
    MX_GEOM_t made = MX_ENTITY_null;
    if (Curve::MakeBCurve(bcurve, stretch, options_->tolerance, part) == MX_ERROR_none &&
        part != MX_ENTITY_null) {
      made = piece(part);
      // The part was made but nothing was built on it, and it is not in `pieces`, so DeleteAll
      // below would miss it.
      if (made == MX_ENTITY_null) Geom::DeleteIfUnused(part);
    }
    // A stretch that cannot be made leaves the healed geometry whole, rather than with a gap.
    if (made == MX_ENTITY_null) {
      DeleteAll(pieces);
      newGeoms_.push_back(healed);
      return;
    }
    pieces.push_back(made);
  }
  newGeoms_.insert(newGeoms_.end(), pieces.begin(), pieces.end());
  // One corner already gives two pieces, so `healed` goes whenever the pieces take its place. It
  // cannot go earlier, because for a B-curve it is the very curve being cut.
  if (pieces.size() > 1) Common::DeleteEntity(healed);
}

int VHL_GeomHeal::HealSPCurve() {
  KW_SPCurve wrapper(geom_);
  MX_SPCURVE_t healed = MX_ENTITY_null;
  const int result = HealWrapped(wrapper, healed);
  if (healed == MX_ENTITY_null) return result;
  // The wrapper drops a curve of its own that it worked on, but the given one stays.
  if (wrapper.WorkingTag() != geom_) wrapper.SetCurve(healed, false);
  if (Splits()) {
    AddSplitSPCurve(healed);
  } else {
    newGeoms_.push_back(healed);
  }
  return MND_ERROR_no_errors;
}

void VHL_GeomHeal::AddSplitSPCurve(MX_SPCURVE_t healed) {
  MX_SPCURVE_form_t form{};
  // Without its form there is neither a surface nor a curve to build pieces from, so the healed
  // curve is kept whole.
  if (Common::AskSPCurve(healed, form) != MX_ERROR_none) {
    newGeoms_.push_back(healed);
    return;
  }
  // The pieces of the parameter-space curve become SP-curves on the same surface.
  AddPiecesOf(healed, form.bcurve, [&](MX_BCURVE_t basis) {
    const MX_SPCURVE_form_t pieceForm{form.surf, basis};
    MX_SPCURVE_t piece = MX_ENTITY_null;
    return MX_SPCURVE_create(&pieceForm, &piece) == MX_ERROR_none ? piece : MX_ENTITY_null;
  });
}

int VHL_GeomHeal::HealBSurf() {
  KW_BSurf wrapper(geom_);
  MX_BSURF_t healed = MX_ENTITY_null;
  // Only a heal failure leaves here. A null `healed` with a good code means that the copy is
  // already in `newGeoms_`.
  if (const int result = HealWrapped(wrapper, healed)) return result;
  if (healed != MX_ENTITY_null) {
    if (Splits()) {
      AddSplitBSurf(healed);
    } else {
      newGeoms_.push_back(healed);
    }
  }
  // The copy of a surface that no step of the heal could change goes on to be replaced too: it
  // may be degenerate where the points already lie together.
  if (!newGeoms_.empty()) LoftBSurf();
  return MND_ERROR_no_errors;
}

// Cuts in u first and then cuts each strip in v. One u corner and two v corners give two strips
// and then six patches. If the u cut fails the surface stays whole; if a v cut fails the strips
// are the result.
void VHL_GeomHeal::AddSplitBSurf(MX_BSURF_t healed) {
  std::vector<double> uCorners;
  std::vector<double> vCorners;
  if (Common::FindBSurfG1Discontinuities(healed, uCorners, vCorners) != MX_ERROR_none ||
      (uCorners.empty() && vCorners.empty())) {
    newGeoms_.push_back(healed);
    return;
  }
  const double tolerance = options_->tolerance;
  std::vector<MX_GEOM_t> strips;
  if (uCorners.empty()) {
    // Without u corners the surface itself serves as the only strip, which is why the code below
    // compares strips with `healed` before deleting them.
    strips.push_back(healed);
  } else {
    MX_UVBOX_t box{};
    Surf::AskUVBox(healed, box);
    if (!CutSurf(healed, box, uCorners, true, tolerance, strips)) {
      newGeoms_.push_back(healed);
      return;
    }
  }
  std::vector<MX_GEOM_t> patches;
  // Starts false without v corners, so the strips become the result. Otherwise the loop stops at
  // the first strip that cannot be cut.
  bool cut = !vCorners.empty();
  for (size_t i = 0; cut && i < strips.size(); ++i) {
    MX_UVBOX_t box{};
    Surf::AskUVBox(strips[i], box);
    cut = CutSurf(strips[i], box, vCorners, false, tolerance, patches);
  }
  if (cut) {
    newGeoms_.insert(newGeoms_.end(), patches.begin(), patches.end());
    // The strips were only the way to the patches.
    for (const MX_GEOM_t strip : strips) {
      if (strip != healed) Common::DeleteEntity(strip);
    }
  } else {
    // CutSurf cleans up only after the strip that failed; the patches of the strips before it are
    // deleted here.
    DeleteAll(patches);
    newGeoms_.insert(newGeoms_.end(), strips.begin(), strips.end());
  }
  // When the surface was its own only strip and could not be cut, it is the single entry and has
  // to stay. The count works because HealBSurf gets here only with `newGeoms_` empty.
  if (newGeoms_.size() > 1) Common::DeleteEntity(healed);
}

void VHL_GeomHeal::LoftBSurf() {
  // The list is taken out and built up again, with one entry going back for each surface, be it
  // the old one or its replacement.
  std::vector<MX_GEOM_t> surfs = std::exchange(newGeoms_, {});
  const double tolerance = options_->tolerance;
  for (const MX_GEOM_t surf : surfs) {
    std::vector<FaultRecord> faults;
    Geom::CheckFaults(surf, faults, kGeomCheckFaultLimit);
    // Only these two states lead to a replacement. A surface with other faults goes back
    // unchanged, and Output judges it later.
    const bool replaceable = std::any_of(faults.begin(), faults.end(), [](const auto& fault) {
      return fault.token == MX_FAULT_self_intersection || fault.token == MX_FAULT_degenerate;
    });
    if (!replaceable) {
      newGeoms_.push_back(surf);
      continue;
    }
    MX_UVBOX_t box{};
    Surf::AskUVBox(surf, box);
    MX_SURF_t converted = MX_ENTITY_null;
    // Conversion is tried before the costlier route of a loft. With a tolerance of 0.001 it may
    // use 0.01, and a converted surface is taken without the deviation check that a loft has to
    // pass.
    if (CheckBSurfForm(surf, box, tolerance * kConversionToleranceFactor, converted, false, true,
                       false)) {
      Common::DeleteEntity(surf);
      newGeoms_.push_back(converted);
      continue;
    }
    SurfaceLofter lofter(surf, tolerance, behaviourVersion_, false, {});
    const MX_SURF_t lofted =
        lofter.Loft(false) == MX_ERROR_none ? lofter.GetResult() : MX_ENTITY_null;
    // Stays false unless CheckDeviation sets it. That check compares the loft with `surf`, so the
    // old surface may be deleted only afterwards.
    bool accepted = false;
    if (lofted != MX_ENTITY_null) lofter.CheckDeviation(surf, lofted, accepted);
    if (lofted != MX_ENTITY_null && accepted) {
      Common::DeleteEntity(surf);
      newGeoms_.push_back(lofted);
    } else {
      // A refused loft would otherwise be left behind, since only `surf` goes back into the list.
      if (lofted != MX_ENTITY_null) Common::DeleteEntity(lofted);
      newGeoms_.push_back(surf);
    }
  }
}

int VHL_GeomHeal::HealOffset() {
  KW_Offset wrapper(geom_);
  wrapper.Commit();
  const double tolerance = options_->tolerance;
  StepResult crossings = StepResult::kNothingDone;
  if (options_->remove_self_intersections) {
    crossings = wrapper.CureSelfIntersections(tolerance);
    // RefreshData is tried only when the commit fails; the heal is given up when both fail, before
    // Rebuild and Repair work on the wrapper.
    if (crossings == StepResult::kChanged && !wrapper.Commit() && !wrapper.RefreshData()) {
      return MND_ERROR_geom_heal_failure;
    }
  }
  const StepResult rebuild = wrapper.Rebuild(tolerance);
  const StepResult repair = wrapper.Repair(tolerance);
  // One changed step is enough for success. When none changed anything this is a failure, and no
  // copy is made as it is for the wrapped curves and B-surfaces.
  if (crossings != StepResult::kChanged && rebuild != StepResult::kChanged &&
      repair != StepResult::kChanged) {
    return MND_ERROR_geom_heal_failure;
  }
  newGeoms_.push_back(wrapper.WorkingTag());
  return MND_ERROR_no_errors;
}

int VHL_GeomHeal::HealSpun() {
  KW_Spun wrapper(geom_);
  const double tolerance = options_->tolerance;
  StepResult crossings = StepResult::kNothingDone;
  if (options_->remove_self_intersections) crossings = wrapper.CureSelfIntersections(tolerance);
  // Rebuild and Repair both run whatever the steps before them gave; their outcomes are only
  // combined afterwards.
  const StepResult rebuild = wrapper.Rebuild(tolerance);
  const StepResult repair = wrapper.Repair(tolerance);
  const bool changed = crossings == StepResult::kChanged || rebuild == StepResult::kChanged ||
                       repair == StepResult::kChanged;
  const MX_SURF_t result = wrapper.SpunResult();
  // The wrapper's working geometry is used only when there is no spun result.
  newGeoms_.push_back(result != MX_ENTITY_null ? result : wrapper.WorkingTag());
  return changed ? MND_ERROR_no_errors : MND_ERROR_geom_heal_failure;
}

int VHL_GeomHeal::HealSwept() {
  if (!HealsSweptSurfaces(behaviourVersion_)) return MND_ERROR_no_errors;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t direction{};
  std::vector<MX_GEOM_t> profiles;
  if (Common::AskSwept(geom_, profile, direction) == MX_ERROR_none) {
    // The nested operation goes through the same checks as a call from outside, but as a library
    // call, for which the mesh check may be left out.
    VHL_GeomHeal profileHeal(Caller::kLibrary);
    Options options = MND_GEOM_heal_o_defaults;
    options.tolerance = options_->tolerance * kProfileToleranceShare;
    options.remove_self_intersections = options_->remove_self_intersections;
    options.remove_discontinuity = options_->remove_discontinuity;
    options.angular_tolerance = options_->angular_tolerance;
    if (profileHeal.CheckOptions(profile, &options, false) == MND_ERROR_no_errors &&
        profileHeal.Execute() == MND_ERROR_no_errors) {
      // The tags are copied out here, and from then on this method has to use the profiles or
      // delete them. Output is not called on the nested operation, so faults show up only when the
      // outer Output checks the swept surface.
      profileHeal.GetNewGeoms(profiles);
      profileHeal.KeepWork();
    }
  }
  MX_SURF_t swept = MX_ENTITY_null;
  // No profile means that the healing failed or made nothing, and several could not be carried by
  // one swept surface.
  if (profiles.size() == 1) {
    MX_INTERVAL_t interval{};
    Curve::AskInterval(profile, interval);
    const double deviation = MaxDeviationFromGeom(
        profile, interval, profiles.front(), kProfileSamplesPerSpan, true, kProfileMinimumSamples);
    if (deviation < options_->tolerance * kProfileDeviationShare &&
        Common::CreateSwept(profiles.front(), direction, swept) != MX_ERROR_none) {
      // Reset so that the null test below catches a failed creation together with the other
      // failures.
      swept = MX_ENTITY_null;
    }
  }
  // Every failure ends here: an unreadable swept surface, a refused or failed profile heal, a
  // count other than one, too large a deviation, or a failed creation. The profiles are still
  // unused at this point, so they are deleted.
  if (swept == MX_ENTITY_null) {
    Geom::DeleteSingles(std::vector<int>(profiles.begin(), profiles.end()));
    return MND_ERROR_geom_heal_failure;
  }
  newGeoms_.push_back(swept);
  return MND_ERROR_no_errors;
}

// Returns only the geometries that pass the kernel check. With `deleteFaulty` the others are
// deleted and dropped from `newGeoms_`; without it they stay there, but are still not counted.
void VHL_GeomHeal::Output(int& count, MX_GEOM_t*& geoms, bool deleteFaulty) {
  std::vector<MX_GEOM_t> good;
  std::vector<MX_GEOM_t> faulty;
  for (const MX_GEOM_t geom : newGeoms_) {
    int faultCount = 0;
    // A null tag, a check that fails and a reported fault all make the geometry faulty, so
    // geometry that could not be checked is not handed out.
    const bool clean = geom != MX_ENTITY_null &&
                       Geom::Check(geom, faultCount, kGeomCheckFaultLimit) == MX_ERROR_none &&
                       faultCount == 0;
    (clean ? good : faulty).push_back(geom);
  }
  if (deleteFaulty) {
    for (const MX_GEOM_t geom : faulty) {
      if (geom != MX_ENTITY_null) Common::DeleteEntity(geom);
    }
    newGeoms_ = good;
  }
  count = static_cast<int>(good.size());
  // Set first, so that a result without geometries gives a null pointer and a count of zero.
  geoms = nullptr;
  if (count > 0) Common::AllocCopy(good, geoms);
  JournalReturned(
      [&](JournalArguments& arguments) { arguments.AddEntities("GEOM", "new_geoms", good); });
}

void VHL_GeomHeal::GetNewGeoms(std::vector<MX_GEOM_t>& geoms) const { geoms = newGeoms_; }

}  // namespace mendrix

// The public entry asks for splitting at discontinuities and for faulty results to be deleted. A
// heal can therefore succeed and still return no geometry, when none of the new ones passes the
// check.
MND_ERROR_t MND_GEOM_heal(MX_GEOM_t geom, const MND_GEOM_heal_o_t* options, int* n_new_geoms,
                          MX_GEOM_t** new_geoms) {
  return mendrix::RunOperation<mendrix::VHL_GeomHeal>(
      __func__, {options, n_new_geoms, new_geoms},
      [&](auto& operation) { return operation.CheckOptions(geom, options, true); },
      [&](auto& operation) { operation.Output(*n_new_geoms, *new_geoms, true); });
}
