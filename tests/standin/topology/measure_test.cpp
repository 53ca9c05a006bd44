// Masses, boxes, ranges, containment, clashes and the gaps between edges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

#include <gmock/gmock.h>

#include <vormel/analytic.h>
#include <vormel/containment.h>
#include <vormel/copy.h>
#include <vormel/edge_geometry.h>
#include <vormel/range.h>
#include <vormel/surface.h>
#include <vormel/transform.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/local_edits.h"
#include "support/measures.h"

namespace {

using namespace support;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pointwise;

constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{0, 0, 0}, kZ{0, 0, 1};

// A vector or a box becomes a flat list, so one matcher serves both; a box gives its three minima
// before its three maxima, and expected boxes must keep that order.
std::vector<double> Numbers(MX_VECTOR_t v) { return {v.x, v.y, v.z}; }
std::vector<double> Numbers(MX_BOX_t b) { return {b.xmin, b.ymin, b.zmin, b.xmax, b.ymax, b.zmax}; }
// The tolerance is absolute. Pointwise also fails if the two lists differ in length, so an empty
// expected list demands an empty result.
auto Near(std::vector<double> expected, double tolerance = 1e-10) {
  return Pointwise(DoubleNear(tolerance), expected);
}

using MeasureTest = KernelTest;

// The hollow block's walls of 0.02 leave a cavity of side 0.1 - 2 * 0.02 = 0.06: its 216e-6 comes
// off the volume, while its six walls of 0.0036 add to the area. The cone's slanted side is
// hypot(r, h) long, and the torus reaches 0.06 + 0.02 = 0.08 from its axis.
TEST_F(MeasureTest, FindsVolumesAreasAndBoxesOfAnalyticAndSplineBodies) {
  struct Case {
    const char* name;
    MX_BODY_t body;
    double volume, area;
    std::vector<double> box;
  };
  const double r = 0.02, h = 0.05, ring = 0.06;
  const Case cases[] = {
      {"hollow block",
       HollowBlock(0.1, 0.02),
       1e-3 - 216e-6,
       6 * (0.01 + 0.0036),
       {0, 0, 0, 0.1, 0.1, 0.1}},
      {"cylinder",
       CylinderBody(r, h),
       kPi * r * r * h,
       2 * kPi * r * (r + h),
       {-r, -r, 0, r, r, h}},
      {"cone",
       ConeBody(r, 0, h),
       kPi * r * r * h / 3,
       kPi * r * (r + std::hypot(r, h)),
       {-r, -r, 0, r, r, h}},
      {"sphere", SphereBody(r), 4 * kPi * r * r * r / 3, 4 * kPi * r * r, {-r, -r, -r, r, r, r}},
      {"torus",
       TorusBody(ring, r),
       2 * kPi * kPi * ring * r * r,
       4 * kPi * kPi * ring * r,
       {-0.08, -0.08, -r, 0.08, 0.08, r}}};
  for (const Case& known : cases) {
    for (const MX_BODY_t body : {known.body, AsSplines(known.body)}) {
      SCOPED_TRACE(std::string(known.name) + (body == known.body ? "" : " as splines"));
      // The volumes run from about 2e-5 to 8e-4, so they are held to a share of their size; the
      // boxes are held to a plain length.
      EXPECT_NEAR(Volume(body), known.volume, 1e-8 * known.volume);
      EXPECT_NEAR(Area(body), known.area, 1e-8 * known.area);
      EXPECT_THAT(Numbers(BoxOf(body)), Near(known.box, 1e-9));
    }
  }
}

// Periphery means surface area for a solid and perimeter for a face: here 2 * (0.02 + 0.03 + 0.06)
// = 0.22 for the block and 2 * (2e-8 + 4e-8) = 12e-8 for the speck.
TEST_F(MeasureTest, FindsMomentsAndPeriphery) {
  const MX_BODY_t block = Block(0.1, 0.2, 0.3, {1, 2, 3});
  const MX_TOPOL_eval_mass_props_o_t options{7, MX_MASS_wanted_all, MX_MASS_periphery_yes};
  double amount = 0, periphery = 0;
  MX_VECTOR_t centre;
  std::vector<double> moments(9);
  ASSERT_OK(MX_TOPOL_eval_mass_props(1, &block, 0.95, &options, &amount, nullptr, &centre,
                                     moments.data(), &periphery));
  EXPECT_THAT(Numbers(centre), Near({1.05, 2.1, 3.15}));
  // The moments are taken about the body's centre, not the origin. About x the factor is 0.2 * 0.2
  // + 0.3 * 0.3 = 0.13, the squares of the two sides across that axis; the products vanish because
  // the sides lie along the axes.
  const double twelfth = amount / 12;
  EXPECT_THAT(moments,
              Near({0.13 * twelfth, 0, 0, 0, 0.10 * twelfth, 0, 0, 0, 0.05 * twelfth}, 1e-15));
  EXPECT_NEAR(periphery, 0.22, 1e-13);

  // The speck lies tens of millions of times its own size from the origin. Products of its
  // absolute coordinates would lose an area of 8e-16 in the rounding of numbers near 1, so the
  // sums have to be formed close to the face.
  const MX_FACE_t speck = Faces(RectangleSheet(2e-8, 4e-8, {1, 1, 1}))[0];
  ASSERT_OK(MX_TOPOL_eval_mass_props(1, &speck, 0.95, &options, &amount, nullptr, &centre, nullptr,
                                     &periphery));
  EXPECT_NEAR(amount, 8e-16, 1e-22);
  EXPECT_NEAR(periphery, 12e-8, 1e-14);
  EXPECT_THAT(Numbers(centre), Near({1 + 1e-8, 1 + 2e-8, 1}, 1e-14));

  // Volume is signed by the way the faces point. This step comes last because it changes the block
  // itself.
  TurnInsideOut(block);
  EXPECT_NEAR(Volume(block), -0.006, 1e-14);
}

// A face's area, its moments and its perimeter are worked out once for its shape, and again once
// the shape changes.
TEST_F(MeasureTest, AreasAndPerimetersFollowTheFacesThatChange) {
  const MX_BODY_t block = Block(0.1, 0.2, 0.3);
  const MX_FACE_t face = Faces(block)[0];
  const MX_TOPOL_eval_mass_props_o_t options{7, MX_MASS_wanted_all, MX_MASS_periphery_yes};
  struct Measures {
    double amount = 0, periphery = 0;
    MX_VECTOR_t centre{};
  };
  const auto measure = [&](MX_TOPOL_t topol) {
    Measures found;
    std::vector<double> moments(9);
    EXPECT_OK(MX_TOPOL_eval_mass_props(1, &topol, 0.95, &options, &found.amount, nullptr,
                                       &found.centre, moments.data(), &found.periphery));
    return found;
  };
  // Both are measured before the block changes; without these calls there would be no earlier
  // results that could wrongly be given again afterwards.
  const Measures side = measure(face), whole = measure(block);
  EXPECT_NEAR(whole.periphery, 0.22, 1e-13);
  MX_TRANSF_form_t doubling{};
  for (int k = 0; k < 3; ++k) doubling.matrix[k][k] = 1;
  // The last element divides the other coordinates, so 0.5 doubles lengths about the origin. The
  // face's area then grows fourfold, its perimeter twofold, and its centre moves twice as far out.
  // The block's periphery is an area, so it goes from 0.22 to 0.88.
  doubling.matrix[3][3] = 0.5;
  MX_TRANSF_t transf = Get(MX_TRANSF_create, &doubling);
  int failure = 0;
  ASSERT_OK(MX_ENTITY_apply_transf(block, transf, &failure));
  ASSERT_OK(MX_ENTITY_delete(1, &transf));
  const Measures doubledSide = measure(face);
  EXPECT_NEAR(doubledSide.amount, 4 * side.amount, 1e-14);
  EXPECT_NEAR(doubledSide.periphery, 2 * side.periphery, 1e-12);
  EXPECT_THAT(Numbers(doubledSide.centre),
              Near({2 * side.centre.x, 2 * side.centre.y, 2 * side.centre.z}));
  EXPECT_NEAR(measure(block).periphery, 4 * whole.periphery, 1e-12);
}

// Where the surface stays and only the boundary moves, nothing that the face's earlier shape gave
// may stand in for what the new one gives.
TEST_F(MeasureTest, MeasuresOfAFaceFollowItsBoundaryOnAnUnchangedSurface) {
  const MX_BODY_t sheet = RectangleSheet(0.1, 0.1);
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_TOPOL_eval_mass_props_o_t options{7, MX_MASS_wanted_amount, MX_MASS_periphery_yes};
  // Area, perimeter and the box's high x go into one list, so that a single comparison covers both
  // the mass evaluation and the box.
  const auto measure = [&] {
    double area = 0, periphery = 0;
    EXPECT_OK(MX_TOPOL_eval_mass_props(1, &face, 0.95, &options, &area, nullptr, nullptr, nullptr,
                                       &periphery));
    return std::vector<double>{area, periphery, BoxOf(face).xmax};
  };
  const std::vector<double> before = measure();
  EXPECT_THAT(before, Near({0.01, 0.4, 0.1}, 1e-12));
  // With nothing changed in between, a second call must repeat the first to the last bit, hence no
  // tolerance.
  EXPECT_EQ(measure(), before);
  // The corner moves on along the line of the first edge, which grows; the side after it keeps
  // its line, so the area between the two lines is the same.
  DisplaceVertex(VertexAt(sheet, {0.1, 0, 0}), {0.02, 0, 0});
  // The first edge grows from 0.1 to 0.12, which makes the perimeter 0.12 + 3 * 0.1 = 0.42 and
  // takes the box out to 0.12.
  EXPECT_THAT(measure(), Near({0.01, 0.42, 0.12}, 1e-12));
}

// The area of a surface over a parameter box, by a fine rule of its own derivatives.
double SurfaceArea(MX_SURF_t surface, MX_UVBOX_t box) {
  // A five-point Gauss rule in both directions on 32 by 32 cells. The nodes lie strictly inside
  // their cells, so the surface is not evaluated on the sides of the box, where a seam or an end
  // of the surface may be.
  constexpr int kCells = 32;
  constexpr double kNodes[] = {-0.9061798459386640, -0.5384693101056831, 0, 0.5384693101056831,
                               0.9061798459386640};
  constexpr double kWeights[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                 0.4786286704993665, 0.2369268850561891};
  const double du = (box.umax - box.umin) / kCells, dv = (box.vmax - box.vmin) / kCells;
  double area = 0;
  // One counter covers the 160 by 160 nodes, split into node and cell along u, then node and cell
  // along v. For i = 1000 that gives a = 0, column = 8, b = 1, row = 1.
  for (int i = 0; i < kCells * 5 * kCells * 5; ++i) {
    const int a = i % 5, column = i / 5 % kCells, b = i / (5 * kCells) % 5, row = i / (25 * kCells);
    const MX_UV_t uv{box.umin + du * (column + 0.5 + 0.5 * kNodes[a]),
                     box.vmin + dv * (row + 0.5 + 0.5 * kNodes[b])};
    MX_VECTOR_t jet[3];
    EXPECT_OK(MX_SURF_eval(surface, uv, 1, 1, true, jet));
    const MX_VECTOR_t su = jet[1], sv = jet[2];
    const double normal =
        std::hypot(su.y * sv.z - su.z * sv.y, su.z * sv.x - su.x * sv.z, su.x * sv.y - su.y * sv.x);
    // The weights of a five-point rule add up to 2, the length of its interval from -1 to 1.
    // Fitting it to a cell halves it in each direction, which gives the factor 0.25. The cross
    // product's length turns parameter area into surface area.
    area += 0.25 * kWeights[a] * kWeights[b] * du * dv * normal;
  }
  return area;
}

// A sheet face whose one loop runs round the sides of a parameter box of its surface, on the
// surface's own parameter lines or on cubic splines within 1e-7 of them. The edges may come from
// another surface of the same shape and parameters, and the side at the box's highest u may be
// given.
MX_FACE_t FaceFillingBox(MX_SURF_t surface, MX_UVBOX_t box, bool onSplines, MX_SURF_t edgesFrom = 0,
                         MX_CURVE_t highSide = 0) {
  BodyTables tables;
  // The face keeps the surface it was given, while the vertices and sides below may come from the
  // other one. The lambda holds `surface` by reference, so it sees the replacement too.
  const MX_SURF_t face = surface;
  if (edgesFrom) surface = edgesFrom;
  const MX_UV_t corners[] = {
      {box.umin, box.vmin}, {box.umax, box.vmin}, {box.umax, box.vmax}, {box.umin, box.vmax}};
  for (const MX_UV_t uv : corners) tables.AddVertex(SurfPoint(surface, uv));
  const auto side = [&](bool atU, double value) {
    MX_CURVE_t curve = 0;
    EXPECT_OK(atU ? MX_SURF_make_curve_u_isoparam(surface, value, &curve)
                  : MX_SURF_make_curve_v_isoparam(surface, value, &curve));
    if (!onSplines) return curve;
    // A side at constant u runs along v and the other way round; the spline has to cover just that
    // stretch to end at the corners.
    const MX_INTERVAL_t run =
        atU ? MX_INTERVAL_t{box.vmin, box.vmax} : MX_INTERVAL_t{box.umin, box.umax};
    return CurveAsSpline(curve, run, SplineKind::kPolynomial);
  };
  // The vertices go round the box from its low corner, along u first, but the side curves run
  // towards rising parameters. The sides at high v and low u are therefore built from 3 to 2 and
  // from 0 to 3, and used backwards to close the loop. A given high side must run from corner 1 to
  // corner 2.
  const std::vector<BodyTables::Use> uses{
      {tables.AddEdge(0, 1, side(false, box.vmin)), true},
      {tables.AddEdge(1, 2, highSide ? highSide : side(true, box.umax)), true},
      {tables.AddEdge(3, 2, side(false, box.vmax)), false},
      {tables.AddEdge(0, 3, side(true, box.umin)), false}};
  tables.AddLoop(tables.AddFace(face), uses);
  return Faces(tables.Build(MX_BODY_type_sheet))[0];
}

// Green's rule runs along every side of a face that fills a box of its surface: at the corners,
// where the box's sides lie on a seam, and where the edges only lie near the sides.
TEST_F(MeasureTest, FaceThatFillsAParameterBoxHasTheAreaOfItsSurface) {
  // The heights are uneven on purpose of the formula: pole (1, 1) lies at 0.004 - 0.002 = 0.002
  // and pole (1, 2) at 0.008. Such a surface has no handy area formula, so the expected value
  // comes from SurfaceArea.
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 4; ++i) {
    rows.emplace_back();
    for (int j = 0; j < 4; ++j)
      rows.back().push_back({0.01 * i, 0.01 * j, 0.004 * ((i * j) % 3) - 0.002 * (i == j)});
  }
  const MX_VECTOR_t down{0, 0, -1};
  const MX_SURF_t corner =
      NewBlend(NewPlane(kOrigin, {1, 0, 0}), NewPlane(kOrigin, {0, 1, 0}), 0.005,
               NewLine({0.005, 0.005, 0}, {0.005, 0.005, 1}), {0, 0.02});
  const MX_SURF_t wall = NewCylinder(kOrigin, kZ, 0.03);
  // The spine keeps 0.005 from both sides: it lies at height 0.005 over the floor, and its radius
  // is 0.03 - 0.005 = 0.025 inside the wall.
  const MX_CURVE_t ringSpine = NewCircle({0, 0, 0.005}, kZ, 0.025);
  // The radius is negative because the spine lies behind the normals of both sides; for the corner
  // above it lies in front of them, and the radius is positive.
  const MX_SURF_t arc = NewBlend(NewPlane(kOrigin, down), wall, -0.005, ringSpine, {0.3, 2.1});
  const MX_SURF_t ring = NewBlend(NewPlane(kOrigin, down), wall, -0.005, ringSpine, {0, 2 * kPi});
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kZ, 0.02);
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 0.05, 0.02);
  struct Case {
    const char* name;
    MX_SURF_t surface;
    MX_UVBOX_t box;
  };
  // A box lists low u, low v, high u, high v. The cylinder and the closed blend have their seam at
  // u = 0 and 2 * pi, the torus boxes touch the one at v = -pi and pi, and the sides stop on it
  // from either direction.
  const Case cases[] = {
      {"B-surface", NewBSurface(rows), {0, 0, 1, 1}},
      {"blend along a line", corner, SurfBox(corner)},
      {"blend along an arc", arc, SurfBox(arc)},
      {"closed blend from its seam", ring, {0, 0, 1.5, 1}},
      {"closed blend up to its seam", ring, {4.5, 0, 2 * kPi, 1}},
      {"cylinder", cylinder, {0.3, 0, 1.9, 0.05}},
      {"cylinder from its seam", cylinder, {0, 0, 1.5, 0.05}},
      {"cylinder up to its seam", cylinder, {4.5, 0, 2 * kPi, 0.05}},
      {"torus up to its seam", torus, {0.5, 2, 2, kPi}},
      {"torus from its seam", torus, {0.5, -kPi, 2, -2}},
  };
  for (const Case& known : cases) {
    const double expected = SurfaceArea(known.surface, known.box);
    for (const bool onSplines : {false, true}) {
      SCOPED_TRACE(std::string(known.name) + (onSplines ? " on splines" : ""));
      const MX_FACE_t face = FaceFillingBox(known.surface, known.box, onSplines);
      // Sides on the surface's own parameter lines leave only the error of the integration, while
      // splines may stray by 1e-7, so their area is held less tightly.
      EXPECT_NEAR(Area(face), expected, (onSplines ? 1e-6 : 1e-10) * expected);
    }
  }

  // A blend remade to end where its face ends, under the edges of the closed blend that it was:
  // where an edge bows out past the end, its feet stay on the end, and the face still fills the
  // box.
  for (const double angle : {0.0, 0.05, 0.2}) {
    SCOPED_TRACE(angle);
    std::vector<MX_VECTOR_t> bowed;
    // The sine is zero at i = 0 and 12, so the side still joins the box's corners, and its middle
    // is turned the furthest. With an angle of 0.2 the middle point lies near 2.3 round the ring,
    // past the blend's end at 2.1.
    for (int i = 0; i <= 12; ++i) {
      const MX_VECTOR_t p = SurfPoint(ring, {2.1, i / 12.0});
      const double turn = angle * std::sin(kPi * i / 12);
      bowed.push_back({p.x * std::cos(turn) - p.y * std::sin(turn),
                       p.x * std::sin(turn) + p.y * std::cos(turn), p.z});
    }
    const MX_FACE_t face = FaceFillingBox(arc, SurfBox(arc), false, ring, NewBCurve(bowed));
    EXPECT_NEAR(Area(face), SurfaceArea(arc, SurfBox(arc)), 1e-8 * Area(face));
  }

  // A fillet given a blend that ends where the face does, along a spine whose parameter runs
  // unevenly; its edges stay the lines and circles that they were.
  const MX_SURF_t sides[] = {NewPlane({0.1, 0, 0}, {1, 0, 0}), NewPlane({0, 0.1, 0}, {0, 1, 0})};
  // Both spines are the same straight piece from z = 0 to 0.1. The line's parameter is its length,
  // while the second runs from 0 to 1 with poles crowded at its ends, so equal steps in it cover
  // unequal heights.
  const MX_CURVE_t spines[] = {
      NewLine({0.08, 0.08, 0}, {0.08, 0.08, 1}),
      NewBCurve({{0.08, 0.08, 0}, {0.08, 0.08, 0.003}, {0.08, 0.08, 0.09}, {0.08, 0.08, 0.1}})};
  for (const MX_CURVE_t spine : spines) {
    const MX_BODY_t block = FilletedBlock(0.1, 0.02);
    const MX_FACE_t fillet = Faces(block).back();
    const double volume = Volume(block);
    const MX_SURF_t blend =
        NewBlend(sides[0], sides[1], -0.02, spine,
                 spine == spines[0] ? MX_INTERVAL_t{0, 0.1} : MX_INTERVAL_t{0, 1});
    ASSERT_EQ(ReplaceSurface(fillet, blend), MX_LOCAL_done);
    // A quarter turn of radius 0.02 over a height of 0.1. The new blend describes the same shape
    // as the old surface, so the block's volume must stay as it was.
    EXPECT_NEAR(Area(fillet), kPi / 2 * 0.02 * 0.1, 1e-10);
    EXPECT_NEAR(Area(fillet), SurfaceArea(blend, UvBoxOf(fillet)), 1e-10);
    EXPECT_NEAR(Volume(block), volume, 1e-9 * volume);
  }
}

