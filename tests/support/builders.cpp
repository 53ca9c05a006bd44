/*
 * Makes test bodies in three ways: by direct kernel calls for the primitives, by filling
 * BodyTables row by row for shapes with faces, edges or shells of their own, and by changing a
 * body that exists. The table builders depend on order: vertex indices follow the order of adding,
 * and curved edges go in before the loops that run along them, since a loop makes a straight edge
 * wherever it finds none. The spline functions build the new geometry before they detach the old,
 * so a refusal by the kernel leaves the body as it was.
 */
#include "support/builders.h"

#include <algorithm>
#include <cmath>

#include <vormel/bform.h>
#include <vormel/copy.h>
#include <vormel/face_geometry.h>
#include <vormel/facet.h>
#include <vormel/geom.h>
#include <vormel/surface.h>
#include <vormel/transform.h>

#include "support/body_tables.h"
#include "support/local_edits.h"
#include "support/queries.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;

constexpr Vector kUp{0, 0, 1};
// Serves both as the tolerance of exact splines and as the slack when a face's box is compared
// with its surface's range.
constexpr double kSplineTolerance = 1e-9;
constexpr double kApproximateSplineTolerance = 1e-7;
constexpr double kSplineOverhang = 0.1;  // of a face's parameter range, on each side

// In empty tables the indices returned are 0, 1, 2 and so on, which lets callers use positions in
// `corners` as vertex indices.
std::vector<int> AddVertices(BodyTables& tables, const Polygon& corners) {
  std::vector<int> vertices;
  for (const Vector& corner : corners) vertices.push_back(tables.AddVertex(corner));
  return vertices;
}

// The faces of a block, anticlockwise from outside; bits 0 to 2 of a corner are x, y and z.
std::vector<std::vector<int>> BlockFaces() {
  // The bottom, {0, 2, 3, 1}, goes along y first and then x, which is clockwise from above and so
  // anticlockwise from below. The order of the faces matters too: DrilledPlate relies on 0 and 1
  // being bottom and top, and OpenBox removes 1.
  return {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}

Polygon BlockCorners(Vector low, Vector high) {
  Polygon corners;
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, so it takes x and z from `high` and y from `low`.
    corners.push_back({(i & 1 ? high : low).x, (i & 2 ? high : low).y, (i & 4 ? high : low).z});
  }
  return corners;
}

// As the boundary of the material in the block, or of a cavity if the shell is not the first.
void AddBlock(BodyTables& tables, Vector low, Vector high, int shell = 0) {
  const std::vector<int> vertices = AddVertices(tables, BlockCorners(low, high));
  // The loop works on a copy of each face, which it first turns from block corners into vertex
  // indices of these tables.
  for (std::vector<int> corners : BlockFaces()) {
    for (int& corner : corners) corner = vertices[corner];
    // AddPolygon takes the normal from the order of the corners, so reversing them makes a
    // cavity's faces point into the void, away from the material.
    if (shell > 0) std::reverse(corners.begin(), corners.end());
    tables.AddPolygon(corners, shell);
  }
}

// Takes over the transform and deletes it once the body has been moved, so callers can pass a new
// one straight in.
MX_BODY_t Apply(MX_BODY_t body, MX_TRANSF_t transform) {
  Get(MX_ENTITY_apply_transf, body, transform);
  EXPECT_OK(MX_ENTITY_delete(1, &transform));
  return body;
}

// Detaches the geometry and deletes it, unless other topology or geometry still uses it. A face's
// fins may have SP-curves on its surface, and the kernel deletes no surface while they do.
void Strip(MX_TOPOL_t topol, MX_GEOM_t geometry, std::size_t userCount) {
  EXPECT_OK(MX_TOPOL_detach_geom(topol));
  // The count includes the topology just detached, since callers take it beforehand; more than 1
  // means that something else still uses the geometry.
  if (userCount > 1 || !Ask(MX_GEOM_ask_geom_owners, geometry).empty()) return;
  EXPECT_OK(MX_ENTITY_delete(1, &geometry));
}

