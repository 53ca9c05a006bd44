/*
 * Rebuilds curves and surfaces whose stored data contradicts itself, with one fault class for each
 * kind of geometry. Detect gathers the data into members, either a cache of the B-geometry or the
 * kernel's definition form, and in some classes corrects it there. Fix then creates new geometry
 * from those members and puts it in the results, so it relies on Detect having run. In the offset
 * and spun cases the new base geometry stays in a scoped holder until the surface built on it
 * exists, and is released just then.
 */
#include "core/geomheal/faults/corrupt_state_faults.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/bform.h>
#include <vormel/errors.h>
#include <vormel/surface.h>

#include "api/recovery.h"
#include "core/fit/curve_deviation.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/vectors.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The first and last control points count as one point when their weights agree this closely,
// besides their positions.
constexpr double kCloseWeights = 1e-8;
constexpr double kUnitDotProduct = 1e-8;
// Stands for the deviation of an attempt that was not measured; it is large so that the attempt
// fails the comparison with the tolerance.
constexpr double kUnmeasuredDeviation = 1000.0;
constexpr int kEndKnotDeviationSamples = 50;
// The attempts of the knot insertion: k = 1, 11, 21, ... below 100.
constexpr int kFirstKnotAttempt = 1;
// With this step k takes the values 1, 11, 21 up to 91, which makes ten attempts at the most.
constexpr int kKnotAttemptStep = 10;
constexpr int kKnotAttemptLimit = 100;
// Both shares are taken of the length of the end span and divided by k. On a first span from 0 to
// 1 the first attempt puts knots at 0.05 and 0.1, the second (k = 11) at about 0.0045 and 0.0091,
// so later attempts disturb a shorter stretch of the curve.
constexpr double kNearEndKnot = 0.05;
constexpr double kFarEndKnot = 0.1;
// Two meetings of the profile with the axis this far apart in its interval mark the part to spin.
constexpr double kLeastSpunShare = 0.8;

// The context is dereferenced without a test, so the factories below must be given a non-null one.
template <class Fault>
std::unique_ptr<Self_Heal_Fault> Create(const SelfHealFaultContext* context) {
  return std::make_unique<Fault>(*context);
}

// The cache belongs to the local wrapper, so the caller gets a copy that outlives it.
std::unique_ptr<BCurveCache> CacheOf(MX_BCURVE_t bcurve) {
  KW_BCurve wrapper(bcurve);
  wrapper.LoadCache();
  return std::make_unique<BCurveCache>(*wrapper.Cache());
}

// The multiplicities of the knots near the start (the nearer first) and near the end (the
// farther first) that turn a clamped curve of the degree into a periodic one.
std::array<int, 4> EndKnotMultiplicities(int degree) {
  // From degree 2 upwards the two numbers at either end add up to the degree: 1 + 1 for degree 2,
  // 1 + 2 for degree 3, 2 + 3 for degree 5. The end side mirrors the start side.
  if (degree == 2) return {1, 1, 1, 1};
  if (degree == 3) return {1, 2, 2, 1};
  return {2, degree - 2, degree - 2, 2};
}

}  // namespace

