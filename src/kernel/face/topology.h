// The loops, fins, edges and vertices of one face. The kernel lists an edge once per fin, so a seam
// comes twice. Outputs are reset first unless a function says otherwise.
#pragma once

#include <list>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Face {

int CountLoops(MX_FACE_t face, int& count);
int CountEdges(MX_FACE_t face, int& count);
int CountVertices(MX_FACE_t face, int& count);
// Those that do not have exactly one fin.
int CountEdgesNotOfType3701(MX_FACE_t face, int& count);

// A loop that cannot be tested is kept.
struct LoopFilter {
  bool skipIsolated = false;
  bool skipLaminar = false;  // loops that pass Loop::AreAllEdgesLaminar
};
int AskLoopsVector(MX_FACE_t face, std::vector<int>& loops, LoopFilter filter = {});
int AskLoopsSetCleared(MX_FACE_t face, std::set<int>& loops);
// The loops that are a lone vertex.
int AskLoopsOfType(MX_FACE_t face, std::vector<int>& loops);
// MX_ERROR_no_unique_answer unless there is exactly one.
int AskOnlyLoop(MX_FACE_t face, MX_LOOP_t& loop);
// 0 for a band. A failure leaves the output as it was.
int FindOuterLoop(MX_FACE_t face, MX_LOOP_t& loop);

int AskFinsVector(MX_FACE_t face, std::vector<int>& fins);
int AskFinsSet(MX_FACE_t face, std::set<int>& fins);

int AskEdgesVector(MX_FACE_t face, std::vector<int>& edges);
int AskEdgesSet(MX_FACE_t face, std::set<int>& edges, Existing existing = Existing::kClear);
// Loop by loop, each in its order.
int AskLoopEdgesVector(MX_FACE_t face, std::vector<int>& edges);
// Those with exactly one fin.
int AskEdgesOfType3701(MX_FACE_t face, std::vector<int>& edges);
// MX_ERROR_unsuitable_entity, with the output as it was, unless there is exactly one.
int AskOnlyEdge(MX_FACE_t face, MX_EDGE_t& edge);
// Its own edges and all others at its vertices.
int AskEdgesAtVerticesSet(MX_FACE_t face, std::set<int>& edges);

int AskVerticesVector(MX_FACE_t face, std::vector<int>& vertices);
int AskVerticesSet(MX_FACE_t face, std::set<int>& vertices);
int AskVerticesList(MX_FACE_t face, std::list<int>& vertices);
// Appends; a vertex without a position empties the vector.
int AskVertexPositions(MX_FACE_t face, std::vector<MX_VECTOR_t>& positions);

}  // namespace mendrix::ToMXApi::Face
