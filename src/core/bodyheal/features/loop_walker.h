// Walks the fins of one loop of a sheet face with a length limit and a turn-angle limit: whether
// the loop is small, and the replacement of runs of short, nearly straight fins by one curve.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The walker's own result codes; the others are the kernel's.
inline constexpr int kLoopWalkNoVertices = 90000;
inline constexpr int kLoopWalkRingEdge = 90001;
inline constexpr int kLoopWalkShortWholeLoopRun = 90004;
inline constexpr int kLoopWalkBadRunCurve = 90005;
inline constexpr int kLoopWalkNotSPCurve = 90007;
inline constexpr int kLoopWalkNotBCurve = 90008;

class LoopWalker {
 public:
  LoopWalker(MX_LOOP_t loop, double lengthLimit, double angleLimit);

  // Small: no edge longer than the length limit, and together shorter than twice it.
  int IsSmallLoop(bool& small);
  int SmoothShortFinRuns();

  void CollectShortFinRuns(std::vector<std::vector<int>>& runs);
  void FinTurnAngle(MX_FIN_t fin, MX_FIN_t previous, double& angle);
  int SplitWholeLoopRun();
  int ReplaceShortFinRuns();
  int BuildRunCurve(const std::vector<int>& run, MX_CURVE_t& curve);
  int MakeRunSPCurve(const std::vector<MX_VECTOR_t>& points, int count, MX_CURVE_t& curve);
  int MakeRunSPCurveOnPeriodicSurf(const std::vector<MX_VECTOR_t>& points, int count,
                                   MX_CURVE_t& curve);
  int MakeInterpolatingBCurve(const std::vector<MX_VECTOR_t>& points, int count, MX_CURVE_t& curve);
  int ApplyRunCurve(const std::vector<int>& run, MX_CURVE_t curve);
  int MakeFinEdgeTolerant(MX_FIN_t fin);

  const std::vector<std::vector<int>>& Runs() const { return runs_; }

 private:
  MX_SURF_t FaceSurf() const;

  MX_LOOP_t loop_;
  double lengthLimit_;
  double angleLimit_;
  std::vector<std::vector<int>> runs_;
};

// Each vertex named by an edge fault 13818 of the body gets, as its precision, its largest
// distance from the curves of its edges.
int SetVertexPrecisionsFromEdgeFaults(MX_BODY_t body);
int SetVertexPrecisionToCurves(MX_VERTEX_t vertex);

}  // namespace mendrix
