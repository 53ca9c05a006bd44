// Meshes and their elements as the C interface names them.
#pragma once

#include <vormel/mesh.h>

#include "mesh/mesh.h"
#include "model/geom.h"

namespace standin {

inline const Mesh& MeshOf(Tag mesh) { return *ReadGeom(mesh, MX_CLASS_mesh).surface->As<Mesh>(); }

inline MX_MVERTEX_t VertexHandle(Tag mesh, int vertex) { return {mesh, -1 - vertex}; }
inline MX_MFACET_t FacetHandle(Tag mesh, int facet) { return {mesh, 1 + facet}; }
inline MX_MFIN_t FinHandle(Tag mesh, int fin) {
  return fin == Mesh::kNoFin ? MX_MFIN_t{} : MX_MFIN_t{mesh, 1 + MeshOf(mesh).FacetCount() + fin};
}

}  // namespace standin
