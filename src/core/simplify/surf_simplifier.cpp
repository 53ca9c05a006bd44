/*
 * Judges fitted candidates and turns the chosen one into a kernel surface. SelectCandidate goes
 * through the list once, weighing mean deviations with penalties that depend on CandidateFitsSize,
 * and stops at a nearly exact candidate of fitting size; EndsChoice tells in advance which
 * candidate does that. CreateSurf then builds the surface, and is the only step here that makes
 * kernel geometry. The version given at construction sets how large a candidate may be and how the
 * penalties count.
 */
#include "core/simplify/surf_simplifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/sampled/candidates.h"
#include "kernel/common/analytic.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kDefaultFineTolerance = 1e-11;
constexpr double kLeastFineTolerance = 1e-11;
constexpr double kStrictAngleLimit = 0.0436332313;  // 2.5 degrees
constexpr double kLooseAngleLimit = 0.01745329252;  // 1 degree
constexpr double kSmallestSize = 0.01;
constexpr double kLeastTorusRatio = 0.05;
constexpr double kSameClassMargin = 0.01;  // a length, not a fraction
constexpr double kLooseFitPenalty = 10.0;
constexpr double kMisfitPenalty = 100.0;

bool PenalisesChoice(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }
// Samples of size 3 admit a cylinder of radius 70 with factor 40 (limit 120) but not with factor
// 20 (limit 60).
double SizeFactor(int version) {
  return IsVersionAtLeast(version, Release(35, 0, 5)) ? 40.0 : 20.0;
}

// Neither vanishing nor beyond the model.
bool IsUsableRadius(double radius) {
  // A negative radius or a NaN fails the first comparison, which is why a torus passes the
  // absolute value of its major radius.
  return radius >= kLinearResolution && kModelSize - radius >= kLinearResolution;
}

}  // namespace

bool IsUnsetValue(double value) {
  // Comparing bits also works if the marker is a NaN, which == would never match.
  return std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(kUnsetValue);
}

VHL_SurfSimplifier::VHL_SurfSimplifier(double tolerance, int version)
    : VHL_SurfSimplifier(tolerance, kDefaultFineTolerance, version) {}

VHL_SurfSimplifier::VHL_SurfSimplifier(double tolerance, double fineTolerance, int version)
    : tolerance(std::max(tolerance, kLinearResolution)),
      fineTolerance(std::max(fineTolerance, kLeastFineTolerance)),
      version(version) {}

bool VHL_SurfSimplifier::AcceptCandidate(const analytic_su_t& candidate) const {
  switch (candidate.type) {
    case MX_CLASS_plane:
    case MX_CLASS_cone: return true;
    case MX_CLASS_cyl:
    case MX_CLASS_sphere: return IsUsableRadius(candidate.radius);
    case MX_CLASS_torus:
      return IsUsableRadius(candidate.radius) && IsUsableRadius(std::abs(candidate.majorRadius)) &&
             candidate.majorRadius + candidate.radius >= kLinearResolution;
    default: return false;
  }
}

bool VHL_SurfSimplifier::CandidateFitsSize(const analytic_su_t& candidate, double size,
                                           double angleLimit) {
  // Even samples of size 0 admit radii below 0.01.
  size = std::clamp(size, kSmallestSize, kModelSize);
  switch (candidate.type) {
    case MX_CLASS_plane: return true;
    case MX_CLASS_cyl:
    case MX_CLASS_sphere: return size > candidate.radius;
    case MX_CLASS_cone:
      // The strict limit admits half angles between 2.5 and 87.5 degrees, the loose one between 1
      // and 89. Flatter or steeper cones are hard to tell from planes and cylinders.
      return candidate.halfAngle > angleLimit &&
             std::numbers::pi / 2 - angleLimit > candidate.halfAngle && size > candidate.radius;
    case MX_CLASS_torus: {
      const double major = std::abs(candidate.majorRadius);
      // A minor radius of 10 needs a major one above 0.5; below that the torus is almost a sphere.
      return size > candidate.radius && size > major && major / candidate.radius > kLeastTorusRatio;
    }
    default: return false;
  }
}

bool VHL_SurfSimplifier::EndsChoice(const analytic_su_t& candidate, double size) const {
  // This must stay the same test as the one that ends the loop in SelectCandidate, with the same
  // factor and angle limit.
  return CandidateFitsSize(candidate, SizeFactor(version) * size, kStrictAngleLimit) &&
         candidate.maxDeviation < kExactDeviation;
}

