// Changing the precision of a vertex. kGoalNotReached means that the kernel accepted a call but did
// not do what it was for.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Vertex {

int SetPrecision(MX_VERTEX_t vertex, double precision);

// The largest precision of its edges; 0 without edges.
int AskMaxEdgePrecisionValue(MX_VERTEX_t vertex, double& largest);
// The precision that its edges ask of it: a little over the largest, or exact if they all are.
int AskMaxEdgePrecision(MX_VERTEX_t vertex, double& precision);

// MX_ERROR_missing_geometry unless the vertex, its edges and their far vertices all have geometry.
// With `checkIntervals`, also for a closed edge of no length at a tolerant vertex.
// A vertex that passes hands back the far vertices of its edges in `farVertices`, if asked for, in
// the order of its oriented edges and as often as they come; a ring has none.
int CheckGeometry(MX_VERTEX_t vertex, bool checkIntervals, std::vector<int>* farVertices = nullptr);
// The same; a tag that is no vertex is not `sound`, but no error.
int CheckGeometryIfVertex(MX_ENTITY_t tag, bool& sound, bool checkIntervals,
                          std::vector<int>* farVertices = nullptr);

struct OptimiseFlags {
  bool checkIntervals = false;
  bool setIfUnchanged = false;  // set a precision that the kernel reports but does not apply
  // The caller has found the vertex to pass CheckGeometry without `checkIntervals`, and has
  // changed nothing since but its precision, which that check does not read.
  bool passedCheck = false;
};

// These two give the vertex the precision that it needs, if it passes CheckGeometry; a failed
// attempt is rolled back. In the first the precision may also rise as far as `tolerance`, and a tag
// that is no vertex is no error. In the second such a tag gives MX_ERROR_wrong_class.
int OptimisePrecision(MX_VERTEX_t vertex, double tolerance, OptimiseFlags flags = {});
int OptimiseAndSetPrecision(MX_VERTEX_t vertex, OptimiseFlags flags = {}, bool* reduced = nullptr);

// Gives the vertex a position and a precision together. When the kernel refuses the precision,
// nothing changes and `blockingEdges` lists the edges whose far vertex is too near. A move that
// fails after the precision was accepted leaves that precision.
int SetPrecisionAndMove(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                        std::vector<int>* blockingEdges = nullptr);

}  // namespace mendrix::ToMXApi::Vertex
