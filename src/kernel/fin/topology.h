// A fin's edge, loop, face and neighbours. Outputs are reset first unless a function says
// otherwise.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/surf/isoparams.h"

namespace mendrix::ToMXApi::Fin {

int IsFin(MX_ENTITY_t tag, bool& isFin);
int AskEdge(MX_FIN_t fin, MX_EDGE_t& edge);
int AskFace(MX_FIN_t fin, MX_FACE_t& face);
// The fin itself on an edge with one fin.
int AskNextOfEdge(MX_FIN_t fin, MX_FIN_t& next);
int AskEdgesVector(const std::vector<int>& fins, std::vector<int>& edges);

// In these a failure leaves the output as it was. The type is an MX_FIN_type_t.
int AskLoop(MX_FIN_t fin, MX_LOOP_t& loop);
int AskType(MX_FIN_t fin, int& type);
int AskNextInLoop(MX_FIN_t fin, MX_FIN_t& next);
int AskPreviousInLoop(MX_FIN_t fin, MX_FIN_t& previous);
int AskNextOrPrevious(MX_FIN_t fin, bool wantNext, MX_FIN_t& neighbour);
int IsPositive(MX_FIN_t fin, MX_LOGICAL_t& positive);

// A positive fin runs from its edge's start to its end.
int IsPositiveBool(MX_FIN_t fin, bool& positive);

// On the high u and the low v side, whether the fin's sense differs from `direction`; on any other,
// whether it equals it. A fin whose sense cannot be asked counts as positive.
bool IsSenseMatch(MX_FIN_t fin, bool direction, Surf::Side side);

int AskSurf(MX_FIN_t fin, MX_SURF_t& surf);
int AskOrientedSurf(MX_FIN_t fin, MX_SURF_t& surf, bool& orientation);

// The exact precision after a failure. The second gives a vertex's if the position is within it.
int AskEdgePrecision(MX_FIN_t fin, double& precision);
int AskEdgePrecisionValue(MX_FIN_t fin, const MX_VECTOR_t& position, double& precision);

int IsEdgeType3701(MX_FIN_t fin, bool& edgeHasOneFin);
int IsEdgeFinsType3650(MX_FIN_t fin, bool& edgeHasTwoVertices);

}  // namespace mendrix::ToMXApi::Fin
