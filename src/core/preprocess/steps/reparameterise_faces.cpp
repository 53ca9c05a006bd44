// New parameterisations for the B-surfaces that are badly stretched along the edges that could
// get no curves in parameter space, after which those edges are tried again.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/preprocess/preprocess_operations.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/face/repair.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/vector.h"

namespace mendrix {

// The least and the greatest ratio of the speeds along v and along u.
struct RatioRange {
  double lo = 0.0;
  double hi = 0.0;
};

namespace {

// Serves both as the starting value of the least ratio and as the ratio where the speed along u
// vanishes but that along v does not.
constexpr double kNoRatio = 100000.0;
constexpr double kLeastSpeed = 1e-11;
constexpr int kEdgeSteps = 40;
constexpr int kGridSteps = 20;
// Ratios beyond these count as distorted.
constexpr double kHighRatio = 100.0;
constexpr double kLowRatio = 0.01;
// The scaled speeds that the new parameterisation aims between.
constexpr double kLeastScaled = 0.2;
constexpr double kGreatestScaled = 5.0;

}  // namespace

// Whether at most a third of the evaluations failed.
bool MeasureParameterDistortion(const std::vector<MX_VECTOR_t>& points, MX_SURF_t surf,
                                RatioRange& range) {
  // The range starts inverted so that the first ratio sets both ends; a ratio above 100000 leaves
  // the least at 100000.
  range = {kNoRatio, -1.0};
  std::vector<MX_UV_t> uvs;
  if (ToMXApi::Surf::ParameterisePositions(surf, points, uvs, false) != MX_ERROR_none) uvs.clear();
  int failures = 0;
  for (const MX_UV_t& uv : uvs) {
    std::array<MX_VECTOR_t, 3> derivs{};
    if (ToMXApi::Surf::EvalDerivs(surf, uv, derivs.data(), 1) != MX_ERROR_none) {
      ++failures;
      continue;
    }
    const double lu = Length(derivs[1]), lv = Length(derivs[2]);
    // The division is made only when the speed along u is above the threshold. Where both speeds
    // vanish the point counts as undistorted, with ratio 1.
    const double ratio = lu > kLeastSpeed ? lv / lu : lv > kLeastSpeed ? kNoRatio : 1.0;
    range.lo = std::min(range.lo, ratio);
    range.hi = std::max(range.hi, ratio);
  }
  // Of 40 positions, 13 failures still pass (39 <= 40) and 14 do not. An empty list passes as
  // well, with the range still inverted at 100000 and -1, which the caller's limits do not count
  // as distorted.
  return 3 * failures <= static_cast<int>(uvs.size());
}

// Lists, for each edge, its faces on distorted B-surfaces, and keeps one range for each surface,
// merged over all the edges that met it.
void CollectDistortedFaces(const std::set<int>& edges, std::map<int, std::vector<int>>& edgeFaces,
                           std::map<int, RatioRange>& ratios) {
  edgeFaces.clear();
  ratios.clear();
  for (const int edge : edges) {
    std::vector<int> faces;
    if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none) continue;
    std::vector<MX_VECTOR_t> samples;
    for (const int face : faces) {
      MX_SURF_t surf = 0;
      if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == 0 ||
          ToMXApi::Common::AskEntityClass(surf) != MX_CLASS_bsurf) {
        continue;
      }
      std::array<bool, 2> uCollapsed{}, vCollapsed{};
      // A surface with a collapsed boundary is left out: the speed along that boundary is zero,
      // and no scaling of the ranges can change that.
      if (ToMXApi::Surf::AskDegenerateBounds(surf, uCollapsed, vCollapsed) != MX_ERROR_none ||
          uCollapsed[0] || uCollapsed[1] || vCollapsed[0] || vCollapsed[1]) {
        continue;
      }
      // The edge is sampled only once a face qualifies, and its other faces then reuse the points.
      if (samples.empty() && !SampleEdgeCurve(edge, kEdgeSteps, samples)) {
        samples.clear();
        continue;
      }
      RatioRange range;
      if (!MeasureParameterDistortion(samples, surf, range)) continue;
      if (range.hi > kHighRatio || range.lo < kLowRatio) {
        edgeFaces[edge].push_back(face);
        const auto [entry, added] = ratios.try_emplace(surf, range);
        // Ranges of 200 to 300 from one edge and 150 to 250 from another merge to 150 to 300.
        if (!added) {
          entry->second.lo = std::min(entry->second.lo, range.lo);
          entry->second.hi = std::max(entry->second.hi, range.hi);
        }
      }
    }
  }
}

