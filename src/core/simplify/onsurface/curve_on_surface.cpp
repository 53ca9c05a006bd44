/*
 * Replaces the curves of an edge chain on one analytic surface by lines and circles where these
 * fit within the tolerance. SimplifyCurveOnSurface runs the steps in a fixed order: choose a
 * simplificator by surface class, sample the curves into its working space, fit, merge, choose
 * between line and arc, then make the tags. The steps share one CurveSegmentState, in which
 * segment i must go on standing for curve i of the chain, so a segment absorbed by another keeps
 * its place in the list.
 */
#include "core/simplify/onsurface/curve_on_surface.h"

#include <algorithm>

#include <vormel/analytic.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/curve_points.h"
#include "core/simplify/onsurface/segment_merging.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/common/analytic.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kFewestSamples = 15;
constexpr double kEndsMeetShare = 0.1;

bool MeasuresEndsMeet(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

// Null for another class of surface, or where the form cannot be read. MakeCurveSuSimplificator
// then returns false before a curve has been sampled.
std::unique_ptr<CurveSuSimplificator> SimplificatorFor(MX_SURF_t surface, double tolerance,
                                                       int version) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (Common::AskEntityClass(surface, surfClass) != MX_ERROR_none) return nullptr;
  switch (surfClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t form{};
      if (Common::AskPlane(surface, form) != MX_ERROR_none) return nullptr;
      return std::make_unique<CurvePlaneSimplificator>(tolerance, version, form.placement);
    }
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      if (Common::AskCyl(surface, form) != MX_ERROR_none) return nullptr;
      return std::make_unique<CurveCylSimplificator>(tolerance, version, form.placement,
                                                     form.radius);
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t form{};
      if (Common::AskCone(surface, form) != MX_ERROR_none) return nullptr;
      return std::make_unique<CurveConeSimplificator>(tolerance, version, form.placement,
                                                      form.half_angle, form.radius);
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (Common::AskSphere(surface, form) != MX_ERROR_none) return nullptr;
      return std::make_unique<CurveSphereSimplificator>(tolerance, version, form.placement.location,
                                                        form.radius);
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      if (Common::AskTorus(surface, form) != MX_ERROR_none) return nullptr;
      return std::make_unique<CurveTorusSimplificator>(tolerance, version, form.placement,
                                                       form.major_radius, form.minor_radius);
    }
    default: return nullptr;
  }
}

// Whether the chain closes on itself: its ends within a tenth of the smaller end segment.
bool EndsMeet(const CurveSegmentState& state) {
  // An empty chain, or an end segment that could not be sampled, has no ends to compare.
  if (state.segments.empty() || state.segments.front().points.empty() ||
      state.segments.back().points.empty()) {
    return false;
  }
  // Doubled because the box holds half extents. The points are those from ToSurfaceSpace, so on a
  // cylinder they are angles and heights.
  const auto diagonal = [](const std::vector<MX_VECTOR_t>& points) {
    const VHL_NonAlignedBox box(points);
    return 2.0 * Length({box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]});
  };
  const auto& first = state.segments.front().points;
  const auto& last = state.segments.back().points;
  // With diagonals of 5 and 20 the ends must lie less than 0.5 apart. The comparison is strict, so
  // a smaller diagonal of 0 gives false.
  return kEndsMeetShare * std::min(diagonal(first), diagonal(last)) >
         Distance(first.front(), last.back());
}

