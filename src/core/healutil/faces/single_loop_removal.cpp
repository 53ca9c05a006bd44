/*
 * Passes the fins of a face's only loop to a LoopChainWalker in loop order and returns what its
 * Finish decides. A face with no loop or several is turned away before a walker exists, and a
 * failed query returns before Finish is called.
 */
#include "core/healutil/faces/single_loop_removal.h"

#include <vormel/errors.h>

#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"

namespace mendrix {

LoopChainWalker::Outcome CollectFaceLoopFins(MX_FACE_t face, double tolerance,
                                             std::vector<int>* keptEdges) {
  using namespace ToMXApi;
  using Outcome = LoopChainWalker::Outcome;
  std::vector<int> loops;
  if (Face::AskLoopsVector(face, loops) != MX_ERROR_none) return Outcome::kFailed;
  if (loops.size() != 1 || loops.front() == 0) return Outcome::kNotQualified;
  int finCount = 0;
  MX_FIN_t fin = 0;
  if (Loop::CountFins(loops.front(), finCount) != MX_ERROR_none ||
      (finCount > 0 && Loop::AskFirstFin(loops.front(), fin) != MX_ERROR_none))
    return Outcome::kFailed;
  LoopChainWalker walker(face, tolerance);
  for (int i = 0; i < finCount; ++i) {
    walker.VisitFin(fin);
    // No step follows the last fin, so the walk does not come round to the first again.
    if (i + 1 < finCount && Fin::AskNextInLoop(fin, fin) != MX_ERROR_none) return Outcome::kFailed;
  }
  return walker.Finish(keptEdges);
}

}  // namespace mendrix
