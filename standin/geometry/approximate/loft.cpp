/*
 * Builds a surface through sections and, if wanted, bends it to follow guides. Loft spaces the
 * sections in v by their mean distance, brings them onto one basis in u, by merging knots or else
 * by a common refit, and interpolates their vertices across with a cubic. SteerByGuides takes such
 * a surface with the section parameters that Loft reported. It finds the u along which each guide
 * runs, shifts the surface there onto the guide, blends the shifts in between and fits a new
 * surface to the outcome.
 */
#include "geometry/approximate/loft.h"

#include <algorithm>

#include "geometry/approximate/point_spline.h"
#include "geometry/closest_point.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// Knots of different sections that are closer than this share of the range would crowd the surface.
constexpr double kLeastKnotGap = 1e-6;

// The sections on one basis: `vertices` holds all those of the first, then those of the second...
struct CommonSections {
  SplineBasis basis;
  bool rational = false;
  std::vector<double> vertices;
};

// Keeps the shape of the sections and only refines their bases. Empty if the union of their knots
// would be too large or too dense, in which case Loft turns to Refit.
std::optional<CommonSections> MergeKnots(std::span<const BCurvePtr> sections) {
  const Interval range = sections.front()->Range();
  const bool rational =
      std::ranges::any_of(sections, [](const BCurvePtr& curve) { return curve->form.rational; });
  std::vector<Spline> splines;
  std::vector<double> knots;
  std::size_t most = 0;
  for (const BCurvePtr& section : sections) {
    splines.push_back(Clamped(Widened(section->form, 3, rational).spline));
    // Breaks can be compared only once all sections share the first one's range.
    if (section->Range() != range) splines.back() = WithRange(splines.back(), range);
    const std::vector<double> breaks = splines.back().basis.Breaks();
    knots.insert(knots.end(), breaks.begin(), breaks.end());
    most = std::max(most, breaks.size());
  }
  std::ranges::sort(knots);
  knots.erase(std::ranges::unique(knots).begin(), knots.end());
  const auto crowd = [&](double a, double b) { return b - a < kLeastKnotGap * range.Length(); };
  // Sections that add no knots to the largest set pass, however dense it is. Otherwise, with at
  // most 5 breaks in a section, more than 52 in the union are refused. So are breaks at 0.5 and
  // 0.5000001 on a range of length 1, which std::ranges::unique leaves apart.
  if (knots.size() > most &&
      (knots.size() > 4 * most + 32 || std::ranges::adjacent_find(knots, crowd) != knots.end())) {
    return std::nullopt;
  }
  MakeCompatible(splines);
  CommonSections common{splines.front().basis, rational};
  for (const Spline& spline : splines) {
    common.vertices.insert(common.vertices.end(), spline.coefficients.begin(),
                           spline.coefficients.end());
  }
  return common;
}

// Fits all sections at once, as one function with three numbers for each.
std::optional<CommonSections> Refit(std::span<const BCurvePtr> sections, double tolerance) {
  const Interval range = sections.front()->Range();
  const auto count = static_cast<int>(sections.size());
  const auto positions = [&](double t, double* values) {
    for (const BCurvePtr& section : sections) {
      const Vec3 point = section->Point(section->Range().At(range.FractionOf(t)));
      for (int axis = 0; axis < 3; ++axis) *values++ = point[axis];
    }
  };
  // Measures the distance within each section and takes the worst, so that the tolerance holds for
  // each section by itself.
  const FitError worstSection = [&](double, const double* exact, const double* fitted) {
    double worst = 0;
    for (int i = 0; i < 3 * count; i += 3) {
      worst = std::max(worst, std::hypot(exact[i] - fitted[i], exact[i + 1] - fitted[i + 1],
                                         exact[i + 2] - fitted[i + 2]));
    }
    return worst;
  };
  // The section with the most vertices sets the number of first spans.
  int spans = 1;
  for (const BCurvePtr& section : sections) spans = std::max(spans, section->form.VertexCount());
  const FitDomain domain{.breaks = EvenParams(range, spans),
                         .periodic = std::ranges::all_of(sections, [](const BCurvePtr& curve) {
                           return curve->form.periodic;
                         })};
  const SplineFit fit = FitSpline(positions, 3 * count, domain, tolerance, worstSection);
  if (!(fit.error <= tolerance)) return std::nullopt;

  const Spline spline = Clamped(fit.spline);
  CommonSections common{spline.basis};
  for (int section = 0; section < count; ++section) {
    for (int i = 0; i < spline.basis.Count(); ++i) {
      // A coefficient of the fit holds the points of all sections side by side, while `vertices`
      // wants section after section. For the second section the point starts at offset 3.
      const double* vertex = spline.At(i) + 3 * section;
      common.vertices.insert(common.vertices.end(), vertex, vertex + 3);
    }
  }
  return common;
}

// Compares points at equal fractions of both ranges, so the result depends on how the curves are
// parametrized.
double MeanDistance(const BCurve& first, const BCurve& second) {
  constexpr int kSteps = 8;
  double sum = 0;
  for (const double fraction : EvenParams({0, 1}, kSteps)) {
    sum += Distance(first.Point(first.Range().At(fraction)),
                    second.Point(second.Range().At(fraction)));
  }
  return sum / (kSteps + 1);
}

// Where one guide runs: the u at which it meets the sections, and its parameter at each.
struct GuidePath {
  // Not owned: the guide must outlive the path.
  const BCurve* guide = nullptr;
  double u = 0;
  Spline along;  // the guide's parameter as a function of the loft's v
};

