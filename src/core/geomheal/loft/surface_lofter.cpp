/*
 * Rebuilds a B-surface by taking its boundary isoparameter curves, cutting spikes off them and
 * lofting through sections in a schedule of attempts that ends at the first success. Loft fills
 * curves_, lengths_ and trims_ first, because the later choices read them; a side shorter than the
 * tolerance leads to the degenerate schedule, otherwise the normal one runs. The attempts share
 * profiles_, so it is cleared before the next one starts. The boundary curves last for one Loft
 * call, while profiles and guides may stay until the destructor. CheckDeviation is a separate step
 * that judges a lofted surface against the old one.
 */
#include "core/geomheal/surface_lofter.h"

#include <cmath>
#include <initializer_list>

#include <vormel/errors.h>
#include <vormel/geom.h>

#include "api/function_ref.h"
#include "api/recovery.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/fit/surface_deviation.h"
#include "core/geomheal/loft/section_slots.h"
#include "core/healutil/replacement/session_check_guard.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kBoundaryUnusable = 2;
constexpr int kAllAttemptsFailed = 1;

// Distance into the surface for a second try when the curve exactly on a boundary cannot be made.
constexpr double kIsoparamInset = 1e-8;
// A boundary curve bends this sharply only at a spike.
constexpr double kSpikeRadius = 1e-7;
// Given as the radius when there is no single minimum; it lies far above kSpikeRadius, so such a
// curve is not taken for a spiked one.
constexpr double kNoMinimumRadius = 10000.0;
constexpr double kSpikePieceTolerance = 1e-6;
// A second side this short cannot be lofted around.
constexpr double kCollapsedSideLength = 1e-7;

// Limits for the mean length of the u sides over that of the v sides; from 0.2 to 5 neither
// direction is preferred.
constexpr double kLongSidesRatio = 5.0;
constexpr double kShortSidesRatio = 0.2;
constexpr double kRadiusDominance = 500.0;
// Compares squared lengths, so 16 means that one derivative is four times as long as the other.
constexpr double kSquaredDerivativeDominance = 16.0;

constexpr double kPinchRadius = 2.5e-6;
constexpr double kPinchPlacement = 1e-11;

constexpr int kManySections = 20;
constexpr int kSomeSections = 15;
constexpr int kFewSections = 3;
constexpr int kTwoSections = 2;
constexpr int kOneSection = 1;

constexpr int kTraceLevel = 1;
constexpr int kDetailTraceLevel = 4;

// Earlier behaviour versions accept a lofted surface on its deviation alone, so their results stay
// as they were.
bool ChecksLoftedSurf(int version) { return IsVersionAtLeast(version, Release(37, 1, 3)); }

// The sides at constant u, by the order of the Side enum: 0 is kUMin and 2 is kUMax.
bool IsUSide(int side) { return side == 0 || side == 2; }

const char* DegenerateMessage(int side) {
  constexpr std::array kMessages{"uLow is degenerate\n", "vLow is degenerate\n",
                                 "uHigh is degenerate\n", "vHigh is degenerate\n"};
  return kMessages[static_cast<std::size_t>(side)];
}

// The least radius of curvature of the whole curve and where it lies, when there is just one.
double SingleMinRadius(MX_CURVE_t curve, double& param, int& status) {
  int count = 0;
  double radius = 0.0;
  param = 0.0;
  const int code = Curve::FindMinRadiusAt(curve, count, radius, param);
  if (count != 1) {
    status = kGoalNotReached;
    return kNoMinimumRadius;
  }
  status = code;
  return radius;
}

// Deletes the boundary curves however the loft ends.
class BoundaryCurvesDeletion {
 public:
  explicit BoundaryCurvesDeletion(FunctionRef<void()> deletion) : deletion_(deletion) {}
  ~BoundaryCurvesDeletion() { CleanUp(deletion_); }
  BoundaryCurvesDeletion(const BoundaryCurvesDeletion&) = delete;
  BoundaryCurvesDeletion& operator=(const BoundaryCurvesDeletion&) = delete;

 private:
  FunctionRef<void()> deletion_;
};

}  // namespace

