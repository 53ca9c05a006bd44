#include "check/stages.h"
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

}  // namespace

void CheckMesh(const TrimmedSurface& face, FaultList& faults) {
  const auto* mesh = face.Base().As<Mesh>();
  if (!mesh) return;
  MeshLimits limits;
  limits.selfIntersections = true;
  for (const MeshDefect& defect : FindDefects(*mesh, limits)) {
    const Uv uv = Mesh::CentreOf(defect.facets.front());
    const bool givesPosition =
        defect.kind == MX_MESH_defect_self_intersection || defect.kind == MX_MESH_defect_disjoint;
    faults.Add(FaultFor(defect.kind), Face(face.FaceTag()).SurfaceTag(), 0,
               givesPosition ? mesh->Point(uv) : AsVec3(uv));
  }
}

}  // namespace standin