// An edge that has lost its curve runs straight in the parameters of its faces. Each side of a
// face that fills half a turn of a torus is half a circle, whose chord passes through the torus's
// axis, where its nearest points on the torus swing round to the far side of the tube; its two ends
// lie half a turn apart, either way round, and only the way that closes the loop bounds the face.
TEST_F(MeasureTest, FaceWithAnEdgeWithoutItsCurveKeepsItsArea) {
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 0.032, 0.003);
  // The first box starts at u = 0 and the second has u = 0 in its middle, so the same half turn is
  // tried in two positions round the axis.
  for (const double low : {0.0, -kPi / 2}) {
    const MX_UVBOX_t box{low, 0, low + kPi, kPi / 2};
    const double expected = SurfaceArea(torus, box);
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(std::to_string(low) + ", side " + std::to_string(side));
      // A fresh face for each side, because the removal below damages it. The expected area comes
      // from the surface and owes nothing to the edges.
      const MX_FACE_t face = FaceFillingBox(torus, box, false);
      RemoveGeometry(Edges(face)[side]);
      EXPECT_NEAR(Area(face), expected, 1e-9 * expected);
    }
  }
}

// Both rims cut small caps off a unit sphere, as 0.8 squared plus 0.6 squared is 1. The first cap
// leaves out the sphere's summit in x, so its box ends at the rim, at 0.48 + 0.6 * 0.8 = 0.96. The
// second holds the summit at y = -1, well beyond its rim at y = -0.8, so the rim alone would give
// too small a box.
TEST_F(MeasureTest, BoxesReachSummitsInsideTheFaceOnly) {
  BodyTables tables;
  const MX_SPHERE_form_t sphere{{kOrigin, kZ, {1, 0, 0}}, 1};
  const int rim = tables.AddRing(NewCircle({0.48, 0.64, 0}, {0.6, 0.8, 0}, 0.6));
  tables.AddLoop(tables.AddFace(Get(MX_SPHERE_create, &sphere)), {{rim}});
  const int narrowRim = tables.AddRing(NewCircle({0, -0.8, 0}, {0, -1, 0}, 0.6));
  tables.AddLoop(tables.AddFace(Get(MX_SPHERE_create, &sphere)), {{narrowRim}});
  const Tags caps = Faces(tables.Build(MX_BODY_type_general));
  EXPECT_THAT(Numbers(BoxOf(caps[0])), Near({0, 0.28, -0.6, 0.96, 1, 0.6}));
  EXPECT_THAT(Numbers(BoxOf(caps[1])), Near({-0.6, -1, -0.6, 0.6, -0.8, 0.6}));
}

