// The geometry check, and the finding and fixing of defects, each against a sound twin.
#include <array>
#include <cmath>
#include <functional>

#include <vormel/geom_defects.h>

#include "capi/call.h"
#include "capi/values.h"
#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"
#include "model/geom.h"
#include "support/kernel_test.h"

namespace standin {
namespace {

using GeomDefects = support::KernelTest;
using Tokens = std::vector<int>;

// The curve is created inside Call, as an interface function would do it, and the resulting status
// is checked. The tag stays 0 if creation does not get as far as assigning it.
Tag New(const CurvePtr& curve) {
  Tag tag = 0;
  EXPECT_OK(Call("test", [&] { tag = CreateCurve(curve); }));
  return tag;
}

Tag New(const SurfacePtr& surface) {
  Tag tag = 0;
  EXPECT_OK(Call("test", [&] { tag = CreateSurface(surface); }));
  return tag;
}

// Runs the check with its options fixed except for the level of detail, and turns the returned
// count and array into a vector. Records stay in the order the check gave them, on which the tests
// below rely.
std::vector<MX_FAULT_record_t> Check(Tag geom, MX_CHECK_detail_t detail = MX_CHECK_detail_fine) {
  const MX_GEOM_check_o_t options{3, 20, MX_CHECK_geometry_normal, MX_CHECK_scope_default, detail};
  int count = 0;
  MX_FAULT_record_t* faults = nullptr;
  EXPECT_OK(MX_GEOM_check(geom, &options, &count, &faults));
  return support::Take(count, faults);
}

// Only neighbouring repeats are merged. One defect reported at several places in a row counts
// once, while a sequence such as 13808, 25792, 13808, 25761 keeps both of its 13808s.
Tokens TokensOf(Tag geom) {
  Tokens tokens;
  for (const MX_FAULT_record_t& fault : Check(geom)) {
    if (tokens.empty() || tokens.back() != fault.token) tokens.push_back(fault.token);
  }
  return tokens;
}

// A clamped basis with n vertices of degree d has n - d spans. Six cubic vertices give three
// spans, with inner knots at 1/3 and 2/3; four give a single span.
SplineBasis Even(int degree, int count) {
  return SplineBasis::Clamped(degree, EvenParams({0, 1}, count - degree));
}

// The points given are control vertices, so the curve meets the first and last but in general only
// leans towards the others. It needs at least degree + 1 of them. With Uv vertices the result is a
// curve in the parameter plane of a surface.
template <class Vertex = Vec3>
BCurvePtr Through(const std::vector<Vertex>& vertices, int degree = 3) {
  return MakeBCurve(BCurveForm::Of(Even(degree, std::ssize(vertices)), vertices).spline);
}

// A bicubic with six by five vertices, at first a gentle hill a tenth across.
BSurfacePtr Patch(const std::function<void(int, int, Vec3&)>& move = {}) {
  BSurfaceForm form{.u = {Even(3, 6)}, .v = {Even(3, 5)}};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 5; ++j) {
      // The rows are 0.02 apart in x, and y and z depend on j alone. Moving a whole row in x
      // therefore slides it along the same hill profile, which is how the tests make exact folds
      // and coincident rows.
      Vec3 vertex{0.02 * i, 0.025 * j, 0.002 * j * (4 - j)};
      if (move) move(i, j, vertex);
      // Vertices are stored as one flat list with v running fastest, three numbers each.
      form.vertices.insert(form.vertices.end(), {vertex.x, vertex.y, vertex.z});
    }
  }
  return MakeBSurface(form);
}

// The edit works on a copy of the form, so the curve passed in stays as a sound twin and can be
// edited again for another case.
BCurvePtr Edited(const BCurvePtr& curve, const std::function<void(BCurveForm&)>& edit) {
  BCurveForm form = curve->form;
  edit(form);
  return MakeBCurve(form);
}

SurfacePtr Edited(const BSurfacePtr& surface, const std::function<void(BSurfaceForm&)>& edit) {
  BSurfaceForm form = surface->form;
  edit(form);
  return MakeBSurface(form);
}

