// Faces in parameter space: seams, poles, bands and broken loops.
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include <gmock/gmock.h>

#include <vormel/analytic.h>
#include <vormel/bspline.h>
#include <vormel/containment.h>
#include <vormel/derived_geom.h>
#include <vormel/memory.h>
#include <vormel/precision.h>
#include <vormel/standin.h>
#include <vormel/surface.h>
#include <vormel/tracking.h>

#include "capi/call.h"
#include "model/geom.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/measures.h"
#include "topology/domain/trimmed_surface.h"

namespace {

using namespace support;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr double kPi = std::numbers::pi;
constexpr double kR = 0.02;     // of the sphere and the cylinder, and the tube of the torus
constexpr double kRing = 0.05;  // the torus's major radius
constexpr MX_VECTOR_t kOrigin{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

MX_VECTOR_t Minus(MX_VECTOR_t a) { return {-a.x, -a.y, -a.z}; }

MX_SURF_t Sphere() { return NewSphere(kOrigin, kR); }
MX_SURF_t Torus() { return NewTorus(kOrigin, kZ, kRing, kR); }
MX_SURF_t Cylinder() { return NewCylinder(kOrigin, kZ, kR); }
MX_SURF_t Cone() { return NewCone(kOrigin, kZ, 0, kPi / 4); }

// A face with one ring loop on each curve.
MX_FACE_t FaceWithRings(MX_SURF_t surface, const std::vector<MX_CURVE_t>& rings,
                        bool sense = true) {
  BodyTables tables;
  const int face = tables.AddFace(surface, sense);
  for (const MX_CURVE_t ring : rings) tables.AddLoop(face, {{tables.AddRing(ring)}});
  return Faces(tables.Build(MX_BODY_type_sheet))[0];
}

// A face with one loop: each side runs from its corner to the next; 0 stands for a straight one.
MX_FACE_t FaceWithSides(MX_SURF_t surface,
                        const std::vector<std::pair<MX_VECTOR_t, MX_CURVE_t>>& sides) {
  BodyTables tables;
  std::vector<BodyTables::Use> uses;
  for (const auto& side : sides) tables.AddVertex(side.first);
  const int count = static_cast<int>(sides.size());
  for (int i = 0; i < count; ++i) {
    const int next = (i + 1) % count;
    const MX_CURVE_t curve = sides[i].second;
    uses.push_back(
        {tables.AddEdge(i, next, curve ? curve : NewLine(sides[i].first, sides[next].first))});
  }
  tables.AddLoop(tables.AddFace(surface), uses);
  return Faces(tables.Build(MX_BODY_type_sheet))[0];
}

MX_CURVE_t Great(MX_VECTOR_t axis) { return NewCircle(kOrigin, axis, kR); }

// The circle round the cap of the sphere that reaches `angle` from a unit direction.
MX_CURVE_t CapRim(MX_VECTOR_t d, double angle, bool capIsInside = true) {
  const double height = kR * std::cos(angle);
  return NewCircle({height * d.x, height * d.y, height * d.z}, capIsInside ? d : Minus(d),
                   kR * std::sin(angle));
}
double CapArea(double angle) { return 2 * kPi * kR * kR * (1 - std::cos(angle)); }

MX_TOPOL_t Holder(MX_FACE_t face, MX_VECTOR_t position, bool assumeOnSurface = false) {
  const MX_FACE_contains_vectors_o_t options{2, 1, &position, assumeOnSurface};
  return Get(MX_FACE_contains_vectors, face, &options);
}

std::vector<MX_LOOP_type_t> LoopTypes(MX_FACE_t face) {
  std::vector<MX_LOOP_type_t> types;
  for (const MX_LOOP_t loop : Loops(face)) types.push_back(LoopType(loop));
  return types;
}

struct KnownFace {
  const char* name;
  MX_FACE_t face;
  double area;
  std::vector<MX_LOOP_type_t> loopTypes;
  MX_UVBOX_t box;
  std::function<bool(MX_VECTOR_t)> holds;
};

std::vector<KnownFace> KnownFaces() {
  constexpr int kOuter = MX_LOOP_type_outer, kInner = MX_LOOP_type_inner;
  constexpr int kWinding = MX_LOOP_type_winding;
  constexpr double kSphereArea = 4 * kPi * kR * kR, kTorusArea = 4 * kPi * kPi * kRing * kR;
  constexpr double kH = 0.03;
  constexpr MX_UVBOX_t kWholeSphere{0, -kPi / 2, 2 * kPi, kPi / 2};
  using P = MX_VECTOR_t;
  const P nearPole{std::sin(0.4999), 0, std::cos(0.4999)};
  return {
      {"whole sphere",
       FaceWithRings(Sphere(), {}),
       kSphereArea,
       {},
       kWholeSphere,
       [](P) { return true; }},
      {"polar cap",
       FaceWithRings(Sphere(), {CapRim(kZ, 0.5)}),
       CapArea(0.5),
       {kWinding},
       {0, kPi / 2 - 0.5, 2 * kPi, kPi / 2},
       [](P p) { return p.z > kR * std::cos(0.5); }},
      {"the rest, as a reversed face",
       FaceWithRings(Sphere(), {CapRim(kZ, 0.5)}, false),
       kSphereArea - CapArea(0.5),
       {kWinding},
       {0, -kPi / 2, 2 * kPi, kPi / 2 - 0.5},
       [](P p) { return p.z < kR * std::cos(0.5); }},
      {"cap across the seam",
       FaceWithRings(Sphere(), {CapRim(kX, 0.5)}),
       CapArea(0.5),
       {kOuter},
       {2 * kPi - 0.5, -0.5, 2 * kPi + 0.5, 0.5},
       [](P p) { return p.x > kR * std::cos(0.5); }},
      {"sphere with a hole",
       FaceWithRings(Sphere(), {CapRim(kX, 0.5, false)}),
       kSphereArea - CapArea(0.5),
       {kInner},
       kWholeSphere,
       [](P p) { return p.x < kR * std::cos(0.5); }},
      {"cap whose rim skims the pole",
       FaceWithRings(Sphere(), {CapRim(nearPole, 0.5)}),
       CapArea(0.5),
       {kWinding},
       {0, kPi / 2 - 0.9999, 2 * kPi, kPi / 2},
       [=](P p) { return p.x * nearPole.x + p.z * nearPole.z > kR * std::cos(0.5); }},
      {"ring through both poles",
       FaceWithRings(Sphere(), {Great(kY)}),
       kSphereArea / 2,
       {kOuter},
       {0, -kPi / 2, kPi, kPi / 2},
       [](P p) { return p.y > 0; }},
      {"three quarters of a dome",
       FaceWithSides(Sphere(), {{{0, kR, 0}, Great(kZ)},
                                {{kR, 0, 0}, Great(Minus(kY))},
                                {{0, 0, kR}, Great(Minus(kX))}}),
       kSphereArea * 3 / 8,
       {kOuter},
       {kPi / 2, 0, 2 * kPi, kPi / 2},
       [](P p) { return p.z > 0 && (p.x < 0 || p.y < 0); }},
      {"tip of a cone",
       FaceWithRings(Cone(), {NewCircle({0, 0, kH}, Minus(kZ), kH)}),
       kPi * kH * kH * std::sqrt(2),
       {kWinding},
       {0, 0, 2 * kPi, kH},
       [](P p) { return p.z < kH; }},
      {"half of that",
       FaceWithSides(
           Cone(),
           {{{kH, 0, kH}, 0}, {kOrigin, 0}, {{-kH, 0, kH}, NewCircle({0, 0, kH}, Minus(kZ), kH)}}),
       kPi * kH * kH / std::sqrt(2),
       {kOuter},
       {0, 0, kPi, kH},
       [](P p) { return p.z < kH && p.y > 0; }},
      {"cylinder cut aslant",
       FaceWithRings(Cylinder(), {Great(kZ), NewEllipse({0, 0, kH}, {0.6, 0, -0.8}, kR / 0.8, kR)}),
       2 * kPi * kR * kH,
       {kWinding, kWinding},
       {0, 0, 2 * kPi, kH + 0.75 * kR},
       [](P p) { return p.z > 0 && p.z < kH + 0.75 * p.x; }},
      {"whole torus",
       FaceWithRings(Torus(), {}),
       kTorusArea,
       {},
       {0, -kPi, 2 * kPi, kPi},
       [](P) { return true; }},
      {"inner half of a torus",
       FaceWithRings(Torus(),
                     {NewCircle({0, 0, -kR}, Minus(kZ), kRing), NewCircle({0, 0, kR}, kZ, kRing)}),
       kTorusArea / 2 - kSphereArea,
       {kWinding, kWinding},
       {0, kPi / 2, 2 * kPi, 3 * kPi / 2},
       [](P p) { return std::hypot(p.x, p.y) < kRing; }},
      {"elbow across the seam",
       FaceWithRings(Torus(),
                     {NewCircle({0, -kRing, 0}, kX, kR), NewCircle({0, kRing, 0}, kX, kR)}),
       kTorusArea / 2,
       {kWinding, kWinding},
       {3 * kPi / 2, -kPi, 5 * kPi / 2, kPi},
       [](P p) { return p.x > 0; }},
  };
}

using FaceDomainTest = KernelTest;

TEST_F(FaceDomainTest, KnowsFacesWithSeamsAndPoles) {
  std::mt19937 random(1);
  for (const KnownFace& known : KnownFaces()) {
    SCOPED_TRACE(known.name);
    EXPECT_THAT(LoopTypes(known.face), ElementsAreArray(known.loopTypes));
    EXPECT_NEAR(Area(known.face), known.area, 1e-8 * known.area);
    EXPECT_TRUE(known.holds(InteriorPoint(known.face)));

    const MX_UVBOX_t box = UvBoxOf(known.face);
    EXPECT_NEAR(box.umin, known.box.umin, 1e-11);
    EXPECT_NEAR(box.umax, known.box.umax, 1e-11);
    EXPECT_NEAR(box.vmin, known.box.vmin, 1e-11);
    EXPECT_NEAR(box.vmax, known.box.vmax, 1e-11);

    const bool vIsLength = known.box.vmax < 0.1;
    std::uniform_real_distribution<double> u(0, 2 * kPi), v(0, 0.06), angle(-kPi, kPi);
    for (int i = 0; i < 300; ++i) {
      const MX_UV_t uv{u(random), vIsLength ? v(random) : angle(random)};
      const auto point = Get<MX_VECTOR_t>(MX_SURF_eval, SurfOf(known.face), uv, 0, 0, true);
      ASSERT_EQ(Holder(known.face, point), known.holds(point) ? known.face : 0)
          << uv.u << " " << uv.v;
    }
  }
}

// Each loop lists its fins as edge numbers from 1, negative for a fin against its edge.
MX_FACE_t FaceWithEdges(MX_SURF_t surface, const std::vector<MX_VECTOR_t>& vertices,
                        const std::vector<std::tuple<int, int, MX_CURVE_t>>& edges,
                        const std::vector<std::vector<int>>& loops) {
  BodyTables tables;
  for (const MX_VECTOR_t vertex : vertices) tables.AddVertex(vertex);
  for (const auto& [start, end, curve] : edges) {
    tables.AddEdge(start, end, curve ? curve : NewLine(vertices[start], vertices[end]));
  }
  const int face = tables.AddFace(surface);
  for (const std::vector<int>& loop : loops) {
    std::vector<BodyTables::Use> uses;
    for (const int fin : loop) uses.push_back({std::abs(fin) - 1, fin > 0});
    tables.AddLoop(face, uses);
  }
  return Faces(tables.Build(MX_BODY_type_general))[0];
}

// A square tube of side 2 and height 1 that is closed in u but not periodic.
MX_SURF_t ClosedTube() {
  BSurfData tube{.uDegree = 1,
                 .vDegree = 1,
                 .uKnots = {0, 0, 1, 2, 3, 4, 4},
                 .vKnots = {0, 0, 1, 1},
                 .uClosed = true};
  for (const auto& [x, y] : {std::pair{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
    tube.vertices.push_back({{1.0 * x, 1.0 * y, 0}, {1.0 * x, 1.0 * y, 1}});
  return NewBSurfOf(tube);
}

TEST_F(FaceDomainTest, KnowsFacesWithEdgesOnBothSidesAndOddSurfaces) {
  struct Case {
    const char* name;
    MX_FACE_t face;
    double area;
    std::vector<MX_LOOP_type_t> loopTypes;
  };
  constexpr int kOuter = MX_LOOP_type_outer, kWinding = MX_LOOP_type_winding;
  constexpr double kSphereArea = 4 * kPi * kR * kR, kTorusArea = 4 * kPi * kPi * kRing * kR;
  const MX_VECTOR_t outerEquator{kRing + kR, 0, 0}, north{0, 0, kR};
  const MX_CURVE_t arch = NewBCurve({kOrigin, {1, 2, 0}, {2, 0, 0}});
  const Case cases[] = {
      {"cylinder with a seam",
       FaceWithEdges(Cylinder(), {{0, kR, 0}, {0, kR, 1}},
                     {{0, 0, Great(kZ)}, {0, 1, 0}, {1, 1, NewCircle(kZ, kZ, kR)}},
                     {{1, 2, -3, -2}}),
       2 * kPi * kR,
       {kOuter}},
      {"cone with a seam",
       FaceWithEdges(Cone(), {kOrigin, {1, 0, 1}}, {{0, 1, 0}, {1, 1, NewCircle(kZ, kZ, 1)}},
                     {{1, -2, -1}}),
       kPi * std::sqrt(2),
       {kOuter}},
      {"sphere with a seam",
       FaceWithEdges(Sphere(), {Minus(north), north}, {{0, 1, Great(kX)}}, {{1, -1}}),
       kSphereArea,
       {kOuter}},
      {"sphere with a scratch from its pole",
       FaceWithEdges(Sphere(), {{0, kR, 0}, north}, {{0, 1, Great(kX)}}, {{1, -1}}),
       kSphereArea,
       {MX_LOOP_type_wire}},
      {"torus cut once",
       FaceWithEdges(Torus(), {outerEquator}, {{0, 0, NewCircle({kRing, 0, 0}, kY, kR)}},
                     {{1}, {-1}}),
       kTorusArea,
       {kWinding, kWinding}},
      {"torus cut both ways",
       FaceWithEdges(Torus(), {outerEquator},
                     {{0, 0, NewCircle(kOrigin, kZ, kRing + kR)},
                      {0, 0, NewCircle({kRing, 0, 0}, Minus(kY), kR)}},
                     {{1, 2, -1, -2}}),
       kTorusArea,
       {kOuter}},
      {"across the seam of a closed spline",
       FaceWithSides(ClosedTube(), {{{0, -1, 0}, 0},
                                    {{1, -1, 0}, 0},
                                    {kX, 0},
                                    {{1, 0, 1}, 0},
                                    {{1, -1, 1}, 0},
                                    {{0, -1, 1}, 0}}),
       2,
       {kOuter}},
      {"spline with a collapsed side",
       FaceWithSides(NewBSurface({{kOrigin, kOrigin}, {kX, {1, 1, 0}}}),
                     {{kOrigin, 0}, {kX, 0}, {{1, 1, 0}, 0}}),
       0.5,
       {kOuter}},
      {"swept parabola",
       FaceWithEdges(
           NewSwept(arch, kZ), {kOrigin, {2, 0, 0}, {2, 0, 1}, kZ},
           {{0, 1, arch}, {1, 2, 0}, {2, 3, NewBCurve({{2, 0, 1}, {1, 2, 1}, kZ})}, {3, 0, 0}},
           {{1, 2, 3, 4}}),
       std::sqrt(5) + std::asinh(2) / 2,
       {kOuter}}};
  for (const Case& known : cases) {
    SCOPED_TRACE(known.name);
    EXPECT_THAT(LoopTypes(known.face), ElementsAreArray(known.loopTypes));
    EXPECT_NEAR(Area(known.face), known.area, 1e-8 * known.area);
    EXPECT_EQ(Holder(known.face, InteriorPoint(known.face)), known.face);
  }
}

TEST_F(FaceDomainTest, TellsInsideFromOutsideRightUpToACurvedEdge) {
  const MX_BODY_t plate = DrilledPlate(1);
  for (const MX_BODY_t body : {plate, AsSplines(plate)}) {
    const MX_FACE_t bottom = Faces(body)[0];
    for (double angle = 0; angle < 2 * kPi; angle += 0.1) {
      const auto holderAt = [&](double offset) {
        const double radius = kPlateHoleRadius + offset;
        return Holder(bottom, {kPlatePitch / 2 + radius * std::cos(angle),
                               kPlatePitch / 2 + radius * std::sin(angle), 0});
      };
      EXPECT_EQ(holderAt(3e-8), bottom);
      EXPECT_EQ(ClassOf(holderAt(0)), MX_CLASS_edge);
      EXPECT_EQ(holderAt(-3e-8), 0);
    }
  }
}

// A face of many holes asks only the holes in line with a point whether they wind round it: none
// may be left out, whichever side of a hole the point lies on.
TEST_F(FaceDomainTest, TellsInsideFromOutsideAtEachOfManyHoles) {
  constexpr int kHoles = 40, kPerRow = 7;
  const MX_BODY_t plate = DrilledPlate(kHoles);
  for (const MX_BODY_t body : {plate, AsSplines(plate)}) {
    const MX_FACE_t bottom = Faces(body)[0];
    for (int hole = 0; hole < kHoles; ++hole) {
      const double x = kPlatePitch * (hole % kPerRow + 0.5),
                   y = kPlatePitch * (hole / kPerRow + 0.5);
      EXPECT_EQ(Holder(bottom, {x, y, 0}), 0) << hole;
      EXPECT_EQ(Holder(bottom, {x, y + 1.5 * kPlateHoleRadius, 0}), bottom) << hole;
      for (double angle = 0; angle < 2 * kPi; angle += kPi / 4) {
        const auto at = [&](double offset) {
          const double radius = kPlateHoleRadius + offset;
          return MX_VECTOR_t{x + radius * std::cos(angle), y + radius * std::sin(angle), 0};
        };
        EXPECT_EQ(Holder(bottom, at(3e-8)), bottom) << hole << " " << angle;
        EXPECT_EQ(Holder(bottom, at(-3e-8)), 0) << hole << " " << angle;
      }
    }
  }
}

TEST_F(FaceDomainTest, BoundaryHoldsPositionsWithinItsPrecision) {
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = Faces(block)[0];
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  EXPECT_EQ(Holder(bottom, {0.05, -5e-5, 0}), 0);
  MakeTolerant(edge, 1e-4);
  EXPECT_EQ(Holder(bottom, {0.05, -5e-5, 0}), edge);
  EXPECT_EQ(Holder(bottom, {-5e-5, 0, 0}), VertexAt(block, kOrigin));
  EXPECT_EQ(Holder(bottom, {0.05, 0.05, 1e-3}), 0);
  EXPECT_EQ(Holder(bottom, {0.05, 0.05, 1e-3}, true), bottom);
  EXPECT_EQ(Get(MX_EDGE_contains_vector, edge, MX_VECTOR_t{0.05, 0, 5e-5}), edge);
  EXPECT_EQ(Get(MX_EDGE_contains_vector, edge, MX_VECTOR_t{0.05, 0, 2e-4}), 0);
  EXPECT_NEAR(Volume(block), 1e-3, 1e-15);
}

// A thread: a strip of a cylinder that winds round it nearly twice, between a helix and a curve
// that rises off it and back, as the flank of a screw thread can be. Its two edges are tolerant
// and have no curves, its fins have curves of their own on the cylinder. Its surface is then made a
// spline over the strip's box, which covers the cylinder twice over, and whose u is not the angle
// between its knots.
struct Thread {
  static constexpr double kStart = 0.3, kEnd = kStart + 3.5 * kPi;  // u of its ends
  static constexpr double kPitch = 0.002;                           // rise of the helix per radian
  static constexpr double kWidth = 0.004;                           // along the axis, at the middle

  // The heights of its edges.
  static double Low(double u) { return kPitch * (u - kStart); }
  static double High(double u) {
    const double s = (u - kStart) / (kEnd - kStart);
    return Low(u) + 4 * kWidth * s * (1 - s);
  }
  static MX_VECTOR_t At(double u, double height) {
    return {kR * std::cos(u), kR * std::sin(u), height};
  }

  Thread() {
    const MX_SURF_t cylinder = Cylinder();
    const MX_UV_t start{kStart, 0}, end{kEnd, Low(kEnd)};
    const double middle = (kStart + kEnd) / 2;
    BodyTables tables;
    for (const MX_UV_t corner : {start, end}) {
      tables.AddVertex(At(corner.u, corner.v));
      tables.vertices.back().precision = 1e-7;
    }
    const int helix = tables.AddEdge(0, 1, MX_ENTITY_null);
    const int arch = tables.AddEdge(1, 0, MX_ENTITY_null);
    for (const int edge : {helix, arch}) tables.edges[edge].precision = 1e-7;
    tables.AddLoop(tables.AddFace(cylinder), {{helix}, {arch}});
    tables.fins[0].curve = NewSpCurve(cylinder, {start, end});
    tables.fins[1].curve = NewSpCurve(cylinder, {end, {middle, Low(middle) + 2 * kWidth}, start});
    face = Faces(tables.Build(MX_BODY_type_sheet))[0];
  }

  MX_FACE_t face = MX_ENTITY_null;
};

// Every position of the thread lies on both sheets of its spline, and in the face on one of them.
TEST_F(FaceDomainTest, AFaceOnASplineThatCoversItselfHoldsWhatAnySheetOfItHolds) {
  const Thread thread;
  ASSERT_THAT(Faults(thread.face), ElementsAre());
  GiveSplineSurface(thread.face);
  for (double u = Thread::kStart + 0.05; u < Thread::kEnd; u += 0.1) {
    const double middle = (Thread::Low(u) + Thread::High(u)) / 2;
    EXPECT_EQ(Holder(thread.face, Thread::At(u, middle), true), thread.face) << u;
    EXPECT_EQ(Holder(thread.face, Thread::At(u, middle)), thread.face) << u;
    // Between the turns, where neither sheet has the face.
    EXPECT_EQ(Holder(thread.face, Thread::At(u, middle + kPi * Thread::kPitch), true), 0) << u;
  }
}

// The feet of the fins' curves on the spline bend to and fro about the chords between their
// samples, and where the samples lie at the spline's knots, the middle of each chord is on the way.
TEST_F(FaceDomainTest, AFaceOnASplineEndsWhereItsFinsCurvesRunOnIt) {
  const Thread thread;
  GiveSplineSurface(thread.face);
  constexpr double kOff = 4e-6;  // far beyond the edges' precision
  for (double u = Thread::kStart + 0.25; u < Thread::kEnd - 0.2; u += 0.1) {
    for (const double edge : {Thread::Low(u), Thread::High(u)}) {
      const double inwards = edge == Thread::Low(u) ? 1 : -1;
      EXPECT_EQ(Holder(thread.face, Thread::At(u, edge + inwards * kOff), true), thread.face)
          << u << " " << edge;
      EXPECT_EQ(Holder(thread.face, Thread::At(u, edge - inwards * kOff), true), 0)
          << u << " " << edge;
    }
  }
}

TEST_F(FaceDomainTest, CrescentThinnerThanItsChordsIsStillAnOuterLoop) {
  constexpr double kShift = 1e-6;
  const double half = std::sqrt(kR * kR - kShift * kShift / 4);
  const MX_FACE_t crescent = FaceWithSides(
      NewPlane(kOrigin, kZ), {{{kShift / 2, -half, 0}, NewCircle({kShift, 0, 0}, kZ, kR)},
                              {{kShift / 2, half, 0}, Great(Minus(kZ))}});
  EXPECT_THAT(LoopTypes(crescent), ElementsAre(MX_LOOP_type_outer));
  EXPECT_NEAR(Area(crescent), 2 * kR * kShift, 1e-6 * kR * kShift);
  EXPECT_EQ(Holder(crescent, InteriorPoint(crescent)), crescent);
}

// A quarter of a dome whose corner at the pole is a tolerant vertex a hair off it. The great
// circles that meet there pass the pole a little aside, so that their ends lie at different
// distances from it, all within the vertex's reach. The sides are geodesics, so the area is r^2
// times the angles' excess over pi, up to the square of the gap at the corner.
TEST_F(FaceDomainTest, EndsWithinTheirVertexsPrecisionOfAPoleAllMeetIt) {
  using P = MX_VECTOR_t;
  const auto dot = [](P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const auto cross = [](P a, P b) {
    return P{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const auto unit = [&](P a) {
    const double length = std::sqrt(dot(a, a));
    return P{a.x / length, a.y / length, a.z / length};
  };
  // The point of the circle about `axis` nearest to `p`, and the way it runs there.
  const auto nearest = [&](P axis, P p) {
    const double along = dot(p, axis);
    const P q = unit({p.x - along * axis.x, p.y - along * axis.y, p.z - along * axis.z});
    return P{kR * q.x, kR * q.y, kR * q.z};
  };
  const auto heading = [&](P axis, P p) { return unit(cross(axis, p)); };
  const auto turn = [&](P in, P out) {
    return kPi - std::atan2(std::sqrt(dot(cross(in, out), cross(in, out))), dot(in, out));
  };

  // The ends lie 1.86 and 2.02 times `scale` from the pole.
  for (const auto& [scale, precision] : {std::pair{1e-8, 2e-8}, {1.5e-7, 3e-7}, {2e-6, 4e-6}}) {
    SCOPED_TRACE(scale);
    const P corner{1.43 * scale, -1.43 * scale, std::sqrt(kR * kR - 2 * Square(1.43 * scale))};
    const P east{kR, 0, 0}, north{0, kR, 0};
    // Up from `north`, passing the pole at x = 1.43 scale; down to `east`, at y = -1.19 scale.
    const P upAxis = unit({kR, 0, -1.43 * scale}), downAxis = unit({0, kR, 1.19 * scale});
    BodyTables tables;
    tables.AddVertex(east);
    tables.AddVertex(north);
    tables.AddVertex(corner);
    tables.vertices[2].precision = precision;
    const int equator = tables.AddEdge(0, 1, Great(kZ));
    const int up = tables.AddEdge(1, 2, NewCircle(kOrigin, upAxis, kR));
    const int down = tables.AddEdge(2, 0, NewCircle(kOrigin, downAxis, kR));
    tables.AddLoop(tables.AddFace(Sphere()), {{equator}, {up}, {down}});
    const MX_FACE_t face = Faces(tables.Build(MX_BODY_type_sheet))[0];

    const P upEnd = nearest(upAxis, corner), downStart = nearest(downAxis, corner);
    const double angles = turn(heading(kZ, north), heading(upAxis, north)) +
                          turn(heading(upAxis, upEnd), heading(downAxis, downStart)) +
                          turn(heading(downAxis, east), heading(kZ, east));
    const double area = kR * kR * (angles - kPi);
    EXPECT_THAT(Faults(face), ElementsAre());
    EXPECT_THAT(LoopTypes(face), ElementsAre(MX_LOOP_type_outer));
    EXPECT_NEAR(Area(face), area, 1e-7 * area);
  }
}

// A triangle on a sphere with a corner at the pole. A side from the pole is moved off the sphere,
// and the corner a hair off the pole, within its new precision; the edge repair then makes that
// side tolerant, with fin curves in the surface's parameters that end near the pole. Near it, the
// parameter along the pole says nothing of the way a fin curve arrives, as it says nothing of the
// way any other curve does, so the loop still bounds the triangle.
TEST_F(FaceDomainTest, FinCurvesEndingWithinTheirVertexsPrecisionOfAPoleMeetIt) {
  const auto great = [](MX_VECTOR_t p, MX_VECTOR_t q, double radius) {
    const MX_VECTOR_t n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return NewCircle(kOrigin, {n.x / length, n.y / length, n.z / length}, radius);
  };
  for (const double radius : {0.0019, kR}) {
    SCOPED_TRACE(radius);
    const MX_VECTOR_t pole{0, 0, -radius}, east{radius, 0, 0};
    const MX_VECTOR_t side{radius * std::cos(1.17), radius * std::sin(1.17), 0};
    BodyTables tables;
    tables.AddVertex(pole);
    tables.AddVertex(side);
    tables.AddVertex(east);
    const int up = tables.AddEdge(0, 1, great(pole, side, radius));
    const int along = tables.AddEdge(1, 2, great(side, east, radius));
    const int down = tables.AddEdge(2, 0, great(east, pole, radius));
    tables.AddLoop(tables.AddFace(NewSphere(kOrigin, radius)), {{up}, {along}, {down}});
    const MX_FACE_t face = Faces(tables.Build(MX_BODY_type_sheet))[0];
    ASSERT_THAT(Faults(face), ElementsAre());
    const double area = Area(face);

    const MX_EDGE_t moved = Edges(VertexAt(face, pole)).front();
    ShiftCurve(moved, {5e-7, 5e-7, -5e-7});
    constexpr MX_VECTOR_t kAside{1.2e-7, -5.2e-8, 0};
    DisplaceVertex(VertexAt(face, pole), kAside);
    EXPECT_OK(MX_VERTEX_set_precision(VertexAt(face, {kAside.x, kAside.y, -radius}), 3e-7));
    const MX_EDGE_repair_o_t options{
        .o_t_version = 3, .have_tolerance = MX_LOGICAL_true, .tolerance = 1e-6};
    MX_TOPOL_track_r_t tracking{};
    EXPECT_OK(MX_EDGE_repair(1, &moved, &options, &tracking));
    EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
    ASSERT_EQ(CurveOf(moved), MX_ENTITY_null);

    EXPECT_THAT(Faults(face), ElementsAre());
    EXPECT_THAT(LoopTypes(face), ElementsAre(MX_LOOP_type_outer));
    EXPECT_NEAR(Area(face), area, 1e-3 * area);
  }
}

// The same triangle with its corner a hair past the pole, within the corner's precision: the
// sides at it are exact, and run a little past the pole to end at the corner. That is no passage
// through the pole but an end on it, so the face is the triangle, as with its corner on the pole.
TEST_F(FaceDomainTest, SidesThatRunPastAPoleWithinTheirVertexsPrecisionEndOnIt) {
  constexpr double kRadius = 0.0019;
  const auto great = [](MX_VECTOR_t p, MX_VECTOR_t q) {
    const MX_VECTOR_t n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return NewCircle(kOrigin, {n.x / length, n.y / length, n.z / length}, kRadius);
  };
  const MX_VECTOR_t pole{0, 0, -kRadius}, east{kRadius, 0, 0};
  const MX_VECTOR_t side{kRadius * std::cos(1.17), kRadius * std::sin(1.17), 0};
  const auto triangle = [&](double past) {
    BodyTables tables;
    tables.AddVertex({-past, 0, -std::sqrt(kRadius * kRadius - past * past)});
    tables.AddVertex(side);
    tables.AddVertex(east);
    tables.vertices[0].precision = 3e-7;
    const int up = tables.AddEdge(0, 1, great(pole, side));
    const int along = tables.AddEdge(1, 2, great(side, east));
    const int down = tables.AddEdge(2, 0, great(east, pole));
    tables.AddLoop(tables.AddFace(NewSphere(kOrigin, kRadius)), {{up}, {along}, {down}});
    return Faces(tables.Build(MX_BODY_type_sheet))[0];
  };
  const double area = Area(triangle(0));
  // Inside the triangle, and across the pole from it.
  const MX_VECTOR_t inside{0.4 * kRadius, 0.2 * kRadius, -std::sqrt(0.8) * kRadius};
  const MX_VECTOR_t across{-inside.x, -inside.y, inside.z};
  for (const double past : {1.5e-7, 2.2e-7}) {
    SCOPED_TRACE(past);
    const MX_FACE_t face = triangle(past);
    EXPECT_THAT(Faults(face), ElementsAre());
    EXPECT_THAT(LoopTypes(face), ElementsAre(MX_LOOP_type_outer));
    EXPECT_NEAR(Area(face), area, 1e-6 * area);
    EXPECT_EQ(Holder(face, inside), face);
    EXPECT_EQ(Holder(face, across), MX_ENTITY_null);
  }
}

TEST_F(FaceDomainTest, FollowsEditsAndRollbacks) {
  const MX_FACE_t face = Faces(DrilledPlate(1))[0];
  const Tags loops = Loops(face);
  const auto outerLoop = [&] { return Get(MX_FACE_find_outer_loop, face, nullptr); };
  const double area = Area(face);
  EXPECT_EQ(outerLoop(), loops[0]);

  const Mark mark;
  ReverseLoop(loops[0]);
  EXPECT_THAT(LoopTypes(face), ElementsAre(MX_LOOP_type_inner, MX_LOOP_type_inner));
  EXPECT_EQ(outerLoop(), 0);
  EXPECT_EQ(Holder(face, {0.001, 0.001, 0}), face);
  mark.RollBack();
  EXPECT_EQ(outerLoop(), loops[0]);

  // Bare edges count as straight, and a bare face as flat.
  const MX_VERTEX_t corner = VertexAt(BodyOf(face), kOrigin);
  for (const MX_EDGE_t edge : Edges(corner)) RemoveGeometry(edge);
  EXPECT_NEAR(Area(face), area, 1e-15);
  DisplaceVertex(corner, {-0.01, 0, 0});
  EXPECT_NEAR(Area(face), area + 0.01 * kPlatePitch / 2, 1e-15);
  RemoveGeometry(face);
  EXPECT_NEAR(Area(face), area + 0.01 * kPlatePitch / 2, 1e-3 * area);
  MX_UVBOX_t box;
  EXPECT_EQ(MX_FACE_find_uvbox(face, &box), MX_ERROR_missing_geometry);
}

// A face is measured anew once anything that it is made of has changed, though nothing else shows
// it: here the point of a corner, set in place, and put back.
TEST_F(FaceDomainTest, FollowsAPointSetInPlaceAndItsRollback) {
  const MX_FACE_t face = Faces(DrilledPlate(1))[0];
  const MX_VERTEX_t corner = VertexAt(BodyOf(face), kOrigin);
  for (const MX_EDGE_t edge : Edges(corner)) RemoveGeometry(edge);
  const double area = Area(face);
  const MX_POINT_t point = Get(MX_VERTEX_ask_point, corner);

  const Mark mark;
  EXPECT_OK(standin::Call("move", [&] { standin::SetPosition(point, {-0.01, 0, 0}); }));
  EXPECT_NEAR(Area(face), area + 0.01 * kPlatePitch / 2, 1e-15);
  mark.RollBack();
  EXPECT_NEAR(Area(face), area, 1e-15);
}

// A face keeps its value through writes to what it is made of that leave as it was all that its
// shape is read from, and is read anew after a change of any of that, made in place where nothing
// else shows it, and after the change is rolled back.
TEST_F(FaceDomainTest, KeepsItsValueUntilWhatItsShapeIsReadFromChanges) {
  using standin::Write;
  struct Edit {
    const char* name;
    bool changesShape;
    std::function<void(standin::Face, standin::Edge, standin::Vertex)> apply;
  };
  const std::vector<Edit> edits = {
      {"a face written", false, [](auto face, auto, auto) { Write<standin::FaceRecord>(face); }},
      {"an edge written", false, [](auto, auto edge, auto) { Write<standin::EdgeRecord>(edge); }},
      {"a vertex's edges", false,
       [](auto, auto, auto vertex) {
         std::ranges::reverse(Write<standin::VertexRecord>(vertex).edges);
       }},
      {"a curve written", false,
       [](auto, auto edge, auto) { Write<standin::GeomRecord>(edge.Data().own.curve); }},
      {"the face's sense", true,
       [](auto face, auto, auto) { Write<standin::FaceRecord>(face).sense ^= true; }},
      {"its surface", true,
       [](auto face, auto, auto) {
         const standin::SurfacePtr copy = face.Surface()->Transformed({});
         Write<standin::GeomRecord>(face.SurfaceTag()).surface = copy;
       }},
      {"an edge's curve", true,
       [](auto, auto edge, auto) {
         const standin::Tag curve = edge.Data().own.curve;
         const standin::CurvePtr copy = standin::CurveOf(curve)->Transformed({});
         Write<standin::GeomRecord>(curve).curve = copy;
       }},
      {"an edge's trim", true,
       [](auto, auto edge, auto) { Write<standin::EdgeRecord>(edge).own.interval = {}; }},
      {"an edge's precision", true,
       [](auto, auto edge, auto) { Write<standin::EdgeRecord>(edge).precision = 1e-5; }},
      {"a vertex's precision", true,
       [](auto, auto, auto vertex) { Write<standin::VertexRecord>(vertex).precision = 1e-5; }},
      {"a vertex's point", true,
       [](auto, auto, auto vertex) {
         standin::SetPosition(vertex.PointTag(), {-0.01, 0, 0});
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const standin::Face face(Faces(DrilledPlate(1))[0]);
    const standin::Vertex corner(VertexAt(BodyOf(face), kOrigin));
    const Tags sides = Edges(face), atCorner = Edges(corner);
    const standin::Edge edge(*std::ranges::find_first_of(atCorner, sides));
    const double area = Area(face);
    const auto value = [&] {
      standin::TrimmedSurfacePtr found;
      EXPECT_OK(standin::Call("find", [&] { found = standin::FindTrimmedSurface(face); }));
      return found;
    };
    const standin::TrimmedSurfacePtr before = value();

    const Mark mark;
    EXPECT_OK(standin::Call("edit", [&] { edit.apply(face, edge, corner); }));
    const standin::TrimmedSurfacePtr after = value();
    EXPECT_EQ(after != before, edit.changesShape);
    mark.RollBack();
    EXPECT_EQ(value() != after, edit.changesShape);
    EXPECT_NEAR(Area(face), area, 1e-15);
  }
}

// The values of a stopped session are let go at once, though the next session's faces take the
// same tags: they would only hold its room.
TEST_F(FaceDomainTest, LetsGoOfItsValuesWhenTheSessionStops) {
  const standin::Face face(Faces(DrilledPlate(1))[0]);
  std::weak_ptr<const standin::TrimmedSurface> kept;
  EXPECT_OK(standin::Call("find", [&] { kept = standin::FindTrimmedSurface(face); }));
  ASSERT_FALSE(kept.expired());
  EXPECT_OK(MX_STANDIN_stop());
  EXPECT_TRUE(kept.expired());
  EXPECT_OK(MX_STANDIN_start());
  EXPECT_EQ(Faces(DrilledPlate(1))[0], static_cast<MX_FACE_t>(face));
  EXPECT_TRUE(kept.expired());
}

// Within a call that has changed the model, a record may still be altered through the reference
// that its write gave, which no generation shows: the face follows that too.
TEST_F(FaceDomainTest, FollowsARecordAlteredThroughItsWriteWithinTheCall) {
  const standin::Face face(Faces(DrilledPlate(1))[0]);
  const standin::Vertex corner(VertexAt(BodyOf(face), kOrigin));
  EXPECT_OK(standin::Call("edit", [&] {
    standin::VertexRecord& record = standin::Write<standin::VertexRecord>(corner);
    const standin::TrimmedSurfacePtr before = standin::FindTrimmedSurface(face);
    EXPECT_EQ(standin::FindTrimmedSurface(face), before);
    record.precision = 1e-5;
    const standin::TrimmedSurfacePtr after = standin::FindTrimmedSurface(face);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->Precision(), 1e-5);
  }));
}

// A fin that runs against its loop ends at a vertex where no fin of the face starts: moving that
// vertex gives the face a new value, whose path for the fin ends there.
TEST_F(FaceDomainTest, FollowsTheVertexAtTheEndOfAFinThatRunsAgainstItsLoop) {
  const standin::Face face(Faces(DrilledPlate(1))[0]);
  standin::Fin fin;
  standin::Vertex end;
  EXPECT_OK(standin::Call("turn", [&] {
    fin = standin::Loop(standin::LoopsOfFace::First(face)).FirstFin();
    standin::Write<standin::FinRecord>(fin).positive ^= true;
    end = fin.End();
  }));
  const auto endOfFin = [&] {
    std::optional<standin::Vec3> found;
    EXPECT_OK(standin::Call("find", [&] {
      for (const standin::Path* path : standin::TrimmedSurfaceOf(face)->Fins()) {
        if (path->fin == fin && path->end) found = path->end->position;
      }
    }));
    return found;
  };
  ASSERT_TRUE(endOfFin().has_value());
  standin::Vec3 moved{};
  EXPECT_OK(standin::Call("move", [&] {
    moved = end.Position() + standin::Vec3{1e-3, 0, 0};
    standin::SetPosition(end.PointTag(), moved);
  }));
  const std::optional<standin::Vec3> after = endOfFin();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, moved);
}

TEST_F(FaceDomainTest, TracesAgainOnlyWhatAnEditChanged) {
  // Hole 0 of the plate's top widens; the other three and the outline stay as they were.
  constexpr double kWider = 0.008;
  const auto widenHole = [](MX_FACE_t top) {
    const MX_EDGE_t rim = EdgeAt(BodyOf(top), {0.01 + kPlateHoleRadius, 0.01, kPlateThickness});
    RemoveGeometry(rim);
    const MX_CURVE_t circle = NewCircle({0.01, 0.01, kPlateThickness}, kZ, kWider);
    ASSERT_EQ(MX_EDGE_attach_curves(1, &rim, &circle), MX_ERROR_none);
  };
  const MX_FACE_t top = Faces(DrilledPlate(4))[1];
  const double area = Area(top);
  widenHole(top);
  const double widened = Area(top);
  EXPECT_NEAR(widened, area - kPi * (kWider * kWider - kPlateHoleRadius * kPlateHoleRadius),
              1e-9 * area);

  const MX_FACE_t fresh = Faces(DrilledPlate(4))[1];
  widenHole(fresh);
  EXPECT_EQ(Area(fresh), widened);
}

TEST_F(FaceDomainTest, AFaceEditedTwiceWithOnlyItsBoundaryReadBetweenAnswersAsAFreshOne) {
  // Holes 0 and 1 of the plate's top widen one after the other. Between them only the fins are
  // read, so the domain after the second is made from the one before the first.
  const auto widenHole = [](MX_FACE_t top, double x) {
    const MX_EDGE_t rim = EdgeAt(BodyOf(top), {x + kPlateHoleRadius, 0.01, kPlateThickness});
    RemoveGeometry(rim);
    const MX_CURVE_t circle = NewCircle({x, 0.01, kPlateThickness}, kZ, 0.008);
    ASSERT_EQ(MX_EDGE_attach_curves(1, &rim, &circle), MX_ERROR_none);
  };
  const auto finsOf = [](MX_FACE_t face) {
    std::ptrdiff_t count = 0;
    EXPECT_OK(standin::Call("read", [&] {
      count = std::ssize(standin::TrimmedSurfaceOf(standin::Face(face))->Fins());
    }));
    return count;
  };
  const MX_FACE_t top = Faces(DrilledPlate(4))[1];
  const double area = Area(top);
  widenHole(top, 0.01);
  EXPECT_GT(finsOf(top), 0);
  widenHole(top, 0.03);
  const double widened = Area(top);
  EXPECT_LT(widened, area);

  const MX_FACE_t fresh = Faces(DrilledPlate(4))[1];
  widenHole(fresh, 0.01);
  widenHole(fresh, 0.03);
  EXPECT_EQ(Area(fresh), widened);
}

TEST_F(FaceDomainTest, TracesAgainOnlyTheFinsThatAnEditChanged) {
  // The first side of the square bows within its plane; the other three stay as they were.
  const auto bow = [](MX_FACE_t face) {
    const MX_EDGE_t edge = Edges(face)[0];
    const auto [start, end] = EndsOf(edge);
    MX_VECTOR_t middle = PositionAlong(edge);
    middle.y += 0.02;
    const MX_CURVE_t curve = NewBCurve({Position(start), middle, Position(end)});
    RemoveGeometry(edge);
    ASSERT_EQ(MX_EDGE_attach_curves(1, &edge, &curve), MX_ERROR_none);
  };
  const MX_FACE_t face = Faces(RectangleSheet())[0];
  const double area = Area(face);
  bow(face);
  const double bowed = Area(face);
  EXPECT_GT(std::abs(bowed - area), 1e-3 * area);

  const MX_FACE_t fresh = Faces(RectangleSheet())[0];
  bow(fresh);
  EXPECT_EQ(Area(fresh), bowed);
}

TEST_F(FaceDomainTest, AnswersTheSameWhateverItWasAskedBefore) {
  // Each question near the rim of the first hole works out points of its trace, which the face
  // keeps, and keeps still when an edit of the second hole gives it a new value.
  constexpr int kQuestions = 300;
  const auto ask = [](MX_FACE_t face) {
    for (int i = 0; i < kQuestions; ++i) {
      const double angle = 2 * kPi * i / kQuestions;
      for (const double share : {1 - 1e-3, 1 + 1e-3}) {
        const double radius = share * kPlateHoleRadius;
        const MX_VECTOR_t position{0.01 + radius * std::cos(angle), 0.01 + radius * std::sin(angle),
                                   kPlateThickness};
        EXPECT_EQ(Holder(face, position), share > 1 ? face : MX_ENTITY_null);
      }
    }
  };
  const auto widenSecondHole = [](MX_FACE_t top) {
    const MX_EDGE_t rim = EdgeAt(BodyOf(top), {0.03 + kPlateHoleRadius, 0.01, kPlateThickness});
    RemoveGeometry(rim);
    const MX_CURVE_t circle = NewCircle({0.03, 0.01, kPlateThickness}, kZ, 0.008);
    ASSERT_EQ(MX_EDGE_attach_curves(1, &rim, &circle), MX_ERROR_none);
  };
  const MX_FACE_t asked = Faces(DrilledPlate(4))[1];
  ask(asked);
  const double area = Area(asked);
  const MX_FACE_t fresh = Faces(DrilledPlate(4))[1];
  EXPECT_EQ(Area(fresh), area);

  widenSecondHole(asked);
  widenSecondHole(fresh);
  ask(asked);
  EXPECT_EQ(Area(asked), Area(fresh));
  const MX_VECTOR_t inside = InteriorPoint(asked);
  EXPECT_EQ(Holder(asked, inside), asked);
  const MX_VECTOR_t again = InteriorPoint(fresh);
  EXPECT_EQ(again.x, inside.x);
  EXPECT_EQ(again.y, inside.y);
  EXPECT_EQ(again.z, inside.z);
}

TEST_F(FaceDomainTest, RecognisesParameterBoxesAndBands) {
  const auto isUvBox = [](MX_FACE_t face) {
    MX_LOGICAL_t answer = false;
    EXPECT_OK(MX_FACE_is_uvbox(face, &answer, nullptr));
    return answer != 0;
  };
  const auto periodicity = [](MX_FACE_t face) {
    std::array<MX_PERIODICITY_t, 2> tokens{};
    EXPECT_OK(MX_FACE_is_periodic(face, &tokens[0], &tokens[1]));
    return tokens;
  };
  const Tags cylinder = Faces(CylinderBody(kR, 0.05));
  const MX_FACE_t fillet = Faces(FilletedBlock()).back();
  EXPECT_TRUE(isUvBox(cylinder[0]));
  EXPECT_TRUE(isUvBox(fillet));
  EXPECT_TRUE(isUvBox(Faces(SplineSheet())[0]));
  EXPECT_FALSE(isUvBox(cylinder[1]));
  EXPECT_FALSE(isUvBox(Faces(DrilledPlate(1))[0]));
  EXPECT_THAT(periodicity(cylinder[0]), ElementsAre(MX_PERIODICITY_periodic, MX_PERIODICITY_none));
  EXPECT_THAT(periodicity(fillet), ElementsAre(MX_PERIODICITY_none, MX_PERIODICITY_none));

  // A band round a B-surface that is closed but not periodic.
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i <= 8; ++i) {
    const double angle = kPi * (i % 8) / 4;
    rows.push_back({{kR * std::cos(angle), kR * std::sin(angle), 0},
                    {kR * std::cos(angle), kR * std::sin(angle), 0.05}});
  }
  const MX_SURF_t closed = NewBSurface(rows);
  BodyTables tables;
  const int band = tables.AddFace(closed);
  const MX_SURF_make_curve_isoparam_o_t options = MX_SURF_make_curve_isoparam_o_defaults;
  for (const auto& [v, positive] : {std::pair{0.0, true}, {1.0, false}}) {
    MX_CURVE_t ring = 0;
    ASSERT_OK(MX_SURF_make_curve_isoparam(closed, v, MX_DIRECTION_v, &options, &ring, nullptr));
    tables.AddLoop(band, {{tables.AddRing(ring), positive}});
  }
  const MX_FACE_t onClosed = Faces(tables.Build(MX_BODY_type_sheet))[0];
  EXPECT_NEAR(Get<MX_UVBOX_t>(MX_FACE_find_uvbox, onClosed).umax, 1.0, 1e-12);
  EXPECT_THAT(periodicity(onClosed), ElementsAre(MX_PERIODICITY_none, MX_PERIODICITY_none));

  for (const MX_FIN_t fin : Fins(cylinder[0])) {
    const auto box = Get<MX_UVBOX_t>(MX_FIN_find_uvbox, fin);
    EXPECT_NEAR(box.umax - box.umin, 2 * kPi, 1e-11);
    EXPECT_NEAR(box.vmax, box.vmin, 1e-15);
    const auto interval = Get<MX_INTERVAL_t>(MX_FIN_find_interval, fin);
    const auto uv =
        Get<MX_UV_t>(MX_FIN_find_surf_parameters, fin, (interval.low + interval.high) / 2);
    const auto point = Get<MX_VECTOR_t>(MX_SURF_eval, SurfOf(cylinder[0]), uv, 0, 0, true);
    EXPECT_NEAR(point.x, PositionAlong(fin).x, 1e-12);
    EXPECT_NEAR(point.z, PositionAlong(fin).z, 1e-12);
  }
}

}  // namespace
