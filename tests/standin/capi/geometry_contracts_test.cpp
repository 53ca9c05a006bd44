// Geometry calls held against closed forms, or against the geometry they were made from.
#include <cmath>
#include <functional>
#include <numbers>

#include <vormel/bform.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/intersect.h>
#include <vormel/project.h>
#include <vormel/range.h>
#include <vormel/spline_fit.h>
#include <vormel/surface.h>

#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;
using std::numbers::pi;
using GeometryContracts = KernelTest;

constexpr MX_VECTOR_t kOrigin{0, 0, 0}, kUp{0, 0, 1};
constexpr MX_AXIS_t kUpright{kOrigin, kUp};

// The wave lies in the xz plane with x kept between 1 and 2, so it stays clear of the z axis and
// can be spun or screwed about it. The lift moves z alone, so waves of different lift are exact
// translates of one another, which the closed form for the loft depends on.
MX_CURVE_t NewWave(double lift = 0) {
  return NewBCurve({{1, 0, lift}, {2, 0, 1 + lift}, {1, 0, 2 + lift}, {2, 0, 3 + lift}});
}
MX_SURF_t NewRing() { return NewTorus(kOrigin, kUp, 2, 0.5); }
// Covers u and v from 0 to 1 of the ring. Each call makes a new surface, which matters because
// several of the calls under test edit their surface in place and need an untouched sheet to be
// compared with.
MX_SURF_t NewSheet() { return SurfAsSpline(NewRing(), {0, 0, 1, 1}, SplineKind::kPolynomial); }

// Turned about the z axis, moved away from it, and lifted.
MX_VECTOR_t Screwed(MX_VECTOR_t onXzPlane, double angle, double outwards, double lift) {
  // Only x and z of the point are read, so the input has to lie at y = 0. For (1, 0, 0) with a
  // quarter turn, 1 outwards and a lift of 2, the radius is 2 and the result (0, 2, 2).
  const double radius = onXzPlane.x + outwards;
  return {radius * std::cos(angle), radius * std::sin(angle), onXzPlane.z + lift};
}

