/*
 * Splits a face by making a bridge edge between two fins of one loop and collapsing that edge, so
 * that the two faces meet in a single vertex. A test point on each other loop is taken before the
 * split and tells afterwards which loops belong to the new face. The new face gets its surface
 * before that question is put, since the containment query assumes points on the surface.
 */
#include "core/healutil/loops/face_split_at_vertices.h"

#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "core/healutil/precision/vertex_optimisation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// How many of its precisions a lone vertex may lie from the surface and still stand for its loop.
constexpr double kLoneVertexReach = 20.0;

// A vertex of exact precision is taken as it stands. A tolerant one must lie near the surface:
// with a precision of 1e-5 it may be up to 2e-4 away.
bool LoneVertexPoint(MX_LOOP_t loop, MX_VECTOR_t& point) {
  std::vector<int> vertices;
  double precision = 0.0;
  if (Loop::AskVerticesVector(loop, vertices) != MX_ERROR_none || vertices.empty() ||
      Vertex::AskPrecisionAndPosition(vertices.front(), point, precision) != MX_ERROR_none)
    return false;
  if (precision <= kExactPrecision) return true;
  MX_SURF_t surf = 0;
  double distance = 0.0;
  return Loop::AskSurf(loop, surf) == MX_ERROR_none && surf != 0 &&
         Geom::DistanceToPosition(surf, point, distance) == MX_ERROR_none &&
         distance <= kLoneVertexReach * precision;
}

// Halves the parameter interval, not the arc length: an interval from 2 to 6 is evaluated at 4.
// The sense does not matter for a midpoint.
bool MiddleOfFin(MX_FIN_t fin, MX_VECTOR_t& point) {
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  bool sense = true;
  return Fin::AskOrientedGeometry(fin, curve, interval, sense) == MX_ERROR_none && curve != 0 &&
         Curve::Eval(curve, (interval.low + interval.high) * 0.5, point) == MX_ERROR_none;
}

// The loops that the split leaves whole, with a point on each.
struct OtherLoops {
  // The two lists run in step: points[i] lies on loops[i], which MoveContainedLoops relies on.
  std::vector<int> loops;
  std::vector<MX_VECTOR_t> points;
};

bool GatherOtherLoops(MX_FACE_t face, MX_LOOP_t splitLoop, OtherLoops& others) {
  if (Face::AskLoopsVector(face, others.loops) != MX_ERROR_none) return false;
  std::erase(others.loops, splitLoop);
  for (const MX_LOOP_t loop : others.loops)
    if (!LoopTestPoint(loop, others.points.emplace_back())) return false;
  return true;
}

// The end vertex goes and the start vertex stays. The survivor is asked for first, while the edge
// is still there to be asked.
bool CollapseIntoStart(MX_EDGE_t edge, double tolerance) {
  MX_VERTEX_t survivor = 0;
  if (Edge::AskEndVertex(edge, /*atEnd=*/false, survivor) != MX_ERROR_none ||
      Edge::MergeVerticesOf(edge, /*endGoes=*/true, {.fixPrecisions = true}) != MX_ERROR_none)
    return false;
  // The split stands whether or not the optimisation succeeds.
  if (std::abs(tolerance) >= kLinearResolution) OptimiseVertex(survivor, tolerance);
  return true;
}

bool ShareSurface(MX_FACE_t face, MX_FACE_t newFace, bool invertSense) {
  MX_SURF_t surf = 0;
  if (Face::AskSurf(newFace, surf) != MX_ERROR_none) return false;
  if (surf != 0) return true;
  bool orientation = true;
  if (Face::AskOrientedSurfBool(face, surf, orientation) != MX_ERROR_none) return false;
  // A face without a surface passes none on, and that counts as success. Otherwise the new sense
  // is the old one, flipped on request: true with invertSense gives false.
  return surf == 0 ||
         Face::AttachSurfsChecked(newFace, surf, invertSense != orientation) == MX_ERROR_none;
}

bool MoveContainedLoops(const OtherLoops& others, MX_FACE_t newFace) {
  std::vector<int> holders;
  if (Face::ContainsVectorsVector(newFace, others.points, holders, /*assumeOnSurf=*/true) !=
      MX_ERROR_none)
    return false;
  // One refused transfer does not stop the others; it only turns the result to false.
  bool allMoved = true;
  for (std::size_t i = 0; i < holders.size(); ++i)
    if (holders[i] == newFace && Loop::EulerTransfer(others.loops[i], newFace) != MX_ERROR_none)
      allMoved = false;
  return allMoved;
}

}  // namespace

bool LoopTestPoint(MX_LOOP_t loop, MX_VECTOR_t& point) {
  point = {};
  bool isolated = false;
  if (Loop::IsIsolated(loop, isolated) != MX_ERROR_none) return false;
  if (isolated) return LoneVertexPoint(loop, point);

  MX_FIN_t first = 0;
  if (Loop::AskFirstFin(loop, first) != MX_ERROR_none) return false;
  MX_FIN_t fin = first;
  do {
    // A fin without a curve is passed over for the next one, and the walk ends when it comes back
    // to the first fin.
    if (MiddleOfFin(fin, point)) return true;
  } while (Fin::AskNextInLoop(fin, fin) == MX_ERROR_none && fin != first);
  return false;
}

bool SplitFaceAtVertices(MX_FIN_t fin, MX_FIN_t otherFin, double tolerance, MX_FACE_t& newFace,
                         FaceSplitFlags flags) {
  newFace = 0;
  MX_FACE_t face = 0;
  MX_LOOP_t loop = 0;
  int loopCount = 0;
  if (Fin::AskFace(fin, face) != MX_ERROR_none ||
      Face::CountLoops(face, loopCount) != MX_ERROR_none ||
      Fin::AskLoop(fin, loop) != MX_ERROR_none)
    return false;

  const bool movesLoops = flags.moveInnerLoops && loopCount > 1;
  OtherLoops others;
  // A failed gathering is only reported after the bridge has been made and collapsed, so the face
  // is split by then.
  const bool gathered = !movesLoops || GatherOtherLoops(face, loop, others);

  MX_EDGE_t bridge = 0;
  if (Loop::EulerMakeEdgeFace(loop, fin, otherFin, newFace, bridge) != MX_ERROR_none) return false;
  if (bridge != 0 && !CollapseIntoStart(bridge, tolerance)) return false;
  if (!gathered) return false;
  if (newFace != 0 && !ShareSurface(face, newFace, flags.invertSense)) return false;
  return !movesLoops || MoveContainedLoops(others, newFace);
}

}  // namespace mendrix
