/*
 * Answers questions about faces by combining kernel queries on their edges, fins and surfaces. The
 * smooth-edge collectors gather candidate edges and pass them through one shared filter, while the
 * parameter-box functions compare extents or fins with the ends of a box. Nothing is kept between
 * calls. OtherFaceOfEdge hands back a code, and the others fold a failed query into false or pass
 * over the item.
 */
#include "core/healutil/queries/face_queries.h"

#include <set>
#include <vector>

#include <vormel/errors.h>

#include "kernel/curve/queries.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/parameters.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The length of a fin's own curve, where all that it takes can be asked.
bool OwnCurveLength(MX_FIN_t fin, double& length) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true, periodic = false;
  // The chain stops at the first failure, so a fin without a curve of its own gives false before
  // its interval is asked for, and the length is passed only to the last call.
  return Fin::AskOrientedCurve(fin, curve, sense) == MX_ERROR_none && curve != MX_ENTITY_null &&
         Fin::FindInterval(fin, interval) == MX_ERROR_none &&
         Curve::IsPeriodic(curve, periodic) == MX_ERROR_none &&
         Curve::FindLength(curve, interval, length) == MX_ERROR_none;
}

// The two-fin test comes first, so smoothness is asked only of edges that pass it. A failed query
// counts as not smooth.
bool IsSmoothBetweenTwoFaces(MX_EDGE_t edge, double angle) {
  bool hasTwoFins = false, smooth = false;
  return Edge::IsType3702(edge, hasTwoFins) == MX_ERROR_none && hasTwoFins &&
         Edge::IsSmooth(edge, angle, smooth) == MX_ERROR_none && smooth;
}

// Templated so that the vector of one face and the ordered set of several share it. It appends
// without clearing, so the callers empty the list first.
template <class Edges>
bool CollectSmooth(const Edges& candidates, double angle, std::vector<int>& edges) {
  for (const MX_EDGE_t edge : candidates)
    if (IsSmoothBetweenTwoFaces(edge, angle)) edges.push_back(edge);
  return !edges.empty();
}

}  // namespace

int OtherFaceOfEdge(MX_FACE_t face, MX_EDGE_t edge, MX_FACE_t& other) {
  other = MX_ENTITY_null;
  std::vector<int> faces;
  if (const int code = Edge::AskFacesVector(edge, faces)) return code;
  // An edge with one face, or with three or more, has no single face across it.
  if (faces.size() != 2) return kNotBetweenTwoFaces;
  if (faces[0] == face)
    other = faces[1];
  else if (faces[1] == face)
    other = faces[0];
  else
    return kNotBetweenTwoFaces;
  return MX_ERROR_none;
}

bool FaceTouchesSurfBoxEdges(MX_FACE_t face, bool testU, bool testV) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t faceBox{}, surfBox{};
  if (Face::AskSurf(face, surf) != MX_ERROR_none ||
      Face::FindUVBox(face, faceBox) != MX_ERROR_none ||
      Surf::AskUVBox(surf, surfBox) != MX_ERROR_none)
    return false;
  const auto touches = [](double faceLow, double faceHigh, double surfLow, double surfHigh) {
    // The gaps are signed, so a face box reaching past the surface's end touches too. For a
    // surface from 0 to 1 and a face from 0.2 to 1, the low gap is 0.2 but the high gap is 0,
    // which is enough.
    return faceLow - surfLow < kLinearResolution || surfHigh - faceHigh < kLinearResolution;
  };
  return (testU && touches(faceBox.umin, faceBox.umax, surfBox.umin, surfBox.umax)) ||
         (testV && touches(faceBox.vmin, faceBox.vmax, surfBox.vmin, surfBox.vmax));
}

bool FindEdgeFinOnUVBoxSide(MX_EDGE_t edge, double tolerance, int& side, double& parameter,
                            MX_FIN_t& fin) {
  side = 0;
  parameter = 0.0;
  fin = MX_ENTITY_null;
  std::vector<int> fins;
  bool tolerant = false;
  if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none ||
      Edge::IsTolerant(edge, tolerant) != MX_ERROR_none)
    return false;

  double longest = 0.0;
  for (const MX_FIN_t candidate : fins) {
    Surf::Side candidateSide = Surf::Side::kNone;
    double constant = 0.0, length = 0.0;
    bool spansSide = false;
    if (Fin::FindSideOfFaceBox(candidate, candidateSide, constant, spansSide, tolerance) !=
            MX_ERROR_none ||
        candidateSide == Surf::Side::kNone)
      continue;
    // After the first fin, a tolerant edge's candidate must be longer than the best by more than
    // kLinearResolution, so near ties keep the earlier fin. Lengths 2, 2.5 and 2.5 choose the
    // second.
    if (tolerant && (!OwnCurveLength(candidate, length) ||
                     (fin != MX_ENTITY_null && length - longest <= kLinearResolution)))
      continue;
    fin = candidate;
    side = static_cast<int>(candidateSide);
    parameter = constant;
    longest = length;
    // Lengths are not measured for an edge that is not tolerant, so there is nothing to compare
    // and the first qualifying fin ends the search.
    if (!tolerant) break;
  }
  return fin != MX_ENTITY_null;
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
  std::set<int> faceEdges;
  Face::AskEdgesOfFacesSet(faces, faceEdges);
  return CollectSmooth(faceEdges, angle, edges);
}

}  // namespace mendrix
