// The boundary of a face as points, in space and in the surface's parameter space.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/bounds/non_aligned_box.h"

namespace mendrix {

// Whether a loop's parameter polyline ends a period away from its start, in u and in v: 0, or the
// sign of the direction in which it winds.
struct LoopWindings {
  int u = 0;
  int v = 0;

  bool Any() const { return u != 0 || v != 0; }
};

struct LoopSampling {
  bool trimAtVertices = false;  // keep out of the spheres of tolerant vertices
  int budget = 0;               // of chordal segments for the whole loop; 0 for none
  bool classifyFins = false;    // leave out the fins of spurs first
};

// The fins' chordal polylines one after the other in loop order, each in its fin's direction; a
// loop of one vertex gives its position twice. From release 37.1.8 the points are replaced, before
// it appended to.
bool SampleLoopPoints(MX_LOOP_t loop, double tolerance, std::vector<MX_VECTOR_t>& points,
                      int behaviour, LoopSampling how);

// The parameters of the points on the surface, made continuous across seams, and whether they
// wind round a periodic direction. Points close to a collapsed side are dropped first; on a seam
// the points are densified threefold and parameterised again. False when nothing is left.
bool LoopSamplesToParamSpace(MX_SURF_t surf, std::vector<MX_VECTOR_t>& points,
                             std::vector<MX_UV_t>& uvs, LoopWindings& windings, int behaviour);

// The loop sampled with its ends trimmed at the vertices and mapped into the parameter space of the
// surface, by default the loop's own.
bool SampleFaceLoopPoints(MX_LOOP_t loop, double tolerance, int behaviour,
                          std::vector<MX_UV_t>& uvs, LoopWindings& windings, int budget,
                          std::vector<MX_VECTOR_t>* points = nullptr, MX_SURF_t surf = 0);

// Puts `count` evenly spaced points into every segment of the closed polyline, the closing one
// included.
bool SubdivideClosedPolyline(std::vector<MX_VECTOR_t>& points, int count);

// The oriented box of the samples of all the face's loops. False for a face without samples.
bool FaceLoopBoxes(MX_FACE_t face, int behaviour, double tolerance, VHL_NonAlignedBox& box);

}  // namespace mendrix
