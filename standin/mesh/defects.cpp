/*
 * Reports the defects of a triangle mesh and builds repaired copies, leaving the given mesh
 * unchanged. Both jobs rest on fin adjacency: three consecutive fins belong to one facet, and a
 * side is manifold when two fins point at each other. Detection makes separate checks over facets,
 * sides, slits, overlapping pairs and connected parts. Repair depends on its order: welding, then
 * passes over flat facets, then splitting into parts, where each pass reads the adjacency of the
 * mesh built before it.
 */
#include "mesh/defects.h"

#include <algorithm>
#include <map>
#include <set>

namespace standin {
namespace {

bool IsManifold(const Mesh& mesh, int fin) {
  return mesh.Adjacent(fin) != Mesh::kNoFin && mesh.Adjacent(mesh.Adjacent(fin)) == fin;
}

// The cross product's length is the longest side times the height over it, so this compares the
// least height without dividing. A facet shrunk to a point gives 0 <= 0 and counts as flat.
bool IsFlat(const Mesh& mesh, int facet, const MeshLimits& limits) {
  const auto [a, b, c] = mesh.Corners(facet);
  return Length(Cross(b - a, c - a)) <= limits.leastHeight * mesh.FinLength(mesh.LongestFin(facet));
}

// Facets that are joined by manifold sides.
struct Part {
  std::vector<int> facets;
  std::vector<Triangle> triangles;  // the same, turned to face as the first does
};

std::vector<Part> PartsOf(const Mesh& mesh) {
  std::vector<Part> parts;
  // Empty means not reached yet; otherwise it tells whether the facet must be turned. It is set on
  // queueing, so no facet enters two parts.
  std::vector<std::optional<bool>> turned(mesh.FacetCount());
  for (int seed = 0; seed < mesh.FacetCount(); ++seed) {
    if (turned[seed].has_value()) continue;
    turned[seed] = false;
    Part& part = parts.emplace_back(Part{{seed}, {}});
    for (std::size_t next = 0; next < part.facets.size(); ++next) {
      const int facet = part.facets[next];
      Triangle& triangle = part.triangles.emplace_back(mesh.facets[facet]);
      if (*turned[facet]) std::swap(triangle[1], triangle[2]);
      for (int fin = 3 * facet; fin < 3 * facet + 3; ++fin) {
        const int other = mesh.Adjacent(fin);
        if (!IsManifold(mesh, fin) || turned[Mesh::FacetOf(other)].has_value()) continue;
        // Neighbours that agree run along their common side in opposite directions, so equal heads
        // mean one is turned against the other. If this facet is turned and the heads are equal,
        // the neighbour stays as it is.
        turned[Mesh::FacetOf(other)] = *turned[facet] != (mesh.Head(fin) == mesh.Head(other));
        part.facets.push_back(Mesh::FacetOf(other));
      }
    }
  }
  return parts;
}

std::optional<MX_MESH_defect_t> DefectAtSide(const Mesh& mesh, int fin, const MeshLimits& limits) {
  const int other = mesh.Adjacent(fin);
  if (!IsManifold(mesh, fin)) return MX_MESH_defect_non_manifold;
  if (mesh.Head(fin) == mesh.Head(other)) return MX_MESH_defect_corrupt;
  // Coplanar facets give 0 and a complete fold gives pi. Normals 170 degrees apart leave 10
  // degrees between the facets, a foldover if the limit is at least that.
  const double bend =
      AngleBetween(mesh.FacetNormal(Mesh::FacetOf(fin)), mesh.FacetNormal(Mesh::FacetOf(other)));
  if (limits.foldAngle && kPi - bend <= *limits.foldAngle) return MX_MESH_defect_foldover;
  return std::nullopt;
}

// Pairs of boundary fins whose ends lie on one another.
std::vector<std::pair<int, int>> Slits(const Mesh& mesh, double width) {
  const std::vector<int> place = Representatives(mesh.positions, width);
  std::map<std::pair<int, int>, int> finsByEnds;
  std::vector<std::pair<int, int>> slits;
  for (int fin = 0; fin < mesh.FinCount(); ++fin) {
    if (mesh.Adjacent(fin) != Mesh::kNoFin) continue;
    // The ends are ordered, so direction does not matter. The first fin keeps the entry: fins 5, 9
    // and 12 on the same ends give the pairs (5, 9) and (5, 12).
    const auto [entry, isFirst] =
        finsByEnds.emplace(std::minmax(place[mesh.Tail(fin)], place[mesh.Head(fin)]), fin);
    if (!isFirst) slits.emplace_back(entry->second, fin);
  }
  return slits;
}

// Whether a side of one facet passes through the inside of the other.
bool Pierces(const Mesh& mesh, int facet, int target) {
  const Vec3 a = mesh.Corners(target)[0];
  const Vec3 normal = mesh.FacetNormal(target);
  for (int fin = 3 * facet; fin < 3 * facet + 3; ++fin) {
    const Vec3 from = mesh.positions[mesh.Tail(fin)], to = mesh.positions[mesh.Head(fin)];
    const double before = Dot(from - a, normal), after = Dot(to - a, normal);
    // The ends must lie clearly on opposite sides of the plane. Sides that merely touch it, as at
    // a shared corner, are passed over, and the division below cannot be by zero.
    if (std::min(before, after) > -kLengthResolution) continue;
    if (std::max(before, after) < kLengthResolution) continue;
    if (mesh.DepthIn(target, Lerp(from, to, before / (before - after))) >= 0) return true;
  }
  return false;
}

MeshPtr Welded(const Mesh& mesh, const MeshLimits& limits) {
  std::vector<int> place = Representatives(mesh.positions, limits.shortestSide);
  const std::vector<int> acrossSlit = Representatives(mesh.positions, limits.slitWidth);
  const std::vector<int> nearby = place;
  for (const auto& [first, second] : Slits(mesh, limits.slitWidth)) {
    for (int end : {mesh.Tail(first), mesh.Head(first), mesh.Tail(second), mesh.Head(second)}) {
      // Only ends of slits are merged at the wider distance. Going through `nearby`, a copy this
      // loop does not alter, lands them on the index that short sides were already welded to.
      place[end] = nearby[acrossSlit[end]];
    }
  }
  std::set<std::set<int>> seen;
  std::vector<Triangle> triangles;
  for (const auto& [a, b, c] : mesh.facets) {
    // Sets ignore order, so facets on the same three corners are kept once, even if they face
    // opposite ways.
    if (seen.insert({place[a], place[b], place[c]}).second) {
      triangles.push_back({place[a], place[b], place[c]});
    }
  }
  return MakeMesh(mesh.positions, triangles);
}

// Each flat facet goes, and its middle corner splits the neighbour across its longest side.
MeshPtr WithoutFlatFacets(const Mesh& mesh, const MeshLimits& limits) {
  std::vector<Triangle> triangles = mesh.facets;
  for (int facet = 0; facet < mesh.FacetCount(); ++facet) {
    // Adjacency describes the mesh as it was before this pass, so a facet already rewritten is
    // left alone until the next pass.
    if (triangles[facet] != mesh.facets[facet] || !IsFlat(mesh, facet, limits)) continue;
    const int fin = mesh.LongestFin(facet), other = mesh.Adjacent(fin);
    if (other == Mesh::kNoFin) {
      triangles[facet] = {};
    } else if (const int neighbour = Mesh::FacetOf(other);
               triangles[neighbour] == mesh.facets[neighbour]) {
      // With `other` running from B to A, middle M and apex P, the neighbour BAP becomes BMP and
      // MAP. Both keep its orientation, and the flat facet's slot holds one of them.
      const int middle = mesh.Head(Mesh::Next(fin)), apex = mesh.Head(Mesh::Next(other));
      triangles[facet] = {mesh.Tail(other), middle, apex};
      triangles[neighbour] = {middle, mesh.Head(other), apex};
    }
  }
  return MakeMesh(mesh.positions, triangles);
}

}  // namespace

std::vector<MeshDefect> FindDefects(const Mesh& mesh, const MeshLimits& limits) {
  std::vector<MeshDefect> defects;
  for (int facet = 0; facet < mesh.FacetCount(); ++facet) {
    const auto [a, b, c] = mesh.Corners(facet);
    if (std::min({Distance(a, b), Distance(b, c), Distance(c, a)}) <= limits.shortestSide) {
      defects.push_back({MX_MESH_defect_degenerate_facet, {facet}});
    } else if (IsFlat(mesh, facet, limits)) {
      defects.push_back({MX_MESH_defect_flat_facet, {facet}});
    }
  }
  for (int fin = 0; fin < mesh.FinCount(); ++fin) {
    if (mesh.Adjacent(fin) < fin) continue;  // only the first of a ring leads to a later fin
    if (const auto kind = DefectAtSide(mesh, fin, limits)) {
      defects.push_back({*kind, {Mesh::FacetOf(fin), Mesh::FacetOf(mesh.Adjacent(fin))}});
    }
  }
  for (const auto& [first, second] : Slits(mesh, limits.slitWidth)) {
    defects.push_back({MX_MESH_defect_slit, {Mesh::FacetOf(first), Mesh::FacetOf(second)}});
  }
  if (limits.selfIntersections) {
    mesh.Tree().ForEachOverlappingPair(mesh.Tree(), 0, [&](int one, int other) {
      // Both directions are tried because a side of one facet may pass through the other while
      // none of the other's sides passes through it.
      if (one < other && (Pierces(mesh, one, other) || Pierces(mesh, other, one))) {
        defects.push_back({MX_MESH_defect_self_intersection, {one, other}});
      }
    });
  }
  for (const Part& part : PartsOf(mesh)) {
    // Seeds ascend, so the part holding facet 0 counts as the main one and each other part is
    // reported.
    if (part.facets.front() != 0) defects.push_back({MX_MESH_defect_disjoint, part.facets});
  }
  return defects;
}

std::vector<MeshPtr> Repaired(const Mesh& mesh, const MeshLimits& limits) {
  constexpr int kFlatFacetPasses = 3;
  MeshPtr whole = Welded(mesh, limits);
  for (int pass = 0; whole && pass < kFlatFacetPasses; ++pass) {
    whole = WithoutFlatFacets(*whole, limits);
  }
  if (!whole) return {};
  std::vector<MeshPtr> meshes;
  for (const Part& part : PartsOf(*whole)) {
    meshes.push_back(MakeMesh(whole->positions, part.triangles));
  }
  return meshes;
}

}  // namespace standin
