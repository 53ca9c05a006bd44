// Cutting one face of a periodic surface so that it no longer wraps around the surface: at the
// seam, at the half-period line, or by moving the seam away from the face.
#pragma once

#include <array>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Whether a cut is needed at a direction's seam and at its half-period line.
struct SeamCuts {
  bool seam = false;
  bool half = false;
};

// Works on one face at a time; owns no kernel entity.
class PeriodicFaceSplitter {
 public:
  PeriodicFaceSplitter(MX_FACE_t face, int version, double tolerance);

  // 0 when done, -1 when the face has no surface or it is periodic in neither direction, else the
  // code of the failed surface query. When both pointers are given the pieces are returned in an
  // array from MX_MEMORY_alloc, which the caller frees.
  int Split(int method, int conceal, int* count, int** faces);

  // Whether the face interval [a, b] reaches across p0, the start of the period [p0, p1]. `near`
  // says that it does so by less than a hundredth of the period on one side.
  bool CrossesSeam(double p0, double p1, double a, double b, bool* near = nullptr) const;
  void SplitInDirection(std::vector<int>& out, MX_FACE_t face, bool isU, int method);
  // Whether the cut made edges; appends the new faces and then the face itself.
  bool SplitAtParam(MX_FACE_t face, double t, bool isU, std::vector<int>& out);
  // Gives old seam edges of the face an exact seam line. False only when no line can be made.
  bool RepairSeamEdges(MX_FACE_t face, double t, bool isU, int edgeCount, const int* edges,
                       const std::set<int>& edgesBefore);
  // Whether the fin's curve could be read; `onSeam` when it is a straight line along the seam.
  bool IsFinCurveOnSeamLine(MX_FIN_t fin, bool isU, double t, bool& onSeam);
  bool MakeSeamLine(MX_FACE_t face, double t, bool isU, bool forward, MX_CURVE_t& curve);
  void RemoveNarrowRegionsAtVertex(MX_VERTEX_t vertex);

  // Moving the u seam away from the face instead of cutting it.
  bool ConcealSeam(MX_FACE_t face, double tolerance, bool onlyHalf, bool nearHalf, bool& moved);
  // 0: the seam cannot be moved; 1: the fin curves keep their parameters (B-surfaces); 2: they
  // are shifted with the seam. False when a query fails.
  bool ChooseConcealMode(MX_FACE_t face, MX_SURF_t surf, double tolerance, int& mode);
  bool MakeShiftedSurface(MX_SURF_t surf, MX_CLASS_t surfClass, bool isU, double amount,
                          MX_SURF_t& moved);
  bool ReattachFinCurves(MX_FACE_t face, MX_SURF_t newSurf, const MX_UVBOX_t& oldBox, double shift,
                         bool isU, int mode);
  bool MakeShiftedSPCurve(MX_CURVE_t curve, MX_SURF_t newSurf, double shift, bool isU,
                          MX_INTERVAL_t range, bool reverse, MX_CURVE_t& out);

  // The pieces that a cut would leave narrow on the surface.
  bool CountNarrowPieces(MX_FACE_t face, MX_SURF_t surf, const MX_UVBOX_t& faceBox,
                         const MX_UVBOX_t& surfBox, SeamCuts u, SeamCuts v, double tolerance,
                         int& count);
  bool NarrowPieceBoxes(MX_SURF_t surf, const MX_UVBOX_t& faceBox, const MX_UVBOX_t& surfBox,
                        SeamCuts u, SeamCuts v, double tolerance, int& count,
                        std::array<MX_UVBOX_t, 9>& boxes);
  static bool SplitIntervals(MX_INTERVAL_t faceRange, MX_INTERVAL_t surfRange, bool seam, bool half,
                             int& count, std::array<MX_INTERVAL_t, 3>& intervals);
  void FixNarrowPieces(const std::vector<int>& faces, MX_SURF_t surf, double tolerance);
  bool RemoveSliverPiece(MX_FACE_t face, double width, bool& removed);

  double factor;
  int version;
  MX_FACE_t face;
  double tolerance;
};

// A copy of the sphere turned about `axis` (a unit vector) by `angle` radians.
bool RotateSphereAboutAxis(MX_SURF_t sphere, const MX_VECTOR_t& axis, double angle,
                           MX_SURF_t& rotated);

}  // namespace mendrix
