// The fins of an edge. Outputs are reset first unless a function says otherwise.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int CountFins(MX_EDGE_t edge, int& count);
int AskFirstFin(MX_EDGE_t edge, MX_FIN_t& fin);
int AskFinsVector(MX_EDGE_t edge, std::vector<int>& fins);
int AskFinsSet(MX_EDGE_t edge, std::set<int>& fins);
// Both vectors are empty after a failure.
int AskFinsAndSenses(MX_EDGE_t edge, std::vector<int>& fins, std::vector<bool>& positive);

// Appends.
int AskFinsOnFace(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins);
int AskFinsOnFaceVector(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins);
int AskFinsNotOnFace(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins);

// These two give MX_ERROR_no_unique_answer unless there is exactly one such fin.
int AskFinOnFaceRaw(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin);
int AskFinNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin);

// The first positive fin, or else the first fin.
int AskPositiveFin(MX_EDGE_t edge, MX_FIN_t& fin, bool& positive);
// 10 unless exactly one fin has the sense.
int AskFinWithSense(MX_EDGE_t edge, bool positive, MX_FIN_t& fin);
// The edge's fin on the face, with its sense; for a seam the positive fin, and the negative one in
// `second`. 10 when the face has no fin of the edge, or two of one sense.
int AskFinOnFaceWithSense(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin, MX_FIN_t& second,
                          bool& positive);
// 10 unless the edge has exactly one fin.
int AskOnlyFinSense(MX_EDGE_t edge, MX_FIN_t& fin, bool& positive);
// 10 unless the edge has exactly two fins, of opposite senses.
int AskTwoFinsSenses(MX_EDGE_t edge, MX_FIN_t& positiveFin, MX_FIN_t& negativeFin);

}  // namespace mendrix::ToMXApi::Edge
