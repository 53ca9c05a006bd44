/*
 * Keeps a box as a centre, three axes and half extents, and fits, resizes, splits and tests it in
 * that form. Fitting is left to the principal frame functions or the kernel, and SplitPoints
 * combines Split, ContainsPoint and Fit to turn one point set into two tighter boxes. Containment
 * measures a point along the box's own axes, while Overlaps looks for a direction that separates
 * two boxes.
 */
#include "core/util/bounds/non_aligned_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/principal_frame.h"
#include "core/util/vector/angles.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Axes = std::array<MX_VECTOR_t, 3>;

constexpr double kVanishingExtent = 1e-11;

bool HasConstantMargin(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

// The axes, with those of extents too small to have a direction made up from the others.
Axes CompletedAxes(const VHL_NonAlignedBox& box) {
  Axes axes = box.axes;
  // The order matters: the second axis is built from the first, and the third from both, so each
  // replacement must see the ones before it.
  if (box.halfExtents[0] < kLinearResolution) axes[0] = {1.0, 0.0, 0.0};
  if (box.halfExtents[1] < kLinearResolution) axes[1] = PerpendicularUnitVector(axes[0]);
  if (box.halfExtents[2] < kLinearResolution) axes[2] = Cross(axes[0], axes[1]);
  return axes;
}

// Half the length of the box's shadow on a direction, in units of that direction's length.
double Reach(const Axes& axes, const std::array<double, 3>& halfExtents,
             const MX_VECTOR_t& direction) {
  // With half extents of 1 along x, y and z, the direction (1, 1, 0) gives 2, which is the true
  // half shadow √2 times the direction's length √2. Directions therefore need not be unit vectors,
  // as long as the compared distance is scaled the same way.
  double reach = 0.0;
  for (std::size_t k = 0; k < axes.size(); ++k) {
    reach += halfExtents[k] * std::abs(Dot(axes[k], direction));
  }
  return reach;
}

}  // namespace

bool VHL_NonAlignedBox::Fit(const Points& points) {
  if (PrincipalFrame(points, centre, axes, halfExtents)) return true;
  // The fit writes straight into the members, so a failure resets the box instead of keeping
  // partial results.
  Reset();
  return false;
}

bool VHL_NonAlignedBox::FitWithOption(const Points& points, bool chained) {
  if (PrincipalFrameWeighted(points, centre, axes, halfExtents, chained)) return true;
  Reset();
  return false;
}

bool VHL_NonAlignedBox::FromSurfaceUVBox(MX_SURF_t surf) {
  MX_UVBOX_t range{};
  if (ToMXApi::Surf::AskUVBox(surf, range) != MX_ERROR_none) range = {};
  // Collected apart from the members, so a failure leaves this box as it was, unlike a failed Fit,
  // which resets it.
  VHL_NonAlignedBox found;
  std::array<double, 3> extents{};
  if (ToMXApi::Surf::FindNonAlignedBox(surf, range, &found.centre, found.axes.data(),
                                       extents.data()) != MX_ERROR_none) {
    return false;
  }
  // The kernel call yields full lengths, while the box stores halves.
  found.halfExtents = {extents[0] / 2, extents[1] / 2, extents[2] / 2};
  *this = found;
  return true;
}

// Sets axis even when the answer is false. Among equal extents the first wins, so half extents {3,
// 5, 5} give axis 1, and the full length 10 is compared with tolerance.
bool VHL_NonAlignedBox::LongestAxis(double tolerance, unsigned& axis) const {
  const auto longest = std::max_element(halfExtents.begin(), halfExtents.end());
  axis = static_cast<unsigned>(longest - halfExtents.begin());
  return 2.0 * *longest > tolerance;
}

void VHL_NonAlignedBox::Scale(double fraction) {
  for (double& halfExtent : halfExtents) halfExtent *= 1.0 + fraction;
}

void VHL_NonAlignedBox::Grow(double distance) {
  // Expects any vanishing extents to come last, since flatness is read from the third and a line
  // from the second as well. The missing axes are rebuilt before growing because the box is about
  // to gain thickness along them: {2, 0, 0} grown by 0.5 becomes {2.5, 0.5, 0.5}.
  const bool isFlat = halfExtents[2] <= kVanishingExtent;
  const bool isLine = isFlat && halfExtents[1] <= kVanishingExtent;
  if (isLine && halfExtents[0] <= kVanishingExtent) {
    axes = VHL_NonAlignedBox().axes;
    halfExtents = {};
  } else if (isFlat) {
    if (isLine) {
      axes[1] = PerpendicularUnitVector(axes[0]);
      halfExtents[1] = 0.0;
    }
    axes[2] = UnitVector(Cross(axes[0], axes[1]));
    halfExtents[2] = 0.0;
  }
  for (double& halfExtent : halfExtents) halfExtent += distance;
}

