// The gaps along edges that are joined, and the tolerant geometry that spans them.
#pragma once

#include <vector>

#include "topology/handles.h"

namespace standin {

struct SpProjection;

// The greatest distance from either stretch to the other, or infinity as soon as one above `limit`
// is met. `steps` is the least number of steps in which each is sampled.
double GapBetween(const CurveUse& first, const CurveUse& second, double limit, int steps);

// Whether two stretches that lie side by side run the same way.
bool RunAlike(const CurveUse& first, const CurveUse& second);

// Gives a fin without a curve the projection of `shape`, which runs with the fin's edge, onto its
// face's surface. Refuses if that is not one curve, or one that still turns back or stands still
// once smoothed, as where the edge runs on past the end of the surface and no smoothing mends it,
// or one that the check would find fault with.
// `unhinted`, if given, is that projection made already with the same tolerance but without a
// place in the face, and serves where the face gives no such place.
void ProjectOntoFin(Fin fin, const CurveUse& shape, double tolerance,
                    const std::vector<SpProjection>* unhinted = nullptr);

// For an edge whose fins all have curves: drops its own, and raises its precision to hold theirs.
void SpanFinCurves(Edge edge);

// Raises the precision of each vertex of the edge to that of its edges and to hold their ends.
void WidenVertices(Edge edge);

// The widest precision that a seam closing a gap as wide as the tolerance gives its edge and ends.
double WidestSewnPrecision(double tolerance);

// The tolerance to which curves are fitted beside a gap of that width.
double FitToleranceFor(double gap);

}  // namespace standin
