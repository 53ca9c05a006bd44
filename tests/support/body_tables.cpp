/*
 * Collects the rows of a body in plain vectors and hands them to the kernel in one call. Rows
 * refer to one another by index, so a row must exist before another can name it. A map from vertex
 * pairs to edges lets neighbouring faces share an edge, and Build leaves the tables as they are.
 */
#include "support/body_tables.h"

#include "support/geoms.h"
#include "support/queries.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;

template <class Row>
int Count(const std::vector<Row>& rows) {
  return static_cast<int>(rows.size());
}

template <class Row>
int Add(std::vector<Row>& rows, const Row& row) {
  rows.push_back(row);
  return Count(rows) - 1;
}

}  // namespace

int BodyTables::AddVertex(MX_VECTOR_t position) { return Add(vertices, {NewPoint(position), 0}); }

int BodyTables::AddEdge(int start, int end, MX_CURVE_t curve) {
  // The pair is sorted, so 3 to 7 and 7 to 3 have one key, and a later edge on the same pair takes
  // the place of the earlier one in the map.
  return edgeBetween_[std::minmax(start, end)] = Add(edges, {start, end, curve, false, {}, 0});
}

int BodyTables::AddRing(MX_CURVE_t curve) {
  return AddEdge(MX_STANDIN_no_index, MX_STANDIN_no_index, curve);
}

int BodyTables::AddFace(MX_SURF_t surface, bool sense, int shell) {
  return Add(faces, {surface, !sense, shell});
}

int BodyTables::AddLoop(int face, const std::vector<Use>& uses) {
  const int loop = Add(loops, {face, MX_STANDIN_no_index});
  for (const Use& use : uses) Add(fins, {loop, use.edge, use.positive, MX_ENTITY_null, false, {}});
  return loop;
}

int BodyTables::AddShell(int cavityOf) { return Add(shells, {cavityOf}); }

BodyTables::Use BodyTables::Between(int from, int to) {
  if (const auto found = edgeBetween_.find(std::minmax(from, to)); found != edgeBetween_.end()) {
    // The use is positive if the edge starts at `from`; a new edge is made in that direction and
    // keeps the default.
    return {found->second, edges[found->second].start == from};
  }
  return {AddEdge(from, to, NewLine(Position(vertices[from].point), Position(vertices[to].point)))};
}

int BodyTables::AddLoopThrough(int face, const std::vector<int>& corners) {
  std::vector<Use> uses;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    uses.push_back(Between(corners[i], corners[(i + 1) % corners.size()]));
  }
  return AddLoop(face, uses);
}

int BodyTables::AddPolygon(const std::vector<int>& corners, int shell) {
  const Vector origin = Position(vertices[corners.front()].point);
  const auto spoke = [&](std::size_t i) { return Position(vertices[corners[i]].point) - origin; };
  Vector area{};
  // Summing signed triangles gives the right normal for outlines with reflex corners too.
  for (std::size_t i = 2; i < corners.size(); ++i) area = area + Cross(spoke(i - 1), spoke(i));
  const int face = AddFace(NewPlane(origin, area), true, shell);
  AddLoopThrough(face, corners);
  return face;
}

MX_BODY_t BodyTables::Build(MX_BODY_type_t type) const {
  const MX_STANDIN_tables_t tables{type,         Count(vertices), vertices.data(), Count(edges),
                                   edges.data(), Count(fins),     fins.data(),     Count(loops),
                                   loops.data(), Count(faces),    faces.data(),    Count(shells),
                                   shells.data()};
  return Get(MX_STANDIN_build_body, &tables);
}

}  // namespace support