void AddOverhang(double& low, double& high, double rangeLow, double rangeHigh) {
  // Both ends stay as they are when the box leaves the surface's range, because clamping would cut
  // off part of the face.
  if (low < rangeLow - kSplineTolerance || high > rangeHigh + kSplineTolerance) return;  // a seam
  const double overhang = kSplineOverhang * (high - low);
  // A face from 0.2 to 0.7 on a range of 0 to 1 gets 0.05 on each side, so 0.15 to 0.75; one that
  // fills the range gains nothing.
  low = std::max(low - overhang, rangeLow);
  high = std::min(high + overhang, rangeHigh);
}

}  // namespace

// For callers that need the spline: a refusal fails the test but does not stop it.
void GiveSplineSurface(MX_FACE_t face) { EXPECT_TRUE(TryGiveSplineSurface(face)); }

bool TryGiveSplineSurface(MX_FACE_t face, SplineKind kind) {
  MX_SURF_t surface = MX_ENTITY_null;
  MX_LOGICAL_t sense = true;
  if (MX_FACE_ask_oriented_surf(face, &surface, &sense) != MX_ERROR_none) return false;
  if (ClassOf(surface) == MX_CLASS_bsurf) return true;
  auto box = Get<MX_UVBOX_t>(MX_FACE_find_uvbox, face);
  const auto range = Get<MX_UVBOX_t>(MX_SURF_ask_uvbox, surface);
  AddOverhang(box.umin, box.umax, range.umin, range.umax);
  AddOverhang(box.vmin, box.vmax, range.vmin, range.vmax);

  const bool polynomial = kind == SplineKind::kPolynomial;
  MX_SURF_make_bsurf_2_o_t options = MX_SURF_make_bsurf_2_o_defaults;
  options.tolerance = polynomial ? kApproximateSplineTolerance : kSplineTolerance;
  // One flag sets both options, so the approximate kind is cubic and polynomial, and the exact
  // kind asks for neither.
  options.cubic = options.polynomial = polynomial;
  MX_BSURF_MADE_t status = 0;
  MX_BSURF_t spline = MX_ENTITY_null;
  double deviation = 0;
  MX_BFORM_SMOOTHED_t smoothed = 0;
  if (MX_SURF_make_bsurf_2(surface, box, &options, &status, &spline, &deviation, &smoothed) !=
      MX_ERROR_none) {
    return false;
  }
  // From here on the face is changed, so the returns of false all come earlier. The faces on the
  // surface are counted before Strip detaches this one.
  Strip(face, surface, Ask(MX_SURF_ask_faces, surface).size());
  // The face gets back the sense it had on the old surface.
  EXPECT_OK(MX_FACE_attach_surfs(1, &face, &spline, &sense));
  return true;
}

bool TryGiveSplineCurve(MX_EDGE_t edge, SplineKind kind) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
  if (MX_EDGE_ask_geometry(edge, true, &curve, nullptr, nullptr, &interval, &sense) !=
      MX_ERROR_none) {
    return false;
  }
  // With no curve of its own the edge has nothing to replace, which counts as success, so
  // AsSplines can expect true for all edges.
  if (curve == MX_ENTITY_null || CurveOf(edge) == MX_ENTITY_null) return true;
  if (ClassOf(curve) == MX_CLASS_bcurve) return true;
  const bool polynomial = kind == SplineKind::kPolynomial;
  MX_BCURVE_t spline = MX_ENTITY_null;
  MX_LOGICAL_t exact = false;
  if (MX_CURVE_make_bcurve(curve, interval, polynomial, polynomial,
                           polynomial ? kApproximateSplineTolerance : kSplineTolerance, &spline,
                           &exact) != MX_ERROR_none) {
    return false;
  }
  // As with surfaces, the old curve goes once its spline exists, and its edges are counted before
  // the detaching.
  Strip(edge, curve, Ask(MX_CURVE_ask_edges, curve).size());
  MX_EDGE_attach_curves_2_o_t options{};
  // Passes on the sense that was read with the old curve.
  options.have_senses = true;
  options.senses = &sense;
  EXPECT_OK(MX_EDGE_attach_curves_2(1, &edge, &spline, &options, nullptr));
  return true;
}

