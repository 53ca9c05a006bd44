// Replacing a face's surface, or an edge's, fin's or nominal curve, only where the result is sound.
// Every failure leaves the face or edge with its old geometry.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct FaceSurfReplacement {
  bool optimiseVertices = false;  // first optimise the precisions of the face's vertices
  bool deleteOnFailure = false;   // the new surface, on every failure but an accepted kFaultyFaces
  bool useSecondTolerance = false;
  double secondTolerance = 0.0;  // in place of the tolerance, if used
  // A result whose faces then fail the kernel's check is kept, and counts as success.
  bool acceptFaultyFaces = false;
  bool noSecondAttempt = false;  // with acceptFaultyFaces: offer no curves for the edges
  // Edges that must stay smooth within the angle (radians). Replaced by what became of them.
  std::vector<int>* smoothEdges = nullptr;
  double smoothAngle = 0.0;
  bool mergeFaces = false;   // with neighbours that lie on the same surface
  bool testClashes = false;  // between the changed faces and the others
  bool noGroups = false;     // send the edges one by one; see ToMXApi::Face::ChangeWithOptions
};

// Gives the face the surface, `sameSense` when the face's normal is to agree with the surface's.
// The code is always written: 0, the accepted kFaultyFaces, or the failure.
bool ReplaceFaceSurf(MX_FACE_t face, MX_SURF_t surf, double tolerance, int& code, bool sameSense,
                     const FaceSurfReplacement& how = {});

// The same for several faces at once, each with its sense.
bool FaceVertexPrecisionCheck(const std::vector<int>& faces, const std::vector<int>& surfs,
                              double tolerance, const std::vector<bool>& sameSenses,
                              const FaceSurfReplacement& how = {});

// Sends the face's own surface through the replacement with the opposite sense: the face is turned
// over and its edges rebuilt. An accepted kFaultyFaces counts as success.
bool ReapplyFaceSurf(MX_FACE_t face, int version, bool deleteOnFailure, bool acceptFaultyFaces,
                     bool noGroups);

struct EdgeCurveReplacement {
  bool setPrecisions = false;    // of every edge on the new curve, at the tolerance
  bool deleteOld = false;        // the old curve, where nothing uses it any more
  bool reverseIfNeeded = false;  // attach a reversed copy where the edge runs against its curve
  bool smoothFinCurves = false;  // the kernel's option for the fin curves that precisions make
  bool checkDeviation = false;   // refuse a curve 1e-8 or more from one of the edge's surfaces
  bool refitFirst = false;       // grow the vertices to meet the neighbouring curves first
};

// Gives the edge the curve, which must pass the kernel's check, under a mark that is rolled back
// when the replacement or a precision fails. Where a reversed copy was attached, the curve passed
// is deleted if nothing uses it; the copy is deleted on every failure.
bool ReplaceEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                      const EdgeCurveReplacement& how = {});

// Gives one fin of a tolerant edge, which has no curve of its own, the curve over the interval
// that its vertices mark on it. Where a reversed copy was attached, the curve passed is deleted if
// nothing uses it and, from release 30.1, replaced by the copy. False for a fin whose edge has a
// curve.
bool ReplaceEdgeCurveAndRepair(MX_FIN_t fin, MX_CURVE_t& curve, double tolerance,
                               bool reverseIfNeeded, bool repairVertexTolerances,
                               bool setEdgePrecision);

// Gives a tolerant edge a new nominal curve and precisions at the tolerance; with
// `reverseIfNeeded` a reversed copy where the edge runs against its present nominal curve. False
// for an edge without a nominal curve of its own.
bool ReplaceEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                             bool reverseIfNeeded);

// Appends the fins of each of the face's loops, in loop order.
void FaceLoopsFins(MX_FACE_t face, std::vector<int>& fins);

// The surface under the SP-curve of the last fin, in loop order, whose curve does not lie on the
// face's own surface: 0 when that curve is no SP-curve, or when every fin curve lies on the face's
// surface.
MX_SURF_t FaceFinsOnSurface(MX_FACE_t face);

}  // namespace mendrix
