// The low-level edits that all others are made of. Each keeps both ends of the links that it
// touches in step, but none keeps the body valid: the caller completes the job, and ends with
// RebuildRegions (topology/regions.h) if it changed what is connected to what.
//
// Whatever is made is bare. Killing topology deletes the geometry that only it used. Only the edits
// that say so announce events (model/events.h).
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

// Making

// With its outside region and no shell.
Body MakeBody(MX_BODY_type_t type);
Region MakeRegion(Body body, bool solid);
Shell MakeShell(Region region);

// Null shells are left for RebuildRegions to fill in.
Face MakeFace(Body body, Shell back = {}, Shell front = {});

// A bare face in the shells of `original`, announced as split from it.
Face MakeFaceBeside(Face original);

// Without fins or vertex.
Loop MakeLoop(Face face);
Loop MakeIsolatedLoop(Face face, Vertex vertex);
Vertex MakeVertex(Body body);

// Both vertices are null for a ring.
Edge MakeEdge(Body body, Vertex start, Vertex end);

// In no loop as yet.
Fin MakeFin(Edge edge, bool positive);

// Linking

// Makes these the fins of the loop, in this order, and ends its isolation if there are any. Fins
// may come from other loops; the caller sets the fins of those too, or kills them with
// KillEmptiedLoop, and finds a place for the fins that this loop loses.
void SetFins(Loop loop, std::span<const Fin> fins);

// For a fin that is in no loop.
void InsertFinAfter(Fin place, Fin fin);
void InsertFinBefore(Fin place, Fin fin);

// Takes the fin out of its loop, if it is in one.
void UnlinkFin(Fin fin);

// For a loop without fins; null ends its isolation.
void SetIsolatedVertex(Loop loop, Vertex vertex);

void SetVertices(Edge edge, Vertex start, Vertex end);
void SetVertex(EdgeEnd end, Vertex vertex);

// The fin keeps its loop and its curve.
void MoveFin(Fin fin, Edge edge, bool positive);
void MoveLoop(Loop loop, Face face);
void MoveShell(Shell shell, Region region);
void SetShell(FaceSide side, Shell shell);
void SetShell(Edge wireEdge, Shell shell);
void SetShell(Vertex acorn, Shell shell);
void SetSolid(Region region, bool solid);
void SetType(Body body, MX_BODY_type_t type);

// Moves faces, with their edges and vertices, and further edges and vertices to another body, tags
// intact. Nothing that stays behind may use what moves. They arrive in no shell.
void MoveToBody(Body target, std::span<const Face> faces, std::span<const Edge> edges = {},
                std::span<const Vertex> vertices = {});

// Moves all of `absorbed` into `survivor`, tags intact, and ends it. The shells of its outside
// region go to `region`, by default the survivor's outside. Announced.
void AbsorbBody(Body survivor, Body absorbed, Region region = {});

// Joining

// All that used `absorbed` now uses `survivor`, which keeps its point and precision. Announced, and
// harmless if both are one.
void JoinVertices(Vertex survivor, Vertex absorbed);

// `survivor` takes the fins of `absorbed`, and their ends are joined. A tolerant survivor takes the
// larger precision; on an exact one with a curve the fins lose their SP-curves. Announced. Refuses
// a ring with an open edge.
void JoinEdges(Edge survivor, Edge absorbed, bool sameDirection);

// Reversing; none of these changes a shape

// Swaps the ends, the signs of the fins and the senses of the edge's curves.
void ReverseEdge(Edge edge);
void ReverseLoop(Loop loop);

// Turns the normal over and reverses the loops. Each side stays in its shell if the face is
// `kInPlace`; with `kSwappingSides` the front stays the front, so the material changes sides.
enum class FaceReversal { kInPlace, kSwappingSides };
void ReverseFace(Face face, FaceReversal reversal = FaceReversal::kInPlace);

// Killing

// Unlinks the fin from its loop and its edge, both of which stay.
void KillFin(Fin fin);

// With its fins; its vertices and the loops stay.
void KillEdge(Edge edge);

// For a vertex without edges; the loops that are isolated at it go too.
void KillVertex(Vertex vertex);

// With its fins; their edges stay, and so does an isolated vertex.
void KillLoop(Loop loop);

// For a loop whose fins SetFins has given to other loops.
void KillEmptiedLoop(Loop loop);

// With its loops and fins.
void KillFace(Face face);

// As KillFace, and then the face's edges and vertices that are left without any use.
void KillFaceAndBoundary(Face face);

// For a shell that nothing names, and a region whose shells are all such.
void KillShell(Shell shell);
void KillRegion(Region region);

// With everything in it.
void KillBody(Body body);

}  // namespace standin