MX_BODY_t Block(double x, double y, double z, MX_VECTOR_t corner) {
  const MX_PLACEMENT_t placement = PlacementAbout(corner, kUp);
  return Get(MX_STANDIN_make_block, &placement, x, y, z);
}

MX_BODY_t CylinderBody(double radius, double height) {
  return Get(MX_STANDIN_make_cylinder, nullptr, radius, height);
}

MX_BODY_t ConeBody(double baseRadius, double topRadius, double height) {
  return Get(MX_STANDIN_make_cone, nullptr, baseRadius, topRadius, height);
}

MX_BODY_t SphereBody(double radius) { return Get(MX_STANDIN_make_sphere, nullptr, radius); }

MX_BODY_t TorusBody(double majorRadius, double minorRadius) {
  return Get(MX_STANDIN_make_torus, nullptr, majorRadius, minorRadius);
}

MX_BODY_t Prism(const Polygon& base, double height) {
  const int count = static_cast<int>(base.size());
  Polygon corners = base;
  // Two empty faces hold the places of the bottom and the top, so that the sides follow them.
  std::vector<std::vector<int>> faces(2);
  for (int i = 0; i < count; ++i) {
    const int next = (i + 1) % count;
    corners.push_back(base[i] + height * kUp);
    // For a triangle the base is corners 0 to 2 and the top 3 to 5. The bottom becomes {2, 1, 0},
    // reversed to face down, the top {3, 4, 5}, and the first side {0, 1, 4, 3}.
    faces[0].push_back(count - 1 - i);
    faces[1].push_back(count + i);
    faces.push_back({i, next, count + next, count + i});
  }
  return Polyhedron(corners, faces);
}

MX_BODY_t Polyhedron(const Polygon& corners, const std::vector<std::vector<int>>& faces,
                     MX_BODY_type_t type) {
  BodyTables tables;
  // The tables are empty here, so the indices in `faces` are vertex indices as they stand. Faces
  // that name the same two corners share one edge, so a corner that lies on a neighbour's side has
  // to be listed in both faces.
  AddVertices(tables, corners);
  for (const std::vector<int>& face : faces) tables.AddPolygon(face);
  return tables.Build(type);
}

MX_BODY_t DrilledPlate(int holeCount) {
  // These are also the face indices of the block, which is why AddBlock has to come before any
  // other face.
  constexpr int kBottom = 0, kTop = 1;
  // Five holes give a root of about 2.24 and so a 3 by 3 grid on a plate of side 0.06; hole 4 is
  // then centred at (0.03, 0.03). The lower bound of 1 keeps a plate when there are no holes.
  const int perRow = std::max(1, static_cast<int>(std::ceil(std::sqrt(holeCount))));
  BodyTables tables;
  AddBlock(tables, {}, {perRow * kPlatePitch, perRow * kPlatePitch, kPlateThickness});
  for (int hole = 0; hole < holeCount; ++hole) {
    const int row = hole / perRow;
    const Vector centre = kPlatePitch * Vector{hole % perRow + 0.5, row + 0.5, 0};
    // The sense is false because the material lies outside the cylinder, so the wall has to face
    // its axis.
    const int wall = tables.AddFace(NewCylinder(centre, kUp, kPlateHoleRadius), false);
    for (const int side : {kBottom, kTop}) {
      const Vector rimCentre = side == kTop ? centre + kPlateThickness * kUp : centre;
      const int rim = tables.AddRing(NewCircle(rimCentre, kUp, kPlateHoleRadius));
      // The rims run anticlockwise about z. A hole's loop runs clockwise about its face's normal,
      // which is the rim's own direction on the bottom, facing down, and the reverse on the top.
      // The wall uses each rim the other way round, so its two fins are opposed.
      tables.AddLoop(side, {{rim, side == kBottom}});
      tables.AddLoop(wall, {{rim, side == kTop}});
    }
  }
  return tables.Build(MX_BODY_type_solid);
}

