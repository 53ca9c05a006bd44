#include "kernel/surf/bsurf_creation.h"

#include <algorithm>
#include <array>

#include "api/kernel_option_defaults.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Surf {
namespace {

constexpr int kCubic = 3;
constexpr int kConstrainedAttempts = 2;
constexpr std::size_t kFewestConstrainedPoints = 3;
// The weights by which the two middle attempts of a fit mix its tolerances: not quite thirds.
constexpr double kLesserWeight = 0.333, kGreaterWeight = 0.666;

bool SmoothsConversions() { return BehaviourAtLeast(Release(31, 1, 3)); }

int Convert(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_make_bsurf_2_o_t options,
            MX_BSURF_t& bsurf, MX_BSURF_MADE_t& status, double& deviation) {
  bsurf = MX_ENTITY_null;
  KernelOptionDefaults::FillMakeBSurfOptions(options);
  MX_BFORM_SMOOTHED_t smoothed = MX_BFORM_SMOOTHED_yes;
  return MX_SURF_make_bsurf_2(surf, box, &options, &status, &bsurf, &deviation, &smoothed);
}

int Fit(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, double angularTolerance,
        MX_BSURF_t& bsurf, MX_FIT_r_t& fit) {
  const MX_BSURF_create_fitted_o_t options{.o_t_version = 1,
                                           .source = MX_FIT_source_surf,
                                           .surf = surf,
                                           .u_range = {box.umin, box.umax},
                                           .v_range = {box.vmin, box.vmax},
                                           .tolerance = tolerance,
                                           .angular_tolerance = angularTolerance};
  return MX_BSURF_create_fitted(&options, &bsurf, &fit);
}

MX_BSURF_create_constrained_o_t ConstrainedOptions(std::span<const MX_VECTOR_t> points,
                                                   double tolerance, MX_CONSTRAINED_aim_t aim) {
  return {.o_t_version = 2,
          .n_positions = CountOf(points),
          .positions = points.empty() ? nullptr : points.data(),
          .tolerance = tolerance,
          .aim = aim,
          .behaviour = MX_CONSTRAINED_behaviour_current};
}

}  // namespace

int MakeBSurfInBox(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic, bool polynomial,
                   double tolerance, MX_BSURF_t& bsurf, bool& exact) {
  const MX_SURF_make_bsurf_2_o_t options{
      .o_t_version = 2,
      .tolerance = tolerance,
      .cubic = cubic,
      .polynomial = polynomial,
      .smoothing = SmoothsConversions() ? MX_BFORM_SMOOTHING_enforced : MX_BFORM_SMOOTHING_none,
      .continuity = MX_CONTINUITY_c1};
  MX_BSURF_MADE_t status = MX_BSURF_MADE_exact;
  double deviation = tolerance;
  const int code = Convert(surf, box, options, bsurf, status, deviation);
  exact = code == MX_ERROR_none && status == MX_BSURF_MADE_exact;
  return code;
}

int MakeBSurfExact(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic, bool polynomial,
                   double tolerance, MX_BSURF_t& bsurf, bool& exact) {
  return MakeBSurfInBox(surf, box, cubic, polynomial, tolerance, bsurf, exact);
}

int MakeBSurfTolerant(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, MX_BSURF_t& bsurf) {
  bool exact = false;
  return MakeBSurfInBox(surf, box, /*cubic=*/false, /*polynomial=*/false, tolerance, bsurf, exact);
}

int MakeBSurfInBoxTolerant(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
                           MX_BSURF_t& bsurf) {
  bool exact = false;
  return MakeBSurfInBox(surf, box, /*cubic=*/true, /*polynomial=*/false, tolerance, bsurf, exact);
}

int MakeBSurfOfUVBox(MX_SURF_t surf, double tolerance, MX_BSURF_t& bsurf) {
  bsurf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (const int code = AskUVBox(surf, box)) return code;
  return MakeBSurfInBoxTolerant(surf, box, tolerance, bsurf);
}

int MakeBSurf(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
              MX_BFORM_SMOOTHING_t smoothing, MX_CONTINUITY_t continuity, MX_BSURF_t& bsurf,
              double& deviation, bool& flag) {
  deviation = kModelSize;
  flag = false;
  const MX_SURF_make_bsurf_2_o_t options{
      .o_t_version = 2, .tolerance = tolerance, .smoothing = smoothing, .continuity = continuity};
  MX_BSURF_MADE_t status = MX_BSURF_MADE_within_tolerance;
  double reached = kModelSize;
  if (const int code = Convert(surf, box, options, bsurf, status, reached)) return code;
  if (status == MX_BSURF_MADE_exact) deviation = kLinearResolution;
  if (status == MX_BSURF_MADE_within_tolerance) deviation = tolerance;
  if (status == MX_BSURF_MADE_within_deviation) deviation = reached;
  return MX_ERROR_none;
}