bool VHL_NonAlignedBox::Split(unsigned axis, double fraction, VHL_NonAlignedBox& lower,
                              VHL_NonAlignedBox& upper) const {
  if (axis >= axes.size() || fraction < kParamResolution || 1.0 - fraction < kParamResolution) {
    return false;
  }
  // Each part keeps its outer end and has its centre measured back from there. Around 0 with half
  // extent 10 and fraction 0.3, the lower part gets half extent 3 and centre -7, the upper 7 and
  // 3, so they meet at -4. The captured copy lets lower or upper be this very box.
  const auto part = [whole = *this, axis](double side, double share) {
    const MX_VECTOR_t outwards = side * whole.axes[axis];
    const MX_VECTOR_t end = whole.centre + whole.halfExtents[axis] * outwards;
    VHL_NonAlignedBox box = whole;
    box.halfExtents[axis] *= share;
    box.centre = end - box.halfExtents[axis] * outwards;
    return box;
  };
  lower = part(-1.0, fraction);
  upper = part(1.0, 1.0 - fraction);
  return true;
}

bool VHL_NonAlignedBox::SplitPoints(int behaviourVersion, const Points& points, unsigned axis,
                                    double fraction, VHL_NonAlignedBox& lower,
                                    VHL_NonAlignedBox& upper, Points* lowerPoints,
                                    Points* upperPoints) const {
  Points below;
  Points above;
  if (Split(axis, fraction, lower, upper)) {
    for (const MX_VECTOR_t& point : points) {
      // A point close to the cut can enter both lists, so their sizes may add up to more than the
      // number of points.
      if (lower.ContainsPoint(behaviourVersion, point, kLinearResolution)) below.push_back(point);
      if (upper.ContainsPoint(behaviourVersion, point, kLinearResolution)) above.push_back(point);
    }
  }
  // The cut halves served only to sort the points; the results are fitted afresh. Resetting first
  // means a failed split or an empty side does not leave those halves behind.
  lower.Reset();
  upper.Reset();
  const bool fitted = !below.empty() && !above.empty() && lower.Fit(below) && upper.Fit(above);
  if (lowerPoints && upperPoints) {
    *lowerPoints = std::move(below);
    *upperPoints = std::move(above);
  }
  return fitted;
}

bool VHL_NonAlignedBox::ContainsPoint(int behaviourVersion, const MX_VECTOR_t& point,
                                      double tolerance) const {
  for (std::size_t k = 0; k < axes.size(); ++k) {
    const double excess = std::abs(Dot(point - centre, axes[k])) - halfExtents[k];
    // Older behaviour versions use a margin that shrinks as the box grows: tolerance 0.001 with
    // half extent 10 gives 1e-7.
    const double margin =
        HasConstantMargin(behaviourVersion) ? tolerance : tolerance * tolerance / halfExtents[k];
    if (!(excess < margin)) return false;
  }
  return true;
}

bool VHL_NonAlignedBox::ContainsPoints(int behaviourVersion, const Points& points,
                                       double tolerance) const {
  return std::all_of(points.begin(), points.end(), [&](const MX_VECTOR_t& point) {
    return ContainsPoint(behaviourVersion, point, tolerance);
  });
}

bool VHL_NonAlignedBox::Overlaps(const VHL_NonAlignedBox& other, double tolerance) const {
  const Axes ours = CompletedAxes(*this);
  const Axes theirs = CompletedAxes(other);
  const auto separates = [&](const MX_VECTOR_t& direction) {
    // Both centre distance and reach scale with the direction's length, but tolerance does not, so
    // a cross product shorter than 1 demands a proportionally wider gap.
    const double reach =
        Reach(ours, halfExtents, direction) + Reach(theirs, other.halfExtents, direction);
    return std::abs(Dot(other.centre - centre, direction)) > reach + tolerance;
  };

  if (std::any_of(ours.begin(), ours.end(), separates)) return false;
  if (std::any_of(theirs.begin(), theirs.end(), separates)) return false;
  for (const MX_VECTOR_t& a : ours) {
    for (const MX_VECTOR_t& b : theirs) {
      // Convex boxes that are apart are separated by an axis of either box or by a cross product
      // of two axes, so at most 15 directions decide. Parallel axes are skipped because their
      // product has no usable direction.
      if (!AreParallel(a, b) && separates(Cross(a, b))) return false;
    }
  }
  return true;
}

}  // namespace mendrix