MX_BODY_t FilletedBlock(double side, double radius) {
  const double inner = side - radius;
  // With the defaults `inner` is 0.08, and the arc replaces the corner between (0.1, 0.08) and
  // (0.08, 0.1), vertices 2 and 3. The upper vertices are the same plus 5.
  const Polygon base = {{0, 0, 0}, {side, 0, 0}, {side, inner, 0}, {inner, side, 0}, {0, side, 0}};
  const Vector centre{inner, inner, 0};
  BodyTables tables;
  for (const double z : {0.0, side}) {
    for (const Vector& corner : base) tables.AddVertex(corner + z * kUp);
  }
  // The arcs must be in the tables before the polygons, or the bottom and the top would get
  // straight edges from 2 to 3 and from 7 to 8.
  tables.AddEdge(2, 3, NewCircle(centre, kUp, radius));
  tables.AddEdge(7, 8, NewCircle(centre + side * kUp, kUp, radius));
  tables.AddPolygon({4, 3, 2, 1, 0});
  tables.AddPolygon({5, 6, 7, 8, 9});
  // Side 2 is left out, as the fillet takes its place; for i = 4 the next corner wraps round to 0,
  // giving {4, 0, 5, 9}.
  for (const int i : {0, 1, 3, 4}) tables.AddPolygon({i, (i + 1) % 5, 5 + (i + 1) % 5, 5 + i});
  tables.AddLoopThrough(tables.AddFace(NewCylinder(centre, kUp, radius)), {2, 3, 8, 7});
  return tables.Build(MX_BODY_type_solid);
}

ChamferedBlock::ChamferedBlock(double width) {
  // The strip is the hypotenuse of a right triangle with equal legs, so a width of 0.02 takes
  // about 0.0141 off both sides.
  const double cut = width / std::sqrt(2.0);
  const Polygon corners{
      {0, 0, 0},   {0.1, 0, 0},   {0.1, 0.1 - cut, 0},   {0.1 - cut, 0.1, 0},   {0, 0.1, 0},
      {0, 0, 0.1}, {0.1, 0, 0.1}, {0.1, 0.1 - cut, 0.1}, {0.1 - cut, 0.1, 0.1}, {0, 0.1, 0.1}};
  body = Polyhedron(corners, {{0, 4, 3, 2, 1},
                              {5, 6, 7, 8, 9},
                              {0, 1, 6, 5},
                              {1, 2, 7, 6},
                              {2, 3, 8, 7},
                              {3, 4, 9, 8},
                              {4, 0, 5, 9}});
  // The index follows the list of faces above, where {2, 3, 8, 7} is the fifth; the edges are
  // found by their midpoints instead.
  strip = Faces(body)[4];
  right = EdgeAt(body, {0.1, 0.1 - cut, 0.05});
  back = EdgeAt(body, {0.1 - cut, 0.1, 0.05});
  bottom = EdgeAt(body, {0.1 - cut / 2, 0.1 - cut / 2, 0});
  top = EdgeAt(body, {0.1 - cut / 2, 0.1 - cut / 2, 0.1});
}

CorneredBlock::CorneredBlock(double side) {
  // The triangle's corners lie `cut` away from the cube's corner along the three axes, so any two
  // are `cut` times the root of 2, or `side`, apart.
  const double cut = side / std::sqrt(2.0);
  const Polygon corners{
      {0, 0, 0},     {0.1, 0, 0},          {0.1, 0.1, 0},         {0, 0.1, 0},
      {0, 0, 0.1},   {0.1, 0, 0.1},        {0.1, 0.1 - cut, 0.1}, {0.1 - cut, 0.1, 0.1},
      {0, 0.1, 0.1}, {0.1, 0.1, 0.1 - cut}};
  body = Polyhedron(corners, {{0, 3, 2, 1},
                              {4, 5, 6, 7, 8},
                              {0, 1, 5, 4},
                              {1, 2, 9, 6, 5},
                              {2, 3, 8, 7, 9},
                              {3, 0, 4, 8},
                              {6, 9, 7}});
  triangle = Faces(body)[6];
}

