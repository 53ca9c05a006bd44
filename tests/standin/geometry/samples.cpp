/*
 * Builds the geometry that the tests measure: splines drawn from a seeded engine, a few fixed
 * shapes, and two lists that pair a name with a curve or surface and the part of its range to
 * test. The random splines draw their knots first and their vertices after, from one engine, so
 * one more draw anywhere changes all that follow it for the same seed. The lists are filled with
 * empty ranges, which a last loop sets from the finished geometry.
 */
#include "standin/geometry/samples.h"

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"

using namespace standin;
using std::make_shared;

namespace samples {
namespace {

const Frame kTilted = Frame::About({0.01, -0.02, 0.03}, {1, 2, 3});

// Smooth, in the x-z plane, from the z axis outwards and up.
BCurvePtr Profile() {
  const Vec3 vertices[] = {
      {0, 0, 0}, {0.02, 0, 0}, {0.04, 0, 0.02}, {0.01, 0, 0.04}, {0.03, 0, 0.07}};
  // Five vertices of degree 3 take 5 + 3 + 1 = 9 knots. The first two vertices both have z = 0, so
  // the curve leaves the axis at a right angle and the surface spun from it has no point there.
  return MakeBCurve(BCurveForm::Of({3, {0, 0, 0, 0, 0.4, 1, 1, 1, 1}}, vertices));
}

SurfacePtr Dome() {
  // The knots give 9 - 4 = 5 rows and 8 - 4 = 4 columns, which the loops below must match; the
  // vertices go in row by row, with v running fastest.
  BSurfaceForm form{
      {{3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}}}, {{3, {0, 0, 0, 0, 2, 2, 2, 2}}}, false, {}};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) {
      form.vertices.insert(form.vertices.end(), {0.02 * i, 0.03 * j, 0.01 * std::sin(i + 0.7 * j)});
    }
  }
  return MakeBSurface(form);
}

// Between the plane z = 0 and a cylinder standing on it.
SurfacePtr Fillet() {
  // A ball of radius 0.005 that touches both has its centre 0.005 above the plane and 0.02 + 0.005
  // = 0.025 from the axis, which gives the circle its place and radius.
  return BlendSurface::Make({{make_shared<Plane>(Frame{}), make_shared<Cylinder>(Frame{}, 0.02)},
                             {0.005, 0.005},
                             make_shared<Circle>(Frame{{0, 0, 0.005}}, 0.025),
                             {0, kTwoPi}});
}

Interval ModelSized(const ParamRange& param) {
  return param.IsBounded() ? param.range : Common(param.range, {-0.1, 0.1});
}

}  // namespace

// For degree 3 and 7 spans, clamped, there are 4 equal knots at each end and 8 inside, as two of
// the six inner values are double: 16 knots, so 12 vertices.
SplineBasis Random::Basis(int degree, int spans, bool clamped) {
  SplineBasis basis{degree, {In({-1, 1})}};
  const auto add = [&](int times) {
    // The new value is drawn once for all its copies, so that they are exactly equal. The step of
    // at least 0.1 keeps different knots well apart.
    basis.knots.insert(basis.knots.end(), times, basis.knots.back() + In({0.1, 1}));
  };
  for (int k = 0; k < degree; ++k) clamped ? basis.knots.push_back(basis.knots.back()) : add(1);
  // A double knot leaves degree - 2 continuous derivatives: a cubic stays smooth there, while
  // degree 2 would get a corner and degree 1 could break apart.
  for (int k = 1; k < spans; ++k) add(degree > 2 && k % 3 == 0 ? 2 : 1);
  add(1);
  for (int k = 0; k < degree; ++k) clamped ? basis.knots.push_back(basis.knots.back()) : add(1);
  return basis;
}

BCurvePtr Random::Curve(int degree, bool rational, bool clamped) {
  Spline spline{Basis(degree, 7, clamped), rational ? 4 : 3, {}};
  for (int index = 0; index < spline.basis.Count(); ++index) {
    const double weight = rational ? In({0.4, 2.5}) : 1;
    const Vec3 vertex = weight * Vector(0.1);
    // The coefficients are homogeneous: the point (0.05, 0, 0) of weight 2 is stored as 0.1, 0, 0,
    // 2. The weights are all positive, so the denominator cannot vanish in the range.
    spline.coefficients.insert(spline.coefficients.end(), {vertex.x, vertex.y, vertex.z});
    if (rational) spline.coefficients.push_back(weight);
  }
  return MakeBCurve(std::move(spline), rational);
}

BSurfacePtr Random::Surface(int uDegree, int vDegree, bool rational, bool clamped) {
  // Braced lists are evaluated from left to right, so the u knots are always drawn before the v
  // knots.
  BSurfaceForm form{{Basis(uDegree, 5, clamped)}, {Basis(vDegree, 4, clamped)}, rational, {}};
  const int rows = form.u.basis.Count(), columns = form.v.basis.Count();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const double weight = rational ? In({0.6, 1.6}) : 1;
      const Vec3 onGrid{0.1 * i / rows, 0.1 * j / columns, In({-0.01, 0.01})};
      // For degrees 3 and 2 the grid has 9 rows and 6 columns, at steps of about 0.011 and 0.017;
      // a shift of at most 0.002 cannot make neighbours change places.
      const Vec3 vertex = weight * (onGrid + Vector(0.002));
      form.vertices.insert(form.vertices.end(), {vertex.x, vertex.y, vertex.z});
      if (rational) form.vertices.push_back(weight);
    }
  }
  return MakeBSurface(std::move(form));
}

