// Reading and repairing meshes. The walks skip elements whose data cannot be asked.
#pragma once

#include <span>
#include <vector>

#include <vormel/mesh.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Common {

int AskMeshFacetCount(MX_MESH_t mesh, int& count);
int AskMeshVertexCount(MX_MESH_t mesh, int& count);
int FindMeshArea(MX_MESH_t mesh, double& area);

int AskMeshFacetCentroids(MX_MESH_t mesh, std::vector<MX_VECTOR_t>& centroids,
                          Existing existing = Existing::kClear);
int AskMeshVertexPositions(MX_MESH_t mesh, std::vector<MX_VECTOR_t>& positions,
                           Existing existing = Existing::kClear);
// Each edge between two facets once, and those of the boundary if asked. Before release 38.0 only
// one edge at each vertex is looked at.
int AskMeshEdgeMidpoints(MX_MESH_t mesh, std::vector<MX_VECTOR_t>& midpoints, bool withBoundary,
                         Existing existing = Existing::kClear);

// The facet's corner nearest to the position, the first among equals. Returns the squared distance.
double FindNearestMFacetVertex(MX_MFACET_t facet, const MX_VECTOR_t& position, MX_VECTOR_t& nearest,
                               int& vertexNumber);

// Replaces `snapped` by a mesh vertex next to the closest point of each position. A positive bound
// leaves out the positions farther from the mesh, and `distinct` those whose vertex is taken.
int SnapPositionsToMeshVertices(MX_MESH_t mesh, std::span<const MX_VECTOR_t> positions,
                                std::vector<MX_VECTOR_t>& snapped, double bound, bool distinct);

// Appends a new polyline for each boundary through one of the positions; for all without any.
int FindMeshLaminarFins(MX_MESH_t mesh, std::span<const MX_VECTOR_t> positions,
                        std::vector<MX_CURVE_t>& boundaries);

// Appends the defects. The caller releases each with MX_MESH_defect_details_f.
int FindMeshDefects(MX_MESH_t mesh, const MX_MESH_find_defects_o_t& options,
                    std::vector<MX_MESH_defect_details_t>& defects);

// Appends the new meshes, and for each the defects that remain, which the caller releases with
// MX_MESH_defect_array_f. The status is written whatever the code.
int FixMeshDefects(MX_MESH_t mesh, const MX_MESH_fix_defects_o_t& options,
                   MX_MESH_fix_status_t& status, std::vector<MX_MESH_t>& meshes,
                   std::vector<MX_MESH_defect_array_t>& remaining);

void DiscardMeshNormals(MX_MESH_t mesh);

}  // namespace mendrix::ToMXApi::Common