void VHL_PreProcessOperations::ReparameteriseFaces(std::set<int>& failed, double tolerance) {
  const MND_GEOM_ensure_continuity_o_t* continuity = options->ensure_continuity;
  const bool smooth =
      continuity != nullptr && (continuity->level == MND_GEOM_continuity_level_all ||
                                continuity->level == MND_GEOM_continuity_level_spcurves);
  std::map<int, std::vector<int>> edgeFaces;
  std::map<int, RatioRange> ratios;
  CollectDistortedFaces(failed, edgeFaces, ratios);
  std::set<int> done;
  // The loop runs over the collected map and not over the failed set, so edges can be erased from
  // that set on the way.
  for (const auto& [edge, faces] : edgeFaces) {
    ScopedMark mark;
    bool reused = false;
    std::vector<int> changed;
    for (const int face : faces) {
      MX_SURF_t surf = 0;
      if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == 0) continue;
      // This surface was already rescaled for an earlier edge that then succeeded. It is not
      // scaled again, but the edge is still worth another try.
      if (done.contains(surf)) {
        reused = true;
        continue;
      }
      const auto found = ratios.find(surf);
      // A surface without a measured range gets zeros; these make k zero, and the test further
      // down passes the face over.
      const RatioRange range = found != ratios.end() ? found->second : RatioRange{};
      if (range.lo < 1.0 && range.hi > 1.0) continue;  // stretched both ways
      MX_UVBOX_t box{};
      if (ToMXApi::Surf::AskUVBox(surf, box) != MX_ERROR_none) continue;
      const double du = box.umax - box.umin, dv = box.vmax - box.vmin;
      MX_INTERVAL_t uScale{}, vScale{}, ratio{};
      if (ToMXApi::Surf::EvalDerivativeScales(surf, kGridSteps, kGridSteps, box, uScale, vScale,
                                              &ratio) != MX_ERROR_none) {
        continue;
      }
      // The samples cover only the edges, so the grid over the whole surface box widens the range
      // to what happens inside.
      const double lo = std::min(range.lo, ratio.low), hi = std::max(range.hi, ratio.high);
      // Scaling u speeds by k and v speeds by 1 / k divides every ratio by k squared, the
      // geometric mean of the extremes. Ratios of 100 to 10000 have the mean 1000 and become 0.1
      // to 10.
      const double k = std::sqrt(std::sqrt(lo * hi));
      const double a = uScale.low * k, b = uScale.high * k;
      const double c = vScale.low / k, d = vScale.high / k;
      const double m = std::min(a, c), big = std::max(b, d);
      // All speeds are later divided by g, which leaves the ratios alone. Extremes of 0.5 and 50
      // give g = 10 and a greatest speed of 5. Extremes of 0.05 and 1 give g = 0.25 and a least
      // speed of 0.2. With 0.01 and 25, both out of bounds, g = 0.5 and they become 0.02 and 50,
      // balanced about 1.
      double g = 1.0;
      if (m >= kLeastScaled) {
        if (big > kGreatestScaled) g = big / kGreatestScaled;
      } else {
        g = big > kGreatestScaled ? std::sqrt(big * m) : m / kLeastScaled;
      }
      // A zero bound or speed would give empty or endless ranges; such a face is passed over as
      // one that cannot be measured.
      if (!(std::isfinite(k) && k > 0.0 && std::isfinite(g) && g > 0.0)) continue;
      // A longer parameter range means lower speeds. With k = 10 and g = 1 the u range shrinks to
      // a tenth, making u speeds ten times greater, and the v range grows tenfold, making v speeds
      // ten times smaller.
      ToMXApi::Face::Reparameterisation how;
      how.uRange = MX_INTERVAL_t{0.0, (g / k) * du};
      how.vRange = MX_INTERVAL_t{0.0, g * k * dv};
      how.toRanges = true;
      how.rollBack = true;
      bool madeChange = false;
      if (ToMXApi::Face::ReparameteriseSurf(face, &madeChange, how) == MX_ERROR_none) {
        changed.push_back(surf);
      }
    }
    if (changed.empty() && !reused) continue;
    // The new parameterisations are kept only if the edge now accepts the precision. Otherwise
    // they are rolled back and not entered as done, so a later edge may rescale the same surfaces
    // afresh.
    if (ToMXApi::Edge::SetPrecision(edge, tolerance, smooth) == MX_ERROR_none) {
      failed.erase(edge);
      done.insert(changed.begin(), changed.end());
    } else {
      mark.RollBack();
    }
  }
}

}  // namespace mendrix
