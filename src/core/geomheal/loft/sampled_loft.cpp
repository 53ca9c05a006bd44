// Lofting a B-surface through isoparameter sections placed where the surface needs them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <vormel/errors.h>

#include "api/recovery.h"
#include "api/session_guards.h"
#include "api/version.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/surface_deviation.h"
#include "core/geomheal/surface_lofter.h"
#include "core/util/params/sequences.h"
#include "kernel/common/bsurf.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/isoparams.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Twenty sections leave nineteen equal spans, which the sampling passes then divide where needed.
constexpr int kInitialSections = 20;
constexpr int kMostSamplingPasses = 10;
// Counts the rounds after the first loft, so one direction is lofted at most six times.
constexpr int kMostLoftRefinements = 5;
// A trial section needing this many points makes its direction too costly to sample.
constexpr std::size_t kMostPrecheckPoints = 1000;
constexpr double kLongestChord = 1000.0;
constexpr int kLeastChordSegments = 4;
constexpr double kSharpestSection = 1e-4;
// A span is good when its blend lies this many tolerances from the surface, or when its sections
// are this many tolerances apart.
constexpr double kGoodBlendTolerances = 2.0;
// With a tolerance of 1e-5, a span is good if its blend is less than 2e-5 off the surface or its
// sections are less than 2e-4 apart.
constexpr double kCloseSectionsTolerances = 20.0;
// Every power of this in the blend's deviation doubles the new sections of a span.
constexpr double kDeviationPerDoubling = 7.0;
// Keeps the shift in SampleSections within an int: the largest is 1 << 21, or 2097152.
constexpr int kMostDoublings = 20;
constexpr double kCoincidentSampleParams = 1e-11;

// Below this version, neither the cost check of the directions nor the trial loft of the first
// sections is run.
bool ChecksTrialLoft(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
// Chooses between the two ways of measuring a span, and also whether a span may gain more than one
// section at a time.
bool MeasuresSpansFromSamples(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }

const ChordalOptions kSectionSampling{.maxSegments = 0, .minSegments = kLeastChordSegments};

// The map still holds the deleted tags afterwards, so its owner has to clear it or let it go.
// SampleSections clears it on failure, which keeps the guard in LoftInDirection from deleting the
// same curves twice.
void DeleteSections(SurfaceLofter::SectionCurves& curves) {
  for (const auto& [param, curve] : curves) {
    CleanUp([curve] { Geom::DeleteSingle(curve); });
  }
}

// The B-surface through the sections in parameter order, if it checks clean; else 0.
MX_SURF_t LoftChecked(const SurfaceLofter::SectionCurves& curves) {
  // One section alone spans no surface.
  if (curves.size() < 2) return MX_ENTITY_null;
  std::vector<MX_BCURVE_t> sections;
  for (const auto& [param, curve] : curves) sections.push_back(curve);
  MX_BSURF_t lofted = MX_ENTITY_null;
  if (Common::MakeLoftedBSurf(sections, lofted) != MX_ERROR_none || lofted == MX_ENTITY_null) {
    return MX_ENTITY_null;
  }
  // A faulty loft is deleted here, so a tag that is returned is a checked surface that the caller
  // must delete or hand on.
  if (!IsGeomFaultFree(lofted)) {
    Geom::DeleteSingle(lofted);
    return MX_ENTITY_null;
  }
  return lofted;
}

// A plain holder that deletes nothing when it goes, so whoever drops a candidate has to delete its
// surface.
struct Candidate {
  MX_SURF_t surf = MX_ENTITY_null;
  double deviation = 0.0;
};

// The loft of one direction that lies within the tolerance, refined where it strays.
std::optional<Candidate> LoftInDirection(MX_SURF_t work, bool inU, double tolerance, int version) {
  SurfaceLofter::SectionPoints points;
  SurfaceLofter::SectionParams params;
  SurfaceLofter::SectionCurves curves;
  // Deletes the sections on every way out. It refers to the map rather than copying it, so
  // sections added by later refinements are included.
  struct Sections {
    SurfaceLofter::SectionCurves& curves;
    ~Sections() { DeleteSections(curves); }
  } const sections{curves};
  if (!SurfaceLofter::SampleSections(work, inU, tolerance, version, points, params, curves)) {
    return std::nullopt;
  }
  std::vector<MX_UV_t> badPoints;
  for (int refinement = 0; refinement <= kMostLoftRefinements; ++refinement) {
    // The first round lofts the sampled sections as they are. Each later round first adds sections
    // near the stray points of the loft before, and gives up if that fails.
    if (refinement > 0 && !SurfaceLofter::RefineSections(work, inU, tolerance, version, curves,
                                                         points, params, badPoints)) {
      break;
    }
    const MX_SURF_t lofted = LoftChecked(curves);
    if (lofted == MX_ENTITY_null) break;
    // Emptied before measuring, so that the next refinement is not led by points from a loft
    // already thrown away.
    badPoints.clear();
    const double deviation = BSurfKnotGridDeviation(work, lofted, nullptr, tolerance, badPoints);
    // The candidate's surface leaves with the return, while the sections it was lofted through are
    // deleted by the guard.
    if (deviation < tolerance) return Candidate{lofted, deviation};
    Geom::DeleteSingle(lofted);
  }
  return std::nullopt;
}

}  // namespace

