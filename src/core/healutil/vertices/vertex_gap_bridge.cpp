/*
 * Replaces an oversized vertex between two edges of one face by a short new edge on that face's
 * surface. BridgeVertexGap at first only reads: it takes the end point and tangent of both edges
 * and shapes a cubic Bezier curve between them. Then, under a mark, it fits that curve to the
 * surface, splits the vertex, attaches the curve and checks the new edge. A failure in any of
 * these steps rolls the model back to the mark.
 */
#include "core/healutil/vertices/vertex_gap_bridge.h"

#include <array>
#include <vector>

#include "api/scoped_mark.h"
#include "core/fit/curve_approximation.h"
#include "core/util/geometry/clipping.h"
#include "core/util/spline/bezier.h"
#include "kernel/codes.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/geometry.h"
#include "kernel/face/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// A gap is worth bridging when the vertex's precision is this many tolerances.
constexpr double kLeastPrecisionInTolerances = 20.0;
// A tangent whose cosine with the chord is below this points away from the gap.
constexpr double kLeastTangentCosine = 0.3;
constexpr int kBridgeSamples = 20;

struct GapEnd {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool sense = false;  // the edge ends at the vertex
  MX_VECTOR_t point{};
  MX_VECTOR_t tangent{};  // out of the edge, into the gap
};

bool AskGapEnd(GapEnd& end) {
  if (ToMXApi::Edge::EvalEndTangent(end.edge, end.sense, end.point, end.tangent, /*unit=*/true) !=
      MX_ERROR_none) {
    return false;
  }
  // The tangent follows the edge's direction, which at the edge's start leads into the edge, so
  // there it is turned round to point into the gap.
  if (!end.sense) end.tangent = -end.tangent;
  return true;
}

// How far a handle may reach before its tangent line leaves the cylinder of a sixth of the chord
// about the chord.
double HandleLength(const GapEnd& end, const MX_VECTOR_t& chordStart, const MX_VECTOR_t& chord,
                    double chordLength) {
  const double length = chordLength / 3.0;
  MX_VECTOR_t entry{};
  MX_VECTOR_t exit{};
  // Both end points lie on the cylinder's axis, so a tangent at angle a to the chord leaves it
  // after chordLength / 6 / sin a. For a chord of 6 the limit is 2: at 45 degrees the reach of
  // 1.41 is taken, while below 30 degrees the reach exceeds 2 and the limit stands.
  if (!LineCylinderIntersection(end.point, end.tangent, chordStart, chord, length * 0.5, entry,
                                exit)) {
    return length;
  }
  const double reach = Distance(exit, end.point);
  return reach <= length ? reach : length;
}

}  // namespace

bool BridgeVertexGap(MX_VERTEX_t vertex, double tolerance, int version) {
  double precision = 0.0;
  std::vector<int> faces;
  std::vector<int> edges;
  std::vector<bool> senses;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
      precision < kLeastPrecisionInTolerances * tolerance ||
      ToMXApi::Vertex::AskFacesVector(vertex, faces) != MX_ERROR_none || faces.size() != 1 ||
      ToMXApi::Vertex::AskOrientedEdgesAndSenses(vertex, edges, senses) != MX_ERROR_none ||
      edges.size() != 2 || ToMXApi::Face::AskSurf(faces[0], surf) != MX_ERROR_none) {
    return false;
  }
  std::array<GapEnd, 2> ends{GapEnd{edges[0], senses[0]}, GapEnd{edges[1], senses[1]}};
  if (!AskGapEnd(ends[0]) || !AskGapEnd(ends[1])) return false;

  const MX_VECTOR_t chord = UnitVector(ends[1].point - ends[0].point);
  const double chordLength = Distance(ends[0].point, ends[1].point);
  // The chord runs from end 0 to end 1, so a usable tangent has a positive cosine at end 0 and a
  // negative one at end 1. Beyond about 72.5 degrees from that direction the chord itself takes
  // its place.
  if (Dot(ends[0].tangent, chord) < kLeastTangentCosine) ends[0].tangent = chord;
  if (Dot(ends[1].tangent, chord) > -kLeastTangentCosine) ends[1].tangent = -chord;
  const double handle0 = HandleLength(ends[0], ends[0].point, chord, chordLength);
  const double handle1 = HandleLength(ends[1], ends[0].point, chord, chordLength);
  const CubicBezier bezier{ends[0].point, ends[0].point + ends[0].tangent * handle0,
                           ends[1].point + ends[1].tangent * handle1, ends[1].point};

  ScopedMark mark;
  ScopedGeomTag spcurve;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  // The fit comes first because it needs no change of topology. After the split the old vertex
  // goes to the second edge's end and the new one to the first's. The curve leads away from the
  // first edge, hence ends[0].sense as its sense on the new edge.
  bool ok =
      FitSPCurveToSamples(surf, bezier, tolerance, version, spcurve.Out(), kBridgeSamples) &&
      ToMXApi::Edge::EulerSplit(ends[0].edge, ends[0].sense, newVertex, newEdge) == MX_ERROR_none &&
      ToMXApi::Edge::AttachCurveOverInterval(newEdge, spcurve.Get(), ends[0].sense, {0.0, 1.0}) ==
          MX_ERROR_none &&
      ToMXApi::Vertex::SetPrecisionAndMove(vertex, ends[1].point, tolerance) == MX_ERROR_none &&
      ToMXApi::Vertex::SetPrecisionAndMove(newVertex, ends[0].point, tolerance) == MX_ERROR_none;
  if (ok) {
    ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
    ToMXApi::Vertex::OptimiseAndSetPrecision(newVertex);
    // Set to true beforehand, so the edge is kept only if the query succeeds and also clears it.
    bool touches = true;
    ok = ToMXApi::Edge::HasFaceWithFault13804(newEdge, touches) == MX_ERROR_none && !touches;
  }
  if (!ok) {
    mark.RollBack();
    return false;
  }
  return true;
}

}  // namespace mendrix
