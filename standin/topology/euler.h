// Euler operations: the smallest edits that take consistent topology to consistent topology. They
// test no geometry, what they make is bare, and they announce their splits and merges. Each refuses
// topology that it does not fit. vormel/euler.h gives the contracts in full.
#pragma once

#include "topology/handles.h"

namespace standin {

// Refuses topology that an edit does not fit.
inline void RequireFit(bool fits, Tag entity) { Require(fits, MX_ERROR_unsuitable_entity, entity); }

// A place where a loop passes a vertex: the end of a fin, or an isolated loop's vertex.
struct LoopCorner {
  Loop loop;
  Fin arriving;  // null in an isolated loop

  static LoopCorner After(Fin fin) { return {fin.Loop(), fin}; }
  static LoopCorner Before(Fin fin) { return After(fin.Previous()); }
  standin::Vertex Vertex() const { return arriving ? arriving.End() : loop.IsolatedVertex(); }
};

struct VertexAndEdge {
  Vertex vertex;
  Edge edge;
};

struct FaceAndEdge {
  Face face;
  Edge edge;
};

// Edges and vertices

// The new edge has the same direction and lies at the given end; it is null for a ring.
VertexAndEdge SplitEdge(Edge edge, bool newAtEnd);

// Extends `edge` over the other edge at the vertex, along its curves as far as they reach.
void MergeEdges(Vertex vertex, Edge edge);

// Deletes an open edge and one of its vertices, which merges into the other.
void CollapseEdge(Edge edge, Vertex absorbed);

// An edge from the corner into the face, to a new vertex.
VertexAndEdge MakeSpur(LoopCorner corner);
void KillSpur(Vertex tip);

// Loops and faces

// An edge from one corner of a loop to another. The new face takes the fins after `from` up to
// `to`, and the edge's negative fin.
FaceAndEdge SplitFace(LoopCorner from, LoopCorner to);

// An edge from a corner of one loop to a corner of another in the same face, which is deleted.
Edge JoinLoops(LoopCorner from, LoopCorner to);

// Deletes an edge with both fins in one loop, and returns the new loop: the part at the given end.
Loop SplitLoop(Edge edge, bool newAtEnd);

// Deletes the edge of `fin`, whose mate is in another loop. The fin's loop goes into the mate's,
// and its face into the mate's face if that is another. A ring takes both its loops along.
void RemoveEdgeAndMerge(Fin fin);

// A ring edge in the face, with a new face inside that has its positive fin.
FaceAndEdge MakeRingFace(Face face);

// With a new vertex.
Loop MakeVertexLoop(Face face);
void KillVertexLoop(Loop loop);

// Narrow places

void CloseZip(Edge kept, Edge absorbed);
VertexAndEdge OpenZip(Edge edge, Fin fin);
void Unslit(Face face, Edge kept);

}  // namespace standin