// The line or circle of the edge's own curve, when it has one.
void TakeOwnCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool sense,
                  CurveSegment& segment) {
  MX_CLASS_t curveClass = MX_CLASS_none;
  // A failed query leaves the segment without a shape of its own, and FitCurveSegment then tries
  // to fit one to the samples.
  if (Common::AskEntityClass(curve, curveClass) != MX_ERROR_none) return;
  double length = 0.0;
  if (curveClass == MX_CLASS_line) {
    MX_VECTOR_t location{}, direction{};
    if (Common::AskLine(curve, location, direction) != MX_ERROR_none ||
        Curve::FindLength(curve, interval, length) != MX_ERROR_none) {
      return;
    }
    // The deviation of 0 marks an exact shape: KeepsLine then takes this line over an arc fitted
    // later. The direction follows the chain, not the curve, so it is reversed when the edge runs
    // against its curve.
    segment.line = {location, sense ? direction : -direction, length, 0.0};
    // A reversed line no longer matches the existing curve, so MakeSegmentCurves has to create a
    // new one for it.
    segment.lineKeepsCurve = sense;
    segment.hasLine = true;
  } else if (curveClass == MX_CLASS_circle) {
    MX_VECTOR_t centre{}, axis{};
    double radius = 0.0;
    if (Common::AskCircle(curve, centre, axis, radius) != MX_ERROR_none ||
        Curve::FindLength(curve, interval, length) != MX_ERROR_none) {
      return;
    }
    // Turning the axis round reverses the sense of travel, so the arc runs the way the chain does.
    segment.arc = {centre, sense ? axis : -axis, radius, length, 0.0};
    segment.arcKeepsCurve = sense;
    segment.hasArc = true;
  }
}

// The line, unless the arc fits better.
bool KeepsLine(const CurveSegment& segment) {
  return segment.hasLine && (!segment.hasArc || segment.line.deviation <= segment.arc.deviation);
}

}  // namespace

bool SimplifyCurveOnSurface(EdgeChainOnSurface& chain, std::vector<int>& curves, int sampleCount,
                            double tolerance) {
  curves.clear();
  chain.sampleCount = std::max(sampleCount, kFewestSamples);
  // Both limits go into the chain before the simplificator is made, since that step and the
  // sampling read them from there.
  chain.tolerance = std::max(tolerance, kLinearResolution);
  CurveSegmentState state;
  if (!MakeCurveSuSimplificator(chain, state)) return false;
  bool fitted = false;
  for (int i = 0; i < static_cast<int>(state.segments.size()); ++i) {
    // The call stands on the left of `||` so that it runs for each segment; the other way round,
    // the first success would stop the rest from being fitted.
    fitted = FitCurveSegment(chain, i, state) || fitted;
  }
  // `fitted` means that a segment got through without a failed calculation, not that a shape was
  // found.
  if (!fitted || !MergeCurveSegments(chain, state)) return false;
  if (chain.chooseByDeviation) {
    for (int i = 0; i < static_cast<int>(state.segments.size()); ++i) {
      CurveSegment& segment = state.segments[i];
      // Absorbed segments are passed over because their tag comes from the absorber. For the rest,
      // the flag of the worse shape is cleared, so that later steps see one shape per segment.
      if (!segment.hasLine || !segment.hasArc || state.absorbed.contains(i)) continue;
      (KeepsLine(segment) ? segment.hasArc : segment.hasLine) = false;
    }
    MX_CLASS_t surfClass = MX_CLASS_none;
    if (Common::AskEntityClass(chain.surface, surfClass) != MX_ERROR_none) return false;
    if (surfClass == MX_CLASS_plane) PlaneSegmentsSpecialCase(chain, state);
  }
  return MakeSegmentCurves(chain, curves, state);
}

bool MakeCurveSuSimplificator(EdgeChainOnSurface& chain, CurveSegmentState& state) {
  // BuildCurveSegments appends, so segments left from an earlier run would shift the indices
  // against the chain's curves.
  state.absorbed.clear();
  state.segments.clear();
  state.simplificator = SimplificatorFor(chain.surface, chain.tolerance, chain.version);
  if (!state.simplificator || !BuildCurveSegments(chain, state)) return false;
  // Before release 35.0.5 the chain counts as closed without being measured. The test needs the
  // sampled points, so it comes after the segments are built.
  chain.endsMeet = !MeasuresEndsMeet(chain.version) || EndsMeet(state);
  return true;
}

