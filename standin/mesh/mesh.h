// The mesh: a surface made of triangles.
#pragma once

#include <array>
#include <span>

#include "geometry/box_tree.h"
#include "geometry/surface.h"

namespace standin {

using Triangle = std::array<int, 3>;  // vertices, anticlockwise seen from the front

// Fin 3f + k is the side of facet f that runs to its corner k. Facet f has the parameters
// [2f, 2f + 1] x [0, 1]: u runs from its first corner to the opposite side, and v along that side.
class Mesh final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kMesh;
  static constexpr int kNoFin = -1;

  // Needs at least one facet, and every vertex in some facet.
  Mesh(std::vector<Vec3> vertexPositions, std::vector<Triangle> triangles);

  int FacetCount() const { return static_cast<int>(facets.size()); }
  int FinCount() const { return 3 * FacetCount(); }
  int VertexCount() const { return static_cast<int>(positions.size()); }

  static int FacetOf(int fin) { return fin / 3; }
  static int Next(int fin) { return fin - fin % 3 + (fin + 1) % 3; }
  static int Previous(int fin) { return Next(Next(fin)); }
  int Head(int fin) const { return facets[FacetOf(fin)][fin % 3]; }
  int Tail(int fin) const { return Head(Previous(fin)); }
  // The next in the ring of fins between the same two vertices; kNoFin if it is alone there.
  int Adjacent(int fin) const { return adjacent_[fin]; }
  // A fin that runs to the vertex, on the boundary if there is one.
  int FinTo(int vertex) const { return finTo_[vertex]; }

  std::array<Vec3, 3> Corners(int facet) const;
  Vec3 FacetNormal(int facet) const;
  // How far a point of the facet's plane is inside its sides; negative outside.
  double DepthIn(int facet, Vec3 point) const;
  double FinLength(int fin) const { return Distance(positions[Tail(fin)], positions[Head(fin)]); }
  int LongestFin(int facet) const;
  int FacetAt(Uv uv) const;
  static Uv UvIn(int facet, Uv local) { return {2.0 * facet + local.u, local.v}; }
  static Uv CentreOf(int facet) { return UvIn(facet, {2.0 / 3, 0.5}); }
  // Its items are facets.
  const BoxTree& Tree() const { return tree_; }
  Interval Extent(Vec3 direction) const;

  // The chains of fins that have no neighbour, each as its vertices. A closed one ends on its
  // first.
  std::vector<std::vector<int>> Boundaries() const;

  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform&) const override { return {1, 1}; }

  const std::vector<Vec3> positions;
  const std::vector<Triangle> facets;

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;
  Vec3 EvaluateNormal(Uv uv, Sides) const override { return FacetNormal(FacetAt(uv)); }
  void LinkFins();
  Uv ClosestInFacet(int facet, Vec3 point) const;

  std::vector<int> adjacent_, finTo_;
  BoxTree tree_;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// The mesh of those triangles that have three vertices, without unused positions; null if none has.
MeshPtr MakeMesh(std::span<const Vec3> positions, std::span<const Triangle> triangles);

// For each position, the index of an earlier one within `tolerance` that stands for it, or its own.
std::vector<int> Representatives(std::span<const Vec3> positions, double tolerance);

inline bool IsCollapsed(const Triangle& triangle) {
  return triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[2] == triangle[0];
}

}  // namespace standin