SurfaceLofter::SurfaceLofter(MX_SURF_t surf, double tolerance, int behaviourVersion, bool useProbe,
                             const MX_UV_t& probe)
    : behaviourVersion_(behaviourVersion),
      surf_(surf),
      tolerance_(tolerance),
      useProbe_(useProbe),
      probe_(probe) {}

// The boundary curves are not deleted here, since Loft has done so on its way out; the surface in
// result_ is left to the caller.
SurfaceLofter::~SurfaceLofter() {
  CleanUp([this] {
    ClearProfiles();
    ClearGuides();
  });
}

int SurfaceLofter::Loft(bool twoSectionRetry) {
  DebugTrace(kTraceLevel, "Trying lofting\n");
  result_ = MX_ENTITY_null;
  // The lambda has a name and is declared before the guard, so it is still alive when the guard
  // calls it: locals are destroyed in reverse order.
  const auto deleteCurves = [this] { DeleteBoundaryCurves(); };
  const BoundaryCurvesDeletion deletion(deleteCurves);
  if (ExtractBoundary() != MX_ERROR_none) {
    DebugTrace(kTraceLevel, "Can't extract boundary of surf,aborting lofting\n");
    return kBoundaryUnusable;
  }
  // Must come before the sides are tested, because a trim changes the lengths that decide which
  // schedule runs.
  TrimSpikes();

  for (const Side side : {kUMin, kUMax, kVMin, kVMax}) {
    // A collapsed side has no curve and a length of 0, so any positive tolerance catches it here.
    // With a tolerance of 1e-5, a uMin of length 0 beside a vMin of 5e-6 is lofted from uMin; were
    // vMin 5e-8, the loft would be given up. The u sides come first, which settles the apex when
    // two sides are short.
    if (!(lengths_[side] < tolerance_)) continue;
    DebugTrace(kTraceLevel, "%s", DegenerateMessage(side));
    for (int other = 0; other < kSideCount; ++other) {
      if (other != side && lengths_[other] < kCollapsedSideLength) {
        DebugTrace(kTraceLevel, "Multiple degen boundaries,skipping lofting\n");
        return kBoundaryUnusable;
      }
    }
    return LoftDegenerate(side);
  }
  return LoftNormally(twoSectionRetry);
}

int SurfaceLofter::ExtractBoundary() {
  MX_UVBOX_t box{};
  Surf::AskUVBox(surf_, box);
  std::array<bool, kSideCount> collapsed{};
  Surf::SurfParams params{};
  // If the query fails, no side counts as collapsed and a curve is tried for all four.
  if (Surf::AskParamsRaw(surf_, params) == MX_ERROR_none) {
    collapsed = {
        params[0].low_bound == MX_BOUND_collapsed, params[1].low_bound == MX_BOUND_collapsed,
        params[0].high_bound == MX_BOUND_collapsed, params[1].high_bound == MX_BOUND_collapsed};
  }
  const std::array<double, kSideCount> sideParams{box.umin, box.vmin, box.umax, box.vmax};
  // The signs point inward: added at the low ends, subtracted at the high ones.
  const std::array<double, kSideCount> insets{kIsoparamInset, kIsoparamInset, -kIsoparamInset,
                                              -kIsoparamInset};
  int measured = MX_ERROR_none;
  for (int side = 0; side < kSideCount; ++side) {
    // Leaves the null curve and the zero length in place, which TrimSpikes and Loft rely on to
    // recognise such a side.
    if (collapsed[side]) continue;
    const bool inU = IsUSide(side);
    MX_CURVE_t& curve = curves_[side];
    int code = Common::MakeBSurfIsoparam(surf_, inU, sideParams[side], curve);
    if (code != MX_ERROR_none) {
      code = Common::MakeBSurfIsoparam(surf_, inU, sideParams[side] + insets[side], curve);
    }
    if (code != MX_ERROR_none) return code;
    measured = CurveLength(curve, lengths_[side]);
  }
  return measured;
}

int SurfaceLofter::CurveLength(MX_CURVE_t curve, double& length) {
  length = 0.0;
  MX_INTERVAL_t interval{};
  if (const int code = Curve::AskInterval(curve, interval)) return code;
  return Curve::FindLength(curve, interval, length);
}

