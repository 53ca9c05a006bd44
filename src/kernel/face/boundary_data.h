// What a surface replacement is told about the edges and vertices round its faces.
#pragma once

#include <vector>

#include <vormel/local_edit.h>

namespace mendrix::ToMXApi::Face {

// Replaces `edges` by those of the faces, and appends for each its precision, at least
// `leastPrecision`, and a curve that may outlast the faces' surfaces, or 0.
int AskEdgeCurveData(const std::vector<int>& faces, double leastPrecision, bool wantCurves,
                     std::vector<int>& edges, std::vector<int>& curves,
                     std::vector<double>& precisions);

// Replaces `vertices` by the face's, and appends for each its position and its precision, or 0 for
// one that is not above `reference`. MX_ERROR_too_few_points at a vertex without a position.
int AskVertexPositionsAndPrecisions(MX_FACE_t face, double reference, std::vector<int>& vertices,
                                    std::vector<MX_VECTOR_t>& positions,
                                    std::vector<double>& precisions);

// The sides of a parameter box at which u, or v, is constant.
struct BoxSides {
  bool u = false;
  bool v = false;
};

// Whether the kernel's result blames edges for their curves, all of which run along sides of the
// face's surface. Those sides are added to `sides`.
bool CheckEdgeOnFace(MX_FACE_t face, const MX_TOPOL_local_r_t& result, BoxSides& sides);

// For an edge along an allowed side of the face's surface: the curve along the same side of `box`
// on `surf`, running with the edge given the face's `sense` on that surface. Otherwise 0.
MX_CURVE_t MakeIsoCurveAlongEdge(MX_FACE_t face, MX_EDGE_t edge, MX_SURF_t surf,
                                 const MX_UVBOX_t& box, bool sense, BoxSides allowed);

// A B-surface fitted to the face's surface over the face's box, as Surf::CreateFittedBSurfRaw.
int CreateFittedBSurf(MX_FACE_t face, double tolerance, double angularTolerance, MX_BSURF_t& bsurf);

}  // namespace mendrix::ToMXApi::Face