// The x values rise steadily, so the arch cannot cross itself, and its ends lie 0.4 apart, so a
// claim that it is closed is false. The top is at parameter 0.5, at x = 0.2 and y = 0.225.
BCurvePtr Arch() {
  return Through({{0, 0, 0}, {0.1, 0.2, 0}, {0.2, 0.25, 0}, {0.3, 0.2, 0}, {0.4, 0, 0}});
}
// The curve comes in along the x axis, goes round a square of about the given size, passes over
// its own track and leaves along the axis. The knots do not depend on the size, so even a tiny
// loop takes up a fair share of the parameter range.
BCurvePtr Looped(double size) {
  return Through({{-1, 0, 0},
                  {-size, 0, 0},
                  {size, 0, 0},
                  {size, size, 0},
                  {-size, size, 0},
                  {-size, 0, 0},
                  {size, 0, 0},
                  {1, 0, 0}});
}
// Uniform and cubic round a square of vertices, periodic, with its knots running on beyond the
// range.
BCurvePtr Hoop() {
  // Seven vertices and eleven knots give the range 0 to 4. The last three vertices repeat the
  // first three, and each knot has a partner 4 further on, which together make the curve close
  // smoothly.
  BCurveForm form = BCurveForm::Of(
      SplineBasis{.degree = 3, .knots = {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}},
      std::vector<Vec3>{
          {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
  form.periodic = form.closed = true;
  return MakeBCurve(form);
}
// The first derivative at the start is proportional to the step between the first two vertices.
// They coincide, so it vanishes at parameter 0 though the position is well defined.
BCurvePtr Stalled() { return Through({{0, 0, 0}, {0, 0, 0}, {0.1, 0.1, 0}, {0.2, 0, 0}}); }
// The second row lies slightly behind the first, so the sheet sets out towards negative x, turns,
// and passes back over its own edge. The fold therefore sits against the side u = 0.
BSurfacePtr Folded() {
  return Patch([](int i, int, Vec3& p) { p.x = i == 1 ? -0.002 : p.x; });
}
// A trough bent through 260 degrees in u, with a first span in v of 4e-8 over which the surface
// steps back by `back` and on again.
BSurfacePtr SteppingBack(double back) {
  constexpr double kShort = 4e-8;
  // The knot at kShort is threefold, so the first four values shape the short span alone and the
  // last four the rest. The short span starts and ends at y = 0 and goes back at most 0.58 of
  // `back` between, not the full amount.
  const double ys[] = {0, -back, -back / 2, 0, 0.05, 0.075, 0.1};
  BSurfaceForm form{
      .u = {Even(3, 6)},
      .v = {SplineBasis{.degree = 3, .knots = {0, 0, 0, 0, kShort, kShort, kShort, 1, 1, 1, 1}}}};
  for (int i = 0; i < 6; ++i) {
    const double angle = 4.5 * i / 5;
    for (const double y : ys)
      form.vertices.insert(form.vertices.end(),
                           {0.05 * std::cos(angle), y, 0.05 * std::sin(angle)});
  }
  return MakeBSurface(form);
}
// Four spans along u, a hill along v as in Patch(). Inside the second span, between its grid lines
// at a half and three quarters, the sheet turns back on itself over a band a tenth of the span
// wide.
BSurfacePtr Pleated() {
  // Rows at 0, 1/3, 1, 2, 3, 11/3 and 4 would move evenly with u. The middle three are replaced by
  // 1.3, 1.0 and 1.6, and the step back from 1.3 to 1.0 makes x fall between about u = 0.404 and
  // 0.427.
  constexpr double kRows[] = {0, 1.0 / 3, 1.3, 1.0, 1.6, 11.0 / 3, 4};
  BSurfaceForm form{.u = {Even(3, 7)}, .v = {Even(3, 5)}};
  for (const double row : kRows) {
    for (int j = 0; j < 5; ++j) {
      form.vertices.insert(form.vertices.end(), {0.025 * row, 0.025 * j, 0.002 * j * (4 - j)});
    }
  }
  return MakeBSurface(form);
}
// A quadratic rational piece of a solid's face, in millimetres, whose fourth row a crease of 0.5
// rad has turned: the span after it passes through the surface in a narrow crossing, where the
// triangles of the coarse grid meet but a start from their cells finds no point that the surface
// has twice.
BSurfacePtr CreasedThrough() {
  constexpr std::array<double, 4> kVertices[5][5] = {{{39.4, -4.66, 2.8, 1},
                                                      {39.5, -4.8, 1.84, 0.891},
                                                      {39.2, -4.19, 1.16, 1},
                                                      {38.8, -3.59, 0.472, 0.891},
                                                      {38.4, -2.74, 0.623, 1}},
                                                     {{27.6, -10.9, 2.8, 0.965},
                                                      {27.7, -11, 1.84, 0.86},
                                                      {27.4, -10.3, 1.16, 0.965},
                                                      {27.2, -9.69, 0.472, 0.86},
                                                      {26.9, -8.77, 0.623, 0.965}},
                                                     {{14.5, -13.1, 2.8, 0.954},
                                                      {14.5, -13.3, 1.84, 0.85},
                                                      {14.4, -12.6, 1.16, 0.954},
                                                      {14.3, -11.9, 0.472, 0.85},
                                                      {14.1, -11, 0.623, 0.954}},
                                                     {{-10, -4.91, 0.851, 0.934},
                                                      {-9.99, -5.5, 5.69, 0.832},
                                                      {-9.39, -7.86, 9.9, 0.934},
                                                      {-8.48, -12, 12.1, 0.832},
                                                      {-7.42, -16.6, 12.6, 0.934}},
                                                     {{-34.7, -6.93, 2.8, 1},
                                                      {-34.8, -7.07, 1.84, 0.891},
                                                      {-34.5, -6.45, 1.16, 1},
                                                      {-34.2, -5.82, 0.472, 0.891},
                                                      {-33.9, -4.95, 0.623, 1}}};
  // Both inner knots are double in a quadratic basis, so the pieces on either side are bound to
  // share only their position. That allows the crease at the fourth row.
  BSurfaceForm form{
      .u = {SplineBasis{.degree = 2,
                        .knots = {5.378, 5.378, 5.378, 5.691, 5.691, 6.283, 6.283, 6.283}}},
      .v = {SplineBasis{.degree = 2,
                        .knots = {-0.157, -0.157, -0.157, 0.785, 0.785, 1.728, 1.728, 1.728}}},
      .rational = true};
  for (const auto& row : kVertices) {
    for (const auto& [x, y, z, weight] : row) {
      // Rational vertices are stored with the coordinates already multiplied by the weight. An x
      // of 39.5 mm with weight 0.891 becomes about 0.0352; the weight itself is left unscaled.
      form.vertices.insert(form.vertices.end(),
                           {1e-3 * x * weight, 1e-3 * y * weight, 1e-3 * z * weight, weight});
    }
  }
  return MakeBSurface(form);
}
// All of the first row is gathered near one point, leaving a side 4 * share long. A share of 0
// gives a true pole, which the check accepts; 1e-7 leaves a side of 4e-7, which it does not.
BSurfacePtr NearlyPointed(double share) {
  return Patch([=](int i, int j, Vec3& p) { p = i == 0 ? Vec3{0, 0.05 + share * j, 0} : p; });
}

TEST_F(GeomDefects, EachCurveFaultIsRaisedByItsDefectAlone) {
  const BCurvePtr ring = ToBForm(Circle(Frame{}, 0.1), {0, kTwoPi}).curve;
  // The ends meet at the origin, but the curve leaves along (1, 1) and arrives along (1, -1). It
  // is closed with a corner, so it is sound until it is claimed to be periodic.
  const BCurvePtr drop = Through({{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}});
  const auto on = [](const BCurvePtr& uv) { return std::make_shared<SpCurve>(Patch(), uv); };
  const auto trim = [](const CurvePtr& basis, Interval part) {
    return std::make_shared<TrimmedCurve>(basis, part);
  };
  const BCurvePtr uvArch = Through<Uv>({{0, 0}, {0.3, 0.5}, {0.6, 0.5}, {1, 0}});
  // Sets the flag without moving the ends, so the form contradicts its own shape.
  const auto claimClosed = [](BCurveForm& form) { form.closed = true; };
  // In these lists 13808 comes just before a more specific code. A curve built on a faulty one
  // gives its own pair and then that of the curve beneath, as in "bad uv curve" and "trim ends
  // apart". The lifted loop is sound because its second pass is raised by up to 1e-4 over the
  // first. In "unrepeated knots" the knot at -2 moves to -2.01 and no longer matches its partner
  // at 2, one period of 4 later.
  const std::vector<std::tuple<const char*, CurvePtr, Tokens>> cases{
      {"arch", Arch(), {}},
      {"ring", ring, {}},
      {"periodic hoop", Hoop(), {}},
      {"drop", drop, {}},
      {"lifted loop",
       Edited(Looped(0.1), [](auto& f) { f.spline.At(6)[2] = f.spline.At(5)[2] = 1e-4; }),
       {}},
      {"SP-curve", on(uvArch), {}},
      {"trimmed ring", trim(ring, {5, 8}), {}},
      {"loop", Looped(0.1), {13805}},
      {"tiny loop", Looped(1e-6), {13805}},
      {"spike", Through({{0, 0, 0}, {1, 0, 0}, {0.5, 0, 0}}, 2), {13805}},
      {"double vertex", Stalled(), {13806}},
      {"cusp", Through({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}}), {13806}},
      {"close knots", MakeBCurve(WithKnots(Arch()->form.spline, {1e-11})), {22899}},
      {"zero weight", Edited(ring, [](auto& f) { f.spline.At(1)[3] = 0; }), {13808, 25760}},
      {"not closed", Edited(Arch(), claimClosed), {13808, 25761}},
      {"not periodic", Edited(drop, [](auto& f) { f.periodic = true; }), {13808, 25762}},
      {"off the surface", on(Through<Uv>({{0, 0}, {1.1, 1}}, 1)), {13808, 25787}},
      {"SP corner", on(Through<Uv>({{0, 0}, {0.5, 0.2}, {1, 1}}, 1)), {13808, 25788}},
      {"bad uv curve", on(Edited(uvArch, claimClosed)), {13808, 25792, 13808, 25761}},
      {"unrepeated knots",
       Edited(Hoop(), [](auto& f) { f.spline.basis.knots[1] -= 0.01; }),
       {13808, 25765}},
      {"trim reversed", trim(Arch(), {0.7, 0.2}), {13808, 25796}},
      {"trim too long", trim(Arch(), {0.5, 1.5}), {13808, 25797}},
      {"trim ends apart", trim(Edited(Arch(), claimClosed), {0, 1}), {13808, 25798, 13808, 25761}}};
  for (const auto& [name, curve, tokens] : cases) EXPECT_EQ(TokensOf(New(curve)), tokens) << name;
  // At coarse detail the false claim gives one record, where the fine check above gives two
  // different tokens for the same curve.
  EXPECT_EQ(Check(New(Edited(Arch(), claimClosed)), MX_CHECK_detail_coarse).size(), 1u);
}

TEST_F(GeomDefects, EachSurfaceFaultIsRaisedByItsDefectAlone) {
  const auto spline = [](const SurfacePtr& surface) {
    return ToBForm(*surface, surface->Range()).surface;
  };
  const auto offset = [](const SurfacePtr& base, double by) {
    return std::make_shared<OffsetSurface>(base, by);
  };
  const auto sweep = [](const CurvePtr& profile, Vec3 way) {
    return std::make_shared<SweptSurface>(profile, way);
  };
  // The arch is spun about a line parallel to x at height y. At 0 the profile meets the axis only
  // at its two ends; at 0.1 the axis cuts through it, since the arch rises to 0.225.
  const auto spin = [](double y) {
    return std::make_shared<SpunSurface>(Arch(), Axis{{0, y, 0}, {1, 0, 0}});
  };
  // A knot is added 1e-11 after the first one in the chosen direction only, so the two directions
  // can be told apart by their codes.
  const auto knotted = [](ParamDir dir) {
    return MakeBSurface(Patch()->form.With(dir, WithKnots(Patch()->form.Along(dir), {1e-11})));
  };
  const BSurfacePtr ring = spline(std::make_shared<Torus>(Frame{}, 0.05, 0.01));
  const BCurvePtr corner = Through({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1);
  const auto extrude = [&](const CurvePtr& profile) {
    return ToBForm(*sweep(profile, {0, 0, 1}), {{0, 1}, {0, 1}}).surface;
  };
  // The profile is the drop of the curve test, so the tube closes in u but has a crease along its
  // seam. That is why it is sound as closed and faulty once it is called periodic.
  const BSurfacePtr tube = extrude(Through({{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}}));
  const auto claimClosedU = [](BSurfaceForm& form) { form.u.closed = true; };
  // The swallowtail comes from an offset of 0.15 where the arch bends with a radius below 0.1.
  // Clearing the closed flag of the tube turns its seam into a fault, since two sides that are not
  // said to join then lie on each other. Entry 7 of the ring's flat list is the weight of the
  // second vertex, four numbers to a vertex. A corrupt base is reported by the offset's own pair,
  // without the base's codes after it.
  const std::vector<std::tuple<const char*, SurfacePtr, Tokens>> cases{
      {"patch", Patch(), {}},
      {"ring", ring, {}},
      {"tube", tube, {}},
      {"ball", spline(std::make_shared<Sphere>(Frame{}, 0.05)), {}},
      {"pole", NearlyPointed(0), {}},
      {"offset", offset(Patch(), -1e-3), {}},
      {"swept", sweep(Arch(), {0, 0, 1}), {}},
      {"spun", spin(0), {}},
      {"fold", Folded(), {13805}},
      {"step back below the resolution", SteppingBack(1e-10), {}},
      {"step back within a narrow span, its net leaving room for a fold", SteppingBack(3e-8), {}},
      {"step back", SteppingBack(1e-6), {13805}},
      {"crossing", extrude(Looped(0.1)), {13805}},
      {"swept loop", sweep(Looped(0.1), {0, 0, 1}), {13805}},
      {"swallowtail", offset(extrude(Arch()), 0.15), {13805}},
      {"unclaimed seam", Edited(tube, [](auto& f) { f.u.closed = false; }), {13805}},
      {"nearly a pole", NearlyPointed(1e-7), {13806}},
      {"double row", Patch([](int i, int, Vec3& p) { p.x = i == 1 ? 0 : p.x; }), {13806}},
      {"close u knots", knotted(ParamDir::kU), {22900}},
      {"close v knots", knotted(ParamDir::kV), {22901}},
      {"zero weight", Edited(ring, [](auto& f) { f.vertices[7] = 0; }), {13808, 25760}},
      {"open in u", Edited(Patch(), claimClosedU), {13808, 25772}},
      {"open in v", Edited(Patch(), [](auto& f) { f.v.closed = true; }), {13808, 25773}},
      {"creased seam", Edited(tube, [](auto& f) { f.u.periodic = true; }), {13808, 25801}},
      {"creased v seam",
       Edited(MakeBSurface(tube->form.Transposed()), [](auto& f) { f.v.periodic = true; }),
       {13808, 25802}},
      {"no offset", offset(Patch(), 1e-8), {13808, 25784}},
      {"corrupt base", offset(Edited(Patch(), claimClosedU), 1e-3), {13808, 25785}},
      {"creased base", offset(extrude(corner), 1e-3), {13808, 25786}}};
  for (const auto& [name, surface, tokens] : cases)
    EXPECT_EQ(TokensOf(New(surface)), tokens) << name;
  // The specific record comes second here too, after a general one. Using at() makes a missing
  // record fail with an exception instead of reading past the end.
  EXPECT_EQ(Check(New(spin(0.1))).at(1).token, MX_FAULT_profile_crosses_axis);
  const MX_FAULT_record_t along = Check(New(sweep(Arch(), {1, 0, 0}))).at(1);
  EXPECT_EQ(along.token, MX_FAULT_profile_along_sweep);
  // Here point.x holds a parameter of the profile, not a coordinate. The arch runs parallel to x
  // at its top, at parameter 0.5, where its x is 0.2.
  EXPECT_NEAR(along.point.x, 0.5, 1e-6);
}

TEST_F(GeomDefects, AFoldIsFoundOnAWholeSurfaceAsOnAnyPieceOfItThatHoldsIt) {
  const BSurfacePtr pleated = Pleated();
  // Swapping u and v lays the same pleat across the other direction, so a search that treats the
  // two differently would show it.
  const BSurfacePtr turned = MakeBSurface(pleated->form.Transposed());
  // The band lies inside the span from 0.25 to 0.5. The boxes grow from that span to the whole
  // sheet, so the fold takes up an ever smaller part of what is searched and must still be found.
  const std::tuple<const char*, BSurfacePtr, UvBox> cases[] = {
      {"whole", pleated, pleated->Range()},
      {"its span", pleated, {{0.25, 0.5}, {0, 1}}},
      {"two spans", pleated, {{0.25, 0.75}, {0, 1}}},
      {"three spans", pleated, {{0, 0.75}, {0, 1}}},
      {"whole, along v", turned, turned->Range()},
      {"its span, along v", turned, {{0, 1}, {0.25, 0.5}}}};
  for (const auto& [name, surface, box] : cases) {
    EXPECT_EQ(TokensOf(New(SurfacePtr(Segment(*surface, box)))), Tokens{MX_FAULT_self_intersection})
        << name;
  }
  // Away from the band the sheet is sound.
  for (const UvBox box : {UvBox{{0, 0.38}, {0, 1}}, UvBox{{0.45, 1}, {0, 1}}}) {
    EXPECT_EQ(TokensOf(New(SurfacePtr(Segment(*pleated, box)))), Tokens{});
  }
}

TEST_F(GeomDefects, ACrossingThatNoCoarseCellLeadsToIsFoundFromFinerOnes) {
  EXPECT_EQ(TokensOf(New(SurfacePtr(CreasedThrough()))), Tokens{MX_FAULT_self_intersection});
}

TEST_F(GeomDefects, ALoopIsCutOutOrIfSmallSmoothedAway) {
  // Cutting a loop out leaves the curve before it and the curve after it. Reshaping must stay
  // within the tolerance of 1e-5 set below, which a loop of 0.1 cannot do and one of 1e-6 can.
  const std::tuple<double, MX_FIX_method_t, int> cases[] = {{0.1, MX_FIX_method_cut_out, 2},
                                                            {0.1, MX_FIX_method_reshape, 0},
                                                            {1e-6, MX_FIX_method_reshape, 1}};
  for (const auto& [size, method, count] : cases) {
    const BCurvePtr looped = Looped(size);
    const Tag curve = New(looped);
    const MX_CURVE_find_self_int_o_t find{1};
    MX_CURVE_self_ints_t found{};
    ASSERT_OK(MX_CURVE_find_self_int(curve, &find, &found));
    ASSERT_EQ(found.n_self_ints, 1);
    const MX_PARAM_pair_t pair = found.self_ints[0].pairs[0];
    // The two parameters come in rising order and well apart, for the tiny loop as well, so the
    // pair marks a real loop and not two neighbouring points.
    EXPECT_LT(pair.first + 0.1, pair.second);
    EXPECT_LT(Distance(looped->Point(pair.first), looped->Point(pair.second)), 1e-10);

    const MX_CURVE_fix_self_int_o_t fix{.o_t_version = 2, .method = method, .tolerance = 1e-5};
    MX_CURVE_fix_self_int_r_t fixed{};
    // The fix works from what the search found, so that result must stay allocated until after
    // this call.
    ASSERT_OK(MX_CURVE_fix_self_int(curve, &found, &fix, &fixed));
    EXPECT_EQ(fixed.n_curves, count);
    // A loop that cannot be reshaped is not a failed call: the status is good, no curves come
    // back, and the fault field gives the outcome.
    EXPECT_EQ(fixed.fault == MX_FIX_fault_none, count > 0);
    for (int i = 0; i < fixed.n_curves; ++i) EXPECT_EQ(TokensOf(fixed.curves[i]), Tokens{});
    EXPECT_OK(MX_CURVE_fix_self_int_r_f(&fixed));
    EXPECT_OK(MX_CURVE_self_ints_f(&found));
  }
}

TEST_F(GeomDefects, ADegenerateCurveIsRemadeOrFoundToBeAPoint) {
  // The stalled curve has length beyond its bad start and can be remade as one curve. The other
  // has both vertices at the same point, so no curve is left to make.
  const std::pair<CurvePtr, int> cases[] = {{Stalled(), 1},
                                            {Through({{1, 1, 1}, {1, 1, 1}}, 1), 0}};
  for (const auto& [value, count] : cases) {
    const Tag curve = New(value);
    const MX_CURVE_find_degens_o_t find{1};
    MX_CURVE_degens_t found{};
    ASSERT_OK(MX_CURVE_find_degens(curve, &find, &found));
    ASSERT_EQ(found.n_degens, 1);
    // Both curves are degenerate at their start, so one expected position serves for the two
    // cases.
    EXPECT_EQ(FromC(found.degens[0].position), value->Point(0));
    const MX_CURVE_fix_degens_o_t fix{1, 1e-5};
    MX_CURVE_fix_degens_r_t fixed{};
    ASSERT_OK(MX_CURVE_fix_degens(curve, &found, &fix, &fixed));
    EXPECT_EQ(fixed.n_curves, count);
    for (int i = 0; i < fixed.n_curves; ++i) EXPECT_EQ(TokensOf(fixed.curves[i]), Tokens{});
    EXPECT_OK(MX_CURVE_fix_degens_r_f(&fixed));
    EXPECT_OK(MX_CURVE_degens_f(&found));
  }
}

// The check gives each degeneracy's position; the search for degeneracies gives the same ones, in
// the same order, with their parameters.
TEST_F(GeomDefects, EachDegeneracyThatTheCheckFindsHasItsParametersFromTheSearch) {
  // Reads the raw records instead of TokensOf, which drops the positions and merges neighbours
  // that share a token.
  const auto positions = [](Tag geom) {
    std::vector<Vec3> found;
    for (const MX_FAULT_record_t& fault : Check(geom)) {
      if (fault.token == MX_FAULT_degenerate) found.push_back(FromC(fault.point));
    }
    return found;
  };
  // A side shrunk to a quarter of a micrometre gets a box along all of that side; two coincident
  // rows, one round the parameters of their vertices.
  const BSurfacePtr doubleRow = Patch([](int i, int, Vec3& p) { p.x = i == 1 ? 0 : p.x; });
  // The boxes give low u, low v, high u, high v. In the double row the second row of vertices
  // belongs to parameter 1/9, the mean of its knots 0, 0 and 1/3, so the box reaches from 0 to 1/9
  // in u.
  const std::tuple<const char*, BSurfacePtr, MX_UVBOX_t> surfaces[] = {
      {"short side", NearlyPointed(1e-7), {0, 0, 0, 1}},
      {"double row", doubleRow, {0, 0, 1.0 / 9, 1}}};
  for (const auto& [name, surface, box] : surfaces) {
    SCOPED_TRACE(name);
    const Tag surf = New(SurfacePtr(surface));
    const MX_SURF_find_degens_o_t find{1};
    MX_SURF_degens_t found{};
    ASSERT_OK(MX_SURF_find_degens(surf, &find, &found));
    const std::vector<Vec3> checked = positions(surf);
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(std::ssize(checked), found.n_degens);
    for (int i = 0; i < found.n_degens; ++i) {
      EXPECT_EQ(FromC(found.degens[i].position), checked[i]);
      EXPECT_NEAR(found.degens[i].uvbox.umin, box.umin, 1e-12);
      EXPECT_NEAR(found.degens[i].uvbox.vmax, box.vmax, 1e-12);
      EXPECT_NEAR(found.degens[i].uvbox.umax, box.umax, 1e-12);
    }
    EXPECT_OK(MX_SURF_degens_f(&found));
  }
  const Tag curve = New(CurvePtr(Stalled()));
  const MX_CURVE_find_degens_o_t find{1};
  MX_CURVE_degens_t found{};
  ASSERT_OK(MX_CURVE_find_degens(curve, &find, &found));
  ASSERT_EQ(found.n_degens, 1);
  // Comparing with a list of one requires the check to report exactly one degeneracy as well as
  // the same position.
  EXPECT_EQ(positions(curve), std::vector<Vec3>{FromC(found.degens[0].position)});
  EXPECT_EQ(found.degens[0].range.low, 0);
  EXPECT_OK(MX_CURVE_degens_f(&found));
}

TEST_F(GeomDefects, DefectsAlongASideOfASurfaceAreRemoved) {
  const BSurfacePtr doubleRow = Patch([](int i, int, Vec3& p) { p.x = i == 1 ? 0 : p.x; });
  // The short side is 4e-7 long, less than the tolerance of 1e-6 given to the fix, so it can be
  // dealt with inside that tolerance. The rows of the second surface coincide exactly.
  for (const SurfacePtr& surface : {SurfacePtr(NearlyPointed(1e-7)), SurfacePtr(doubleRow)}) {
    const Tag surf = New(surface);
    const MX_SURF_find_degens_o_t find{1};
    MX_SURF_degens_t found{};
    ASSERT_OK(MX_SURF_find_degens(surf, &find, &found));
    EXPECT_EQ(found.n_degens, 1);
    const MX_SURF_fix_degens_o_t fix{1, 1e-6};
    MX_SURF_fixed_t fixed{};
    ASSERT_OK(MX_SURF_fix_degens(surf, &found, &fix, &fixed));
    EXPECT_EQ(fixed.status, MX_FIX_status_surf_fixed);
    EXPECT_EQ(TokensOf(fixed.surf), Tokens{});
    EXPECT_OK(MX_SURF_degens_f(&found));
  }

  const Tag folded = New(SurfacePtr(Folded()));
  const MX_SURF_find_self_int_o_t find{1};
  MX_SURF_self_ints_t found{};
  ASSERT_OK(MX_SURF_find_self_int(folded, &find, &found));
  ASSERT_EQ(found.n_self_ints, 1);
  // The fold lies beside the edge u = 0, so a box reaching far into the sheet would mean that
  // sound surface is cut away with it.
  EXPECT_LT(found.self_ints[0].uvboxes[0].umax, 0.1);
  const MX_SURF_fix_self_int_o_t fix{1, MX_FIX_method_cut_out, false, MX_SURF_fix_scope_whole,
                                     1e-5};
  MX_SURF_fix_self_int_r_t fixed{};
  ASSERT_OK(MX_SURF_fix_self_int(folded, &found, &fix, &fixed));
  EXPECT_EQ(TokensOf(fixed.surfs[0].surf), Tokens{});
  EXPECT_OK(MX_SURF_fix_self_int_r_f(&fixed));
  EXPECT_OK(MX_SURF_self_ints_f(&found));
}

TEST_F(GeomDefects, AnInteriorFoldIsSmoothedAwayOrCutOut) {
  // The fourth row of vertices lies behind the third, so the hill folds over inside.
  const BSurfacePtr surface = Patch([](int i, int, Vec3& p) { p.x = i == 3 ? 0.02 : p.x; });
  const Tag surf = New(SurfacePtr(surface));
  const MX_SURF_find_self_int_o_t find{1};
  MX_SURF_self_ints_t found{};
  ASSERT_OK(MX_SURF_find_self_int(surf, &find, &found));
  ASSERT_GE(found.n_self_ints, 1);
  const MX_UVBOX_t fold = found.self_ints[0].uvboxes[0];
  // Keeping the fold more than 0.1 from both ends also keeps the sample parameters used further
  // down, 0.05 outside it, within the range 0 to 1.
  ASSERT_GT(fold.umin, 0.1);
  ASSERT_LT(fold.umax, 0.9);

  // The sheet turns back within itself, so it can also be smoothed into one piece on it.
  MX_SURF_fix_self_int_o_t fix{1, MX_FIX_method_reshape, false, MX_SURF_fix_scope_whole, 1e-6};
  MX_SURF_fix_self_int_r_t fixed{};
  ASSERT_OK(MX_SURF_fix_self_int(surf, &found, &fix, &fixed));
  ASSERT_EQ(fixed.n_surfs, 1);
  EXPECT_EQ(TokensOf(fixed.surfs[0].surf), Tokens{});
  EXPECT_LE(fixed.surfs[0].deviation, 1e-6);
  const SurfacePtr& smoothed = SurfaceOf(fixed.surfs[0].surf);
  // The deviation reported above is the fix's own figure. Here it is checked independently, by
  // measuring from a grid of points on the original to the nearest point of the smoothed surface.
  for (const double u : EvenParams({0, 1}, 10)) {
    for (const double v : EvenParams({0, 1}, 4)) {
      EXPECT_LE(ClosestPoint(*smoothed, surface->Point({u, v})).distance, 1e-6);
    }
  }
  // The result is freed before the same variable takes the pieces of the cut.
  EXPECT_OK(MX_SURF_fix_self_int_r_f(&fixed));

  // Two sheets that cross inside cannot be smoothed into one near both.
  const BSurfacePtr crossing =
      ToBForm(SweptSurface(Looped(0.1), {0, 0, 1}), {{0, 1}, {0, 1}}).surface;
  ASSERT_NE(crossing, nullptr);
  const Tag crossingSurf = New(SurfacePtr(crossing));
  MX_SURF_self_ints_t crossings{};
  ASSERT_OK(MX_SURF_find_self_int(crossingSurf, &find, &crossings));
  ASSERT_GE(crossings.n_self_ints, 1);
  // Unlike the large loop in a curve, which came back as a fault in a successful call, this is
  // refused with an error code.
  EXPECT_EQ(MX_SURF_fix_self_int(crossingSurf, &crossings, &fix, &fixed), MX_ERROR_not_supported);
  EXPECT_OK(MX_SURF_self_ints_f(&crossings));

  fix.method = MX_FIX_method_cut_out;
  ASSERT_OK(MX_SURF_fix_self_int(surf, &found, &fix, &fixed));
  EXPECT_EQ(fixed.fault, MX_FIX_fault_none);
  // The fold lies inside the sheet, so cutting it out must leave something on either side. The
  // upper limit guards against a surface chopped into needless pieces.
  ASSERT_GE(fixed.n_surfs, 2);
  ASSERT_LE(fixed.n_surfs, 5);
  for (int i = 0; i < fixed.n_surfs; ++i) {
    EXPECT_EQ(fixed.surfs[i].status, MX_FIX_status_surf_fixed);
    EXPECT_EQ(TokensOf(fixed.surfs[i].surf), Tokens{});
  }
  // What is left of the surface is its own, and away from the fold all of it is left.
  const auto coverage = [&](Uv uv) {
    double nearest = kInfinity;
    for (int i = 0; i < fixed.n_surfs; ++i) {
      nearest = std::min(
          nearest, ClosestPoint(*SurfaceOf(fixed.surfs[i].surf), surface->Point(uv)).distance);
    }
    return nearest;
  };
  // The samples take in both outer edges and a margin of 0.05 on each side of the fold, so a cut
  // that removes much more than the fold fails here.
  for (const double u : {0.0, 0.05, fold.umin - 0.05, fold.umax + 0.05, 1.0}) {
    for (const double v : {0.0, 0.5, 1.0}) EXPECT_LT(coverage({u, v}), 1e-9) << u << " " << v;
  }
  EXPECT_OK(MX_SURF_fix_self_int_r_f(&fixed));
  EXPECT_OK(MX_SURF_self_ints_f(&found));
}

TEST_F(GeomDefects, CoincidentRowsInsideASurfaceAreParted) {
  // The fourth row of vertices lies on the third.
  const BSurfacePtr surface = Patch([](int i, int, Vec3& p) { p.x = i == 3 ? 0.04 : p.x; });
  const Tag surf = New(SurfacePtr(surface));
  // The surface must have this one kind of fault to begin with, or a clean result after the fix
  // would prove nothing.
  ASSERT_EQ(TokensOf(surf), Tokens{MX_FAULT_degenerate});
  const MX_SURF_find_degens_o_t find{1};
  MX_SURF_degens_t found{};
  ASSERT_OK(MX_SURF_find_degens(surf, &find, &found));
  ASSERT_EQ(found.n_degens, 1);
  const MX_SURF_fix_degens_o_t fix{1, 1e-6};
  MX_SURF_fixed_t fixed{};
  ASSERT_OK(MX_SURF_fix_degens(surf, &found, &fix, &fixed));
  EXPECT_EQ(fixed.status, MX_FIX_status_surf_fixed);
  EXPECT_EQ(TokensOf(fixed.surf), Tokens{});
  EXPECT_LE(fixed.deviation, 1e-6);
  const SurfacePtr& parted = SurfaceOf(fixed.surf);
  // Parting the rows moves the surface, so points all over the original are measured against the
  // new one, using the same limit as the tolerance given to the fix.
  for (const double u : EvenParams({0, 1}, 10)) {
    for (const double v : EvenParams({0, 1}, 4)) {
      EXPECT_LE(ClosestPoint(*parted, surface->Point({u, v})).distance, 1e-6);
    }
  }
  EXPECT_OK(MX_SURF_degens_f(&found));
}

}  // namespace
}  // namespace standin