MX_BODY_t HollowBlock(double side, double wall) {
  constexpr Vector kDiagonal{1, 1, 1};
  BodyTables tables;
  // The outer shell must come first: AddBlock reverses the faces of shells above 0, and the
  // cavity's row names the outer shell by its index.
  const int outer = tables.AddShell();
  AddBlock(tables, {}, side * kDiagonal, outer);
  AddBlock(tables, wall * kDiagonal, (side - wall) * kDiagonal, tables.AddShell(outer));
  return tables.Build(MX_BODY_type_solid);
}

MX_BODY_t BlockWithCavities(int count, double side, double wall) {
  BodyTables tables;
  const int outer = tables.AddShell();
  AddBlock(tables, {}, {side, side, side}, outer);
  // There is one wall more than there are cavities. Two cavities with the defaults are (0.1 -
  // 0.03) / 2 = 0.035 wide along x and start at 0.01 and 0.055, which leaves 0.01 at the far side.
  const double width = (side - (count + 1) * wall) / count;
  for (int i = 0; i < count; ++i) {
    const double low = wall + i * (width + wall);
    AddBlock(tables, {low, wall, wall}, {low + width, side - wall, side - wall},
             tables.AddShell(outer));
  }
  return tables.Build(MX_BODY_type_solid);
}

MX_BODY_t PolygonSheet(const Polygon& outline, const std::vector<Polygon>& holes) {
  BodyTables tables;
  const int face = tables.AddPolygon(AddVertices(tables, outline));
  // The holes are added after the outline, whose loop AddPolygon has already made the face's
  // first.
  for (const Polygon& hole : holes) tables.AddLoopThrough(face, AddVertices(tables, hole));
  return tables.Build(MX_BODY_type_sheet);
}

// The outline starts with the crack, up its left side and down its right, so these are the first
// two edges added, and the members pick them by index. The body is declared before them and is
// therefore built first.
CrackedSheet::CrackedSheet(double width)
    : body(PolygonSheet({{0.5, 0, 0},
                         {0.5, 0.5, 0},
                         {0.5 + width, 0, 0},
                         {1, 0, 0},
                         {1, 1, 0},
                         {0, 1, 0},
                         {0, 0, 0}})),
      left(Edges(body)[0]),
      right(Edges(body)[1]) {}

GashedSquare::GashedSquare(double width, double length) {
  const double half = width / 2;
  const Polygon corners{{0, 0, 0},   {0.05 - half, 0, 0}, {0.05, length, 0}, {0.05, 0.1, 0},
                        {0, 0.1, 0}, {0.05 + half, 0, 0}, {0.1, 0, 0},       {0.1, 0.1, 0}};
  // The halves share the edge from the tip, 2, to corner 3, but have separate vertices 1 and 5 at
  // the lower side, which leaves the gash open.
  body = Polyhedron(corners, {{0, 1, 2, 3, 4}, {5, 6, 7, 3, 2}}, MX_BODY_type_sheet);
  // While the gash stays within the square, its sides at y = 0.05 lie between x = 0.025 and 0.075,
  // so both points fall on their faces.
  left = FaceAt(body, {0.02, 0.05, 0});
  right = FaceAt(body, {0.08, 0.05, 0});
  inward = EdgeAt(body, {0.05 - half / 2, length / 2, 0});
  outward = EdgeAt(body, {0.05 + half / 2, length / 2, 0});
  tip = VertexAt(body, {0.05, length, 0});
}