bool SurfaceLofter::LoftFromSamples(MX_SURF_t surf, double tolerance, int behaviourVersion,
                                    MX_SURF_t& result, const MX_UVBOX_t* box) {
  const SmpSessionGuard smp(IsVersionAtLeast(behaviourVersion, Release(37, 1, 8)));
  ScopedSingleGeomTag part;
  MX_SURF_t work = surf;
  if (box != nullptr) {
    // With a box, all sampling and measuring is done on a temporary B-surface of that region;
    // without one, the given surface is used directly and is not deleted.
    if (Common::MakeBSurfFromSurf(surf, *box, part.Out()) != MX_ERROR_none) return false;
    work = part.Get();
  }

  // Both directions stay enabled when the version leaves out the check.
  std::array<bool, 2> enabled{true, true};
  if (ChecksTrialLoft(behaviourVersion) && !PrecheckSampleDirections(work, tolerance, enabled)) {
    return false;
  }
  std::array<std::optional<Candidate>, 2> candidates;
  for (std::size_t direction = 0; direction < candidates.size(); ++direction) {
    if (enabled[direction]) {
      candidates[direction] = LoftInDirection(work, direction == 0, tolerance, behaviourVersion);
    }
  }
  // The temporary surface can go once both directions are finished, since the sections were cut
  // from it and the deviations measured against it. Nothing may use work after this.
  part.Reset();

  const auto& [inU, inV] = candidates;
  if (!inU && !inV) return false;
  if (inU && inV) {
    // Two good lofts leave one to delete. With deviations of 3e-6 in u and 5e-6 in v, the u loft
    // is kept; equal deviations keep the v loft.
    const bool uCloser = inU->deviation < inV->deviation;
    Geom::DeleteSingle(uCloser ? inV->surf : inU->surf);
    result = uCloser ? inU->surf : inV->surf;
  } else {
    result = inU ? inU->surf : inV->surf;
  }
  return true;
}

// Judges cost from the middle isoparameter of each direction. True means that both could be
// sampled, not that either is enabled: if both need too many points, LoftFromSamples finds no
// candidate and answers false.
bool SurfaceLofter::PrecheckSampleDirections(MX_SURF_t surf, double tolerance,
                                             std::array<bool, 2>& enabled) {
  enabled = {false, false};
  MX_UVBOX_t box{};
  if (Surf::AskUVBox(surf, box) != MX_ERROR_none) return false;
  for (const bool inU : {true, false}) {
    ScopedSingleGeomTag curve;
    MX_INTERVAL_t interval{};
    // For a range of 0 to 4, the trial curve is cut at 2. It stands for all sections of its kind,
    // so a costly one elsewhere goes unnoticed here.
    const double param = inU ? (box.umin + box.umax) / 2 : (box.vmin + box.vmax) / 2;
    if (Surf::MakeCurveIsoparam(surf, param, inU, curve.Out(), &interval) != MX_ERROR_none ||
        !curve) {
      return false;
    }
    std::vector<MX_VECTOR_t> points;
    if (!SampleCurveChordal(curve.Get(), interval, {tolerance, kLongestChord}, {points},
                            kSectionSampling)) {
      return false;
    }
    // Sections at constant u are the ones that cost these points when lofting across v.
    enabled[inU ? 1 : 0] = points.size() < kMostPrecheckPoints;
  }
  return true;
}

