// The faces at an edge, their surfaces, and the edge's body. The kernel lists a face once per fin.
// Outputs are reset first, unless a set's contents are to be kept.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Edge {

int AskBody(MX_EDGE_t edge, MX_BODY_t& body);

int CountFaces(MX_EDGE_t edge, int& count);
int AskFacesVector(MX_EDGE_t edge, std::vector<int>& faces);
int AskFacesSet(MX_EDGE_t edge, std::set<int>& faces, Existing existing = Existing::kClear);
// These two stop at the first failure.
int AskFacesOfEdgesSet2(const std::set<int>& edges, std::set<int>& faces,
                        Existing existing = Existing::kClear);
int AskFacesOfEdgesSetFromVector(const std::vector<int>& edges, std::set<int>& faces,
                                 Existing existing = Existing::kClear);

// MX_ERROR_unsuitable_entity unless the edge has exactly one face.
int AskOnlyFace(MX_EDGE_t edge, MX_FACE_t& face);
// The faces on either side, which may be the same; MX_ERROR_unsuitable_entity unless the edge has
// two sides.
int AskTwoFaces(MX_EDGE_t edge, MX_FACE_t& first, MX_FACE_t& second);
// The faces at the edge and at its vertices. A failure adds none.
int AskNeighbourFacesSet(MX_EDGE_t edge, std::set<int>& faces,
                         Existing existing = Existing::kClear);
// The faces that every edge lies on, ascending.
int AskCommonFaces(const std::vector<int>& edges, std::vector<int>& faces);

// Despite its name: whether the edge has one face on both sides, as a seam or a slit does. For an
// edge on a free boundary see IsType3701.
int IsLaminar(MX_EDGE_t edge, bool& hasOneFaceOnBothSides);

// MX_ERROR_unsuitable_entity unless the edge has exactly one face.
int AskOnlyFaceSurf(MX_EDGE_t edge, MX_SURF_t& surf);
int AskFaceSurfsSet(MX_EDGE_t edge, std::set<int>& surfs);
int AskFaceSurfsVector(MX_EDGE_t edge, std::vector<int>& surfs);
// Whether both sides lie on the same face or on coincident surfaces; only then are the faces
// listed. Always returns MX_ERROR_none.
int HasCoincidentFaceSurfs(MX_EDGE_t edge, bool& coincident, std::vector<int>& faces);

}  // namespace mendrix::ToMXApi::Edge