MX_BODY_t SlitSquare(const Polygon& slit) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, kUp));
  const std::vector<int> corners =
      AddVertices(tables, {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}});
  // The path starts at a corner of the square, which joins the slit to the outer boundary and lets
  // one loop take in both.
  std::vector<int> path{corners[1]};
  for (const int vertex : AddVertices(tables, slit)) path.push_back(vertex);
  std::vector<BodyTables::Use> uses{tables.Between(corners[0], corners[1])};
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    uses.push_back(tables.Between(path[i], path[i + 1]));
  // On the way back Between finds the edges made on the way out and uses them in reverse. With
  // slit vertices 4 and 5 the loop visits 0, 1, 4, 5, 4, 1, 2, 3 and returns to 0.
  for (std::size_t i = path.size() - 1; i > 0; --i)
    uses.push_back(tables.Between(path[i], path[i - 1]));
  for (int i = 1; i < 4; ++i) uses.push_back(tables.Between(corners[i], corners[(i + 1) % 4]));
  tables.AddLoop(face, uses);
  return tables.Build(MX_BODY_type_sheet);
}

MX_BODY_t RectangleSheet(double x, double y, MX_VECTOR_t corner) {
  return PolygonSheet(
      {corner, corner + Vector{x, 0, 0}, corner + Vector{x, y, 0}, corner + Vector{0, y, 0}});
}

MX_BODY_t BlockWithSplitTop() {
  const Polygon corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},   {0, 0, 1},
                        {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0, 1}, {0.5, 1, 1}};
  // The front and the back list the ends of the split, 8 and 9, although these lie on straight
  // sides; otherwise they would get undivided edges that the halves of the top do not share.
  const MX_BODY_t body = Polyhedron(corners, {{0, 3, 2, 1},
                                              {4, 8, 9, 7},
                                              {8, 5, 6, 9},
                                              {0, 1, 5, 8, 4},
                                              {2, 3, 7, 9, 6},
                                              {0, 4, 7, 3},
                                              {1, 2, 6, 5}});
  const Tags faces = Faces(body);
  // AddPolygon made a plane for each half; this puts both on the same surface.
  ReplaceSurface(faces[2], SurfOf(faces[1]));
  return body;
}

MX_BODY_t OpenBox(double side) {
  std::vector<std::vector<int>> faces = BlockFaces();
  // Index 1 is the top; the remaining faces keep their order and their outward normals.
  faces.erase(faces.begin() + 1);
  return Polyhedron(BlockCorners({}, {side, side, side}), faces, MX_BODY_type_sheet);
}

MX_BODY_t HalfCylinderSheet(double radius, double height) {
  BodyTables tables;
  AddVertices(tables, {{radius, 0, 0}, {-radius, 0, 0}, {-radius, 0, height}, {radius, 0, height}});
  const int lower = tables.AddEdge(0, 1, NewCircle({0, 0, 0}, kUp, radius));
  // Both arcs run anticlockwise about z from positive to negative x, through y >= 0. The loop goes
  // out along the lower one and comes back along the upper one, hence the reversed use.
  const int upper = tables.AddEdge(3, 2, NewCircle({0, 0, height}, kUp, radius));
  tables.AddLoop(tables.AddFace(NewCylinder({0, 0, 0}, kUp, radius)),
                 {{lower}, tables.Between(1, 2), {upper, false}, tables.Between(3, 0)});
  return tables.Build(MX_BODY_type_sheet);
}

MX_BODY_t SplineSheet(double side, double bump) {
  constexpr int kLast = 4;
  std::vector<Polygon> rows(kLast + 1);
  for (int i = 0; i <= kLast; ++i) {
    for (int j = 0; j <= kLast; ++j) rows[i].push_back({side * i / kLast, side * j / kLast, 0});
  }
  // The raised and lowered points are inside the grid of 5 by 5, so the outer rows stay at z = 0
  // and the sides of the surface remain straight.
  rows[1][1].z = rows[1][2].z = bump;
  rows[3][3].z = -bump;

  BodyTables tables;
  const Polygon corners = {rows[0][0], rows[kLast][0], rows[kLast][kLast], rows[0][kLast]};
  AddVertices(tables, corners);
  for (int i = 0; i < 4; ++i) {
    // Four control points spaced by thirds make a cubic that is a straight line, so the B-curves
    // fit the sides of the surface.
    const Vector step = (1.0 / 3) * (corners[(i + 1) % 4] - corners[i]);
    const Vector start = corners[i];
    // Added before the loop, so that AddLoopThrough picks up these B-curves and makes no lines.
    tables.AddEdge(i, (i + 1) % 4,
                   NewBCurve({start, start + step, start + 2 * step, corners[(i + 1) % 4]}));
  }
  tables.AddLoopThrough(tables.AddFace(NewBSurface(rows)), {0, 1, 2, 3});
  return tables.Build(MX_BODY_type_sheet);
}

