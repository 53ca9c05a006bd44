#include "core/simplify/movement_guard.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <vormel/attach.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/local_edits.h"
#include "support/queries.h"
#include "support/space.h"

namespace {

using namespace support;
using space::Unit;
using space::operator-;

class MovementGuardTest : public KernelTest {};

// A face of the block, its surface or one of its edges moved by 3 um, or the edge bent 3 um away
// in its middle between ends that stay: the guard taken before finds it moved beyond 1 um and
// within 10 um, and an untouched face kept.
TEST_F(MovementGuardTest, MeasuresHowFarTheFaceAndItsEdgesMoved) {
  constexpr double kShift = 3e-6;
  struct Case {
    const char* name;
    std::function<void(MX_FACE_t)> edit;
  };
  const Case cases[] = {
      {"surface",
       [](MX_FACE_t face) {
         ShiftSurface(face, {0, 0, kShift});
       }},
      {"edge",
       [](MX_FACE_t face) {
         ShiftCurve(Edges(face)[0], {0, 0, kShift});
       }},
      {"edge bent in its middle",
       [](MX_FACE_t face) {
         const MX_EDGE_t edge = Edges(face)[0];
         const auto [start, end] = EndsOf(edge);
         const MX_VECTOR_t a = Position(start), b = Position(end);
         // A quadratic arc whose middle control point is raised by twice its peak.
         MX_CURVE_t bent =
             NewBCurve({a, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2 + 2 * kShift}, b});
         ReplaceCurve(edge, bent);
       }},
  };
  for (const Case& moved : cases) {
    SCOPED_TRACE(moved.name);
    const MX_BODY_t block = Block();
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
    const mendrix::MovementGuard topGuard(top), bottomGuard(bottom);
    EXPECT_TRUE(topGuard.Kept(1e-6));
    moved.edit(top);
    EXPECT_FALSE(topGuard.Kept(1e-6));
    EXPECT_TRUE(topGuard.Kept(1e-5));
    EXPECT_TRUE(bottomGuard.Kept(1e-6));
  }
}

// An edge shared by two faces, moved 0.6 um by each face's edit in turn: each edit alone keeps it
// within 1 um, but measured from where the pass first found it the second edit moves it 1.2 um.
TEST_F(MovementGuardTest, MeasuresEditsOneAfterAnotherFromWhereTheyFirstFoundIt) {
  constexpr double kStep = 6e-7;
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_EDGE_t edge = Edges(top)[0];
  const Tags faces = Faces(edge);
  ASSERT_EQ(faces.size(), 2u);
  const MX_FACE_t other = faces[0] == top ? faces[1] : faces[0];
  mendrix::MovementOrigins origins;
  const mendrix::MovementGuard first(top, &origins);
  ShiftCurve(edge, {0, 0, kStep});
  EXPECT_TRUE(first.Kept(1e-6));
  const mendrix::MovementGuard alone(other), second(other, &origins);
  ShiftCurve(edge, {0, 0, kStep});
  EXPECT_TRUE(alone.Kept(1e-6));
  EXPECT_FALSE(second.Kept(1e-6));
  EXPECT_TRUE(second.Kept(2e-6));
}

// An edge of the block's top given a polyline that runs through the points at even eighths of
// the old edge and, midway between them, 3 um outward in the top's plane, as an exact curve remade
// between two surfaces that touch along the edge may wander between the points that it was made
// through. The old points all lie on the new edge, and the face's points inside the face that has
// grown, so the new curve is measured against the old: moved beyond 1 um, within 10 um.
TEST_F(MovementGuardTest, FindsAnEdgeThatStraysBetweenThePointsWhereItLay) {
  constexpr double kStray = 3e-6;
  constexpr int kSteps = 16;
  const MX_FACE_t top = FaceAt(Block(), {0.05, 0.05, 0.1});
  const MX_EDGE_t edge = Edges(top)[0];
  const auto [start, end] = EndsOf(edge);
  const MX_VECTOR_t a = Position(start), b = Position(end);
  const MX_VECTOR_t middle = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const MX_VECTOR_t out = Unit(middle - MX_VECTOR_t{0.05, 0.05, 0.1});
  Polygon path;
  for (int k = 0; k <= kSteps; ++k) {
    const double s = static_cast<double>(k) / kSteps;
    const double aside = k % 2 == 1 ? kStray : 0.0;
    path.push_back({a.x + (b.x - a.x) * s + aside * out.x, a.y + (b.y - a.y) * s + aside * out.y,
                    a.z + (b.z - a.z) * s + aside * out.z});
  }
  const mendrix::MovementGuard guard(top);
  ReplaceCurve(edge, NewPolyline(path));
  EXPECT_FALSE(guard.Kept(1e-6));
  EXPECT_TRUE(guard.Kept(1e-5));
}

