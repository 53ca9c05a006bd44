// Projection of curves onto surfaces and faces.
#include <algorithm>

#include <vormel/project.h>

#include "capi/smooth_geometry.h"
#include "capi/tracks.h"
#include "geometry/approximate/sp_projection.h"
#include "modelling/imprinting.h"

using namespace standin;

namespace {

// Stands in when the caller of MX_CURVE_project sets no tolerance. A caller's own value goes
// through InFitTolerance first; this one goes into the request as it is.
constexpr double kDefaultProjectionTolerance = 1e-6;

// Projects one stretch of a curve and returns the pieces in the order ProjectToSpCurves gave them.
// An empty list passes through here; CreateSpCurves turns it into an error, while MX_CURVE_project
// simply adds nothing.
std::vector<SpProjection> Project(Tag curve, MX_INTERVAL_t interval, Tag surf,
                                  const SpProjectionRequest& request) {
  const Curve& source = *InEvaluableCurve(curve);
  std::vector<SpProjection> projections =
      ProjectToSpCurves(source, InStretch(interval, source), InSmoothSurface(surf), request);
  for (const SpProjection& projection : projections) {
    // One piece that misses the tolerance fails the whole request, so a caller never gets a
    // partial set. With a tolerance of 1e-6, an error of exactly 1e-6 passes and 2e-6 is refused,
    // naming the curve.
    Require(projection.error <= request.tolerance, MX_ERROR_tolerance_not_met, curve);
  }
  return projections;
}

// Makes one SP-curve per piece. For the opposite sense each uv curve is reversed and then the list
// as well: pieces A, B, C come out as C, B, A, each running backwards, so that the end of one
// still leads to the start of the next.
std::vector<Tag> CreateSpCurves(const std::vector<SpProjection>& projections, Tag surf,
                                bool sameSense) {
  Require(!projections.empty(), MX_ERROR_no_solution, surf);
  std::vector<Tag> tags;
  for (const SpProjection& projection : projections) {
    const BCurvePtr& uvCurve = projection.curve->uvCurve;
    tags.push_back(CreateSpCurve(surf, sameSense ? uvCurve : AsBCurve(uvCurve->Reversed())));
  }
  if (!sameSense) std::ranges::reverse(tags);
  return tags;
}

void RequireSupported(const MX_CURVE_project_o_t& options) {
  const auto banned = InArray(options.n_banned_classes, options.banned_classes);
  // Results are made as SP-curves throughout, so a ban on that class could not be met. Bans on
  // other classes pass, because none of those is produced as a projection.
  Require(!options.have_direction && std::ranges::find(banned, MX_CLASS_spcurve) == banned.end(),
          MX_ERROR_not_supported);
}

// Lets faces and surfaces share the same projection code. A tag that is not a face is returned
// unchanged and is taken to be a surface by the callers.
Tag SurfaceOfTarget(Tag target) {
  return Is(target, MX_CLASS_face) ? Face(target).SurfaceTag() : target;
}

// One new SP-curve for each stretch of the projection that is on the target.
void AddStretches(Tag source, const SpProjection& projection, Tag target,
                  std::vector<MX_CURVE_projection_t>& made) {
  const SpCurve& curve = *projection.curve;
  // A surface has no boundary to test here, so its single stretch is the full range of the curve.
  // A face can give several stretches, or none, in which case nothing is added.
  const std::vector<Interval> stretches = Is(target, MX_CLASS_face)
                                              ? StretchesOnFace(Face(target), curve, curve.Range())
                                              : std::vector{curve.Range()};
  for (const Interval stretch : stretches) {
    // Each stretch gets its own tag but the same whole uvCurve; only the interval tells the
    // entries apart. Stretches [0, 0.3] and [0.7, 1] therefore give two curves of equal shape with
    // different intervals.
    made.push_back({CreateSpCurve(SurfaceOfTarget(target), curve.uvCurve), ToC(stretch)});
    OnDerive(source, made.back().curve);
  }
}

// Feeds all curves to one Imprinter for the face. A limited reach is refused because no distance
// is handed on to the imprinter, so the limit could not be applied.
void ImprintOn(Face face, std::span<const Tag> curves, std::span<const MX_INTERVAL_t> intervals,
               const MX_CURVE_project_o_t& options, double tolerance) {
  Require(options.reach != MX_PROJECT_reach_limited, MX_ERROR_not_supported);
  Imprinter imprinter(face, tolerance);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const CurvePtr curve = InEvaluableCurve(curves[i]);
    imprinter.ImprintProjection(curve, InStretch(intervals[i], *curve));
  }
  // Has to follow the loop: only when every curve is on the face is it known which ends are still
  // loose.
  if (options.completion == MX_PROJECT_completion_to_edges) imprinter.CompleteLooseEnds();
}

}  // namespace

