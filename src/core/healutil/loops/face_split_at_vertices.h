// Pinching a face in two.
#pragma once

#include <vormel/types.h>

namespace mendrix {

struct FaceSplitFlags {
  bool moveInnerLoops = false;
  bool invertSense = false;
};

// Splits the face between the ends of two fins of one loop and merges those two vertices, which is
// optimised with a tolerance of 1e-8 or more. Makes no mark: false may leave the face split.
bool SplitFaceAtVertices(MX_FIN_t fin, MX_FIN_t otherFin, double tolerance, MX_FACE_t& newFace,
                         FaceSplitFlags flags = {});

// A point on the loop, which tells on which side of a split it lies. False for a loop without
// curves, and for a lone tolerant vertex far from the surface.
bool LoopTestPoint(MX_LOOP_t loop, MX_VECTOR_t& point);

}  // namespace mendrix
