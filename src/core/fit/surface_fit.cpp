#include "core/fit/surface_fit.h"

#include <algorithm>

#include "api/session_guards.h"
#include "api/version.h"
#include "core/fit/analytic_surface_fit.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;

constexpr double kMinAim = 2e-8;
constexpr double kOneStageAimShare = 0.2;
constexpr double kTwoStageAimShare = 0.33;
constexpr double kFirstStageSlack = 5.0;
constexpr std::size_t kManyCoarsePoints = 400;

bool KeepsCloseSeed(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool FitsSmoothly(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool FitsInTwoStages(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 4)); }
bool SeedsBySimplifier(int behaviour) { return IsVersionAtLeast(behaviour, Release(32, 1, 0)); }
bool TriesCoarseAlone(int behaviour) { return IsVersionAtLeast(behaviour, Release(34, 1, 1)); }

struct Seed {
  ScopedSingleGeomTag surf;
  double deviation = 0.0;
};

bool FindSeed(const Points& fine, const Points& coarse, double tolerance, int behaviour,
              Seed& seed) {
  if (!SeedsBySimplifier(behaviour)) {
    return FitAnalyticSurface(coarse, fine, tolerance, seed.surf.Out(), seed.deviation, behaviour);
  }
  const auto fit = [&](const Points* more, Seed& result) {
    return GetFittingUVSurf(coarse, more, tolerance, result.surf.Out(), result.deviation,
                            behaviour);
  };
  if (coarse.size() <= kManyCoarsePoints || !TriesCoarseAlone(behaviour)) return fit(&fine, seed);
  if (!fit(nullptr, seed)) return false;
  if (Seed closer; seed.deviation <= tolerance && fit(&fine, closer)) seed = std::move(closer);
  return true;
}

}  // namespace

bool FitSurfaceToPoints(const Points& fine, const Points& coarse, double tolerance,
                        double secondTolerance, MX_SURF_t& surf, int behaviour) {
  using ToMXApi::Surf::CreateConstrainedBSurfSeeded;
  surf = MX_ENTITY_null;
  const bool twoStages = FitsInTwoStages(behaviour);
  const double aim =
      std::max(kMinAim, (twoStages ? kTwoStageAimShare : kOneStageAimShare) * tolerance);
  const double accepted = std::max(tolerance, secondTolerance);
  const SmpSessionGuard oneThread(twoStages);

  Seed seed;
  if (!FindSeed(fine, coarse, tolerance, behaviour, seed)) return false;
  if (KeepsCloseSeed(behaviour) && seed.deviation < accepted) {
    surf = seed.surf.Release();
    return true;
  }
  ScopedSingleGeomTag rough;
  if (twoStages && CreateConstrainedBSurfSeeded(
                       coarse, kFirstStageSlack * aim, kFirstStageSlack * tolerance, rough.Out(),
                       seed.surf.Get(), nullptr, MX_CONSTRAINED_aim_speed) != 0) {
    return false;
  }
  return CreateConstrainedBSurfSeeded(fine, aim, accepted, surf,
                                      twoStages ? rough.Get() : seed.surf.Get(), nullptr,
                                      FitsSmoothly(behaviour) ? MX_CONSTRAINED_aim_smoothness
                                                              : MX_CONSTRAINED_aim_speed) == 0;
}

}  // namespace mendrix
