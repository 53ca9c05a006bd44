/*
 * Gathers the tests on classes, smooth edges and curve sense that reduce several kernel answers to
 * one bool. The edge collectors differ in how they gather candidates and share one filter; the
 * sense test takes a vote over samples and reads it only after the last one. No state outlives a
 * call.
 */
#include "core/healutil/queries/simplifier_support.h"

#include <algorithm>
#include <set>

#include <vormel/errors.h>

#include "core/fit/sampling/curve_points.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/type.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/topology.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Tangents whose dot product lies within this of 0 tell nothing of the sense.
constexpr double kUndecidedDot = 0.1;

// Both queries must succeed and both answers be true; an edge without two fins is dropped before
// its angle is tested.
bool IsSmoothBetweenTwoFaces(MX_EDGE_t edge, double angle) {
  bool hasTwoFins = false, smooth = false;
  return Edge::IsType3702(edge, hasTwoFins) == MX_ERROR_none && hasTwoFins &&
         Edge::IsSmooth(edge, angle, smooth) == MX_ERROR_none && smooth;
}

// Keeps the order of the candidates, so a vector gives the face's own edge order and a set gives
// ascending tags.
template <class Edges>
bool CollectSmooth(const Edges& candidates, double angle, std::vector<int>& edges) {
  for (const MX_EDGE_t edge : candidates)
    if (IsSmoothBetweenTwoFaces(edge, angle)) edges.push_back(edge);
  return !edges.empty();
}

}  // namespace

bool ListHasEntityOfClass(const std::vector<int>& entities, MX_CLASS_t entityClass) {
  std::vector<MX_CLASS_t> classes;
  if (entities.empty() || Common::AskEntityClasses(entities, classes) != MX_ERROR_none)
    return false;
  return std::find(classes.begin(), classes.end(), entityClass) != classes.end();
}

bool CollectSmoothFaceEdges(MX_FACE_t face, double angle, std::vector<int>& edges) {
  edges.clear();
  std::vector<int> faceEdges;
  Face::AskEdgesVector(face, faceEdges);
  return CollectSmooth(faceEdges, angle, edges);
}

bool CollectSmoothFaceEdgesSet(const std::vector<int>& faces, double angle,
                               std::vector<int>& edges) {
  edges.clear();
  // An edge shared by two of the faces enters the set once, and so is tested and collected once.
  std::set<int> faceEdges;
  Face::AskEdgesOfFacesSet(faces, faceEdges);
  return CollectSmooth(faceEdges, angle, edges);
}

bool CurvesRunSameWay(MX_CURVE_t first, const MX_INTERVAL_t& interval, MX_CURVE_t second,
                      bool& sameWay, int count) {
  std::vector<MX_VECTOR_t> points;
  std::vector<double> params;
  int agreeing = 0, opposing = 0;
  if (SampleCurveEvenly(first, interval, count - 1, points, nullptr, nullptr, &params)) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      double secondParam = 0.0;
      MX_VECTOR_t closest{}, firstTangent{}, secondTangent{};
      // The tangents are compared at the sample and at its closest point on the second curve, so
      // the two curves need not share a parametrisation. A sample that fails at any step casts no
      // vote.
      if (Curve::RangeVector(second, points[i], secondParam, closest) != MX_ERROR_none ||
          Curve::EvalTangent(first, params[i], firstTangent) != MX_ERROR_none ||
          Curve::EvalTangent(second, secondParam, secondTangent) != MX_ERROR_none)
        continue;
      const double dot = Dot(firstTangent, secondTangent);
      if (dot > kUndecidedDot) ++agreeing;
      if (dot < -kUndecidedDot) ++opposing;
    }
  }
  // The number needed comes from `count`, not from the votes cast. For 9 samples it is 6, so 7
  // must agree: 6 agreeing with 3 undecided leaves `sameWay` unwritten.
  const int needed = count - count / 3;
  if (agreeing > needed) {
    sameWay = true;
  } else if (opposing > needed) {
    sameWay = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace mendrix