void SurfaceLofter::TrimSpikes() {
  for (int side = 0; side < kSideCount; ++side) {
    if (curves_[side] == MX_ENTITY_null) continue;
    double param = 0.0;
    int status = 0;
    // The status can be ignored here, since without a single minimum the returned radius of 10000
    // passes the test.
    if (SingleMinRadius(curves_[side], param, status) >= kSpikeRadius) continue;
    TrimSpike(static_cast<Side>(side), param);
    // Measured again so that the test for degenerate sides and the choice of direction see the
    // trimmed curve.
    CurveLength(curves_[side], lengths_[side]);
  }
}

// Splits the curve at t, where it bends most sharply, and drops the shorter piece if it runs back
// along the longer one. Otherwise the curve stays whole and kGoalNotReached is returned.
int SurfaceLofter::TrimSpike(Side side, double t) {
  MX_CURVE_t& curve = curves_[side];
  MX_INTERVAL_t interval{};
  Curve::AskInterval(curve, interval);
  const MX_INTERVAL_t before{interval.low, t}, after{t, interval.high};
  double lengthBefore = 0.0, lengthAfter = 0.0;
  Curve::FindLength(curve, before, lengthBefore);
  Curve::FindLength(curve, after, lengthAfter);
  ScopedEntity pieceBefore, pieceAfter;
  Curve::MakeBCurve(curve, before, kSpikePieceTolerance, pieceBefore.Out());
  Curve::MakeBCurve(curve, after, kSpikePieceTolerance, pieceAfter.Out());

  const auto keep = [&](ScopedEntity& kept, Trim trim) {
    // `curve` refers to the entry in curves_, so the old curve is deleted before its handle is
    // overwritten, and the kept piece is released into the array that DeleteBoundaryCurves walks
    // later.
    Common::DeleteEntity(curve);
    curve = kept.Release();
    trims_[side] = trim;
    return MX_ERROR_none;
  };
  // The dropped piece must be shorter than half the other. Lengths 1 and 5 qualify, as 2.5 > 1;
  // lengths 3 and 5 do not, as 2.5 < 3, and neither piece is cut.
  if (0.5 * lengthAfter > lengthBefore && IsPieceOnCurve(pieceBefore.Get(), pieceAfter.Get())) {
    return keep(pieceAfter, Trim::kKeptAfter);
  }
  if (0.5 * lengthBefore > lengthAfter && IsPieceOnCurve(pieceAfter.Get(), pieceBefore.Get())) {
    return keep(pieceBefore, Trim::kKeptBefore);
  }
  if (!(lengthBefore < 0.5 * lengthAfter) && !(lengthAfter < 0.5 * lengthBefore)) {
    DebugTrace(kTraceLevel, "Very long spike in curve,not trimming\n");
  }
  return kGoalNotReached;
}

// The far end of the piece is not tested: it is where the spike turns.
bool SurfaceLofter::IsPieceOnCurve(MX_CURVE_t piece, MX_CURVE_t other) const {
  constexpr int kProbes = 4;
  MX_INTERVAL_t interval{};
  Curve::AskInterval(piece, interval);
  for (int k = 0; k < kProbes; ++k) {
    MX_VECTOR_t position{};
    // The probes lie at 0, 1/4, 1/2 and 3/4 of the piece's interval.
    Curve::Eval(piece, interval.low + k * (interval.high - interval.low) / kProbes, position);
    double distance = 0.0;
    // A distance that cannot be had counts as off the curve, so in doubt nothing is trimmed.
    if (Geom::DistanceToPosition(other, position, distance) != MX_ERROR_none ||
        distance > tolerance_) {
      return false;
    }
  }
  return true;
}

int SurfaceLofter::DeleteBoundaryCurves() {
  for (const MX_CURVE_t curve : curves_) {
    if (curve != MX_ENTITY_null) Common::DeleteEntity(curve);
  }
  return MX_ERROR_none;
}

