/*
 * Measures edges, fins and face boundaries, with substitute values where the kernel gives no
 * length. AskEdgeLength is the base: a stored length wins over measuring, and an interval too
 * short to measure falls back on the edge's vertices. AskFinLength turns to it for a fin without a
 * curve, and FacePerimeter adds up its answers.
 */
#include "core/healutil/queries/edge_length.h"

#include <vector>

#include <vormel/errors.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The answer for a closed curve on an edge without distinct vertices when its interval is too
// short to ask: `length` still holds this value, so the edge reads as 1e-6 and not as the smaller
// kDegenerateEdgeLength.
constexpr double kUnknownEdgeLength = 1e-6;
constexpr int kFinWithoutEdge = -1;

// The length of an edge whose curve cannot be measured over an interval.
double LengthFromVertices(MX_EDGE_t edge, MX_CURVE_t curve, double length) {
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  Edge::AskVertexPair(edge, start, end);
  if (start != end) {
    double distance = 0.0;
    return VertexDistance(start, end, distance) ? distance : 0.0;
  }
  bool joined = false;
  return Curve::IsParamForm18003(curve, joined) == MX_ERROR_none && joined ? length
                                                                           : kDegenerateEdgeLength;
}

// These two codes speak of the size of the interval, not of a failed query, so the vertices can
// still give a length.
bool IsTooShortToMeasure(int code) {
  return code == MX_ERROR_interval_too_short || code == MX_ERROR_bad_interval;
}

}  // namespace

double AskEdgeLength(MX_EDGE_t edge, bool nominal) {
  double length = kUnknownEdgeLength;
  // Comes before any geometry is asked, so a stored length is returned whatever `nominal` says.
  if (double stored = 0.0;
      TinyFeatureEdgeAttrib(edge).AskTinyFeatureLength(stored) == MX_ERROR_none)
    return stored;

  MX_CURVE_t curve = MX_ENTITY_null;
  GetEdgeCurve(edge, curve);
  if (nominal && curve == MX_ENTITY_null) {
    MX_INTERVAL_t interval{};
    bool sense = true;
    Edge::AskGeometryNominal(edge, curve, interval, sense);
    if (curve == MX_ENTITY_null) return LengthFromVertices(edge, curve, length);
    return Curve::FindLength(curve, interval, length) == MX_ERROR_none ? length
                                                                       : kUnmeasuredNominalLength;
  }

  MX_INTERVAL_t interval{};
  int code = Edge::FindIntervalSafe(edge, interval);
  if (code == MX_ERROR_none) {
    code = Curve::FindLength(curve, interval, length);
  } else if (!IsTooShortToMeasure(code)) {
    // Any other failure gives the value that FacePerimeter leaves out of its sum.
    length = Curve::kUnmeasuredLength;
  }
  // The code may come from asking the interval or from measuring the curve over it; both lead to
  // the vertices.
  return IsTooShortToMeasure(code) ? LengthFromVertices(edge, curve, length) : length;
}

int AskFinLength(MX_FIN_t fin, double& length) {
  length = 0.0;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = Fin::AskCurve(fin, curve)) return code;
  if (curve != MX_ENTITY_null) {
    MX_INTERVAL_t interval{};
    if (const int code = Fin::FindInterval(fin, interval)) return code;
    return Curve::FindLength(curve, interval, length);
  }
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = Fin::AskEdge(fin, edge)) return code;
  if (edge == MX_ENTITY_null) return kFinWithoutEdge;
  length = AskEdgeLength(edge, false);
  return MX_ERROR_none;
}

int FacePerimeter(MX_FACE_t face, double& length) {
  length = 0.0;
  std::vector<int> edges;
  const int code = Face::AskEdgesVector(face, edges);
  // The comparison is strict, so an edge that reads exactly kUnmeasuredLength adds nothing.
  for (const MX_EDGE_t edge : edges)
    if (const double edgeLength = AskEdgeLength(edge, false); edgeLength < Curve::kUnmeasuredLength)
      length += edgeLength;
  return code;
}

}  // namespace mendrix