// Gives either a complete section, with its curve, points and parameters, or none of them. On
// success the curve belongs to the caller.
bool SurfaceLofter::MakeSampledSection(MX_SURF_t surf, bool inU, double t, double tolerance,
                                       int /*behaviourVersion*/, MX_CURVE_t& curve,
                                       std::vector<MX_VECTOR_t>& points,
                                       std::vector<double>& params) {
  curve = MX_ENTITY_null;
  points.clear();
  params.clear();
  ScopedSingleGeomTag made;
  MX_INTERVAL_t interval{};
  // A straight section has no least radius, and so is never too sharp.
  const auto isSmooth = [&] {
    int count = 0;
    double radius = 0.0, param = 0.0;
    return Curve::FindMinRadius(made.Get(), interval, count, radius, param) == MX_ERROR_none &&
           (count == 0 || radius > kSharpestSection);
  };
  // The order matters, because each later test needs the curve that the first call makes. Sampling
  // uses half the tolerance, so at 1e-5 the chords are held to 5e-6.
  const bool madeWell =
      Surf::MakeCurveIsoparam(surf, t, inU, made.Out(), &interval) == MX_ERROR_none && made &&
      SampleCurveChordal(made.Get(), interval, {tolerance / 2, kLongestChord},
                         {points, nullptr, &params}, kSectionSampling) &&
      IsGeomFaultFree(made.Get()) && isSmooth();
  // The curve may have been sampled before a later test refused it, so its points and parameters
  // are thrown away here; the curve goes with its scoped tag.
  if (!madeWell) {
    points.clear();
    params.clear();
    return false;
  }
  curve = made.Release();
  return true;
}

// Keeps three maps with the same keys: the section's curve, its points and their parameters, each
// under the section's surface parameter. On success the curves belong to the caller; on failure
// all three maps are empty.
bool SurfaceLofter::SampleSections(MX_SURF_t surf, bool inU, double tolerance, int behaviourVersion,
                                   SectionPoints& points, SectionParams& params,
                                   SectionCurves& curves) {
  points.clear();
  params.clear();
  curves.clear();
  const auto fail = [&] {
    DeleteSections(curves);
    points.clear();
    params.clear();
    curves.clear();
    return false;
  };
  // Stores nothing unless the section is complete, which keeps the three maps in step.
  const auto place = [&](double t) {
    MX_CURVE_t curve = MX_ENTITY_null;
    std::vector<MX_VECTOR_t> sectionPoints;
    std::vector<double> sectionParams;
    if (!MakeSampledSection(surf, inU, t, tolerance, behaviourVersion, curve, sectionPoints,
                            sectionParams)) {
      return false;
    }
    curves[t] = curve;
    points[t] = std::move(sectionPoints);
    params[t] = std::move(sectionParams);
    return true;
  };

  MX_UVBOX_t box{};
  if (Surf::AskUVBox(surf, box) != MX_ERROR_none) return false;
  const double t0 = inU ? box.umin : box.vmin, t1 = inU ? box.umax : box.vmax;
  // Holds the lower end of each span that has not yet been found good.
  std::set<double> open;
  for (int i = 0; i < kInitialSections; ++i) {
    const double t = t0 + i * (t1 - t0) / (kInitialSections - 1);
    if (!place(t)) return fail();
    // The last section begins no span, so it is not opened.
    if (i + 1 < kInitialSections) open.insert(t);
  }
  if (ChecksTrialLoft(behaviourVersion)) {
    // Made just to see whether the even sections loft into a surface without faults, before any
    // time goes into dividing spans.
    const MX_SURF_t trial = LoftChecked(curves);
    if (trial == MX_ENTITY_null) return fail();
    Geom::DeleteSingle(trial);
  }

  const bool fromSamples = MeasuresSpansFromSamples(behaviourVersion);
  // Running out of passes is no failure, even with spans still open. LoftInDirection measures the
  // finished loft and refines it if it strays.
  for (int pass = 0; !open.empty() && pass < kMostSamplingPasses; ++pass) {
    bool failed = false;
    // Walks a copy, because the body erases from and inserts into the open set. Spans that begin
    // at a new section are measured in the next pass.
    for (const double s : std::set<double>(open)) {
      const auto next = curves.upper_bound(s);
      if (next == curves.end()) {
        open.erase(s);
        continue;
      }
      const double e = next->first, mid = (s + e) / 2;
      double dMid = 0.0, dGap = 0.0;
      const bool measured =
          fromSamples ? SpanDeviation(surf, inU, mid, points[s], params[s], points[e], params[e],
                                      dMid, dGap)
                      : SpanDeviationLegacy(surf, inU, mid, points[s], next->second, dMid, dGap);
      if (!measured) {
        failed = true;
        continue;
      }
      if (dMid < kGoodBlendTolerances * tolerance || dGap < kCloseSectionsTolerances * tolerance) {
        open.erase(s);
        continue;
      }
      // The test above ensures that dMid is at least twice the tolerance, so the logarithm is not
      // negative. At 20 tolerances the ratio is 10, which gives one doubling and 3 new sections;
      // at 100 the ratio is 50, which gives two doublings and 7. Below 14 there is no doubling,
      // and one section is added.
      const int doublings =
          std::min(kMostDoublings, static_cast<int>(std::floor(std::log(dMid / (2 * tolerance)) /
                                                               std::log(kDeviationPerDoubling))));
      const int added = doublings >= 1 && fromSamples ? (1 << (doublings + 1)) - 1 : 1;
      for (int j = 1; j <= added; ++j) {
        const double t = s + ProgressiveParameter(j) * (e - s);
        if (!place(t)) {
          failed = true;
          break;
        }
        // The old start s stays open too, because its span is now shorter and has to be measured
        // again.
        open.insert(t);
      }
    }
    if (failed) return fail();
  }
  return true;
}

