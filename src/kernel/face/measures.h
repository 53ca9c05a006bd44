// The extent and size of faces, and which positions they hold.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

int FindUVBox(MX_FACE_t face, MX_UVBOX_t& box);
// The union of the boxes, zero without faces. A failure leaves the output as it was;
// kGoalNotReached if the faces lie on several surfaces.
int FindUVBoxOfFaces(const std::vector<int>& faces, MX_UVBOX_t& box);
// Whether the face is the only one on its surface and covers all of it.
int IsUVBox(MX_FACE_t face, bool& coversSurf);

// For each position the face, the edge or vertex that holds it, or 0. With `assumeOnSurf` a
// position is judged by its foot on the surface. A failure leaves the vector as it was.
int ContainsVectors(MX_FACE_t face, const MX_VECTOR_t& position, MX_TOPOL_t& holder,
                    bool assumeOnSurf);
int ContainsVectorsVector(MX_FACE_t face, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<int>& holders, bool assumeOnSurf);
// Zeros after a failure.
int FindInteriorVec(MX_FACE_t face, MX_VECTOR_t& position, double& u, double& v);

// A failure writes nothing. The second appends the three rows of the moments of inertia.
int EvalArea(MX_FACE_t face, double* area, double* perimeter, double accuracy);
int EvalMassPropsVector(MX_FACE_t face, double& area, double& perimeter, MX_VECTOR_t& centre,
                        std::vector<MX_VECTOR_t>& moments, double accuracy);

// At least the exact precision. An edge that cannot be asked is skipped; the code is that of the
// last query. The second takes in the edges as well as the vertices.
int AskMaxEdgePrecision(MX_FACE_t face, double& precision);
int AskMaxVertexPrecision(MX_FACE_t face, double& precision);

}  // namespace mendrix::ToMXApi::Face