MX_ERROR_t MX_CURVE_make_spcurves(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                  MX_LOGICAL_t allow_degenerate, MX_LOGICAL_t same_sense,
                                  double tolerance, int* n_spcurves, MX_SPCURVE_t** spcurves) {
  return Call(__func__, [&] {
    Require(!allow_degenerate, MX_ERROR_not_supported);
    const SpProjectionRequest request{.tolerance = InFitTolerance(tolerance)};
    HandOut(CreateSpCurves(Project(curve, interval, surf, request), surf, same_sense), n_spcurves,
            spcurves);
  });
}

MX_ERROR_t MX_CURVE_make_spcurves_2(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                    double tolerance, const MX_CURVE_make_spcurves_2_o_t* options,
                                    int* n_spcurves, MX_SPCURVE_t** spcurves) {
  return Call(__func__, [&] {
    // In(options) is applied here, before options->same_sense is read further down. Keep that
    // order if the request is rearranged.
    const SpProjectionRequest request{
        .tolerance = InFitTolerance(tolerance),
        .roundCorners = In(options).continuity == MX_SPCURVES_continuity_smooth};
    HandOut(CreateSpCurves(Project(curve, interval, surf, request), surf, options->same_sense),
            n_spcurves, spcurves);
  });
}

MX_ERROR_t MX_CURVE_project(int n_curves, const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                            int n_targets, const MX_ENTITY_t* targets,
                            const MX_CURVE_project_o_t* options, MX_CURVE_project_r_t* result,
                            MX_ENTITY_track_r_t* tracking) {
  return Call(__func__, [&] {
    // Emptied before any input is looked at, so a call that fails later leaves a result with no
    // stale pointers. After an imprint the result stays empty too, since that branch only hands
    // out tracks.
    Out(result) = {};
    const auto sources = InTags(n_curves, curves, MX_CLASS_curve);
    const auto stretches = InArray(n_curves, intervals);
    const auto onto = InArray(n_targets, targets);
    // Also the point where the options pointer goes through In; the lines after it read options
    // directly.
    RequireSupported(In(options));
    const SpProjectionRequest request{.tolerance = options->have_tolerance
                                                       ? InFitTolerance(options->tolerance)
                                                       : kDefaultProjectionTolerance};
    // Infinity makes the distance test further down pass for any finite gap, so an unlimited reach
    // needs no branch of its own.
    const double reach =
        options->reach == MX_PROJECT_reach_limited ? InTolerance(options->max_distance) : kInfinity;

    // Must exist before the first imprint or new curve, since the tracks handed out at the end are
    // taken from it.
    const Tracking watch;
    if (options->action == MX_PROJECT_action_imprint) {
      for (const Tag face : onto)
        ImprintOn(Face(face), sources, stretches, *options, request.tolerance);
      return HandOut(watch.Tracks(), tracking);
    }
    std::vector<MX_CURVE_projection_t> made;
    // Sources form the outer loop and targets the inner one, so the projections come out grouped
    // by source curve, and within that by target.
    for (std::size_t i = 0; i < sources.size(); ++i) {
      for (const Tag target : onto) {
        for (const SpProjection& projection :
             Project(sources[i], stretches[i], SurfaceOfTarget(target), request)) {
          // The fit error is taken off the gap, so a piece is dropped only if it is out of reach
          // even at its most favourable. With gap 1.0, error 0.01 and reach 0.995, the test is
          // 0.99 <= 0.995 and the piece stays.
          if (projection.gap - projection.error <= reach)
            AddStretches(sources[i], projection, target, made);
        }
      }
    }
    HandOut(watch.Tracks({MX_CLASS_curve}), tracking);
    HandOut(made, &result->n_projections, &result->projections);
  });
}

MX_ERROR_t MX_CURVE_project_r_f(MX_CURVE_project_r_t* result) {
  return Call(__func__, [&] {
    // The array is released before the struct is reset, because the reset wipes the only pointer
    // to it.
    Release(Out(result).projections);
    *result = {};
  });
}
