// The rolling-ball blend that a face stands for.
#pragma once

#include <optional>

#include "modelling/replacement/face_replacement.h"

namespace standin {

// A new surface between the two neighbours that the face meets smoothly along its sides: a cylinder
// if the ball rolls straight. A radius of 0 is taken from the face. Where it meets more neighbours
// smoothly, the two that a ball rests on within the tolerance, when the face is such a blend.
// Nothing if the face has no two such neighbours, or the ball does not fit between them.
std::optional<FaceReplacement> Reblend(Face face, double radius, double tolerance);

// How far the face lies from the surface at most, at points spread over its inside and along its
// fins. A blend remade of the same radius on the same supports lies where the old one did.
double FarthestFrom(Face face, const Surface& surface);

}  // namespace standin