// Fixes u from an end of the guide, then follows the loft at that u and looks up the guide's
// parameter at each section. Empty if neither end lies on the loft where u has length, or if a
// section is missed.
std::optional<GuidePath> PathOf(const BSurface& loft, std::span<const double> sectionParams,
                                const BCurve& guide, double tolerance) {
  // An end of the guide on the first or the last section tells the u of the path, unless that
  // section is a point, at which every u meets.
  const Interval range = guide.Range();
  std::optional<Uv> start;
  for (const double end : {range.low, range.high}) {
    const SurfacePoint onLoft = ClosestPoint(loft, guide.Point(end));
    if (!start && onLoft.distance <= tolerance &&
        Length(loft.Eval(onLoft.uv, 1).du) * loft.U().range.Length() > kLengthResolution) {
      start = onLoft.uv;
    }
  }
  if (!start) return std::nullopt;
  GuidePath path{.guide = &guide, .u = start->u};
  std::vector<double> along;
  for (const double v : sectionParams) {
    const CurvePoint onGuide = ClosestPoint(guide, loft.Point({path.u, v}));
    if (!(onGuide.distance <= tolerance)) return std::nullopt;
    along.push_back(onGuide.t);
  }
  // The cubic supplies the guide's parameter for a v between the sections.
  path.along = InterpolateCubic(sectionParams, along, 1);
  return path;
}

// How much each path pulls at u: linear between neighbouring paths, and beyond the outer ones.
std::vector<double> Weights(std::span<const GuidePath> paths, double u) {
  // The paths must ascend strictly in u. The weights add up to 1: with paths at 0.2 and 0.6, u =
  // 0.3 gives 0.75 and 0.25, while u = 0 extrapolates to 1.5 and -0.5.
  std::vector<double> weights(paths.size(), 0.0);
  if (paths.size() == 1) {
    weights[0] = 1;
    return weights;
  }
  std::size_t right = 1;
  while (right + 1 < paths.size() && paths[right].u < u) ++right;
  const double low = paths[right - 1].u, high = paths[right].u;
  const double share = (u - low) / (high - low);
  weights[right - 1] = 1 - share;
  weights[right] = share;
  return weights;
}

}  // namespace

BSurfacePtr SteerByGuides(const BSurface& loft, std::span<const double> sectionParams,
                          std::span<const BCurvePtr> guides, double tolerance) {
  std::vector<GuidePath> paths;
  for (const BCurvePtr& guide : guides) {
    std::optional<GuidePath> path = PathOf(loft, sectionParams, *guide, tolerance);
    if (!path) return nullptr;
    paths.push_back(std::move(*path));
  }
  std::ranges::sort(paths, {}, &GuidePath::u);
  for (std::size_t i = 1; i < paths.size(); ++i) {
    // Two paths at nearly the same u would make Weights divide by almost nothing.
    if (!(paths[i].u - paths[i - 1].u > kLengthResolution)) return nullptr;
  }
  const auto steered = [&](Uv uv) {
    Vec3 point = loft.Point(uv);
    const std::vector<double> weights = Weights(paths, uv.u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const double t = paths[i].along.Evaluate(uv.v).front();
      // At a path's own u its weight is 1 and the others are 0, so the loft's point cancels and
      // the guide's remains. At a section's v the guide meets the loft within the tolerance, so
      // the sections stay nearly in place.
      point += weights[i] * (paths[i].guide->Point(t) - loft.Point({paths[i].u, uv.v}));
    }
    return point;
  };
  const UvBox box = loft.Range();
  FitDomain across = DomainOf(loft, ParamDir::kV, box);
  // The third derivative of the paths' cubics may jump at the sections, so the fit gets breaks
  // there.
  across.breaks.insert(across.breaks.end(), sectionParams.begin(), sectionParams.end());
  std::ranges::sort(across.breaks);
  across.breaks.erase(std::ranges::unique(across.breaks).begin(), across.breaks.end());
  const SurfaceFit fit = FitSurface(steered, DomainOf(loft, ParamDir::kU, box), across, tolerance);
  return fit.surface && fit.error <= tolerance ? fit.surface : nullptr;
}

BSurfacePtr Loft(std::span<const BCurvePtr> sections, double tolerance,
                 std::vector<double>* sectionParams) {
  // Steps of 1 and 3 between three sections lead to the parameters 0, 0.25 and 1.
  std::vector<double> params{0};
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const double step = MeanDistance(*sections[i - 1], *sections[i]);
    // A zero step would repeat a parameter, and the interpolation needs strictly ascending ones.
    // The test also catches NaN and infinity.
    if (!(step > kLengthResolution && std::isfinite(step))) return nullptr;
    params.push_back(params.back() + step);
  }
  const double length = params.back();
  for (double& param : params) param /= length;
  // Written before the steps that can still fail, so it is also filled when those return null.
  if (sectionParams != nullptr) *sectionParams = params;

  std::optional<CommonSections> common = MergeKnots(sections);
  if (!common) common = Refit(sections, tolerance);
  if (!common) return nullptr;

  BSurfaceForm form{.u = {common->basis}, .rational = common->rational};
  form.u.periodic =
      std::ranges::all_of(sections, [](const BCurvePtr& curve) { return curve->form.periodic; });
  form.v.periodic = sections.size() > 3 &&
                    MeanDistance(*sections.front(), *sections.back()) <= 0.1 * kLengthResolution;
  const int rowSize = form.u.basis.Count() * form.Dimension();
  // Each section's vertices count as one value with rowSize numbers, so a single interpolation in
  // v serves the whole net.
  return MakeBSurface(WithTrueClosure(form.With(
      ParamDir::kV, InterpolateCubic(params, common->vertices, rowSize, form.v.periodic))));
}

}  // namespace standin
