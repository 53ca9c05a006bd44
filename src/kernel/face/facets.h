// Points on a face from the kernel's faceter. Nothing is added to an output after a failure.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Face {

// These append the points that are not on the boundary. Facet leaves the spacing to the tolerance
// of the edges; the others also follow the surface and limit it by the size of the face.
int Facet(MX_FACE_t face, double tolerance, std::vector<MX_VECTOR_t>& points);
int FacetWithBoxes(MX_FACE_t face, double tolerance, std::vector<MX_VECTOR_t>& points);
int FacetWithTolerance(MX_FACE_t face, double tolerance, std::vector<MX_VECTOR_t>& points,
                       std::vector<double>& us, std::vector<double>& vs);

// All points, and the places among them of those on the boundary. A positive `sizeFactor` limits
// the facets to that fraction of the face's diagonal. Without points: MX_ERROR_too_small_to_facet
// or MX_ERROR_no_unique_answer.
int FacetInUVBox(MX_FACE_t face, double surfTolerance, double curveTolerance,
                 std::vector<MX_VECTOR_t>& points, std::set<int>* boundaryIndices,
                 double sizeFactor, Existing existing = Existing::kClear);

// All points, and three indices into them per facet. Both vectors are emptied first. From release
// 38.0.5, no facets give MX_ERROR_unsuitable_entity.
int FacetMeshOrSurf(MX_FACE_t face, double tolerance, std::vector<MX_VECTOR_t>& points,
                    std::vector<int>& corners, double sizeFactor);

// A B-surface within a third of `size` of the face's facet points.
int FitBSurfToFacets(MX_FACE_t face, double size, MX_BSURF_t& bsurf, int version);

}  // namespace mendrix::ToMXApi::Face
