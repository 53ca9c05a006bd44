// Faces on meshes: the defects of the mesh, and its sense against the edges.
#include "check/stages.h"
#include "geometry/closest_point.h"
#include "mesh/defects.h"

namespace standin {
namespace {

MX_FAULT_t FaultFor(MX_MESH_defect_t defect) {
  switch (defect) {
    case MX_MESH_defect_corrupt: return MX_FAULT_mesh_1;
    case MX_MESH_defect_non_manifold: return MX_FAULT_mesh_2;
    case MX_MESH_defect_degenerate_facet: return MX_FAULT_mesh_3;
    case MX_MESH_defect_flat_facet: return MX_FAULT_mesh_4;
    case MX_MESH_defect_slit: return MX_FAULT_mesh_5;
    case MX_MESH_defect_self_intersection: return MX_FAULT_mesh_6;
    case MX_MESH_defect_disjoint: return MX_FAULT_mesh_7;
    default: return MX_FAULT_mesh_other;
  }
}

// The way that the mesh's boundary runs beside a point, if the facet has a side on it.
std::optional<Vec3> BoundaryDirection(const Mesh& mesh, int facet, Vec3 point) {
  std::optional<Vec3> direction;
  double leastDistance = kInfinity;
  // A facet's three fins are numbered together from 3 * facet, so facet 4 has fins 12 to 14 and
  // the loop ends at 15.
  for (int fin = 3 * facet; Mesh::FacetOf(fin) == facet; ++fin) {
    // A fin with no neighbour across it lies on the mesh's boundary; the others are inside the
    // mesh.
    if (mesh.Adjacent(fin) != Mesh::kNoFin) continue;
    const Vec3 tail = mesh.positions[mesh.Tail(fin)];
    const Vec3 side = mesh.positions[mesh.Head(fin)] - tail;
    const double distance = Length(Cross(point - tail, side)) / Length(side);
    // Written as a negation so that a side of zero length, whose distance comes out as 0 / 0, is
    // passed over and not taken as the nearest.
    if (!(distance < leastDistance)) continue;
    leastDistance = distance;
    direction = side;
  }
  return direction;
}

// Several places must agree, so that one turned facet does not decide for a long edge.
bool RunsAgainstMesh(const Path& fin, const Mesh& mesh, const FaceDomain& domain) {
  constexpr double kProbedFractions[] = {0.2371, 0.4637, 0.7813};
  int opposed = 0;
  for (const double fraction : kProbedFractions) {
    const Vec3 point = fin.PointAt(fraction);
    const Uv uv = ClosestPoint(mesh, point).uv;
    const int facet = mesh.FacetAt(uv);
    const std::optional<Vec3> boundary = BoundaryDirection(mesh, facet, point);
    if (!boundary) continue;
    const bool facesWithMesh = Dot(domain.Normal(uv), mesh.FacetNormal(facet)) > 0;
    const bool runsWithMesh = Dot(*boundary, fin.Tangent(fin.ParamAt(fraction))) > 0;
    // The two signs agree when the face lies on the mesh's side of the fin: if the face's normal
    // is opposite to the facet's, its fins run opposite to the mesh's sides as well. One such
    // place clears the fin.
    if (facesWithMesh == runsWithMesh) return false;
    ++opposed;
  }
  // If no place had a boundary side beside it there is no evidence, and the fin is not reported.
  return opposed > 0;
}

}  // namespace

void CheckMeshSense(const TrimmedSurface& face, FaultList& faults) {
  const auto* mesh = face.Base().As<Mesh>();
  if (!mesh) return;
  for (const Path* fin : face.Fins()) {
    // An edge with this face on both sides has the mesh to its left and its right, so neither
    // direction is wrong.
    const bool isSeam = std::ranges::count(Edge(fin->edge).Faces(), Face(face.FaceTag())) > 1;
    if (!isSeam && RunsAgainstMesh(*fin, *mesh, face.Domain())) {
      faults.Add(MX_FAULT_curve_reversed, fin->edge);
    }
  }
}

void CheckMesh(const TrimmedSurface& face, FaultList& faults) {
  const auto* mesh = face.Base().As<Mesh>();
  if (!mesh) return;
  MeshLimits limits;
  limits.selfIntersections = true;
  for (const MeshDefect& defect : FindDefects(*mesh, limits)) {
    const Uv uv = Mesh::CentreOf(defect.facets.front());
    // These two kinds report a point in space; for the others the position holds the u and v of
    // the first facet's centre.
    const bool givesPosition =
        defect.kind == MX_MESH_defect_self_intersection || defect.kind == MX_MESH_defect_disjoint;
    faults.Add(FaultFor(defect.kind), Face(face.FaceTag()).SurfaceTag(), 0,
               givesPosition ? mesh->Point(uv) : AsVec3(uv));
  }
}

}  // namespace standin