std::unique_ptr<Self_Heal_Fault> CreateCorruptBCurveFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_state_corrupt_bcurve>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptSPCurveFault(const SelfHealFaultContext* context) {
  return Create<self_heal_state_corrupt_spcurve>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptBSurfFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_state_corrupt_bsurf>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptOffsetSurfFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_fault_state_corrupt_offset_surf>(context);
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptSpunSurfFault(const SelfHealFaultContext* context) {
  return Create<Self_Heal_state_corrupt_spun_surf>(context);
}

Self_Heal_state_corrupt_bcurve::Self_Heal_state_corrupt_bcurve(const SelfHealFaultContext& context)
    : Self_Heal_Fault(context), cache(CacheOf(fault.entity1)) {}

// The true result does not depend on what the analysis finds; its outcome lies in the cache, from
// which Fix builds the curve.
bool Self_Heal_state_corrupt_bcurve::Detect() {
  AnalyseEnds();
  return true;
}

bool Self_Heal_state_corrupt_bcurve::Fix() {
  results = {{.geometry = CreateBCurveFromCache(*cache)}};
  return true;
}

void Self_Heal_state_corrupt_bcurve::AnalyseEnds() {
  const MX_BCURVE_t curve = fault.entity1;
  MX_INTERVAL_t range{};
  bool periodic = false, closed = false;
  std::array<MX_VECTOR_t, 2> start{}, end{};
  // When the ends cannot be evaluated the cache stays as it was loaded, and Fix works from that.
  if (Curve::AskParamForm(curve, range, periodic, closed) != MX_ERROR_none ||
      Curve::EvalWithDerivative(curve, range.low, start) != MX_ERROR_none ||
      Curve::EvalWithDerivative(curve, range.high, end) != MX_ERROR_none) {
    return;
  }
  // The gap is kept squared, so both limits it is compared with are squared as well.
  const double gapSquared = DistanceSquared(start[0], end[0]);
  const bool meet = gapSquared < kLinearResolutionSquared;
  // The tangents agree only when they point the same way: a curve that turns back at its seam is
  // not smooth there.
  const bool sameWay = Dot(start[1], end[1]) > 0.0;
  bool parallel = false, parallelWithin = false;
  // The exact test and the one within the angular tolerance are kept apart: the first allows the
  // periodic flag to be set as it is, the second calls for extra knots.
  const bool tested = Common::IsVectorParallel(start[1], end[1], parallel) == MX_ERROR_none;
  Common::AreVectorsParallelWithin(start[1], end[1], angular_tolerance, parallelWithin);
  const bool agree = parallel && sameWay;
  const bool agreeWithin = parallelWithin && sameWay;

  // For a curve whose ends meet: periodic when the tangents agree, else made periodic by knots
  // when they nearly do, else not periodic.
  const auto settlePeriodic = [&] {
    if (agree) {
      cache->periodic = true;
    } else if (agreeWithin) {
      InsertKnotsAtClosedEnds();
    } else {
      cache->periodic = false;
    }
  };
  const auto settleClosed = [&] {
    // Nothing is touched when the parallel test failed, or when the periodic flag already says
    // what the tangents say.
    if (!tested || agree == cache->periodic) return;
    settlePeriodic();
  };

  // The flag and the ends agree here. An open curve needs no more work; for a closed one the
  // periodic flag is still to be compared with the tangents.
  if (meet == closed) {
    if (closed) settleClosed();
  } else if (meet) {
    cache->closed = true;
    cache->periodic = false;
    if (tested) settlePeriodic();
    cache->periodic = std::abs(Dot(start[1], end[1]) - 1.0) < kUnitDotProduct;
  } else if (gapSquared >= tolerance * tolerance) {
    cache->closed = cache->periodic = false;
  } else {
    // Clamping works on a kernel curve and not on the cache, so a temporary curve is made, clamped
    // and read back before its polygon is closed. The temporary can go once the cache has been
    // loaded from it. Rational curves skip this and keep their poles.
    ScopedEntity made(CreateBCurveFromCache(*cache));
    if (made && !cache->rational) {
      if (Common::ClampBCurveKnots(made.Get()) != MX_ERROR_none) return;
      cache = CacheOf(made.Get());
      made.Reset();
      cache->ClosePolygon();
    }
    settleClosed();
  }
}

bool Self_Heal_state_corrupt_bcurve::InsertKnotsAtClosedEnds() {
  if (!cache->closed || cache->periodic) return false;
  if (!cache->knots.IsClamped() || cache->points.empty()) return true;
  const ControlPoint& first = cache->points.front();
  const ControlPoint& last = cache->points.back();
  // The end control points must coincide in position and weight, since the unclamping below joins
  // the curve to itself there.
  if (DistanceSquared(first.Position(), last.Position()) > kLinearResolutionSquared ||
      !(std::abs(first.w - last.w) < kCloseWeights)) {
    return true;
  }

  const MX_BCURVE_t curve = fault.entity1;
  MX_INTERVAL_t interval{};
  Curve::AskInterval(curve, interval);
  // The count before the change is the measure for each attempt: the new curve may have as many
  // faults as the old one, but not more.
  const int faultsBefore = CountGeomFaults(curve);
  ScopedEntity made;
  double deviation = kUnmeasuredDeviation;
  for (int k = kFirstKnotAttempt; k < kKnotAttemptLimit; k += kKnotAttemptStep) {
    // A later attempt starts from the faulty curve again; otherwise the knots of the attempt
    // before would still be in the cache.
    if (k > kFirstKnotAttempt) cache = CacheOf(curve);
    const std::vector<KnotRecord>& knots = cache->knots.knots;
    const int order = cache->Degree() + 1;
    // A clamped end has a knot of multiplicity degree + 1. Two distinct knots are needed, because
    // the lengths of the first and last spans are read from the neighbours of the end knots.
    if (knots.size() >= 2 && knots.front().multiplicity == order &&
        knots.back().multiplicity == order) {
      const double t0 = knots.front().value, s0 = knots[1].value - t0;
      const double t1 = knots.back().value, s1 = t1 - knots[knots.size() - 2].value;
      // For knots from 0 to 1 without inner ones, the first attempt gives 0.05, 0.1, 0.9 and 0.95.
      // The places rise in the same order as the multiplicities are listed.
      const std::array<double, 4> places{t0 + (kNearEndKnot / k) * s0, t0 + (kFarEndKnot / k) * s0,
                                         t1 - (kFarEndKnot / k) * s1, t1 - (kNearEndKnot / k) * s1};
      const std::array<int, 4> multiplicities = EndKnotMultiplicities(cache->Degree());
      for (std::size_t i = 0; i < places.size(); ++i) {
        // For degree 1 the two middle multiplicities are -1, and those places are skipped.
        if (multiplicities[i] > 0) cache->InsertKnot(places[i], multiplicities[i]);
      }
      // The unclamping comes after the insertions, as the new knots are what confines the change
      // of shape to the ends.
      cache->UnclampToPeriodic();
    }
    made.Reset(CreateBCurveFromCache(*cache));
    if (!made) break;
    const int faultsNow = CountGeomFaults(made.Get());
    // A count of -1 has to be refused by name, because as a number it would look like fewer faults
    // than before. The deviation is measured over the interval of the faulty curve.
    deviation =
        faultsNow > faultsBefore || faultsNow == -1
            ? kUnmeasuredDeviation
            : MaxDeviationFromGeom(curve, interval, made.Get(), kEndKnotDeviationSamples, false, 0);
    if (deviation <= tolerance) break;
  }
  return made && deviation < tolerance;
}

Self_Heal_state_corrupt_bsurf::Self_Heal_state_corrupt_bsurf(const SelfHealFaultContext& context)
    : Self_Heal_Fault(context), cache(std::make_unique<BSurfCache>(fault.entity1)) {}

bool Self_Heal_state_corrupt_bsurf::Detect() {
  // Each direction is handled by itself: a surface closed in u alone loses its two u flags and
  // keeps those of v. The periodic flag goes too, as a periodic direction is by nature closed.
  if (cache->uClosed) cache->uClosed = cache->uPeriodic = false;
  if (cache->vClosed) cache->vClosed = cache->vPeriodic = false;
  return true;
}

bool Self_Heal_state_corrupt_bsurf::Fix() {
  // The wrapper is made on the faulty surface, but the new entity takes its data from the
  // corrected cache.
  results = {{.geometry = KW_BSurf(fault.entity1).CreateEntity(cache.get())}};
  return true;
}

bool Self_Heal_fault_state_corrupt_offset_surf::Detect() {
  // Offsets of other surface classes are turned down, since Fix approximates a B-surface. The
  // base, the distance and the parameter box are kept for it.
  if (Common::AskOffset(fault.entity1, underlying, offsetDistance) != MX_ERROR_none ||
      Common::AskEntityClass(underlying) != MX_CLASS_bsurf) {
    return false;
  }
  MX_SURF_ask_uvbox(underlying, &uvBox);
  return true;
}

bool Self_Heal_fault_state_corrupt_offset_surf::Fix() {
  ScopedSingleGeomTag approximation;
  double deviation = 0.0;
  bool unused = false;
  // The smoothing and C1 continuity are asked for because an offset moves points along the surface
  // normal, which a crease in the base would make jump.
  if (Surf::MakeBSurf(underlying, uvBox, tolerance, MX_BFORM_SMOOTHING_enforced, MX_CONTINUITY_c1,
                      approximation.Out(), deviation, unused) != MX_ERROR_none ||
      !approximation) {
    return false;
  }
  const MX_OFFSET_form_t form{.base = approximation.Get(), .distance = offsetDistance};
  MX_OFFSET_t offset = MX_ENTITY_null;
  if (MX_OFFSET_create(&form, &offset) != MX_ERROR_none || offset == MX_ENTITY_null) return false;
  // The offset now refers to the approximation, so the holder must let go of it. On the failure
  // paths above it is still held.
  approximation.Release();
  results.push_back({.geometry = offset});
  return true;
}

bool self_heal_state_corrupt_spcurve::Detect() {
  // A form that cannot be read, or one without a surface, counts as having no basis.
  const MX_CURVE_t basis = MX_SPCURVE_ask(fault.entity1, &spcurveData) == MX_ERROR_none &&
                                   spcurveData.surf != MX_ENTITY_null
                               ? spcurveData.bcurve
                               : MX_ENTITY_null;
  if (basis != MX_ENTITY_null) {
    // The basis gets a heal of its own with the limits of this fault, unattached.
    const SelfHealOptions options{.geometry = basis,
                                  .remove_discontinuity = true,
                                  .remove_self_intersections = true,
                                  .fix_degeneracies = true,
                                  .fix_corrupt_state = true,
                                  .force_attach = false,
                                  .kernel_self_int_repair = kernel_self_int_repair,
                                  .angular_tolerance = angular_tolerance,
                                  .tolerance = tolerance,
                                  .version = version,
                                  .use_fault = false};
    MX_BCURVE_t healed = MX_ENTITY_null;
    if (auto healer = SelfHealFactory::Create(&options)) {
      std::vector<SelfHealFaultInfo>& made = healer->results;
      int dimension = 0;
      // Exactly one curve can take the place of the basis, and its vertices must have dimension 2,
      // because an SP-curve's basis runs in the (u, v) space of its surface.
      if (healer->FindFaults(false) && made.size() == 1 &&
          Common::AskBCurveVertexDim(made.front().geometry, dimension) == MX_ERROR_none &&
          dimension == 2) {
        // Taken out of the results, so that the healer leaves it alive.
        healed = made.front().geometry;
        made.clear();
      } else {
        for (const SelfHealFaultInfo& result : made) {
          // The basis itself may be among the results; it still belongs to the faulty SP-curve and
          // must not be deleted with the rest.
          if (result.geometry != basis && result.geometry != MX_ENTITY_null) {
            Geom::DeleteSingle(result.geometry);
          }
        }
        made.clear();
      }
    }
    if (healed != MX_ENTITY_null) {
      spcurveData.bcurve = healed;
      return true;
    }
  }

  // A basis with corners is healed and split as a geometry heal does it.
  std::vector<double> corners;
  if (Common::FindBCurveG1Discontinuities(basis, corners) != MX_ERROR_none || corners.empty()) {
    return false;
  }
  VHL_GeomHeal heal(Caller::kLibrary);
  const MND_GEOM_heal_o_t options{.o_t_version = 3,
                                  .mnd_version = 0,
                                  .tolerance = tolerance,
                                  .remove_self_intersections = MX_LOGICAL_true,
                                  .remove_discontinuity = MX_LOGICAL_true,
                                  .angular_tolerance = angular_tolerance,
                                  .thread_safety_policy = MND_thread_safety_chain};
  std::vector<MX_GEOM_t> made;
  if (heal.CheckGeometry(basis) == MND_ERROR_no_errors &&
      heal.CheckOptions(basis, &options, false) == MND_ERROR_no_errors &&
      heal.Execute() == MND_ERROR_no_errors) {
    heal.GetNewGeoms(made);
  }
  // Several pieces cannot serve as one basis, so they are deleted and the basis becomes null.
  // Detect still returns true then, and Fix is the one to refuse.
  spcurveData.bcurve = made.size() == 1 ? made.front() : MX_ENTITY_null;
  if (made.size() > 1) Geom::DeleteSinglesArray(static_cast<int>(made.size()), made.data());
  return true;
}

// The result is an SP-curve: the healer's post-step puts it on the fin in place of the old one.
bool self_heal_state_corrupt_spcurve::Fix() {
  if (spcurveData.bcurve == MX_ENTITY_null) return false;
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  if (MX_SPCURVE_create(&spcurveData, &spcurve) != MX_ERROR_none || spcurve == MX_ENTITY_null) {
    return false;
  }
  results = {{.geometry = spcurve}};
  return true;
}

bool Self_Heal_state_corrupt_spun_surf::Detect() {
  return MX_SPUN_ask(fault.entity1, &spunData) == MX_ERROR_none;
}

bool Self_Heal_state_corrupt_spun_surf::Fix() {
  // The axis is turned into a line curve so that the kernel can intersect it with the profile. The
  // lambda fills the member before the holder takes the tag.
  const ScopedEntity line = [&] {
    Common::CreateLine(spunData.axis.location, spunData.axis.direction, axisLine);
    return ScopedEntity(axisLine);
  }();
  const MX_CURVE_t profile = spunData.profile;
  MX_INTERVAL_t whole{};
  std::vector<double> onProfile, onAxis;
  // One or two meetings can be resolved; with none there is nothing to cut at, and with more the
  // part to keep is not clear.
  if (!line || Curve::AskInterval(profile, whole) != MX_ERROR_none ||
      Curve::IntersectCurve(profile, line.Get(), onProfile, onAxis) != MX_ERROR_none ||
      onProfile.empty() || onProfile.size() > 2) {
    return false;
  }
  MX_INTERVAL_t kept{};
  if (onProfile.size() == 1) {
    const double t = onProfile.front();
    // The longer part is kept. On a profile from 0 to 10 a meeting at 7 keeps 0 to 7, and one at 2
    // keeps 2 to 10; a meeting exactly in the middle keeps the lower part.
    kept = whole.high - t <= t - whole.low ? MX_INTERVAL_t{whole.low, t}
                                           : MX_INTERVAL_t{t, whole.high};
  } else {
    const auto [low, high] = std::minmax(onProfile[0], onProfile[1]);
    // On a profile from 0 to 10, meetings at 0.5 and 9.5 span 0.9 of it and are accepted, while
    // meetings at 3 and 8 span 0.5 and are refused. The meetings come in no assumed order, hence
    // the minmax.
    if ((high - low) / (whole.high - whole.low) < kLeastSpunShare) return false;
    kept = {low, high};
  }
  ScopedSingleGeomTag trimmed;
  if (Curve::MakeBCurve(profile, kept, tolerance, trimmed.Out()) != MX_ERROR_none || !trimmed) {
    return false;
  }
  spunData.profile = trimmed.Get();
  MX_SURF_t spun = MX_ENTITY_null;
  if (MX_CURVE_spin(trimmed.Get(), spunData.axis, &spun) != MX_ERROR_none ||
      spun == MX_ENTITY_null) {
    return false;
  }
  // The spun surface is built on the trimmed profile, which must therefore outlive the holder.
  trimmed.Release();
  results.push_back({.geometry = spun});
  return true;
}

}  // namespace mendrix