// The apex is the degenerate side; the profiles run from it to the opposite side, and the sides
// of the other direction guide them.
int SurfaceLofter::LoftDegenerate(Side side) {
  const bool inU = IsUSide(side);
  // Sides two apart in the enum face each other: for kVMax, (3 + 2) % 4 is 1, kVMin.
  const Side opposite = static_cast<Side>((side + 2) % kSideCount);
  const bool fromHighEnd = side == kUMax || side == kVMax;
  // The guides are made once and serve both section counts; only the profiles are cleared between
  // them.
  MakeGuides(!inU);
  MX_UVBOX_t box{};
  Surf::AskUVBox(surf_, box);
  const double low = inU ? box.umin : box.vmin, high = inU ? box.umax : box.vmax;

  int outcome = kAllAttemptsFailed;
  bool madeSections = false;
  for (const int count : {kManySections, kOneSection}) {
    if (count == kOneSection) ClearProfiles();
    DebugTrace(kTraceLevel, "Trying degen lofting\n");
    SectionSlots slots(count);
    const std::span<MX_CURVE_t> sections = slots.Curves();
    // Without memory the span is empty and the loop below does not run, so this failure code has
    // to be set beforehand.
    int made = slots.Exists() ? MX_ERROR_none : MX_ERROR_failed;
    for (int k = 1; k <= static_cast<int>(sections.size()); ++k) {
      // Dividing by count + 1 keeps sections off both ends: one section lies halfway, and 20 lie
      // 1/21 of the range apart. Counting starts at the apex, so from a high end on 0 to 1 the
      // first of 20 is at 20/21.
      const double step = k * (high - low) / (count + 1);
      made = Common::MakeBSurfIsoparam(surf_, inU, fromHighEnd ? high - step : low + step,
                                       sections[k - 1]);
    }
    madeSections = made == MX_ERROR_none;
    if (!madeSections) {
      outcome = made;
      continue;
    }
    outcome = kAllAttemptsFailed;
    const int profiled = MakeApexProfiles(side, curves_[opposite], count, sections);
    // Fewer than three profiles out of 20 sections are not worth lofting, even if profiling
    // reported success; the single section is tried next.
    if (count == kManySections && profiles_.size() < 3) continue;
    if (profiled == MX_ERROR_none && LoftThroughSections() == MX_ERROR_none) return MX_ERROR_none;
  }
  // The flag now tells of the single-section round, the last to run. This last resort starts with
  // fresh profiles and guides and is given only the apex side and the opposite curve, no sections
  // between.
  if (madeSections) {
    ClearProfiles();
    ClearGuides();
    MakeGuides(!inU);
    if (MakeApexProfilesSimple(side, curves_[opposite]) == MX_ERROR_none &&
        LoftThroughSections() == MX_ERROR_none) {
      return MX_ERROR_none;
    }
  }
  return outcome;
}

SurfaceLofter::SectionMode SurfaceLofter::ChooseSectionMode() const {
  if (useProbe_) return ChooseLoftDirection(probe_);
  // Loft has already turned away sides shorter than the tolerance, so with a positive tolerance
  // the divisor is not zero. Mean lengths of 12 and 2 give 6, which is above 5 and selects
  // kAcrossU.
  const double ratio =
      ((lengths_[kUMin] + lengths_[kUMax]) / 2) / ((lengths_[kVMin] + lengths_[kVMax]) / 2);
  if (ratio > kLongSidesRatio) return SectionMode::kAcrossU;
  if (ratio < kShortSidesRatio) return SectionMode::kAcrossV;
  return SectionMode::kEither;
}

