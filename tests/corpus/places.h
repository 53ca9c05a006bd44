// Where the corpus jobs put their damage: the faces and edges of the shapes that a damage aid
// needs.
#pragma once

#include <functional>
#include <vector>

#include <vormel/types.h>

namespace corpus {

bool IsLine(MX_EDGE_t edge);
// A straight edge longer than `length`.
bool IsLongLine(MX_EDGE_t edge, double length);

// A plane bounded by straight edges only.
bool IsPolygon(MX_FACE_t face);
// One loop of four or more corners that all turn the same way.
bool IsConvexPolygon(MX_FACE_t face);

// The sine of the angle between the lines of two fins or edges.
double SineBetween(MX_TOPOL_t a, MX_TOPOL_t b);
// Two faces on planes, the same plane or two that coincide.
bool OnOnePlane(MX_FACE_t a, MX_FACE_t b);

// The small features that the damage aids plant.
enum class Feature { kChain, kSliver, kSpike };

// The places of a feature of the kind in the body, in the body's own order, on straight edges
// longer than `longEdge` between two faces that `usable` takes: the edges for a chain; for a
// sliver, fins on planes whose neighbours in the loop are such edges at a wide angle; for a spike,
// both fins of an edge five times as long between faces on one plane.
std::vector<MX_TOPOL_t> FeaturePlaces(MX_BODY_t body, Feature kind, double longEdge,
                                      const std::function<bool(MX_EDGE_t)>& usable);

}  // namespace corpus