bool BuildCurveSegments(const EdgeChainOnSurface& chain, CurveSegmentState& state) {
  // The loop indexes all three lists by curve, so lists of unequal length are refused at the
  // start.
  if (chain.intervals.size() != chain.curves.size() || chain.senses.size() != chain.curves.size()) {
    return false;
  }
  for (std::size_t i = 0; i < chain.curves.size(); ++i) {
    // Added before sampling is tried, so a curve that cannot be sampled still holds its index,
    // with no points.
    CurveSegment& segment = state.segments.emplace_back();
    std::vector<MX_VECTOR_t> samples;
    if (SampleCurveEvenly(chain.curves[i], chain.intervals[i], chain.sampleCount, samples)) {
      // Puts the samples in the order of the chain. The fits take direction and sweep from this
      // order, and EndsMeet takes the chain's ends from it.
      if (!chain.senses[i]) std::ranges::reverse(samples);
      if (!state.simplificator->ToSurfaceSpace(samples, segment.points)) segment.points.clear();
    } else {
      segment.points.clear();
    }
    // Done even when sampling failed, so an edge that is already a line or circle can still keep
    // its shape.
    TakeOwnCurve(chain.curves[i], chain.intervals[i], chain.senses[i], segment);
  }
  return true;
}

// Tries a line and an arc independently, leaving alone a shape that came from the edge's own
// curve. Finding no shape still counts as success; false comes back only when the line calculation
// failed and the circle or arc calculation then failed too.
bool FitCurveSegment(const EdgeChainOnSurface&, int index, CurveSegmentState& state) {
  CurveSegment& segment = state.segments[index];
  const CurveSuSimplificator& simplificator = *state.simplificator;
  bool failed = false;
  if (!segment.hasLine && segment.points.size() >= 2) {
    bool ok = false;
    if (simplificator.FitLine(segment.points, segment.line, ok)) {
      segment.hasLine = ok;
    } else {
      segment.hasLine = false;
      failed = true;
    }
  }
  if (segment.hasArc || segment.points.size() < 3) return true;
  MX_VECTOR_t centre{}, normal{};
  double radius = 0.0;
  bool ok = false;
  if (!simplificator.FitCircle(segment.points, centre, normal, radius, ok)) return !failed;
  // No starting circle was found, so there is nothing for FitArc to refine.
  if (!ok) return true;
  if (simplificator.FitArc(segment.points, centre, normal, radius, segment.arc, ok)) {
    segment.hasArc = ok;
    return true;
  }
  segment.hasArc = false;
  return !failed;
}

bool MakeSegmentCurves(const EdgeChainOnSurface& chain, std::vector<int>& curves,
                       CurveSegmentState& state) {
  const int count = static_cast<int>(state.segments.size());
  // Made in a first pass because an absorber may stand later in the chain than the segment it
  // absorbed.
  std::vector<int> made(count, MX_ENTITY_null);
  for (int i = 0; i < count; ++i) {
    const CurveSegment& segment = state.segments[i];
    if ((!segment.hasLine && !segment.hasArc) || state.absorbed.contains(i)) continue;
    if (KeepsLine(segment)) {
      if (segment.lineKeepsCurve) {
        // Reusing the edge's own tag avoids creating a second, identical curve.
        made[i] = chain.curves[i];
      } else if (Common::CreateLine(segment.line.point, segment.line.direction, made[i]) !=
                 MX_ERROR_none) {
        made[i] = MX_ENTITY_null;
      }
    } else if (segment.arcKeepsCurve) {
      // Like the line above, an arc along its own circle keeps the existing tag.
      made[i] = chain.curves[i];
    } else if (Common::CreateCircle(segment.arc.centre, segment.arc.axis,
                                    PerpendicularUnitVector(segment.arc.axis), segment.arc.radius,
                                    made[i]) != MX_ERROR_none) {
      made[i] = MX_ENTITY_null;
    }
  }
  for (int i = 0; i < count; ++i) {
    const CurveSegment& segment = state.segments[i];
    // Tested before absorption, so a segment with neither shape gets null even if it has an
    // absorber.
    if (!segment.hasLine && !segment.hasArc) {
      curves.push_back(MX_ENTITY_null);
    } else if (const auto absorber = state.absorbed.find(i); absorber != state.absorbed.end()) {
      // One step is followed. The entry must name a segment that is not itself absorbed, since
      // such a segment has null in `made`.
      curves.push_back(made[absorber->second]);
    } else {
      curves.push_back(made[i]);
    }
  }
  return true;
}

}  // namespace mendrix
