// Euler operations on loops, and closing the gaps between their fin curves.
#pragma once

#include <vector>

#include <vormel/precision.h>

namespace mendrix::ToMXApi::Loop {

int EulerDeleteIsolated(MX_LOOP_t loop);
int EulerTransfer(MX_LOOP_t loop, MX_FACE_t face);
// The new edge joins the end vertices of the fins; the new face takes those after `from` through
// `to`.
int EulerMakeEdgeFace(MX_LOOP_t loop, MX_FIN_t from, MX_FIN_t to, MX_FACE_t& newFace,
                      MX_EDGE_t& newEdge);
// Both join two loops by an edge between the end vertices of the fins.
int EulerDeleteMakeEdge(MX_LOOP_t firstLoop, MX_FIN_t firstFin, MX_LOOP_t secondLoop,
                        MX_FIN_t secondFin, MX_EDGE_t& newEdge);
int DeleteMakeEdge(MX_FIN_t first, MX_FIN_t second, MX_EDGE_t& newEdge);
// Deletes the loop's ring edge with the loops on both its sides.
int DeleteRingLoop(MX_LOOP_t loop);

struct GapClosing {
  bool thorough = false;
  MX_GAP_MODE_t mode = MX_GAP_MODE_model_space;
  double tolerance = 1e-6;  // read only by the modes in parameter space
  bool useMark = false;     // roll a failure back
};

// Appends the entities that the kernel returns.
int CloseGaps(MX_LOOP_t loop, const GapClosing& how, std::vector<int>* returned = nullptr);
// In model space. On success `remaining` is replaced by the fins at the gaps that are left.
int CloseGapsDefault(MX_LOOP_t loop, std::vector<int>& remaining);

}  // namespace mendrix::ToMXApi::Loop