// The copy of an edge's curve that the guard keeps, made after a mark, goes with a rollback to
// that mark: the edge is then judged by its points alone, and given a curve of the same shape it
// still keeps.
TEST_F(MovementGuardTest, KeepsAnEdgeWhoseOldCurveWentWithARollback) {
  const MX_FACE_t top = FaceAt(Block(), {0.05, 0.05, 0.1});
  const MX_EDGE_t edge = Edges(top)[0];
  const auto [start, end] = EndsOf(edge);
  std::optional<mendrix::MovementGuard> guard;
  {
    const Mark mark;
    guard.emplace(top);
    mark.RollBack();
  }
  ReplaceCurve(edge, NewBCurve({Position(start), Position(end)}));
  EXPECT_TRUE(guard->Kept(1e-6));
}

// A face bent up to 3.6 um away from where it lay, near a corner but off its edges, which stay in
// place: the top of a square prism, which fills its parameter box, and of an L whose box holds
// points outside it, given a bicubic surface over the square whose control point next to that
// corner is raised by 10 um. The points inside the face find it moved beyond 1 um and within
// 10 um.
TEST_F(MovementGuardTest, FindsAFaceBentAwayOnlyInside) {
  constexpr int kLast = 8;
  constexpr double kSide = 0.1, kRaise = 1e-5;
  const Polygon outlines[] = {
      {{0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}},
      {{0, 0, 0},
       {kSide, 0, 0},
       {kSide, 0.06, 0},
       {0.06, 0.06, 0},
       {0.06, kSide, 0},
       {0, kSide, 0}},
  };
  for (const Polygon& outline : outlines) {
    SCOPED_TRACE(outline.size());
    const MX_FACE_t top = FaceAt(Prism(outline, kSide), {0.01, 0.01, kSide});
    std::vector<Polygon> rows(kLast + 1);
    for (int i = 0; i <= kLast; ++i) {
      for (int j = 0; j <= kLast; ++j) {
        rows[i].push_back({kSide * i / kLast, kSide * j / kLast, kSide});
      }
    }
    rows[1][1].z += kRaise;
    const mendrix::MovementGuard guard(top);
    ASSERT_NE(ReplaceSurface(top, NewBSurface(rows)), MX_LOCAL_failed);
    for (const MX_EDGE_t edge : Edges(top)) {
      EXPECT_LT(std::abs(PositionAlong(edge).z - kSide), 1e-9);
    }
    EXPECT_FALSE(guard.Kept(1e-6));
    EXPECT_TRUE(guard.Kept(1e-5));
  }
}

// The top of a block given a cylinder of 962 m whose crown runs across the middle of the face, so
// that it sags 1.3 um below the two edges along its axis and less than 1 um at the points inside,
// with those edges and their vertices put back where they were: only the face's points along those
// edges find it moved, as they lie on the edges but off the surface.
TEST_F(MovementGuardTest, FindsAFaceMovedOnlyAlongEdgesThatStay) {
  constexpr double kSide = 0.1, kSag = 1.3e-6;
  constexpr double kRadius = (kSide / 2) * (kSide / 2) / (2 * kSag);
  const MX_FACE_t top = FaceAt(Block(), {0.05, 0.05, kSide});
  std::vector<std::pair<MX_EDGE_t, std::pair<MX_VECTOR_t, MX_VECTOR_t>>> ends;
  for (const MX_EDGE_t edge : Edges(top)) {
    const auto [start, end] = EndsOf(edge);
    ends.push_back({edge, {Position(start), Position(end)}});
  }
  const mendrix::MovementGuard guard(top);
  ASSERT_NE(ReplaceSurface(top, NewCylinder({kSide / 2, 0, kSide - kRadius}, {0, 1, 0}, kRadius),
                           {}, 1e-5),
            MX_LOCAL_failed);
  for (const auto& [edge, at] : ends) {
    const auto [start, end] = EndsOf(edge);
    for (const auto& [vertex, where] : {std::pair{start, at.first}, std::pair{end, at.second}}) {
      const MX_VECTOR_t now = Position(vertex);
      DisplaceVertex(vertex, {where.x - now.x, where.y - now.y, where.z - now.z});
    }
    ReplaceCurve(edge, NewLine(at.first, at.second));
    EXPECT_LT(std::abs(PositionAlong(edge).z - kSide), 1e-9);
  }
  EXPECT_FALSE(guard.Kept(1e-6));
  EXPECT_TRUE(guard.Kept(1e-5));
}

// A strip lying across the diagonal of its parameter box holds too few of the points of a grid
// over that box, and is sampled from its facets instead: from one faceting, at the width that 25
// points need over its area, rather than again and again for a count nearer 25. It is still found
// moved.
TEST_F(MovementGuardTest, TakesANarrowFacesPointsFromOneFaceting) {
  const MX_BODY_t strip = Prism({{0, 0, 0}, {0.002, 0, 0}, {0.1, 0.098, 0}, {0.098, 0.1, 0}}, 0.01);
  const MX_FACE_t top = FaceAt(strip, {0.05, 0.05, 0.01});
  const int facetingsBefore = CallCount("MX_TOPOL_facet");
  const mendrix::MovementGuard guard(top);
  EXPECT_EQ(CallCount("MX_TOPOL_facet") - facetingsBefore, 1);
  EXPECT_TRUE(guard.Kept(1e-6));
  ShiftSurface(top, {0, 0, 3e-6});
  EXPECT_FALSE(guard.Kept(1e-6));
}

}  // namespace
