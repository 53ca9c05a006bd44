// Small questions about faces and the edges between them.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

inline constexpr int kNotBetweenTwoFaces = 2;

// The face across the edge from the given one. kNotBetweenTwoFaces when the edge does not have
// exactly two faces, or the given face is not one of them.
int OtherFaceOfEdge(MX_FACE_t face, MX_EDGE_t edge, MX_FACE_t& other);

// Empty the list first, then collect the edges between two faces that meet within the angle
// (radians); the second form takes each edge of the faces once, ascending. Edges that cannot be
// asked are passed over. True when an edge was collected.
bool CollectSmoothFaceEdges(MX_FACE_t face, double angle, std::vector<int>& edges);
bool CollectSmoothFaceEdgesSet(const std::vector<int>& faces, double angle,
                               std::vector<int>& edges);

// Whether the face's parameter box reaches, within 1e-8, a low or high end of its surface's box in
// the directions asked.
bool FaceTouchesSurfBoxEdges(MX_FACE_t face, bool testU, bool testV);

// The fin of the edge that runs along a side of its surface's parameter box within the tolerance:
// the first such fin, or of a tolerant edge the one with the longest own curve. The side is 1 to 4
// for low u, high u, low v and high v; the parameter is the side's constant one. All are 0 when no
// fin qualifies.
bool FindEdgeFinOnUVBoxSide(MX_EDGE_t edge, double tolerance, int& side, double& parameter,
                            MX_FIN_t& fin);

}  // namespace mendrix