int SurfaceLofter::LoftNormally(bool twoSectionRetry) {
  struct Loop {
    bool inU;
    std::array<int, 2> counts;
  };
  struct Schedule {
    std::array<Loop, 2> loops;
    bool fallback;  // the two boundaries of the first loop's direction alone
  };
  // Matters only when neither direction is preferred and both u sides are untrimmed; the other
  // schedules have fixed counts.
  const int fewOrTwo = twoSectionRetry ? kTwoSections : kFewSections;
  const bool uSidesWhole = trims_[kUMin] == Trim::kNone && trims_[kUMax] == Trim::kNone;
  const bool vSidesWhole = trims_[kVMin] == Trim::kNone && trims_[kVMax] == Trim::kNone;
  Schedule schedule{};
  // The mode sets which direction goes first, and the second loop tries the other. With kEither,
  // sections at constant v lead, unless a u side was trimmed while both v sides are whole.
  switch (ChooseSectionMode()) {
    case SectionMode::kAcrossU:
      schedule = {{{{true, {kManySections, kFewSections}}, {false, {kManySections, kFewSections}}}},
                  true};
      break;
    case SectionMode::kAcrossV:
      schedule = {{{{false, {kManySections, kFewSections}}, {true, {kManySections, kFewSections}}}},
                  true};
      break;
    case SectionMode::kEither:
      if (uSidesWhole) {
        schedule = {{{{false, {kManySections, fewOrTwo}}, {true, {kManySections, fewOrTwo}}}},
                    false};
      } else if (vSidesWhole) {
        schedule = {
            {{{true, {kManySections, kFewSections}}, {false, {kSomeSections, kFewSections}}}},
            false};
      } else {
        schedule = {
            {{{false, {kManySections, kTwoSections}}, {true, {kManySections, kTwoSections}}}},
            false};
      }
      break;
  }

  // The pair is fixed by the first loop and is used after the second one too. With kAcrossU the
  // order is thus 20 and 3 sections at constant u, the two u boundaries, 20 and 3 sections at
  // constant v, then the u boundaries again.
  const bool fallbackInU = schedule.loops[0].inU;
  const MX_CURVE_t fallbackFirst = curves_[fallbackInU ? kUMin : kVMin];
  const MX_CURVE_t fallbackSecond = curves_[fallbackInU ? kUMax : kVMax];
  int outcome = kAllAttemptsFailed;
  for (std::size_t loop = 0; loop < schedule.loops.size(); ++loop) {
    if (loop > 0) ClearProfiles();
    bool madeSections = false;
    for (std::size_t attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) ClearProfiles();
      outcome =
          TrySections(schedule.loops[loop].inU, schedule.loops[loop].counts[attempt], madeSections);
      if (outcome == MX_ERROR_none) return MX_ERROR_none;
    }
    // TrySections resets the flag each time, so it tells whether the second, smaller count got its
    // sections; if not, the boundaries alone are not tried.
    if (schedule.fallback && madeSections) {
      ClearProfiles();
      if (MakeBoundaryProfiles(fallbackFirst, fallbackSecond) == MX_ERROR_none &&
          LoftThroughSections() == MX_ERROR_none) {
        return MX_ERROR_none;
      }
      outcome = kAllAttemptsFailed;
    }
  }
  return outcome;
}

// One attempt: 0 when it lofted, the code of the sections when they could not be made, else 1.
int SurfaceLofter::TrySections(bool inU, int count, bool& madeSections) {
  // Holds the sections until return, so they outlast the wires' making and the loft, and are
  // deleted on each way out.
  SectionSlots slots(count);
  madeSections = false;
  if (!slots.Exists()) return MX_ERROR_failed;
  const std::span<MX_CURVE_t> sections = slots.Curves();
  if (const int code = MakeIsoSections(count, sections, inU)) return code;
  madeSections = true;
  if (MakeSectionWires(count, sections) == MX_ERROR_none &&
      LoftThroughSections() == MX_ERROR_none) {
    return MX_ERROR_none;
  }
  return kAllAttemptsFailed;
}

SurfaceLofter::SectionMode SurfaceLofter::ChooseLoftDirection(const MX_UV_t& probe) const {
  ScopedEntity uIsoparam, vIsoparam;
  // Without both curves there is nothing to compare, so neither direction is preferred.
  if (Common::MakeBSurfUIsoparam(surf_, probe.u, uIsoparam.Out()) != MX_ERROR_none ||
      Common::MakeBSurfVIsoparam(surf_, probe.v, vIsoparam.Out()) != MX_ERROR_none) {
    return SectionMode::kEither;
  }
  double param = 0.0;
  int uStatus = 0, vStatus = 0;
  const double uRadius = SingleMinRadius(uIsoparam.Get(), param, uStatus);
  const double vRadius = SingleMinRadius(vIsoparam.Get(), param, vStatus);
  uIsoparam.Reset();
  vIsoparam.Reset();

  const auto byDerivatives = [&] {
    std::array<MX_VECTOR_t, 6> values{};
    {
      // The inner block ends the guard as soon as the evaluation is done.
      const SessionCheckGuard noSelfIntCheck(false, false, true, false);
      Surf::EvalDerivs(surf_, probe, values.data(), 2);
    }
    // The two vectors that follow the position.
    const double a = LengthSquared(values[1]), b = LengthSquared(values[2]);
    // Derivatives of length 5 and 1 give 25 > 16 and so kAcrossU; lengths 3 and 1 give 9 and leave
    // the choice open.
    if (a > kSquaredDerivativeDominance * b) return SectionMode::kAcrossU;
    if (b > kSquaredDerivativeDominance * a) return SectionMode::kAcrossV;
    return SectionMode::kEither;
  };
  const bool uFound = uStatus != kGoalNotReached, vFound = vStatus != kGoalNotReached;
  if (uStatus == MX_ERROR_none && vStatus == MX_ERROR_none) {
    // The curve that bends far more sharply is avoided as a section. If the one at constant u has
    // a radius of 0.01 and the one at constant v has 6, then 6 > 500 * 0.01 and sections at
    // constant v go first.
    if (vRadius > kRadiusDominance * uRadius) return SectionMode::kAcrossV;
    if (uRadius > kRadiusDominance * vRadius) return SectionMode::kAcrossU;
    return byDerivatives();
  }
  // Where just one curve has a single least radius, sections follow the direction of the other.
  if (!uFound && vFound) return SectionMode::kAcrossU;
  if (uFound && !vFound) return SectionMode::kAcrossV;
  // Reached when neither curve has a single minimum, or when both do but a query returned an
  // error.
  return byDerivatives();
}