TEST_F(GeometryContracts, MadeCurvesLieOnWhatTheyStandFor) {
  const MX_CURVE_t wave = NewWave();
  // The polyline has a corner at (1, 0, 0), so neither the fit nor the approximation can pass by
  // handing it back: each has to round the corner off and still stay within 1e-5 of it.
  const MX_CURVE_t bent = NewPolyline({{0, 0, 0}, {1, 0, 0}, {2, 0.1, 0}});
  const MX_CURVE_t arc = NewTrimmed(NewCircle(kUp, kUp, 1), {5, 7});
  const MX_SURF_t rod = NewCylinder(kOrigin, kUp, 1);

  const MX_BCURVE_create_fitted_o_t fit{2, MX_FIT_source_curve, bent, {0, 2}, 1e-5};
  MX_CURVE_t fitted = 0;
  MX_FIT_r_t outcome{};
  ASSERT_OK(MX_BCURVE_create_fitted(&fit, &fitted, &outcome));
  EXPECT_EQ(outcome.status, MX_FIT_status_curve_fitted);

  const MX_CURVE_make_approx_o_t approx{2, MX_APPROX_form_bcurve, 1e-5};
  const MX_CURVE_t rounded = Get(MX_CURVE_make_approx, bent, MX_INTERVAL_t{0, 2}, &approx);
  for (const MX_CURVE_t smooth : {fitted, rounded}) {
    // Starting from -1 makes a call that succeeds without writing its count fail the comparison
    // with 0.
    int corners = -1;
    EXPECT_OK(MX_BCURVE_find_g1_discontinuity(smooth, &corners, nullptr));
    EXPECT_EQ(corners, 0);
  }

  // Lowering edits the curve itself, so it gets a second wave and the first stays as the
  // reference. The wave is a true cubic, as the third difference of its x values is 2 - 3 * 1 + 3
  // * 2 - 1 = 4, so one quadratic piece cannot stand in for it.
  const MX_CURVE_t lowered = NewWave();
  const MX_BCURVE_lower_degree_o_t lowering{1, true, 1e-5};
  ASSERT_OK(MX_BCURVE_lower_degree(lowered, 1, &lowering));
  EXPECT_EQ(DataOf(lowered).degree, 2);

  // A cubic with four vertices and the knots 0 to 7 is defined only between the fourth and fifth
  // knot, over [3, 4]. Clamping has to keep that range and bring four knots to either end of it.
  const MX_CURVE_t unclamped =
      NewBCurveOf({.vertices = DataOf(wave).vertices, .knots = {0, 1, 2, 3, 4, 5, 6, 7}});
  const MX_CURVE_t clamped = NewBCurveOf(DataOf(unclamped));
  ASSERT_OK(MX_BCURVE_clamp_knots(clamped, nullptr));
  EXPECT_EQ(DataOf(clamped).knots, (std::vector<double>{3, 3, 3, 3, 4, 4, 4, 4}));

  // The arc has radius 1 about the z axis, so it lies on the rod already and must come back as
  // itself. Its range runs from 5 past 2 pi (about 6.28) to 7, and only the first curve returned
  // is compared, so a projection split there would fall short.
  const MX_CURVE_make_spcurves_2_o_t projecting{.o_t_version = 1, .same_sense = true};
  const MX_CURVE_t projected =
      Ask(MX_CURVE_make_spcurves_2, arc, MX_INTERVAL_t{5, 7}, rod, 1e-7, &projecting).at(0);

  const MX_CURVE_t onRod = NewSpCurve(rod, {{0, 0}, {1, 2}, {3, 1}});
  const MX_CURVE_embed_in_surf_2_o_t embedding{3, true, {0.25, 0.5}};
  const MX_CURVE_t embedded =
      Ask(MX_CURVE_embed_in_surf_2, Get<MX_SPCURVE_form_t>(MX_SPCURVE_ask, onRod).bcurve, rod,
          &embedding)
          .at(0);

  const MX_CURVE_t sources[] = {wave, arc};
  const MX_INTERVAL_t intervals[] = {{0, 1}, {5, 7}};
  const MX_CURVE_make_bcurve_array_o_t converting = MX_CURVE_make_bcurve_array_o_defaults;
  MX_CURVE_make_bcurve_array_r_t converted[2];
  ASSERT_OK(MX_CURVE_make_bcurve_array(2, sources, intervals, &converting, converted));

  const struct {
    const char* name;
    MX_CURVE_t made, original;
    double tolerance;
  } cases[] = {{"fitted", fitted, bent, 1e-5},
               {"rounded", rounded, bent, 1e-5},
               {"lowered", lowered, wave, 1e-5},
               {"clamped", clamped, unclamped, 1e-12},
               {"projected", projected, arc, 1e-7},
               {"embedded", embedded, NewTrimmed(onRod, {0.25, 0.5}), 1e-9},
               {"first of an array", converted[0].bcurve, wave, 1e-12},
               {"second of an array", converted[1].bcurve, arc, 1e-12}};
  // The gap is taken in both orders, so the bound holds whichever of the two curves GreatestGap
  // measures from.
  for (const auto& [name, made, original, tolerance] : cases) {
    EXPECT_LE(GreatestGap(made, original), tolerance) << name;
    EXPECT_LE(GreatestGap(original, made), tolerance) << name;
  }
}

