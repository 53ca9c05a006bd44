// An oriented bounding box.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// A fitted box has its half extents in decreasing order, so axis 0 is the principal direction and
// axis 2 the normal of a flat set. The axis of a vanishing extent may be arbitrary.
class VHL_NonAlignedBox {
 public:
  using Points = std::vector<MX_VECTOR_t>;

  VHL_NonAlignedBox() = default;
  explicit VHL_NonAlignedBox(const Points& points) { Fit(points); }

  void Reset() { *this = {}; }

  // Both reset the box when they fail. FitWithOption weighs segments by their length: those of one
  // polyline when chained is set, else the points in pairs. It needs two points, Fit only one.
  bool Fit(const Points& points);
  bool FitWithOption(const Points& points, bool chained);

  // The box of a surface over its whole parameter range; unchanged when the kernel fails.
  bool FromSurfaceUVBox(MX_SURF_t surf);

  // The first of the longest axes; returns whether its full length exceeds tolerance.
  bool LongestAxis(double tolerance, unsigned& axis) const;

  // Enlarges every extent by this fraction of itself.
  void Scale(double fraction);
  // Moves every side outwards, having first given proper axes to vanishing extents.
  void Grow(double distance);

  // Cuts across an axis, at a fraction of its length from the low end. False, with the outputs
  // untouched, for an axis above 2 or a cut at or beyond an end.
  bool Split(unsigned axis, double fraction, VHL_NonAlignedBox& lower,
             VHL_NonAlignedBox& upper) const;

  // Splits, shares the points out (those at the cut go to both sides) and fits a box to each share.
  // The shares are handed out only when both are asked for. False when a side gets no point, with
  // both boxes reset.
  bool SplitPoints(int behaviourVersion, const Points& points, unsigned axis, double fraction,
                   VHL_NonAlignedBox& lower, VHL_NonAlignedBox& upper,
                   Points* lowerPoints = nullptr, Points* upperPoints = nullptr) const;

  // Before version 380004 the margin along an axis is tolerance squared over the half extent.
  bool ContainsPoint(int behaviourVersion, const MX_VECTOR_t& point, double tolerance) const;
  bool ContainsPoints(int behaviourVersion, const Points& points, double tolerance) const;

  // True unless some separating axis shows a gap wider than tolerance.
  bool Overlaps(const VHL_NonAlignedBox& other, double tolerance) const;

  std::array<double, 3> halfExtents{};
  MX_VECTOR_t centre{};
  std::array<MX_VECTOR_t, 3> axes{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
};

}  // namespace mendrix
