// Euler operations on a face, bodies from faces, and the precisions of a face's boundary.
#pragma once

#include <vector>

#include <vormel/tracking.h>

namespace mendrix::ToMXApi::Face {

int EulerMakeLoop(MX_FACE_t face, MX_LOOP_t& newLoop);
int EulerMakeRingFace(MX_FACE_t face, MX_FACE_t& newFace);
// Deletes a face of two edges, and the edge that is not `kept`.
int EulerUnslit(MX_FACE_t face, MX_EDGE_t kept);
// The same, keeping an exact edge rather than a tolerant one. A tolerance of 1e-8 or more first
// makes both tolerant. MX_ERROR_unsuitable_entity for any other number of edges.
int Unslit(MX_FACE_t face, double tolerance);

// Of copies of the faces. The caller frees a `tracking` that it asks for.
int MakeSheetBody(const std::vector<int>& faces, MX_BODY_t& body);
int MakeSheetBodyOne(MX_FACE_t face, MX_BODY_t& body);
int MakeSheetBodies(const std::vector<int>& faces, MX_BODY_t& firstBody,
                    MX_TOPOL_track_r_t* tracking = nullptr);
// Moves the faces into bodies of their own, which are appended.
int RemoveToSolidBodies(const std::vector<int>& faces, std::vector<int>& bodies);

// Despite its name: takes the geometry off the face and its fins. MX_ERROR_unsuitable_entity if any
// is left.
int DetachGeomsKeepingPosition(MX_FACE_t face, bool deleteDetached);

// Optimises each vertex whose geometry is complete, `withinTolerance` as Vertex::OptimisePrecision
// does. 0 if the last optimisation succeeded, otherwise the last failure, if any.
int OptimiseVertexPrecisions(MX_FACE_t face, double tolerance, bool withinTolerance);

// An edge that cannot be tested counts as smooth.
bool AreEdgesSmooth(const std::vector<int>& edges, double angle);

}  // namespace mendrix::ToMXApi::Face