TEST_F(GeometryContracts, MadeSurfacesHaveThePromisedPointAtEachParameter) {
  const MX_CURVE_t wave = NewWave();
  const MX_SURF_t sheet = NewSheet();

  const MX_SURF_t turned = NewSheet();
  // The new range and the reversal belong to the old directions, and the transpose comes after
  // them: old u, now 0 to 2, becomes v, and the reversed old v becomes u. The point at (0.37,
  // 0.81) is therefore that of the sheet at (0.405, 0.63).
  const MX_BSURF_reparameterise_o_t turning{
      .has_u_range = true, .u_range = {0, 2}, .transpose = true, .reverse_v = true};
  ASSERT_OK(MX_BSURF_reparameterise(turned, &turning));

  const MX_SURF_t lowered = NewSheet();
  const MX_BSURF_lower_degree_o_t lowering{1, true, 1e-5};
  ASSERT_OK(MX_BSURF_lower_degree(lowered, MX_DIRECTION_v, 1, &lowering));

  const MX_SURF_t exactRing = AsSpline(NewRing()), clamped = AsSpline(NewRing());
  ASSERT_OK(MX_BSURF_clamp_knots(clamped, nullptr));

  // The sections are spaced unevenly on purpose. The expected height grows in proportion to v, so
  // the middle section has to lie at a tenth of the v range and not at half of it.
  const MX_CURVE_t sections[] = {NewWave(0), NewWave(0.1), NewWave(1)};
  const MX_BCURVE_make_bsurf_lofted_o_t lofting{1, MX_SPLINE_end_free, MX_SPLINE_end_free};
  const MX_SURF_t loft = Get(MX_BCURVE_make_bsurf_lofted, 3, sections, &lofting);
  // Here v counts turns. The left hand makes the angle -2 pi v, while each turn rises by 4 and
  // moves outwards by 0.25, so v = 0.13 means an angle of about -0.82, a lift of 0.52 and 0.0325
  // outwards.
  const MX_SURF_t thread = Get(MX_CURVE_make_helical_surf, wave, MX_INTERVAL_t{0, 1}, &kUpright,
                               MX_HAND_left, MX_INTERVAL_t{-0.5, 1}, 4, 0.25, 1e-7);

  const MX_SURF_t extended = NewSwept(NewWave(), {0, 1, 0}),
                  spun = NewSpun(NewWave(), kOrigin, kUp);
  MX_SURF_extend_o_t extending = MX_SURF_extend_o_defaults;
  extending.u_high = 0.1;
  for (const MX_SURF_t surf : {extended, spun}) {
    EXPECT_EQ(Get(MX_SURF_extend, surf, &extending), MX_SURF_EXTENDED_fully);
    EXPECT_GT(SurfBox(surf).umax, 1.05);
  }

  // Along a swept surface v is a distance and not a share of the path: on the sweep by (0, 3, 0),
  // v = 0.81 is expected at y = 0.81 and not at 2.43. The same form serves the extended surface,
  // whose old part must not have moved.
  const auto swept = [&](double u, double v) { return CurvePoint(wave, u) + MX_VECTOR_t{0, v, 0}; };
  const struct {
    const char* name;
    MX_SURF_t made;
    std::function<MX_VECTOR_t(double, double)> expected;
    double tolerance;
  } cases[] = {
      {"turned", turned,
       [&](double u, double v) {
         return SurfPoint(sheet, {v / 2, 1 - u});
       },
       1e-12},
      {"lowered", lowered,
       [&](double u, double v) {
         return SurfPoint(sheet, {u, v});
       },
       1e-5},
      {"clamped", clamped,
       [&](double u, double v) {
         return SurfPoint(exactRing, {u, v});
       },
       1e-12},
      {"lofted", loft,
       [&](double u, double v) { return CurvePoint(wave, u) + v / SurfBox(loft).vmax * kUp; },
       1e-9},
      {"helical", thread,
       [&](double u, double v) { return Screwed(CurvePoint(wave, u), -2 * pi * v, v / 4, 4 * v); },
       1e-7},
      {"swept", Get(MX_CURVE_sweep, NewWave(), MX_VECTOR_t{0, 3, 0}), swept, 1e-12},
      {"swept and extended", extended, swept, 1e-12},
      {"spun and extended", spun,
       [&](double u, double v) { return Screwed(CurvePoint(wave, u), v, 0, 0); }, 1e-12}};
  const double us[] = {0, 0.37, 1}, vs[] = {0.13, 0.81};
  for (const auto& [name, made, expected, tolerance] : cases) {
    MX_VECTOR_t grid[6];
    ASSERT_OK(MX_SURF_eval_grid(made, 3, us, 2, vs, 0, 0, false, grid));
    // The grid runs through u first, so i % 3 picks u and i / 3 picks v: entry 4 belongs to u =
    // 0.37 and v = 0.81.
    for (int i = 0; i < 6; ++i)
      EXPECT_LE(Distance(grid[i], expected(us[i % 3], vs[i / 3])), tolerance) << name;
  }
}

TEST_F(GeometryContracts, AHelixStartsAtItsPointAndMeetsAPlaneTwiceATurn) {
  MX_CURVE_t helix = 0;
  MX_INTERVAL_t range{};
  // Two right-handed turns with a rise of 4 each and no outward drift. The plane x = 0 is met
  // after 1/4, 3/4, 5/4 and 7/4 turns, at heights 1, 3, 5 and 7 with y alternating between 1 and
  // -1.
  ASSERT_OK(MX_POINT_make_helical_curve(NewPoint({1, 0, 0}), &kUpright, MX_HAND_right, {0, 2}, 4, 0,
                                        1e-8, &helix, &range));
  EXPECT_LT(Distance(CurvePoint(helix, range.low), {1, 0, 0}), 1e-12);

  const MX_SURF_t plane = NewPlane(kOrigin, {1, 0, 0});
  const MX_SURF_intersect_curve_o_t options{1};
  int count = 0;
  MX_VECTOR_t* positions = nullptr;
  MX_UV_t* uvs = nullptr;
  ASSERT_OK(MX_SURF_intersect_curve(plane, helix, range, &options, &count, &positions, &uvs,
                                    nullptr, nullptr));
  const auto meetings = Take(count, positions);
  const auto onPlane = Take(count, uvs);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; ++i) {
    EXPECT_LT(Distance(meetings[i], {0, i % 2 ? -1.0 : 1.0, 1.0 + 2 * i}), 2e-8);
    EXPECT_LT(Distance(meetings[i], SurfPoint(plane, onPlane[i])), 1e-8);
  }
}

