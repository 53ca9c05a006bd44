/*
 * Wraps kernel queries in small helpers that turn a failure into false, a null tag, a default
 * value or a shorter list; EdgeFaceSurfaces is the one that hands back a code. The helpers share
 * no state, but they build on each other: GetFinVertices serves JunctionWithNext, which
 * FindFinEndingAtVertex applies to each candidate fin. Both lists of analytic geometry run through
 * VisitAnalyticFaces and differ only in what their visitor keeps.
 */
#include "core/util/topology/entity_queries.h"

#include <algorithm>

#include <vormel/errors.h>

#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/points.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// The vertex that the fin shares with the next of its loop; its end if they share both.
MX_VERTEX_t JunctionWithNext(MX_FIN_t fin) {
  MX_FIN_t next = MX_ENTITY_null;
  std::array<MX_VERTEX_t, 2> own, ofNext;
  if (Fin::AskNextInLoop(fin, next) != MX_ERROR_none || !GetFinVertices(fin, own) ||
      !GetFinVertices(next, ofNext))
    return MX_ENTITY_null;
  // The end is tried first: in a loop of two edges, with fins A to B and B to A, both vertices are
  // shared and the answer is B. The start is the answer only where the next fin does not touch the
  // end.
  if (std::ranges::count(ofNext, own[1]) > 0) return own[1];
  return std::ranges::count(ofNext, own[0]) > 0 ? own[0] : MX_ENTITY_null;
}

template <class Visit>
void VisitAnalyticFaces(MX_VERTEX_t vertex, Visit visit) {
  std::vector<int> faces;
  Vertex::AskFacesVector(vertex, faces);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    // Leaves the whole walk, not just this face, so what was visited before stays with the caller
    // and later faces are missing.
    if (Face::AskSurf(face, surf) != MX_ERROR_none) return;
    const MX_CLASS_t surfClass = Common::AskEntityClass(surf);
    // Treats the class codes from plane to torus as one unbroken run, so the test depends on their
    // numeric order.
    if (surfClass >= MX_CLASS_plane && surfClass <= MX_CLASS_torus) visit(face, surf);
  }
}

}  // namespace

bool HasEntityClass(MX_ENTITY_t entity, MX_CLASS_t entityClass) {
  return entity != MX_ENTITY_null && Common::AskEntityClass(entity) == entityClass;
}

bool CreatePoint(const MX_VECTOR_t& position, MX_POINT_t& point) {
  return Common::CreatePoint(position, point) == MX_ERROR_none;
}

bool GetEdgeCurve(MX_EDGE_t edge, MX_CURVE_t& curve) {
  // Cleared first because the result of AskCurve is not looked at: a null tag is what sends the
  // search on to the fins.
  curve = MX_ENTITY_null;
  Edge::AskCurve(edge, curve);
  if (curve != MX_ENTITY_null) return true;
  std::vector<int> fins;
  Edge::AskFinsVector(edge, fins);
  if (!fins.empty()) Fin::AskCurve(fins.front(), curve);
  return !fins.empty();
}

void GetFinCurve(MX_FIN_t fin, MX_CURVE_t& curve) {
  Fin::AskCurve(fin, curve);
  MX_EDGE_t edge = MX_ENTITY_null;
  if (curve == MX_ENTITY_null && Fin::AskEdge(fin, edge) == MX_ERROR_none)
    Edge::AskCurve(edge, curve);
}

bool GetFinVertices(MX_FIN_t fin, std::array<MX_VERTEX_t, 2>& vertices) {
  return Fin::AskVerticesInDirectionPair(fin, vertices) == MX_ERROR_none;
}

double GetEdgePrecision(MX_EDGE_t edge) {
  double precision = 0.0;
  Edge::AskPrecision(edge, precision);
  return precision;
}

MX_VECTOR_t VertexPosition(MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  GetVertexPosition(vertex, position);
  return position;
}

bool FindFinEndingAtVertex(MX_VERTEX_t vertex, MX_FACE_t face, MX_FIN_t& fin) {
  fin = MX_ENTITY_null;
  std::vector<int> edges, fins;
  if (Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
  for (const MX_EDGE_t edge : edges) {
    if (Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none) return false;
    // An edge can have two fins on the same face, as a seam does, so each fin is judged by the
    // vertex where it hands over to its successor, not by its edge alone.
    const auto found = std::ranges::find(fins, vertex, JunctionWithNext);
    // An edge at the vertex may have no fin on this face, or only fins that turn at its other
    // vertex; the next edge is then tried.
    if (found == fins.end()) continue;
    fin = *found;
    return true;
  }
  return false;
}

int EdgeFaceSurfaces(MX_EDGE_t edge, MX_SURF_t& first, MX_SURF_t& second) {
  first = second = MX_ENTITY_null;
  std::vector<int> faces;
  if (const int code = Edge::AskFacesVector(edge, faces)) return code;
  if (faces.empty() || faces.size() > 2) return kGoalNotReached;
  // With a single face this returns even on success, leaving second null. If the query for the
  // second face fails, first is already filled, so a caller has to go by the code and not by the
  // tags.
  if (const int code = Face::AskSurf(faces[0], first); code != MX_ERROR_none || faces.size() == 1)
    return code;
  return Face::AskSurf(faces[1], second);
}

void AnalyticFacesAtVertex(MX_VERTEX_t vertex, std::vector<int>& faces) {
  VisitAnalyticFaces(vertex, [&](MX_FACE_t face, MX_SURF_t) { faces.push_back(face); });
}

void AnalyticSurfacesAtVertex(MX_VERTEX_t vertex, std::vector<int>& surfs) {
  VisitAnalyticFaces(vertex, [&](MX_FACE_t, MX_SURF_t surf) { surfs.push_back(surf); });
}

int CountVerticesWithManyFaces(MX_BODY_t body) {
  std::vector<int> vertices;
  Body::AskVerticesVector(body, vertices);
  return static_cast<int>(std::ranges::count_if(vertices, [](MX_VERTEX_t vertex) {
    int faceCount = 0;
    Vertex::CountFaces(vertex, faceCount);
    // The corner of a box, with three faces, is not counted; the apex of a pyramid on a square
    // base, with four, is.
    return faceCount > 3;
  }));
}

// The first list is taken by value, so the caller's own list stays as it was.
std::vector<int> ConcatenateTagLists(std::vector<int> first, const std::vector<int>& second) {
  AddAll(first, second);
  return first;
}

}  // namespace mendrix