// The bar is turned about a slanted axis, so a box along the world's axes would be too large. The
// longest extent must come first, in x. The square section also fixes the turn about the long
// axis, since a box turned there would be wider than 0.1.
TEST_F(MeasureTest, NonAlignedBoxFindsTheBodysOwnAxes) {
  const MX_BODY_t bar = Rotate(Block(0.3, 0.1, 0.1), {{1, 0, 0}, {0.6, 0, 0.8}}, 0.7);
  const MX_TOPOL_find_nabox_o_t options{.o_t_version = 5};
  const MX_BOX_t box = Get<MX_NABOX_t>(MX_TOPOL_find_nabox, 1, &bar, nullptr, &options).box;
  EXPECT_THAT(Numbers(MX_VECTOR_t{box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin}),
              Near({0.3, 0.1, 0.1}, 1e-7));
  // The box's numbers are used as they stand, without applying its axes, so the middle of its
  // ranges must itself be the body's centre.
  EXPECT_THAT(Numbers(CentreOf(bar)), Near({(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2,
                                            (box.zmin + box.zmax) / 2},
                                           1e-7));
}

TEST_F(MeasureTest, RangeToAPositionRespectsBoundariesAndBounds) {
  const MX_BODY_t plate = DrilledPlate(1);
  const MX_FACE_t bottom = Faces(plate)[0];
  MX_TOPOL_range_vector_o_t options{.o_t_version = 3};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  // The options and the result are held by reference: limits set further down apply to later
  // calls, and each call overwrites `result`, so a check of it speaks of the latest call.
  const auto range = [&](MX_TOPOL_t topol, MX_VECTOR_t position) {
    return Get<MX_RANGE_record_t>(MX_TOPOL_range_vector, topol, position, &options, &result);
  };

  // The position is under the hole, 0.003 inside its edge and 0.004 below the face, so the nearest
  // point is on that edge at 0.005, not straight above at 0.004. Under solid material the
  // sub-entity is 0.
  const MX_RANGE_record_t underHole = range(bottom, {0.012, 0.01, -0.004});
  EXPECT_NEAR(underHole.distance, 0.005, 1e-12);
  EXPECT_EQ(underHole.end.sub_entity, EdgeAt(plate, {0.015, 0.01, 0}));
  EXPECT_EQ(range(bottom, {0.002, 0.002, -1}).end.sub_entity, 0);
  EXPECT_EQ(range(bottom, {-1, -1, 0}).end.sub_entity, VertexAt(plate, kOrigin));
  EXPECT_NEAR(range(plate, {0.01, 0.01, 0.005}).distance, kPlateHoleRadius, 1e-12);
  EXPECT_EQ(result, MX_RANGE_found);

  // Passing the upper limit changes the result code, but the record still holds the true distance
  // of 0.005.
  options.limits.upper = {true, 0.004};
  EXPECT_NEAR(range(bottom, {0.012, 0.01, -0.004}).distance, 0.005, 1e-12);
  EXPECT_EQ(result, MX_RANGE_over_upper);
  // The upper limit stays set as well; a distance of 0.001 is below both, and the lower one
  // decides the code.
  options.limits.lower = {true, 0.004};
  range(bottom, {0.002, 0.002, -0.001});
  EXPECT_EQ(result, MX_RANGE_under_lower);
}

TEST_F(MeasureTest, RangeBetweenTopologiesFindsCornersEdgesAndInsides) {
  const MX_BODY_t block = Block();
  const MX_BODY_t ball = Translate(SphereBody(0.02), {0.03, 0.04, 0.15});
  // Corner to corner the gap is 0.03 in x and 0.04 in y, hence 0.05. The first ball lies over the
  // top face, 0.05 - 0.02 away; the second is nearest to an edge, also 0.05 from its centre; the
  // third cuts through the face, which gives 0.
  EXPECT_NEAR(DistanceBetween(block, Block(0.1, 0.1, 0.1, {0.13, 0.14, 0.1})), 0.05, 1e-12);
  EXPECT_NEAR(DistanceBetween(block, ball), 0.03, 1e-10);
  EXPECT_NEAR(DistanceBetween(Translate(SphereBody(0.02), {0.13, 0.05, 0.14}), block), 0.03, 1e-10);
  EXPECT_NEAR(DistanceBetween(Faces(block)[1], Translate(SphereBody(0.02), {0.05, 0.05, 0.11})), 0,
              1e-9);

  // The wire passes through the hole, not through the plate.
  const MX_EDGE_t wire = Edges(Wire({{0.012, 0.01, -1}, {0.012, 0.01, 1}}))[0];
  EXPECT_NEAR(DistanceBetween(Faces(DrilledPlate(1))[0], wire), 0.003, 1e-10);

  const Tags edges = Edges(Faces(block)[0]);
  // The line's parameter is the length from its first point. It comes nearest to the edge at z =
  // 0, which is 0.3 from its start at z = -0.3.
  const MX_CURVE_t line = NewLine({0.05, -0.01, -0.3}, {0.05, -0.01, 0});
  const MX_TOPOL_range_geom_array_o_t options{.o_t_version = 2};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  const auto record = Get<MX_RANGE_pair_record_t>(MX_TOPOL_range_geom_array, 4, edges.data(), 1,
                                                  &line, &options, &result);
  EXPECT_NEAR(record.distance, 0.01, 1e-12);
  EXPECT_EQ(record.ends[0].entity, EdgeAt(block, {0.05, 0, 0}));
  EXPECT_NEAR(record.ends[1].parameters[0], 0.3, 1e-9);
}

TEST_F(MeasureTest, PlacesPositionsInBodies) {
  const auto place = [](MX_BODY_t body, MX_VECTOR_t position) {
    MX_CONTAINMENT_t containment = 0;
    EXPECT_OK(MX_BODY_contains_vector(body, position, &containment, nullptr));
    return containment;
  };
  // The cavity runs from 0.02 to 0.08, so the block's middle counts as outside, and a position at
  // x = 0.02 lies on the cavity's wall.
  const MX_BODY_t hollow = HollowBlock(0.1, 0.02);
  EXPECT_EQ(place(hollow, {0.01, 0.01, 0.01}), MX_CONTAINMENT_inside);
  EXPECT_EQ(place(hollow, {0.05, 0.05, 0.05}), MX_CONTAINMENT_outside);
  EXPECT_EQ(place(hollow, {0.02, 0.05, 0.05}), MX_CONTAINMENT_on_boundary);
  // The first ray that is tried runs through an edge of the block.
  EXPECT_EQ(place(Block(), {-0.05377, -0.08338, 0.02}), MX_CONTAINMENT_outside);

  for (const MX_BODY_t torus : {TorusBody(0.05, 0.01), AsSplines(TorusBody(0.05, 0.01))}) {
    // The row of positions crosses the tube, the hole and the tube again. With this start and step
    // none comes closer than 0.0005 to the walls at 0.04 and 0.06, so no answer hangs on a
    // tolerance.
    for (double x = -0.0655; x < 0.07; x += 0.003) {
      const bool inside = std::abs(std::abs(x) - 0.05) < 0.01;
      EXPECT_EQ(place(torus, {x, 0, 0}), inside ? MX_CONTAINMENT_inside : MX_CONTAINMENT_outside)
          << x;
    }
  }
}

TEST_F(MeasureTest, ClassifiesClashes) {
  const MX_BODY_t target = Block();
  const auto cube = [](double side, double x, double y) {
    return Block(side, side, side, {x, y, y});
  };
  // Against the target from 0 to 0.1, the tools in turn enclose it, lie within it, lie far off,
  // meet its side from outside, meet its side from within, enclose it while sharing a side, and
  // straddle its side from 0.09 to 0.11.
  const Tags tools = {cube(0.3, -0.1, -0.1), cube(0.02, 0.04, 0.04), cube(0.02, 0.5, 0.5),
                      cube(0.02, 0.1, 0.04), cube(0.02, 0, 0.04),    cube(0.3, 0, -0.1),
                      cube(0.02, 0.09, 0.04)};
  const MX_TOPOL_clash_o_t options{3, true, true};
  int count = 0;
  MX_CLASH_record_t* records = nullptr;
  ASSERT_OK(
      MX_TOPOL_clash(1, &target, nullptr, 7, tools.data(), nullptr, &options, &count, &records));
  // The list starts at zero and is filled by tool index, so the order of the records does not
  // matter, and the far tool, which gets no record, keeps its 0.
  std::vector<MX_CLASH_t> types(tools.size());
  for (const MX_CLASH_record_t& record : Take(count, records))
    types[record.tool_index] = record.type;
  EXPECT_THAT(types, ElementsAre(MX_CLASH_target_in_tool, MX_CLASH_tool_in_target, 0,
                                 MX_CLASH_abutting, MX_CLASH_tool_touches_inside,
                                 MX_CLASH_target_touches_inside, MX_CLASH_overlapping));
}

TEST_F(MeasureTest, FacesCoincideOnlyIfEachCoversTheOther) {
  const auto compare = [](MX_FACE_t first, MX_FACE_t second) {
    MX_COINCIDENCE_t result = 0;
    EXPECT_OK(MX_FACE_is_coincident(first, second, 1e-5, nullptr, &result, nullptr));
    return result;
  };
  // The square floats 5e-6 above the others, within the 1e-5 allowed. The block's bottom faces
  // down, which reverses the sense. The sheet of 0.021 covers the square but is not covered by it,
  // and the drilled face has a hole that the square fills.
  const MX_FACE_t square = Faces(RectangleSheet(0.02, 0.02, {0, 0, 5e-6}))[0];
  EXPECT_EQ(compare(square, Faces(RectangleSheet(0.02, 0.02))[0]), MX_COINCIDENCE_same_sense);
  EXPECT_EQ(compare(square, Faces(Block(0.02, 0.02))[0]), MX_COINCIDENCE_opposite_sense);
  EXPECT_EQ(compare(square, Faces(RectangleSheet(0.02, 0.021))[0]), MX_COINCIDENCE_none);
  EXPECT_EQ(compare(Faces(DrilledPlate(1))[0], square), MX_COINCIDENCE_none);
}

// The fillet runs tangentially into the two flat sides at x = 0.1 and y = 0.1. Its arcs at the top
// and bottom meet those faces at right angles and must not be listed.
TEST_F(MeasureTest, SmoothEdgesAreThoseBesideAFillet) {
  const MX_BODY_t body = FilletedBlock(0.1, 0.02);
  Tags smooth;
  for (const MX_EDGE_t edge : Edges(body)) {
    if (Get<MX_LOGICAL_t>(MX_EDGE_is_smooth, edge, 1e-6)) smooth.push_back(edge);
  }
  EXPECT_THAT(smooth, testing::UnorderedElementsAre(EdgeAt(body, {0.1, 0.08, 0.05}),
                                                    EdgeAt(body, {0.08, 0.1, 0.05})));
}

MX_EDGE_t Segment(MX_VECTOR_t start, MX_VECTOR_t end) { return Edges(Wire({start, end}))[0]; }

MX_EDGE_t EdgeOn(MX_CURVE_t curve, MX_VECTOR_t start, MX_VECTOR_t end) {
  BodyTables tables;
  const int first = tables.AddVertex(start);
  // Equal ends have to share one vertex for the edge to be closed. The comparison is exact, so the
  // caller must pass the same numbers twice.
  const bool isClosed = Numbers(start) == Numbers(end);
  tables.AddEdge(first, isClosed ? first : tables.AddVertex(end), curve);
  return Edges(tables.Build(MX_BODY_type_wire))[0];
}

// The widest gap of each stretch.
std::vector<double> Deviations(MX_EDGE_t first, MX_EDGE_t second) {
  auto results = Get<MX_EDGE_find_deviation_r_t>(MX_EDGE_find_deviation_2, first, second, nullptr);
  std::vector<double> widest;
  for (const MX_EDGE_deviation_t& record : std::span(results.records, results.n_records)) {
    // A record must hold at least one point, or this would read past the end of its deviations.
    widest.push_back(*std::max_element(record.deviations, record.deviations + record.n_points));
  }
  // The results are released only after the widest gaps have been copied out.
  EXPECT_OK(MX_EDGE_find_deviation_r_f(&results));
  return widest;
}

TEST_F(MeasureTest, DeviationIsTheWidestGapWhereEdgesRunSideBySide) {
  const MX_EDGE_t base = Segment(kOrigin, {1, 0, 0});
  const MX_CURVE_t arch = NewBCurve({kOrigin, {0.1, 2e-3, 0}, {1, 0, 0}});
  struct Case {
    const char* name;
    MX_EDGE_t other;
    std::vector<double> expected;
  };
  // The spike and the partly-beside segment differ in where the widest gap lies: at the other
  // edge's start, or at x = 1 where the base ends, halfway up a rise of 4e-4 over 2 minus its
  // first half, 0.5 * 2e-4 = 1e-4. The arch's middle pole counts for half at mid-parameter, so a
  // pole at 2e-3 lifts the curve to 1e-3.
  const Case cases[] = {{"itself", base, {}},
                        {"right angle", Segment(kOrigin, {0, 1, 0}), {}},
                        {"continuation", Segment({1, 0, 0}, {2, 1e-3, 0}), {}},
                        {"spike", Segment({0.5, 1e-4, 0}, kOrigin), {1e-4}},
                        {"partly beside", Segment({0.5, 0, 0}, {2.5, 4e-4, 0}), {1e-4}},
                        {"lens", EdgeOn(arch, kOrigin, {1, 0, 0}), {1e-3}}};
  for (const Case& known : cases) {
    SCOPED_TRACE(known.name);
    // Both orders are tried, since the gap must not depend on which edge is sampled.
    EXPECT_THAT(Deviations(base, known.other), Near(known.expected));
    EXPECT_THAT(Deviations(known.other, base), Near(known.expected));
  }

  const MX_EDGE_t circle = EdgeOn(NewCircle(kOrigin, kZ, 1), {1, 0, 0}, {1, 0, 0});
  // The two rings have their vertices a quarter turn apart, and the result is two stretches, both
  // with the same gap.
  const MX_EDGE_t wider = EdgeOn(NewCircle(kOrigin, kZ, 1.001), {0, 1.001, 0}, {0, 1.001, 0});
  EXPECT_THAT(Deviations(circle, wider), Near({1e-3, 1e-3}));

  int count = 0;
  double* gaps = nullptr;
  // This uses the spike, by its place in the table above. Three samples along the half of the base
  // beside it find its gap growing evenly from the shared end at the origin.
  ASSERT_OK(MX_EDGE_find_deviation(base, cases[3].other, 3, &count, &gaps, nullptr, nullptr));
  EXPECT_THAT(Take(count, gaps), Near({0, 5e-5, 1e-4}));
}

TEST_F(MeasureTest, CurvesMeetAFaceInsideItsBoundaryOnly) {
  const MX_FACE_t bottom = Faces(DrilledPlate(1))[0];
  const auto meetings = [&](MX_VECTOR_t start, MX_VECTOR_t through) {
    int count = 0;
    double* parameters = nullptr;
    EXPECT_OK(MX_FACE_intersect_curve(bottom, NewLine(start, through), {0, 1}, &count, nullptr,
                                      nullptr, &parameters, nullptr, nullptr));
    return Take(count, parameters);
  };
  EXPECT_THAT(meetings({0.002, 0.002, -0.1}, {0.002, 0.002, 0}), Near({0.1}));
  EXPECT_THAT(meetings({0.01, 0.01, -0.1}, {0.01, 0.01, 0}), IsEmpty());
  // This line lies in the face's plane along the middle of the hole. Starting at x = -0.1, it
  // meets the outer boundary at x = 0 and 0.02 and the hole's edge at 0.005 and 0.015.
  EXPECT_THAT(meetings({-0.1, 0.01, 0}, {0, 0.01, 0}), Near({0.1, 0.105, 0.115, 0.12}));
}

TEST_F(MeasureTest, SurfacesMeetAFaceInsideItsBoundaryOnly) {
  const MX_FACE_t square = Faces(RectangleSheet(1e-6, 1e-6))[0];
  const MX_FACE_intersect_surf_o_t options{3, MX_FACE_intersect_method_usual, 1e-5};
  int points = 0, curves = 0;
  // The spheres are centred on the square, whose sides are 5e-7 and corners about 7.07e-7 from its
  // middle. A circle of 1e-6 passes outside the corners and leaves nothing; one of 6e-7 sticks out
  // over the sides, so four arcs remain, one near each corner.
  for (const auto& [radius, expected] : {std::pair{1e-6, 0}, {6e-7, 4}}) {
    const MX_SPHERE_form_t sphere{{{5e-7, 5e-7, 0}, kZ, {1, 0, 0}}, radius};
    ASSERT_OK(MX_FACE_intersect_surf(square, Get(MX_SPHERE_create, &sphere), &options, &points,
                                     nullptr, &curves, nullptr, nullptr, nullptr));
    EXPECT_EQ(points, 0);
    EXPECT_EQ(curves, expected);
  }

  // The triangle stands upright on one corner. The two planes cross in a whole line, but the
  // triangle reaches it at that corner alone, so the answer is a point and no curve.
  const MX_FACE_t tiptoe =
      Faces(PolygonSheet({{0.05, 0.05, 0}, {0.1, 0.05, 0.1}, {0, 0.05, 0.1}}))[0];
  MX_VECTOR_t* touches = nullptr;
  ASSERT_OK(MX_FACE_intersect_face(Faces(RectangleSheet())[0], tiptoe, &options, &points, &touches,
                                   &curves, nullptr, nullptr, nullptr));
  EXPECT_EQ(curves, 0);
  ASSERT_EQ(points, 1);
  EXPECT_THAT(Numbers(Take(points, touches)[0]), Near({0.05, 0.05, 0}, 1e-8));
}

}  // namespace