int SurfaceLofter::CheckDeviation(MX_SURF_t old, MX_SURF_t lofted, bool& accepted) {
  accepted = false;
  const double deviation = BSurfKnotGridDeviationFromGeom(old, lofted, behaviourVersion_, nullptr);
  // A deviation equal to the tolerance still passes. A refusal also returns 0, so callers must
  // read `accepted`.
  if (deviation > tolerance_) {
    DebugTrace(kTraceLevel, "Lofted surf away from original surf by %f,skipping\n", deviation);
    return MX_ERROR_none;
  }
  accepted = true;
  DebugTrace(kDetailTraceLevel, "Lofted surf deviates by %f\n", deviation);
  if (ChecksLoftedSurf(behaviourVersion_)) {
    // The pinch test runs only on a surface that the kernel's check has passed.
    accepted = IsGeomFaultFree(lofted) && HasOnlyEndPinches(lofted);
  }
  return MX_ERROR_none;
}

// A lofted surface may pinch only where a side of it collapses.
bool SurfaceLofter::HasOnlyEndPinches(MX_SURF_t surf) const {
  int count = 0;
  std::array<double, 2> radii{};
  std::array<MX_UV_t, 2> params{};
  if (Surf::FindMinRadii(surf, count, radii, nullptr, &params) != MX_ERROR_none) return false;
  if (count == 0) return true;
  // Only the size counts, so a radius of -1e-6 is a pinch as much as 1e-6.
  const auto isPinch = [&](int i) { return std::abs(radii[i]) < kPinchRadius; };
  bool anyPinch = false;
  // The arrays hold two entries, so a larger count must not carry the index past them.
  for (int i = 0; i < count && i < 2; ++i) anyPinch = anyPinch || isPinch(i);
  if (!anyPinch) return true;

  std::array<bool, 2> uCollapsed{}, vCollapsed{};
  MX_UVBOX_t box{};
  if (Surf::AskDegenerateBounds(surf, uCollapsed, vCollapsed, &box) != MX_ERROR_none) return false;
  // With no collapsed side, no place is left where a pinch is allowed.
  if (!uCollapsed[0] && !uCollapsed[1] && !vCollapsed[0] && !vCollapsed[1]) return false;
  const auto onCollapsedEnd = [&](const MX_UV_t& uv) {
    // The match is tight: with the low u end collapsed at 0, a pinch at u = 0 passes for any v,
    // but one at u = 1e-9 does not.
    const auto near = [](double a, double b) { return std::abs(a - b) <= kPinchPlacement; };
    return (uCollapsed[0] && near(uv.u, box.umin)) || (uCollapsed[1] && near(uv.u, box.umax)) ||
           (vCollapsed[0] && near(uv.v, box.vmin)) || (vCollapsed[1] && near(uv.v, box.vmax));
  };
  // The first entry has to be a pinch on a collapsed end; the second is held to its place only if
  // it is a pinch itself.
  if (!isPinch(0) || !onCollapsedEnd(params[0])) return false;
  if (count > 1 && isPinch(1) && !onCollapsedEnd(params[1])) return false;
  return true;
}

}  // namespace mendrix