int MakeBSurfArray(std::span<const MX_SURF_t> surfs, std::span<const MX_UVBOX_t> boxes,
                   double tolerance, bool polynomial, bool cubic, MX_BFORM_SMOOTHING_t smoothing,
                   MX_CONTINUITY_t continuity, std::vector<MX_BSURF_t>& bsurfs,
                   std::vector<double>& deviations, std::vector<MX_BSURF_MADE_t>& statuses) {
  if (boxes.size() < surfs.size()) return MX_ERROR_bad_argument;
  const int degree = cubic ? kCubic : 0;
  const MX_SURF_make_bsurf_array_o_t options{.o_t_version = 1,
                                             .tolerance = tolerance,
                                             .has_u_degree = cubic,
                                             .u_degree = degree,
                                             .has_v_degree = cubic,
                                             .v_degree = degree,
                                             .polynomial = polynomial,
                                             .smoothing = smoothing,
                                             .continuity = continuity};
  std::vector<MX_SURF_make_bsurf_array_r_t> results(surfs.size());
  if (const int code = MX_SURF_make_bsurf_array(CountOf(surfs), surfs.data(), boxes.data(),
                                                &options, results.data())) {
    return code;
  }
  for (const auto& result : results) {
    bsurfs.push_back(result.bsurf);
    deviations.push_back(result.deviation);
    statuses.push_back(result.status);
  }
  return MX_ERROR_none;
}

int CreateFittedBSurf(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, double maxTolerance,
                      MX_BSURF_t& bsurf) {
  const std::array tolerances{tolerance, kGreaterWeight * tolerance + kLesserWeight * maxTolerance,
                              kLesserWeight * tolerance + kGreaterWeight * maxTolerance,
                              maxTolerance};
  int code = MX_ERROR_none;
  for (const double attempted : tolerances) {
    MX_FIT_r_t fit{};
    code = Fit(surf, box, attempted, 0.0, bsurf, fit);
    if (code != MX_ERROR_none || bsurf == MX_ENTITY_null) continue;
    if (fit.status == MX_FIT_status_surf_fitted || fit.deviation <= maxTolerance)
      return MX_ERROR_none;
    ScopedEntity(std::exchange(bsurf, MX_ENTITY_null)).DeleteNow(Common::DeleteEntity);
  }
  return code != MX_ERROR_none ? code : MX_ERROR_fit_rejected;
}

int CreateFittedBSurfRaw(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance,
                         double angularTolerance, MX_BSURF_t& bsurf) {
  MX_FIT_r_t fit{};
  const int code = Fit(surf, box, tolerance, angularTolerance, bsurf, fit);
  if (code == MX_ERROR_none && fit.status == MX_FIT_status_surf_fitted) return code;
  // Only a call that succeeds writes the tag: after a kernel error it is still the caller's.
  if (code == MX_ERROR_none && bsurf != MX_ENTITY_null)
    ScopedEntity(bsurf).DeleteNow(Common::DeleteEntity);
  bsurf = MX_ENTITY_null;
  return code;
}

int CreateConstrainedBSurf(std::span<const MX_VECTOR_t> points, double tolerance,
                           MX_BSURF_t& bsurf) {
  if (points.size() < kFewestConstrainedPoints) return MX_ERROR_too_few_points;
  const auto options = ConstrainedOptions(points, tolerance, MX_CONSTRAINED_aim_speed);
  ScopedSingleGeomTag made;
  MX_FIT_r_t fit{};
  if (const int code = MX_BSURF_create_constrained(&options, &made.Out(), &fit)) return code;
  bsurf = fit.status == MX_FIT_status_points_fitted ? made.Release() : MX_ENTITY_null;
  return bsurf != MX_ENTITY_null ? MX_ERROR_none : MX_ERROR_failed;
}

int CreateConstrainedBSurfSeeded(std::span<const MX_VECTOR_t> points, double tolerance,
                                 double acceptedTolerance, MX_BSURF_t& bsurf, MX_SURF_t seed,
                                 const std::vector<MX_VECTOR_t>* normals,
                                 MX_CONSTRAINED_aim_t aim) {
  bsurf = MX_ENTITY_null;
  auto options = ConstrainedOptions(points, tolerance, aim);
  if (normals != nullptr && !normals->empty()) options.normals = normals->data();
  options.seed_surf = seed;

  ScopedSingleGeomTag rejected;
  for (int attempt = 0; attempt < kConstrainedAttempts; ++attempt) {
    ScopedSingleGeomTag made;
    MX_FIT_r_t fit{};
    if (const int code = MX_BSURF_create_constrained(&options, &made.Out(), &fit)) return code;
    if (!made) break;
    if (fit.status != MX_FIT_status_points_out_of_tolerance &&
        fit.deviation <= std::max(tolerance, acceptedTolerance)) {
      bsurf = made.Release();
      return MX_ERROR_none;
    }
    rejected = std::move(made);
    options.seed_surf = rejected.Get();
  }
  return MX_ERROR_failed;
}

}  // namespace mendrix::ToMXApi::Surf