// Compares the surface with a straight blend of two neighbouring sections. Each sample of the
// start section is paired with the end section at the same parameter, and the point halfway
// between them is measured against the surface. dMid is the largest of those distances, and dGap
// the largest distance within a pair.
bool SurfaceLofter::SpanDeviation(MX_SURF_t surf, bool inU, double mid,
                                  const std::vector<MX_VECTOR_t>& startPoints,
                                  const std::vector<double>& startParams,
                                  const std::vector<MX_VECTOR_t>& endPoints,
                                  const std::vector<double>& endParams, double& dMid,
                                  double& dGap) {
  dMid = dGap = 0.0;
  if (endPoints.empty() || endPoints.size() != endParams.size()) return false;
  std::vector<MX_VECTOR_t> midpoints;
  std::vector<MX_UV_t> guesses;
  for (std::size_t i = 0; i < startPoints.size() && i < startParams.size(); ++i) {
    const double t = startParams[i];
    MX_VECTOR_t q = endPoints.front();
    if (endParams.size() > 1) {
      const auto above = std::upper_bound(endParams.begin(), endParams.end(), t);
      // Finds the segment of the end section that holds t. With parameters 0, 0.4 and 1, t = 0.7
      // gives segment 1 and f = 0.5, and t = 1 is held at segment 1 with f = 1, so j + 1 stays
      // inside the list.
      const std::size_t j = std::clamp<std::size_t>(
          static_cast<std::size_t>(std::max<std::ptrdiff_t>(above - endParams.begin() - 1, 0)), 0,
          endParams.size() - 2);
      const double width = endParams[j + 1] - endParams[j];
      // Two samples with almost equal parameters would make the division meaningless, so their
      // midpoint is taken.
      const double f = width < kCoincidentSampleParams ? 0.5 : (t - endParams[j]) / width;
      q = f * endPoints[j + 1] + (1 - f) * endPoints[j];
    }
    const MX_VECTOR_t& p = startPoints[i];
    dGap = std::max(dGap, Distance(p, q));
    midpoints.push_back(0.5 * (p + q));
    // The closest point is expected at the middle of the span and at the same place along the
    // section, so the search starts there.
    guesses.push_back(inU ? MX_UV_t{mid, t} : MX_UV_t{t, mid});
  }
  std::vector<double> distances;
  if (Geom::RangeVectorManyFull(surf, midpoints, &distances, nullptr, nullptr, &guesses) !=
      MX_ERROR_none) {
    return false;
  }
  for (const double distance : distances) dMid = std::max(dMid, distance);
  return true;
}