MX_BODY_t Wire(const Polygon& corners) {
  // The comparison is exact, so a last corner that is merely close to the first leaves the wire
  // open.
  const bool closed = Distance(corners.front(), corners.back()) == 0;
  BodyTables tables;
  const std::size_t vertexCount =
      AddVertices(tables, {corners.begin(), corners.end() - closed}).size();
  for (std::size_t i = 1; i < corners.size(); ++i) tables.Between(i - 1, i % vertexCount);
  return tables.Build(MX_BODY_type_wire);
}

MX_BODY_t CopyOf(MX_BODY_t body) { return Get(MX_ENTITY_copy, body); }

MX_BODY_t Translate(MX_BODY_t body, MX_VECTOR_t shift) {
  return Apply(body, Get(MX_TRANSF_create_translation, shift));
}

MX_BODY_t Rotate(MX_BODY_t body, MX_AXIS_t axis, double angle) {
  // The direction is scaled to unit length here, so callers can give an axis of any length but
  // zero.
  return Apply(body, Get(MX_TRANSF_create_rotation, axis.location, Unit(axis.direction), angle));
}

MX_BODY_t AsSplines(MX_BODY_t body) {
  // The splines go into a copy, so the body passed in keeps its geometry.
  const MX_BODY_t copy = CopyOf(body);
  for (const MX_FACE_t face : Faces(copy)) GiveSplineSurface(face);
  for (const MX_EDGE_t edge : Edges(copy)) EXPECT_TRUE(TryGiveSplineCurve(edge));
  return copy;
}

MX_TOPOL_t Faceted(MX_TOPOL_t bodyOrFace, double tolerance) {
  const MX_TOPOL_make_facet_topol_o_t options{.o_t_version = 1};
  int unconverted = 0;
  EXPECT_OK(MX_TOPOL_make_facet_topol(1, &bodyOrFace, tolerance, &options, nullptr, nullptr,
                                      &unconverted, nullptr));
  return bodyOrFace;
}

void MakeTolerant(MX_EDGE_t edge, double precision) {
  for (const MX_FIN_t fin : Fins(edge)) {
    const MX_SURF_t surface = SurfOf(FaceOf(fin));
    // The ends are taken in the parameters of the fin's own surface. The curve joins them by a
    // straight line in u and v, which is straight in space as well because the surface is a plane;
    // on a curved surface it could leave the edge.
    std::vector<MX_UV_t> ends;
    for (const MX_VERTEX_t vertex : EndsOf(fin)) {
      ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surface, Position(vertex)));
    }
    const MX_CURVE_t curve = NewSpCurve(surface, ends);
    const MX_INTERVAL_t whole{0, 1};
    EXPECT_OK(MX_FIN_attach_curves(1, &fin, &curve, &whole));
  }
  // The edge gives up its own curve after the fins have theirs, so there is a curve to go by
  // throughout.
  Strip(edge, CurveOf(edge), Ask(MX_CURVE_ask_edges, CurveOf(edge)).size());
  EXPECT_OK(MX_STANDIN_force_precision(edge, precision));
  for (const MX_VERTEX_t vertex : Vertices(edge)) {
    // A vertex ends up no tighter than the edge, but one that is already looser keeps its value:
    // for an edge at 1e-5, a vertex at 1e-8 is raised and one at 1e-4 stays.
    EXPECT_OK(MX_STANDIN_force_precision(vertex, std::max(precision, Precision(vertex))));
  }
}

}  // namespace support
