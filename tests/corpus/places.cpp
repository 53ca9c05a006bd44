/*
 * Picks the edges and fins of a body where small features can be planted, and tells which faces
 * are straight-sided or convex polygons. FeaturePlaces walks the edges once, drops those that are
 * short, curved, refused by the caller or not between two different faces, and then applies the
 * tests of the requested kind. Those tests rest on the predicates for length, angle and
 * coplanarity defined before it. Everything here only queries the body.
 */
#include "corpus/places.h"

#include <algorithm>
#include <cmath>

#include <vormel/topology.h>

#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {

using namespace support::space;
using support::ClassOf;

bool IsLine(MX_EDGE_t edge) {
  const MX_CURVE_t curve = support::CurveOf(edge);
  return curve != MX_ENTITY_null && ClassOf(curve) == MX_CLASS_line;
}

bool IsLongLine(MX_EDGE_t edge, double length) {
  return IsLine(edge) && support::LengthOf(edge) > length;
}

bool IsPolygon(MX_FACE_t face) {
  // The test for no edges is needed because all_of holds on an empty range.
  return ClassOf(support::SurfOf(face)) == MX_CLASS_plane &&
         std::ranges::all_of(support::Edges(face), IsLine) && !support::Edges(face).empty();
}

bool IsConvexPolygon(MX_FACE_t face) {
  if (!IsPolygon(face) || support::Loops(face).size() != 1) return false;
  std::vector<Vector> corners;
  for (const MX_FIN_t fin : support::Fins(face)) {
    corners.push_back(support::Position(support::EndsOf(fin)[0]));
  }
  // Triangles are turned down too.
  if (corners.size() < 4) return false;
  const std::size_t n = corners.size();
  Vector first{};
  for (std::size_t i = 0; i < n; ++i) {
    // The cross product points along the normal, on the side the corner turns to. On a unit square
    // run anticlockwise, each corner gives +1; a reflex corner gives the opposite sign.
    const Vector turn = Cross(corners[(i + 1) % n] - corners[i], corners[(i + 2) % n] - corners[i]);
    if (i == 0) first = turn;
    // Zero fails as well, so three successive corners in line disqualify the face, even at i = 0,
    // where the turn is compared with itself.
    if (Dot(turn, first) <= 0) return false;
  }
  return true;
}

double SineBetween(MX_TOPOL_t a, MX_TOPOL_t b) {
  const Vector u = Unit(support::PositionAlong(a, 1) - support::PositionAlong(a, 0));
  const Vector v = Unit(support::PositionAlong(b, 1) - support::PositionAlong(b, 0));
  return Length(Cross(u, v));
}

bool OnOnePlane(MX_FACE_t a, MX_FACE_t b) {
  const MX_SURF_t first = support::SurfOf(a), second = support::SurfOf(b);
  if (ClassOf(first) != MX_CLASS_plane || ClassOf(second) != MX_CLASS_plane) return false;
  if (first == second) return true;
  const Vector na = support::SurfNormal(first, {0, 0}), nb = support::SurfNormal(second, {0, 0});
  // Opposite normals pass, since only the sine between them counts. The second plane may then lie
  // less than 1e-9 off the first along its normal.
  return Length(Cross(na, nb)) < 1e-12 &&
         std::abs(Dot(na, support::SurfPoint(second, {0, 0}) - support::SurfPoint(first, {0, 0}))) <
             1e-9;
}

std::vector<MX_TOPOL_t> FeaturePlaces(MX_BODY_t body, Feature kind, double longEdge,
                                      const std::function<bool(MX_EDGE_t)>& usable) {
  std::vector<MX_TOPOL_t> places;
  for (const MX_EDGE_t edge : support::Edges(body)) {
    if (!IsLongLine(edge, longEdge) || !usable(edge)) continue;
    const support::Tags faces = support::Faces(edge);
    // The spike case relies on this when it reads both faces.
    if (faces.size() != 2 || faces[0] == faces[1]) continue;
    switch (kind) {
      case Feature::kChain: places.push_back(edge); break;
      case Feature::kSliver:
        for (const MX_FIN_t fin : support::Fins(edge)) {
          if (ClassOf(support::SurfOf(support::FaceOf(fin))) != MX_CLASS_plane) continue;
          MX_FIN_t previous = MX_ENTITY_null, next = MX_ENTITY_null;
          MX_FIN_ask_previous_in_loop(fin, &previous);
          MX_FIN_ask_next_in_loop(fin, &next);
          const MX_EDGE_t before = support::EdgeOf(previous), after = support::EdgeOf(next);
          // Loops of one or two edges stop here, as a sliver needs three different edges in a row.
          if (before == edge || after == edge || before == after) continue;
          if (!IsLongLine(before, longEdge) || !IsLongLine(after, longEdge)) continue;
          // A sine of 0.7 admits angles from about 44.4 to 135.6 degrees.
          if (SineBetween(fin, previous) < 0.7 || SineBetween(fin, next) < 0.7) continue;
          places.push_back(fin);
        }
        break;
      case Feature::kSpike:
        if (!OnOnePlane(faces[0], faces[1]) || !IsLongLine(edge, 5 * longEdge)) break;
        for (const MX_FIN_t fin : support::Fins(edge)) places.push_back(fin);
        break;
    }
  }
  return places;
}

}  // namespace corpus
