// Putting new edges and vertices on a face.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// Of a curve that lies on the face. The vectors are emptied first.
int ImprintCurve(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval);
int ImprintCurveVectors(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        std::vector<int>& newEdges, std::vector<int>& newFaces);

// Makes a loop of one vertex.
int ImprintPoint(MX_FACE_t face, MX_POINT_t point);
int ImprintPointRaw(MX_FACE_t face, MX_POINT_t point, MX_VERTEX_t& newVertex);

// Imprints the normal projections of the curves, completed to the face's edges.
int ProjectCurveGuarded(MX_FACE_t face, const std::vector<int>& curves,
                        const std::vector<MX_INTERVAL_t>& intervals, bool rollBack);
// The same for whole curves. Gives the new edges and the faces made, ascending; a failure leaves
// the vectors as they were.
int ImprintNormalCurves(MX_FACE_t face, const std::vector<int>& curves, double tolerance,
                        std::vector<int>& newEdges, std::vector<int>& newFaces);

// Splits each of the face's edges that passes the position, ignoring those that refuse.
int SplitEdgesAt(MX_FACE_t face, const MX_VECTOR_t& position, double tolerance);

// For each point where the curve meets the face: the face, or the edge or vertex there.
int IntersectCurve(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                   std::vector<int>& topols);

}  // namespace mendrix::ToMXApi::Face
