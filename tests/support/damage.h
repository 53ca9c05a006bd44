// Ways to break a sound body, one line each.
#pragma once

#include <vector>

#include "support/builders.h"
#include "support/queries.h"

namespace support {

// Moves the vertex and nothing else.
void DisplaceVertex(MX_VERTEX_t vertex, MX_VECTOR_t shift);

// The curve of an edge or fin runs the wrong way, lies elsewhere, or is gone.
void ReverseCurve(MX_TOPOL_t edgeOrFin);
void ShiftCurve(MX_EDGE_t edge, MX_VECTOR_t shift);
// Gives a straight edge the line from its other vertex to a point `shift` away from `vertex`.
void BendLineEnd(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VECTOR_t shift);
void RemoveGeometry(MX_TOPOL_t topol);  // of a vertex, fin or face too
// Puts the curve on the edge in place of its geometry, running with the edge or against it.
void ReplaceCurve(MX_EDGE_t edge, MX_CURVE_t curve, MX_LOGICAL_t sense = true);
// Puts a rigidly moved copy of the face's surface in its place, with the same sense, and leaves
// its edges and vertices where they were; every face on the old surface moves with it. The curves
// that the faces' fins have on the old surface stay on it, unless `finCurvesToo`: then they move
// with the surface, as the boundary of a face that was written off its place does.
void MoveSurface(MX_FACE_t face, MX_TRANSF_t transform, bool finCurvesToo = false);
void TiltSurface(MX_FACE_t face, MX_AXIS_t axis, double angle, bool finCurvesToo = false);
void ShiftSurface(MX_FACE_t face, MX_VECTOR_t shift, bool finCurvesToo = false);

// Moves the surface of the edge's last face by `gap` along that face's normal at the middle of the
// edge, so that the two faces lie apart along it and the edge is on the first alone.
void PullApart(MX_EDGE_t edge, double gap);

// Puts a B-surface of the face's surface in its place, moved by `distance` along the face's
// normal at its first edge, and leaves its edges and vertices where they were. False, and the face
// as it was, where the kernel makes no spline of the surface.
bool GiveSplineOff(MX_FACE_t face, double distance);

// Exchanges the positions of the two ends of the loop's first edge and straightens the edges at
// them, so that the edges before and after it cross. For a convex loop of four or more edges.
void CrossLoop(MX_LOOP_t loop);

// Makes the block's edge along the x axis tolerant to 1e-5 and gives it the nominal curve through
// the points, turned to run from its start, with the block's nominal curves switched on. Returns
// the edge.
MX_EDGE_t WithNominal(MX_BODY_t block, Polygon along);

void ReverseLoop(MX_LOOP_t loop);
// Turns the face's normal over, and its loops with it, and leaves its neighbours as they are.
void ReverseFace(MX_FACE_t face);
void TurnInsideOut(MX_BODY_t body);

// These four leave a body with straight edges and planar faces valid, but with a tiny feature.

// Splits a piece of that length off the end of the edge, and returns it.
MX_EDGE_t AddShortEdge(MX_EDGE_t edge, double length);

// Splits pieces of the given lengths off the edge, `offset` before its end, and returns them in
// order along the edge: a chain of short edges. The rest of the edge keeps its tag.
std::vector<MX_EDGE_t> AddShortEdges(MX_EDGE_t edge, const std::vector<double>& lengths,
                                     double offset);

// Cuts a strip of that width off the fin's face, along the fin, and returns the strip.
MX_FACE_t AddSliver(MX_FIN_t fin, double width);

// Gives the face of `fin` a thin triangular spike that points out of it, from the middle of the
// fin's edge. That edge must be laminar, or lie between faces in one plane. Returns the tip.
MX_VERTEX_t AddSpike(MX_FIN_t fin, double width, double length);

// Cuts off the corner where three edges meet by a plane through the points at `side` / sqrt(2)
// along each: at a corner of a block, an equilateral triangle of that side. Returns it.
MX_FACE_t AddCornerFace(MX_VERTEX_t corner, double side);

// One sheet for each face of the body, which stays as it is. Each is moved by half the gap along
// its normal, so that neighbours lie up to `gap` apart.
std::vector<MX_BODY_t> Explode(MX_BODY_t body, double gap = 0);

}  // namespace support
