/*
 * Samples the stretch, finds the surface parameters of each sample and tests whether one parameter
 * can be held at its value in the middle while the other runs. The surface point rebuilt that way
 * must lie within the length resolution of its sample, for every sample.
 */
#include "geometry/iso_line.h"

#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "geometry/sampling.h"

namespace standin {

std::optional<IsoLine> FindIsoLine(const Curve& curve, Interval interval, const Surface& surface) {
  const std::vector<double> breaks = curve.Breaks(interval);
  // The second argument falls as spans grow in number: 16 for one span, 8 for three, 4 beyond
  // twelve.
  const std::vector<double> params =
      Subdivided(breaks, 4 + 12 / static_cast<int>(breaks.size() - 1));
  const auto* spCurve = Untrimmed(curve).As<SpCurve>();
  const bool hasOwnUv = spCurve && spCurve->surface.get() == &surface;

  // Outwards from the middle, because an end may lie on a pole, where one parameter is arbitrary.
  const int count = static_cast<int>(params.size()), middle = count / 2;
  std::vector<Vec3> points;
  for (double t : params) points.push_back(curve.Point(t));
  std::vector<Uv> uvs(count, ClosestPoint(surface, points[middle]).uv);
  const auto locate = [&](int k, Uv hint) {
    uvs[k] =
        hasOwnUv ? spCurve->UvAt(params[k]) : ClosestPointPreferring(surface, points[k], hint).uv;
  };
  // The first round reads the hint at middle - 1, which still holds the middle's closest point
  // from the fill.
  for (int k = middle; k < count; ++k) locate(k, uvs[k - 1]);
  for (int k = middle - 1; k >= 0; --k) locate(k, uvs[k + 1]);

  for (ParamDir fixed : kParamDirs) {
    const double value = uvs[middle][fixed];
    bool follows = true;
    for (int k = 0; k < count && follows; ++k) {
      const Vec3 onLine = surface.Point(UvAlong(fixed, value, uvs[k][Other(fixed)]));
      follows = Distance(onLine, points[k]) <= kLengthResolution;
    }
    // The ends come from the outermost samples, so start exceeds end where the curve runs against
    // the parameter.
    if (follows) return IsoLine{fixed, value, uvs.front()[Other(fixed)], uvs.back()[Other(fixed)]};
  }
  return std::nullopt;
}

}  // namespace standin
