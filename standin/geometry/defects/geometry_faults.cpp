/*
 * Gathers the faults of a curve or surface in stages and keeps them with the geometry, so each
 * stage runs once per value. Data faults come first; a request for the shape then adds close knots
 * and, if the geometry can bear evaluation, degeneracies and self-intersections. Both public
 * functions go through the same cached path, and overloads choose the checks.
 */
#include "geometry/defects/geometry_faults.h"

#include <algorithm>
#include <optional>

#include "geometry/defects/data_faults.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/defects/surface_self_intersection.h"
#include "geometry/derived_curves.h"
#include "geometry/intersect/curve_curve.h"

namespace standin {

// An unset `all` means that the shape has not been examined yet; an empty list means that it has
// no faults.
struct FaultFindings {
  std::vector<GeometryFault> ofData;
  std::optional<std::vector<GeometryFault>> all;
};

namespace {

void AddShapeFaults(const Curve& given, std::vector<GeometryFault>& faults) {
  // The whole underlying curve is examined over its own range, so a fault outside the trimmed part
  // is reported too.
  const Curve& curve = Untrimmed(given);
  if (!curve.As<BCurve>() && !curve.As<SpCurve>()) return;
  const std::vector<CurveMeeting> meetings = PlainlyAdvances(curve)
                                                 ? std::vector<CurveMeeting>{}
                                                 : FindSelfIntersections(curve, curve.Range());
  // The cusp at the tip of a spike goes with the spike.
  const bool retraces = std::ranges::any_of(
      meetings, [](const CurveMeeting& meeting) { return meeting.kind == MeetingKind::kOverlap; });
  for (const CurveDegeneracy& degeneracy : FindDegeneracies(curve)) {
    if (!(degeneracy.isCusp && retraces)) faults.push_back({MX_FAULT_degenerate, degeneracy.point});
  }
  for (const CurveMeeting& meeting : meetings) {
    faults.push_back({MX_FAULT_self_intersection, meeting.point});
  }
}

void AddShapeFaults(const Surface& surface, std::vector<GeometryFault>& faults) {
  for (const SurfaceDegeneracy& degeneracy : FindDegeneracies(surface)) {
    faults.push_back({MX_FAULT_degenerate, degeneracy.point});
  }
  for (const SurfaceSelfIntersection& place : FindSelfIntersections(surface)) {
    faults.push_back({MX_FAULT_self_intersection, place.point});
  }
}

template <class Geometry>
const std::vector<GeometryFault>& CachedFaults(const Geometry& geometry, CheckDepth depth) {
  if (!geometry.faultFindings) {
    geometry.faultFindings =
        std::make_shared<FaultFindings>(FaultFindings{FindDataFaults(geometry)});
  }
  // The caller gets a reference into these findings. Filling in `all` later leaves `ofData` in
  // place, so a reference to it stays good.
  FaultFindings& findings = *geometry.faultFindings;
  if (depth == CheckDepth::kData) return findings.ofData;
  if (!findings.all) {
    std::vector<GeometryFault> faults = findings.ofData;
    const std::vector<GeometryFault> closeKnots = FindCloseKnots(geometry);
    faults.insert(faults.end(), closeKnots.begin(), closeKnots.end());
    // Other data faults, such as an untrue closure, do not stop the shape checks.
    if (closeKnots.empty() && HasSoundWeights(geometry)) AddShapeFaults(geometry, faults);
    findings.all = std::move(faults);
  }
  return *findings.all;
}

}  // namespace

const std::vector<GeometryFault>& FaultsOf(const Curve& curve, CheckDepth depth) {
  return CachedFaults(curve, depth);
}

const std::vector<GeometryFault>& FaultsOf(const Surface& surface, CheckDepth depth) {
  return CachedFaults(surface, depth);
}

}  // namespace standin