bool VHL_SurfSimplifier::SelectCandidate(std::span<const analytic_su_t> candidates, double size,
                                         analytic_su_t& chosen, int* index) const {
  chosen.maxDeviation = kModelSize;
  chosen.meanDeviation = kModelSize;
  // The class stays MX_CLASS_none until something is taken, and the return value rests on it.
  chosen.type = MX_CLASS_none;
  const bool penalised = PenalisesChoice(version);
  const double factor = SizeFactor(version);
  // The penalty of the current choice: 1 for one that fits the size, 10 or 100 for one that does
  // not, and more than any of them while nothing is chosen.
  double penalty = kModelSize;
  int chosenIndex = 0;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    const analytic_su_t& candidate = candidates[i];
    const auto take = [&](double newPenalty) {
      chosen = candidate;
      chosenIndex = i;
      penalty = newPenalty;
    };
    if (CandidateFitsSize(candidate, factor * size, kStrictAngleLimit)) {
      if (candidate.maxDeviation < kExactDeviation) {
        chosen = candidate;
        chosenIndex = i;
        break;
      }
      // Against a chosen plane of mean 0.002, a cylinder must gain more than 0.0002: 0.0015 wins
      // and 0.0019 does not. Another plane would have to gain more than 0.01, so at penalty 1 it
      // cannot win.
      const double margin = candidate.type == chosen.type
                                ? kSameClassMargin
                                : std::max(0.1 * chosen.meanDeviation, kLinearResolution);
      // With the penalty counted, a fitting candidate easily displaces an oversized one: a chosen
      // mean of 0.0001 at penalty 100 is compared as 0.01.
      const double reference = penalised ? chosen.meanDeviation * penalty : chosen.meanDeviation;
      if (reference - candidate.meanDeviation > margin) take(1.0);
    } else {
      const bool loose = CandidateFitsSize(candidate, factor * 10.0 * size, kLooseAngleLimit);
      const double margin = std::max(0.01 * chosen.meanDeviation, kLinearResolution);
      const double candidatePenalty = loose ? kLooseFitPenalty : kMisfitPenalty;
      // Against a fitting choice of mean 0.005, a loose candidate of mean 0.0001 counts as 0.001
      // and wins. A misfit with the same mean counts as 0.01 and loses.
      if (chosen.meanDeviation * penalty - candidatePenalty * candidate.meanDeviation > margin) {
        take(candidatePenalty);
      }
    }
  }
  if (index) *index = chosenIndex;
  return chosen.type != MX_CLASS_none;
}

bool VHL_SurfSimplifier::CreateSurf(const analytic_su_t& candidate, MX_SURF_t& surf) const {
  using namespace ToMXApi::Common;
  surf = MX_ENTITY_null;
  const auto frame = [&candidate](const MX_VECTOR_t& axis) {
    return MX_PLACEMENT_t{candidate.location, axis, PerpendicularUnitVector(axis)};
  };
  int code = MX_ERROR_none;
  switch (candidate.type) {
    case MX_CLASS_plane: code = CreatePlane({frame(candidate.axis)}, surf); break;
    case MX_CLASS_cyl: code = CreateCyl({frame(candidate.axis), candidate.radius}, surf); break;
    case MX_CLASS_cone:
      code = CreateCone({frame(candidate.axis), candidate.radius, candidate.halfAngle}, surf);
      break;
    case MX_CLASS_sphere: {
      // A sphere without a preferred pole has no axis to build a frame from, so z is used; its
      // shape is the same for any pole.
      const bool poleless = IsUnsetValue(candidate.axis.x);
      code = CreateSphere(
          {frame(poleless ? MX_VECTOR_t{0, 0, 1} : candidate.axis), candidate.radius}, surf);
      break;
    }
    case MX_CLASS_torus:
      code = CreateTorus({frame(candidate.axis), candidate.majorRadius, candidate.radius}, surf);
      break;
    default: return false;
  }
  // Callers get either a valid surface with true, or null with false.
  if (code != MX_ERROR_none) surf = MX_ENTITY_null;
  return code == MX_ERROR_none && surf != MX_ENTITY_null;
}

}  // namespace mendrix
