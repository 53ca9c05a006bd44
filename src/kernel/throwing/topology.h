// Queries of entities and topology that return their result and throw mnd_unexpected when the
// kernel fails.
#pragma once

#include <array>
#include <utility>

#include <vormel/body.h>
#include <vormel/topology.h>

#include "kernel/kernel_array.h"
#include "kernel/unexpected.h"

namespace mendrix::MXCall {

// Throws mnd_unexpected carrying MX_ERROR_none if the thread has a last error.
void ThreadAskLastError();

// 0 for the null tag.
MX_CLASS_t EntityAskClassChecked(MX_ENTITY_t entity);
MX_BODY_type_t BodyAskType(MX_BODY_t body);

KernelIntArray FaceAskEdges(MX_FACE_t face);
MX_SURF_t FaceAskSurf(MX_FACE_t face);
// Whether one of its edges has a single fin.
bool FaceHasEdgeOfType3701(MX_FACE_t face);

MX_LOOP_t FinAskLoop(MX_FIN_t fin);
MX_FIN_t FinAskNextInLoop(MX_FIN_t fin);
MX_FIN_t FinAskPreviousInLoop(MX_FIN_t fin);
MX_FIN_type_t FinAskType(MX_FIN_t fin);
// In the fin's own direction.
MX_VERTEX_t FinAskStartVertex(MX_FIN_t fin);
MX_VERTEX_t FinAskEndVertex(MX_FIN_t fin);
// Only the sense of the curve.
bool FinAskOrientedCurve(MX_FIN_t fin);

MX_BODY_t EdgeAskBody(MX_EDGE_t edge);
KernelIntArray EdgeAskFaces(MX_EDGE_t edge);
std::array<MX_VERTEX_t, 2> EdgeAskVertices(MX_EDGE_t edge);
// 0 if the vertex is no end of the edge.
MX_VERTEX_t EdgeAskOtherVertex(MX_VERTEX_t vertex, MX_EDGE_t edge);
// Whether it has a single fin.
bool EdgeIsType3701(MX_EDGE_t edge);
// The nominal curve, else the oriented one.
MX_CURVE_t EdgeAskCurveAny(MX_EDGE_t edge);
// Only the sense of the curve. From release 31.1.3 a failure gives true and does not throw; where
// no operation runs, it throws.
bool EdgeAskOrientedCurve(MX_EDGE_t edge);
// The new vertex and edge. From release 32.0.7 a failure gives null tags and does not throw; where
// no operation runs, it throws.
std::pair<MX_VERTEX_t, MX_EDGE_t> EdgeImprintPoint(MX_EDGE_t edge, MX_POINT_t point);

// `endsHere` tells for each edge whether the vertex is its end or its start.
KernelIntArray VertexAskOrientedEdges(MX_VERTEX_t vertex,
                                      KernelArray<MX_LOGICAL_t>* endsHere = nullptr);
int VertexAskOrientedEdgesCount(MX_VERTEX_t vertex);
MX_POINT_t VertexAskPoint(MX_VERTEX_t vertex);
double VertexAskPrecision(MX_VERTEX_t vertex);

// These do not throw: a failure gives 0 or false.

int EntityAskIdentifier(MX_ENTITY_t entity);
bool IsFace(MX_ENTITY_t tag);
int BodyAskFacesCount(MX_BODY_t body);
MX_EDGE_t FinAskEdgeOrZero(MX_FIN_t fin);
MX_FIN_t EdgeAskFirstFin(MX_EDGE_t edge);

}  // namespace mendrix::MXCall
