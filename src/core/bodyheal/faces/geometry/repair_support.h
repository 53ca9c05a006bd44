// Small questions and settings that the face geometry repairs of the face fault remover share.
#pragma once

#include <mendrix/clean.h>
#include <vormel/types.h>

#include "core/healutil/replacement/checked_replacement.h"

namespace mendrix {

// Whether the kernel's face check runs and finds no fault on the face.
bool FaceChecksClean(MX_FACE_t face);
// Whether the face's check finds a singular point of its surface inside it with no vertex.
bool MissesVertex(MX_FACE_t face);

// Whether the face's normal agrees with its surface; true when that cannot be asked.
bool FaceAgreesWithSurf(MX_FACE_t face);

// A surface replacement of the remover: the new surface is deleted when it does not go on, and the
// options' repair tolerance is offered. `notTracked` sends the face's edges one by one.
FaceSurfReplacement RemoverSurfReplacement(const MND_BODY_clean_o_t& options, bool notTracked,
                                           bool acceptFaultyFaces);

}  // namespace mendrix