// Pairs each start sample with its closest point on the end curve instead of the point at the same
// parameter. It therefore needs the end section's curve but not its samples, and dGap is a largest
// shortest distance.
bool SurfaceLofter::SpanDeviationLegacy(MX_SURF_t surf, bool inU, double mid,
                                        const std::vector<MX_VECTOR_t>& startPoints,
                                        MX_CURVE_t endCurve, double& dMid, double& dGap) {
  dMid = dGap = 0.0;
  std::vector<double> gaps, closestParams;
  std::vector<MX_VECTOR_t> closest;
  if (Curve::RangeVectorManyFull(endCurve, startPoints, &gaps, &closest, &closestParams) !=
      MX_ERROR_none) {
    return false;
  }
  std::vector<MX_VECTOR_t> midpoints;
  std::vector<MX_UV_t> guesses;
  for (std::size_t i = 0; i < startPoints.size() && i < closest.size(); ++i) {
    dGap = std::max(dGap, gaps[i]);
    midpoints.push_back(0.5 * (startPoints[i] + closest[i]));
    // The parameter along the section comes from the end curve here, since that is where the
    // partner point was found.
    guesses.push_back(inU ? MX_UV_t{mid, closestParams[i]} : MX_UV_t{closestParams[i], mid});
  }
  std::vector<double> distances;
  if (Geom::RangeVectorManyFull(surf, midpoints, &distances, nullptr, nullptr, &guesses) !=
      MX_ERROR_none) {
    return false;
  }
  for (const double distance : distances) dMid = std::max(dMid, distance);
  return true;
}

bool SurfaceLofter::RefineSections(MX_SURF_t surf, bool inU, double tolerance, int behaviourVersion,
                                   SectionCurves& curves, SectionPoints& points,
                                   SectionParams& params, const std::vector<MX_UV_t>& badPoints) {
  // Without stray points there is no place to add a section, and the false answer ends the
  // attempts in this direction.
  if (badPoints.empty()) return false;
  // Where in its span a stray point lies, counted from the span's upper end.
  constexpr int kNearUpper = 1, kMiddle = 2, kNearLower = 4;
  std::vector<std::pair<double, double>> spans;
  // The spans are listed before any section is added, so the indices in masks keep their meaning
  // while curves grows.
  for (auto it = curves.begin(); it != curves.end() && std::next(it) != curves.end(); ++it) {
    spans.emplace_back(it->first, std::next(it)->first);
  }
  // Gathers the stray points by span, so that a span gains one section however many points strayed
  // in it. Points in different zones of a span set several bits, and the new section then goes in
  // the middle.
  std::map<std::size_t, int> masks;
  for (const MX_UV_t& bad : badPoints) {
    const double c = inU ? bad.u : bad.v;
    // Takes the first span that ends above c. With spans 0 to 1 and 1 to 2, a point at 1 belongs
    // to the second, and one at 2 to neither, so it is skipped.
    const auto span = std::ranges::find_if(spans, [c](const auto& s) { return s.second > c; });
    if (span == spans.end()) continue;
    const auto& [lower, upper] = *span;
    const double f = (upper - c) / (upper - lower);
    const int code = f < 0.375 ? kNearUpper : f < 0.625 ? kMiddle : kNearLower;
    masks[static_cast<std::size_t>(span - spans.begin())] |= code;
  }
  bool placedAll = true;
  for (const auto& [index, mask] : masks) {
    const auto& [lower, upper] = spans[index];
    const double fraction = mask == kNearUpper ? 0.25 : mask == kNearLower ? 0.75 : 0.5;
    const double t = (1 - fraction) * lower + fraction * upper;
    MX_CURVE_t curve = MX_ENTITY_null;
    std::vector<MX_VECTOR_t> sectionPoints;
    std::vector<double> sectionParams;
    if (!MakeSampledSection(surf, inU, t, tolerance, behaviourVersion, curve, sectionPoints,
                            sectionParams)) {
      // The other spans still get their sections, but the answer will be false. Those already
      // added stay in the maps, and the caller's guard deletes them.
      placedAll = false;
      continue;
    }
    curves[t] = curve;
    points[t] = std::move(sectionPoints);
    params[t] = std::move(sectionParams);
  }
  return placedAll;
}

}  // namespace mendrix
