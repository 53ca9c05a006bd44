#include "core/healutil/merging/short_edge_cleaning.h"

#include "api/version.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/smallent/small_entities.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

bool EmptiesReportedEdges(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
constexpr int kLengthSamples = 21;
// A face of no more edges than this that is small goes with the edge.
constexpr int kMostEdgesOfHangingFace = 2;

bool IsLongerThan(MX_EDGE_t edge, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool twoVertices = true;
  if (Edge::AskGeometry(edge, curve, interval) != 0 || curve == MX_ENTITY_null ||
      Edge::IsFinsType3650(edge, twoVertices) != 0)
    return true;
  if (!twoVertices && interval.high - interval.low < kParamResolution &&
      Curve::AskInterval(curve, interval) != 0)
    return true;
  double length = 0.0;
  return !CurvePolylineLength(curve, interval, length, kLengthSamples) || length > tolerance;
}

// Removes the small faces of at most two edges on the edge. False when a removal fails.
bool RemoveHangingFaces(MX_EDGE_t edge, int version, double tolerance, MX_VERTEX_t* kept,
                        bool& removed) {
  std::vector<int> faces;
  if (Edge::AskFacesVector(edge, faces) != 0) return true;
  for (const MX_FACE_t face : faces) {
    int edgeCount = 0;
    bool isSmall = false;
    double value = 0.0;
    if (!Common::EntityExists(face) || Face::CountEdges(face, edgeCount) != 0 ||
        edgeCount > kMostEdgesOfHangingFace || IsSmallFace(face, tolerance, isSmall, value) != 0 ||
        !isSmall)
      continue;
    std::vector<int> vertices;
    if (kept) Face::AskVerticesVector(face, vertices);
    if (RemoveSmallFace(face, version, tolerance, /*skipIfShortEdges=*/true) != 0) return false;
    removed = true;
    if (!kept) continue;
    *kept = MX_ENTITY_null;
    for (const MX_VERTEX_t vertex : vertices) {
      if (Common::EntityExists(vertex)) {
        *kept = vertex;
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool CleanShortEdge(MX_EDGE_t edge, int version, double tolerance, bool guarded,
                    bool skipLengthTest, MX_VERTEX_t* kept, std::vector<int>* reported) {
  if (reported && EmptiesReportedEdges(version)) reported->clear();
  if (!Common::EntityExists(edge)) return true;
  if (!skipLengthTest && IsLongerThan(edge, tolerance)) return false;
  bool removed = false;
  if (!RemoveHangingFaces(edge, version, tolerance, kept, removed)) return false;
  if (removed) return true;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != 0) return false;
  if (kept) *kept = start;
  const Edge::MergeSettings settings{
      .fixPrecisions = true, .optimiseEdge = guarded, .underMark = guarded, .tolerance = 0.0};
  return Edge::MergeVerticesOf(edge, /*endGoes=*/true, settings, reported) == 0;
}

}  // namespace mendrix
