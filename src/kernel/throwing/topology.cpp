/*
 * Answers questions about bodies, faces, fins, edges and vertices by returning values instead of
 * codes. Most functions go through ResultOf or ArrayOf, which throw on a failure.
 * EdgeAskOrientedCurve and EdgeImprintPoint give a fallback instead where the running operation's
 * version allows it. A last group, from EntityAskIdentifier on, throws nothing of its own for a
 * failed code and relies on a zero starting value.
 */
#include "kernel/throwing/topology.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/entity.h>
#include <vormel/thread.h>

#include "api/version.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/type.h"
#include "kernel/fin/topology.h"
#include "kernel/throwing/results.h"
#include "kernel/vertex/position.h"

namespace mendrix::MXCall {
namespace {

namespace Common = ToMXApi::Common;
namespace Edge = ToMXApi::Edge;
namespace Fin = ToMXApi::Fin;
namespace Vertex = ToMXApi::Vertex;

// Where no operation runs, the version in effect is 0, and these failures are thrown.
bool ToleratesUnknownSense() { return OperationBehaviourAtLeast(Release(31, 1, 3)); }
bool ToleratesFailedImprint() { return OperationBehaviourAtLeast(Release(32, 0, 7)); }

// The start and the end, in the fin's own direction.
std::array<MX_VERTEX_t, 2> FinVertices(MX_FIN_t fin) {
  // The edge gives its vertices in its own direction, so a fin that runs against it needs them
  // swapped: for an edge from A to B, a negative fin starts at B and ends at A.
  std::array<MX_VERTEX_t, 2> vertices = EdgeAskVertices(FinAskEdgeOrZero(fin));
  if (!ResultOf<MX_LOGICAL_t>(Fin::IsPositive, fin)) std::ranges::reverse(vertices);
  return vertices;
}

}  // namespace

void ThreadAskLastError() {
  MX_LOGICAL_t wasError = MX_LOGICAL_false;
  MX_ERROR_report_t report{};
  MX_THREAD_ask_last_error(&wasError, &report);
  // The exception carries MX_ERROR_none whatever the thread's error was, so a handler must not
  // read that code as success.
  if (wasError) throw mnd_unexpected{MX_ERROR_none};
}

MX_CLASS_t EntityAskClassChecked(MX_ENTITY_t entity) {
  MX_CLASS_t found = 0;
  // Null is not passed to the kernel but gives class 0, so callers can test a tag that may be
  // unset without a handler.
  if (entity != MX_ENTITY_null) ThrowIfFailed(Common::AskEntityClass(entity, found));
  return found;
}

MX_BODY_type_t BodyAskType(MX_BODY_t body) {
  return ResultOf<MX_BODY_type_t>(MX_BODY_ask_type, body);
}

KernelIntArray FaceAskEdges(MX_FACE_t face) { return ArrayOf(MX_FACE_ask_edges, face); }
MX_SURF_t FaceAskSurf(MX_FACE_t face) { return ResultOf<MX_SURF_t>(MX_FACE_ask_surf, face); }

bool FaceHasEdgeOfType3701(MX_FACE_t face) {
  // The search stops at the first match, and a face without edges gives false. A failed query on
  // the face or on an edge it visits throws.
  return std::ranges::any_of(FaceAskEdges(face), EdgeIsType3701);
}

MX_LOOP_t FinAskLoop(MX_FIN_t fin) { return ResultOf<MX_LOOP_t>(Fin::AskLoop, fin); }
MX_FIN_t FinAskNextInLoop(MX_FIN_t fin) { return ResultOf<MX_FIN_t>(Fin::AskNextInLoop, fin); }

MX_FIN_t FinAskPreviousInLoop(MX_FIN_t fin) {
  return ResultOf<MX_FIN_t>(Fin::AskPreviousInLoop, fin);
}

MX_FIN_type_t FinAskType(MX_FIN_t fin) { return ResultOf<MX_FIN_type_t>(MX_FIN_ask_type, fin); }
MX_VERTEX_t FinAskStartVertex(MX_FIN_t fin) { return FinVertices(fin).front(); }
MX_VERTEX_t FinAskEndVertex(MX_FIN_t fin) { return FinVertices(fin).back(); }

bool FinAskOrientedCurve(MX_FIN_t fin) {
  // The kernel call needs a place for the curve, but only the logical value it returns is passed
  // on.
  MX_CURVE_t curve = MX_ENTITY_null;
  return ResultOf<MX_LOGICAL_t>(MX_FIN_ask_oriented_curve, fin, &curve);
}

MX_BODY_t EdgeAskBody(MX_EDGE_t edge) { return ResultOf<MX_BODY_t>(MX_EDGE_ask_body, edge); }
KernelIntArray EdgeAskFaces(MX_EDGE_t edge) { return ArrayOf(MX_EDGE_ask_faces, edge); }

std::array<MX_VERTEX_t, 2> EdgeAskVertices(MX_EDGE_t edge) {
  std::array<MX_VERTEX_t, 2> vertices{};
  ThrowIfFailed(MX_EDGE_ask_vertices(edge, vertices.data()));
  return vertices;
}

MX_VERTEX_t EdgeAskOtherVertex(MX_VERTEX_t vertex, MX_EDGE_t edge) {
  const auto [start, end] = EdgeAskVertices(edge);
  // On a closed edge, where start and end are the same vertex, the answer is that vertex itself. A
  // vertex that is not on the edge gives null.
  if (vertex == start) return end;
  return vertex == end ? start : MX_ENTITY_null;
}

bool EdgeIsType3701(MX_EDGE_t edge) { return ResultOf<bool>(Edge::IsType3701, edge); }

MX_CURVE_t EdgeAskCurveAny(MX_EDGE_t edge) {
  auto curve = ResultOf<MX_CURVE_t>(Edge::AskCurveNominal, edge);
  // Only a missing nominal curve leads on to the oriented one. A failure of the first query throws
  // and does not fall through.
  if (curve == MX_ENTITY_null) ThrowIfFailed(Edge::AskOrientedCurve(edge, curve));
  return curve;
}

bool EdgeAskOrientedCurve(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  const int code = MX_EDGE_ask_oriented_curve(edge, &curve, &sense);
  // A failure that is tolerated is answered as if the curve ran along with the edge, so here true
  // does not prove that the sense is known.
  if (code != MX_ERROR_none && ToleratesUnknownSense()) return true;
  ThrowIfFailed(code);
  return sense;
}

std::pair<MX_VERTEX_t, MX_EDGE_t> EdgeImprintPoint(MX_EDGE_t edge, MX_POINT_t point) {
  std::pair<MX_VERTEX_t, MX_EDGE_t> made;
  const int code = Edge::ImprintPointRaw(edge, point, made.first, made.second);
  // The pair returned is a fresh one with both tags null, whatever the failed call may have
  // written to `made`. Callers within an operation have to test for null before they use the
  // vertex or the edge.
  if (code != MX_ERROR_none && ToleratesFailedImprint()) return {};
  ThrowIfFailed(code);
  return made;
}

KernelIntArray VertexAskOrientedEdges(MX_VERTEX_t vertex, KernelArray<MX_LOGICAL_t>* endsHere) {
  KernelIntArray edges;
  KernelArray<MX_LOGICAL_t> senses;
  ThrowIfFailed(
      MX_VERTEX_ask_oriented_edges(vertex, edges.CountOut(), edges.DataOut(), senses.DataOut()));
  // The kernel gives one count for two parallel arrays, and it goes to `edges`. The senses need it
  // set by hand before they are moved out, or their holder would not know its length.
  senses.SetCount(edges.Count());
  if (endsHere) *endsHere = std::move(senses);
  return edges;
}

int VertexAskOrientedEdgesCount(MX_VERTEX_t vertex) {
  int count = 0;
  // With null for both arrays the kernel reports the count alone, so there is no array to free.
  ThrowIfFailed(MX_VERTEX_ask_oriented_edges(vertex, &count, nullptr, nullptr));
  return count;
}

MX_POINT_t VertexAskPoint(MX_VERTEX_t vertex) {
  return ResultOf<MX_POINT_t>(Vertex::AskPoint, vertex);
}

double VertexAskPrecision(MX_VERTEX_t vertex) {
  return ResultOf<double>(Vertex::AskPrecision, vertex);
}

int EntityAskIdentifier(MX_ENTITY_t entity) {
  int identifier = 0;
  // The code is dropped, so a failure that writes nothing returns the 0 set above. The same holds
  // for the face count, the fin's edge and the first fin below.
  MX_ENTITY_ask_identifier(entity, &identifier);
  return identifier;
}

bool IsFace(MX_ENTITY_t tag) {
  // The test for null comes first, so the class is asked only of a tag that is set.
  return tag != MX_ENTITY_null && Common::AskEntityClass(tag) == MX_CLASS_face;
}

int BodyAskFacesCount(MX_BODY_t body) {
  int count = 0;
  ToMXApi::Body::CountFaces(body, count);
  return count;
}

// FinVertices passes this result straight to EdgeAskVertices, which does check its code, so a fin
// whose edge cannot be found is first noticed there.
MX_EDGE_t FinAskEdgeOrZero(MX_FIN_t fin) {
  MX_EDGE_t edge = MX_ENTITY_null;
  Fin::AskEdge(fin, edge);
  return edge;
}

MX_FIN_t EdgeAskFirstFin(MX_EDGE_t edge) {
  MX_FIN_t fin = MX_ENTITY_null;
  Edge::AskFirstFin(edge, fin);
  return fin;
}

}  // namespace mendrix::MXCall