TEST_F(GeometryContracts, APointInsideAFlattenedTubeHasTwoLocalMinima) {
  const MX_SURF_t tube = NewSwept(NewEllipse(kOrigin, kUp, 2, 1), kUp);
  // The point is (0, 0.25, 0), on the short axis of the ellipse, so the walls at y = 1 and y = -1
  // are 0.75 and 1.25 away. The other two stationary points of the distance are maxima about 2.02
  // away and must not be reported. The records may come in either order, hence the min and max
  // below.
  const MX_VECTOR_t inside = 0.25 * SurfPoint(tube, {pi / 2, 0});
  const MX_GEOM_range_local_vector_o_t options{2};
  int count = 0;
  MX_RANGE_record_t* records = nullptr;
  ASSERT_OK(MX_GEOM_range_local_vector(tube, inside, &options, &count, &records));
  const auto minima = Take(count, records);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(std::min(minima[0].distance, minima[1].distance), 0.75, 1e-9);
  EXPECT_NEAR(std::max(minima[0].distance, minima[1].distance), 1.25, 1e-9);
}

TEST_F(GeometryContracts, NumbersThatAreNotFiniteAreRefused) {
  const MX_CURVE_t wave = NewWave();
  const MX_SURF_t sheet = NewSheet();
  const MX_POINT_t point = NewPoint({1, 0, 0});
  // Each call gets the bad number in a single role, such as a parameter, coordinate, range,
  // tolerance, seed or extension, beside arguments that are otherwise usable. Just the refusal is
  // demanded, not a particular error code.
  for (const double bad : {double{NAN}, double{INFINITY}}) {
    int made = 0, count = 0;
    MX_VECTOR_t position;
    MX_UV_t uv;
    const MX_BSURF_reparameterise_o_t remapping{2, true, {0, bad}};
    const MX_BCURVE_lower_degree_o_t lowering{1, true, bad};
    const MX_SURF_intersect_curve_o_t boxed{1, true, {bad, 0, 0, bad, 1, 1}};
    const MX_SURF_intersect_surf_o_t seeded{.have_seed = true, .seed = {bad, 0, 0}};
    const MX_SURF_extend_o_t extending{3,    MX_SURF_EXTEND_by_fractions, bad, 0, 0, 0,
                                       true, MX_EXTENSION_SHAPE_smooth};
    const MX_ERROR_t codes[] = {
        MX_SURF_eval_grid(sheet, 1, &bad, 1, &bad, 0, 0, false, &position),
        MX_SURF_parameterise_vector(sheet, {bad, 0, 0}, &uv),
        MX_CURVE_sweep(wave, {0, bad, 0}, &made),
        MX_BSURF_reparameterise(sheet, &remapping),
        MX_BCURVE_lower_degree(wave, 1, &lowering),
        MX_POINT_make_helical_curve(point, &kUpright, MX_HAND_left, {0, bad}, 1, 0, 1e-6, &made,
                                    nullptr),
        MX_CURVE_make_spcurves(wave, {0, bad}, sheet, false, true, 1e-6, &count, nullptr),
        MX_SURF_intersect_curve(sheet, wave, {0, 1}, &boxed, &count, nullptr, nullptr, nullptr,
                                nullptr),
        MX_SURF_intersect_surf(sheet, NewRing(), &seeded, &count, nullptr, &count, nullptr, nullptr,
                               nullptr),
        MX_SURF_extend(sheet, &extending, &made)};
    // The loop variable has to be a reference: the message finds the index of the call by
    // subtracting the start of the array from its address, so 3 stands for
    // MX_BSURF_reparameterise.
    for (const MX_ERROR_t& code : codes)
      EXPECT_NE(code, MX_ERROR_none) << bad << " in call " << &code - codes;
  }
}

}  // namespace
}  // namespace support
