/*
 * Turns a stored vertex into the Cartesian point it stands for, counts net columns, and spreads
 * control points that coincide at a given position. The spreading walks the polygon once in order,
 * so a point already moved is the neighbour from which the next one is measured.
 */
#include "core/kw/spline/control_point.h"

#include "core/util/vector/vector3.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

MX_VECTOR_t ControlPoint::Cartesian(bool rational) const {
  return rational ? MX_VECTOR_t{x / w, y / w, z / w} : Position();
}

int NetColumnCount(const ControlNet& net) {
  return net.empty() ? 0 : static_cast<int>(net.front().size());
}

bool SeparateCoincidentControlPoints(ControlPointArray& points, const MX_VECTOR_t& p) {
  bool separated = false;
  const auto positionOf = [&](std::size_t i) { return Vector3(points[i].Position()); };
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    if (DistanceSquared(points[i].Position(), p) > kLinearResolutionSquared) continue;
    const Vector3 before = positionOf(i) - positionOf(i - 1);
    const Vector3 after = positionOf(i + 1) - positionOf(i);
    const double beforeLength = Length(before);
    // The point shifts along the leg after it only when that leg is the longer one, so the leg has
    // a length above zero to take a direction from.
    if (beforeLength <= kLinearResolution && Length(after) > beforeLength) {
      points[i].SetPosition(positionOf(i) + kLinearResolution * after.Normalised());
      separated = true;
    }
    const double afterLength = Length(positionOf(i + 1) - positionOf(i));
    if (afterLength < kLinearResolution) {
      separated = true;
      if (beforeLength > afterLength) {
        points[i].SetPosition(positionOf(i) - kLinearResolution * before.Normalised());
      }
    }
  }
  return separated;
}

}  // namespace mendrix
