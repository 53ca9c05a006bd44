/*
 * Fits an oriented box to points. Both entry functions first build a FrameOutputs, which resets
 * the caller's outputs, so these must not share storage with the points. One or two points are
 * then boxed along their segment, and larger sets go through a centroid and a moment matrix to
 * eigenvectors. The entry functions differ in how they gather those moments.
 */
#include "core/fit/principal_frame.h"

#include <algorithm>

#include "core/fit/covariance.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The outputs of a fit, which start as an empty box in the identity frame.
class FrameOutputs {
 public:
  FrameOutputs(MX_VECTOR_t& centre, std::array<MX_VECTOR_t, 3>& axes,
               std::array<double, 3>& halfExtents)
      : centre_(centre), axes_(axes), halfExtents_(halfExtents) {
    centre_ = {};
    axes_ = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    halfExtents_ = {};
  }

  // Coincident points give no direction, so they keep the identity axes and still succeed. From
  // (0,0,0) to (4,0,0) the centre is (2,0,0) and the half extents are 2, 0 and 0.
  bool AroundSegment(const MX_VECTOR_t& from, const MX_VECTOR_t& to) {
    centre_ = Midpoint(from, to);
    halfExtents_[0] = Distance(to, centre_);
    if (halfExtents_[0] > kExactPrecision) {
      axes_[0] = UnitVector(to - centre_);
      axes_[1] = PerpendicularUnitVector(axes_[0]);
      axes_[2] = UnitVector(Cross(axes_[0], axes_[1]));
    }
    return true;
  }

  bool AlongEigenvectors(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centroid,
                         const Matrix3& moments) {
    std::array<double, 3> values;
    std::array<MX_VECTOR_t, 3> vectors;
    if (!SymmetricEigen3(moments, values, vectors)) return false;
    // The middle axis is the cross product of the other two, which makes it perpendicular to both.
    const std::array candidates{vectors[2], UnitVector(Cross(vectors[2], vectors[0])), vectors[0]};

    std::array<double, 3> extents;
    centre_ = centroid;
    for (int i = 0; i < 3; ++i) {
      // Heights are taken from the centroid, whose own height is 0, and not from `centre_`, which
      // moves during the loop. Heights from -1 to 3 give an extent of 4 and move the centre by 1.
      double low = 0.0;
      double high = 0.0;
      for (const MX_VECTOR_t& point : points) {
        const double height = Dot(point - centroid, candidates[i]);
        low = std::min(low, height);
        high = std::max(high, height);
      }
      extents[i] = high - low;
      centre_ += (high + low) / 2.0 * candidates[i];
    }

    // Ranks the axes by measured extent and not by eigenvalue. The index settles ties: extents of
    // 2, 5 and 2 give the order 1, 0, 2.
    std::array order{0, 1, 2};
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return std::pair(-extents[a], a) < std::pair(-extents[b], b); });
    for (int i = 0; i < 3; ++i) {
      axes_[i] = candidates[order[i]];
      halfExtents_[i] = extents[order[i]] / 2.0;
    }
    return true;
  }

 private:
  MX_VECTOR_t& centre_;
  std::array<MX_VECTOR_t, 3>& axes_;
  std::array<double, 3>& halfExtents_;
};

}  // namespace

bool PrincipalFrame(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                    std::array<MX_VECTOR_t, 3>& axes, std::array<double, 3>& halfExtents) {
  FrameOutputs frame(centre, axes, halfExtents);
  if (points.empty()) return false;
  // The last point is passed first, so the first axis points towards the front point; the weighted
  // version points it towards the back one.
  if (points.size() <= 2) return frame.AroundSegment(points.back(), points.front());
  MX_VECTOR_t centroid;
  Matrix3 moments;
  Covariance3(points, centroid, moments);
  return frame.AlongEigenvectors(points, centroid, moments);
}

bool PrincipalFrameWeighted(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                            std::array<MX_VECTOR_t, 3>& axes, std::array<double, 3>& halfExtents,
                            bool chained) {
  FrameOutputs frame(centre, axes, halfExtents);
  if (points.size() < 2) return false;
  if (points.size() == 2) return frame.AroundSegment(points.front(), points.back());
  MX_VECTOR_t centroid;
  Matrix3 moments;
  Covariance3Polyline(points, centroid, moments, chained);
  return frame.AlongEigenvectors(points, centroid, moments);
}

}  // namespace mendrix
