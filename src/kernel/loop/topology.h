// What a loop consists of and what kind it is. Vectors are in loop order. Outputs are reset first.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Loop {

// A failure leaves the output as it was.
int AskFace(MX_LOOP_t loop, MX_FACE_t& face);
int AskSurf(MX_LOOP_t loop, MX_SURF_t& surf);
// The other loops of its face.
int AskSiblingLoops(MX_LOOP_t loop, std::vector<int>& loops);

int AskFirstFin(MX_LOOP_t loop, MX_FIN_t& fin);
int CountFins(MX_LOOP_t loop, int& count);
int AskFinsVector(MX_LOOP_t loop, std::vector<int>& fins);
// Each fin once, from `fin` round to the one before it; MX_ERROR_unsuitable_entity when the fin
// is not in the loop.
int AskFinsFrom(MX_LOOP_t loop, MX_FIN_t fin, std::vector<int>& fins);
int AskEdgesVector(MX_LOOP_t loop, std::vector<int>& edges);
int AskVerticesVector(MX_LOOP_t loop, std::vector<int>& vertices);
int AskFinsSet(const std::set<int>& loops, std::set<int>& fins);
int AskFinsOfLoopsVector(const std::vector<int>& loops, std::vector<int>& fins);

// The fins that start or end at the vertex; one that arrives is followed by the one that leaves.
int AskFinsAtVertexInOrder(MX_LOOP_t loop, MX_VERTEX_t vertex, std::vector<int>& fins);
int AskFinsEndingAt(MX_LOOP_t loop, MX_VERTEX_t vertex, std::vector<int>& fins);
// Ascending.
int AskCommonVertices(MX_LOOP_t first, MX_LOOP_t second, std::vector<int>& vertices);

// An MX_LOOP_type_t, which is MX_LOOP_type_unknown after a failure. The second always returns
// MX_ERROR_none.
int AskType(MX_LOOP_t loop, int& type);
int AskTypesVector(const std::vector<int>& loops, std::vector<int>& types);
int IsType5410(MX_LOOP_t loop, bool& isLoneVertex);
int IsType5412(MX_LOOP_t loop, bool& isOuter);
int IsType5413(MX_LOOP_t loop, bool& isInner);
int IsIsolated(MX_LOOP_t loop, bool& isolated);
// Whether it has edges and each has one face on both sides, as Edge::IsLaminar tests.
int AreAllEdgesLaminar(MX_LOOP_t loop, bool& all);

}  // namespace mendrix::ToMXApi::Loop
