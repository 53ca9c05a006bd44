/*
 * Represents the surface that a ball of fixed radius leaves where it rolls along two supports, its
 * centre on a spine. Make samples one circular arc for each spine parameter, fits a spline through
 * the arcs and stores the result as a rational B-spline chart, with u along the spine and v across
 * the arc. Evaluation, breaks and iso curves then come from the chart alone, while the definition
 * is kept beside it and has to be transformed in step with it.
 */
#include "geometry/closest_point.h"
#include "geometry/derived_surfaces.h"
#include "geometry/function_fit.h"

namespace standin {
namespace {

constexpr double kChartTolerance = 0.02 * kLengthResolution;
constexpr int kChartDegree = 5;
// A cross section is a rational quadratic: three vertices of four numbers.
constexpr int kSectionSize = 12;

// Writes the arc in which the ball centred on `centre` touches the blend, and tells whether it
// touches both supports.
bool WriteSection(const BlendSurface::Definition& definition, Vec3 centre, double* section) {
  const double radius = std::abs(definition.offsets[0]);
  Vec3 contacts[2];
  bool touches = true;
  for (int k = 0; k < 2; ++k) {
    const SurfacePoint foot = ClosestPoint(*definition.supports[k], centre);
    const Vec3 expected =
        foot.point + definition.offsets[k] * definition.supports[k]->Normal(foot.uv);
    // The foot, moved by the signed offset along the support's normal, must lead back to the
    // centre. A foot at another distance, or on the wrong side, fails here.
    touches = touches && Distance(expected, centre) <= 10 * kLengthResolution;
    contacts[k] = foot.point;
  }
  const Vec3 toChord = Lerp(contacts[0], contacts[1], 0.5) - centre;
  // This is the cosine of half the arc's angle. For a quarter circle of radius 1 about the origin,
  // with contacts (1,0) and (0,1), the chord's middle is (0.5,0.5) and the weight 0.707; the
  // weighted middle vertex (0.707,0.707) stands for the corner (1,1).
  const double weight = Length(toChord) / radius;
  const Vec3 weighted[] = {contacts[0], weight * centre + radius * Unit(toChord), contacts[1]};
  for (int vertex = 0; vertex < 3; ++vertex) {
    for (int k = 0; k < 3; ++k) section[4 * vertex + k] = weighted[vertex][k];
    section[4 * vertex + 3] = vertex == 1 ? weight : 1;
  }
  // Towards a half circle the weight falls to 0 and the middle vertex runs off to infinity, so
  // such arcs are refused.
  return touches && weight > 1e-3;
}

// The greatest move of a vertex, or of the arc through a change of its weight.
double SectionError(const double* exact, const double* fitted, double radius) {
  double error = 0;
  for (int start = 0; start < kSectionSize; start += 4) {
    const auto position = [&](const double* at) { return Vec3{at[0], at[1], at[2]} / at[3]; };
    const double move = Distance(position(exact + start), position(fitted + start));
    // A move counts in proportion to the vertex's weight: 0.002 at weight 0.5 adds 0.001. The
    // radius turns a change of weight into a length.
    error = std::max(
        error, move * exact[start + 3] + radius * std::abs(exact[start + 3] - fitted[start + 3]));
  }
  return error;
}

}  // namespace

std::shared_ptr<const BlendSurface> BlendSurface::Make(const Definition& definition) {
  const double radius = std::abs(definition.offsets[0]);
  if (!(radius > 0) || std::abs(std::abs(definition.offsets[1]) - radius) > kLengthResolution) {
    return nullptr;
  }
  bool touches = true;
  const auto section = [&](double u, double* values) {
    // One failed section settles the outcome: `touches` stays false, and later samples are filled
    // with infinity without another search for contacts.
    touches = touches && WriteSection(definition, definition.spine->Point(u), values);
    if (!touches) std::fill_n(values, kSectionSize, kInfinity);
  };
  SplineFit fit = FitSpline(
      section, kSectionSize, DomainOf(*definition.spine, definition.stretch, kChartDegree),
      kChartTolerance, [&](double, const double* exact, const double* fitted) {
        return SectionError(exact, fitted, radius);
      });
  // The fit aims at kChartTolerance but is accepted up to the 50 times larger kLengthResolution.
  // The negated test also refuses a NaN error.
  if (!touches || !(fit.error <= kLengthResolution)) return nullptr;
  // The 12 numbers of a section are already one row of three weighted vertices, so the fitted
  // coefficients serve as the vertex array unchanged. In v the single quadratic span runs from the
  // contact on support 0 to that on support 1.
  BSurfaceForm form{.u = {fit.spline.basis, fit.periodic},
                    .v = {{2, {0, 0, 0, 1, 1, 1}}},
                    .rational = true,
                    .vertices = std::move(fit.spline.coefficients)};
  return std::make_shared<BlendSurface>(definition, MakeBSurface(WithTrueClosure(std::move(form))));
}

// The base is initialized before the members, so the ranges are read from the parameter `chart`
// before it is moved from.
BlendSurface::BlendSurface(Definition definition, BSurfacePtr chart)
    : Surface(kKind, chart->U(), chart->V()),
      definition(std::move(definition)),
      chart(std::move(chart)) {}

SurfaceJet BlendSurface::Evaluate(Uv uv, int order, Sides sides) const {
  return chart->Eval(uv, order, sides);
}

std::vector<double> BlendSurface::Breaks(ParamDir dir, Interval interval) const {
  return chart->Breaks(dir, interval);
}

CurvePtr BlendSurface::IsoCurve(ParamDir fixed, double value) const {
  return chart->IsoCurve(fixed, value);
}

SurfacePtr BlendSurface::Transformed(const Transform& transform) const {
  const double paramScale = ParamScale(transform).u;
  Definition moved = definition;
  for (SurfacePtr& support : moved.supports) support = support->Transformed(transform);
  for (double& offset : moved.offsets) offset *= transform.scale;
  moved.spine = moved.spine->Transformed(transform);
  moved.stretch = {paramScale * moved.stretch.low, paramScale * moved.stretch.high};
  BSurfaceForm form = chart->Transformed(transform)->As<BSurface>()->form;
  // Transforming the chart moves its vertices but keeps its knots, so the u knots are scaled here
  // to match the moved spine and stretch. The v knots stay 0 to 1 at any size.
  for (double& knot : form.u.basis.knots) knot *= paramScale;
  return std::make_shared<BlendSurface>(std::move(moved), MakeBSurface(std::move(form)));
}

Uv BlendSurface::ParamScale(const Transform& transform) const {
  return {definition.spine->ParamScale(transform), 1};
}

}  // namespace standin