BCurvePtr PeriodicCurve() {
  std::vector<Vec3> vertices{
      {0.04, 0, 0}, {0.01, 0.03, 0.01}, {-0.03, 0.02, 0}, {-0.02, -0.03, 0.02}, {0.02, -0.04, 0}};
  for (int k = 0; k < 3; ++k) vertices.push_back(vertices[k]);
  // The range runs from 1 to 5, so the period is 4, and each knot must recur 4 higher five places
  // on: -1.5 and 2.5, -1 and 3, 0 and 4. The three repeated vertices belong to the repeated knots.
  BCurveForm form = BCurveForm::Of({3, {-1.5, -1, 0, 1, 1.5, 2.5, 3, 4, 5, 5.5, 6.5, 7}}, vertices);
  form.periodic = form.closed = true;
  return MakeBCurve(form);
}

std::vector<NamedCurve> Curves() {
  Random random(1);
  // The last u, 8, is more than a full turn of about 6.28, so the curve on the torus runs on past
  // where it began.
  const Uv path[] = {{0.2, -1}, {3, 0.5}, {5, -2}, {8, 1}};
  const BCurvePtr uvCurve = MakeBCurve(BCurveForm::Of({3, {0, 0, 0, 0, 1, 1, 1, 1}}, path));
  const std::vector<Vec3> corners{{0, 0, 0}, {0.03, 0, 0}, {0.03, 0.02, 0.01}, {0, 0.05, 0}};
  std::vector<NamedCurve> curves{
      {"line", make_shared<Line>(kTilted.MainAxis()), {}},
      {"circle", make_shared<Circle>(kTilted, 0.03), {}},
      {"ellipse", make_shared<Ellipse>(kTilted, 0.05, 0.01), {}},
      {"B-curve", random.Curve(3, false), {}},
      {"rational B-curve", random.Curve(4, true, false), {}},
      {"periodic B-curve", PeriodicCurve(), {}},
      {"SP-curve", make_shared<SpCurve>(make_shared<Torus>(kTilted, 0.05, 0.01), uvCurve), {}},
      {"SP-curve on a plane",
       make_shared<SpCurve>(make_shared<Plane>(kTilted), MappedInPlane(*uvCurve, {0.01, 0.01}, {})),
       {}},
      {"trimmed across the seam",
       make_shared<TrimmedCurve>(PeriodicCurve(), Interval{4.2, 6.9}),
       {}},
      {"closed polyline", make_shared<Polyline>(corners, true), {}}};
  for (NamedCurve& named : curves) named.interval = ModelSized(named.curve->Param());
  return curves;
}

std::vector<NamedSurface> Surfaces() {
  const SurfacePtr sphere = make_shared<Sphere>(kTilted, 0.03);
  const SurfacePtr torus = make_shared<Torus>(kTilted, 0.05, 0.01);
  // The tests of conversion pick out "SP-curve", "offset" and "blend" by name as the inexact ones,
  // so a new name here or in the list of curves changes what they expect.
  std::vector<NamedSurface> surfaces{
      {"plane", make_shared<Plane>(kTilted), {}},
      {"cylinder", make_shared<Cylinder>(kTilted, 0.02), {}},
      {"cone", make_shared<Cone>(kTilted, 0.02, 0.4), {}},
      {"sphere", sphere, {}},
      {"torus", torus, {}},
      {"apple torus", make_shared<Torus>(kTilted, 0.01, 0.03), {}},
      {"lemon torus", make_shared<Torus>(kTilted, -0.01, 0.03), {}},
      {"B-surface", Random(2).Surface(3, 2, true), {}},
      {"B-spline sphere", ToBForm(*sphere, sphere->Range()).surface, {}},
      {"B-spline torus", ToBForm(*torus, torus->Range()).surface, {}},
      {"offset", make_shared<OffsetSurface>(Dome(), 0.004), {}},
      {"offset sphere", make_shared<OffsetSurface>(sphere, -0.01), {}},
      {"swept", make_shared<SweptSurface>(PeriodicCurve(), Unit({0.1, 0.2, 1})), {}},
      {"spun", make_shared<SpunSurface>(Profile(), Axis{}), {}},
      {"spun line",
       make_shared<SpunSurface>(LineThrough({0.02, 0, 0}, {0.02, 0.01, 0.02}), Axis{}),
       {}},
      {"blend", Fillet(), {}}};
  for (NamedSurface& named : surfaces) {
    // Each direction is cut by itself, so a surface can keep a full turn one way and lose its
    // infinite length the other way.
    named.box = {ModelSized(named.surface->U()), ModelSized(named.surface->V())};
  }
  return surfaces;
}

}  // namespace samples
