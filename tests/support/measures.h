// The sizes and shapes of topology, in one line. Each fails the test if the kernel refuses.
#pragma once

#include <vormel/face_geometry.h>
#include <vormel/measures.h>

namespace support {

// Of a body's material; negative if it is inside out.
double Volume(MX_BODY_t body);

// Of a face, or of all the faces of a body.
double Area(MX_TOPOL_t faceOrBody);

double LengthOf(MX_EDGE_t edge);

// The centre of gravity of a body, face or edge.
MX_VECTOR_t CentreOf(MX_TOPOL_t topol);

MX_BOX_t BoxOf(MX_TOPOL_t topol);
MX_UVBOX_t UvBoxOf(MX_FACE_t face);
MX_LOOP_type_t LoopType(MX_LOOP_t loop);
MX_VECTOR_t InteriorPoint(MX_FACE_t face);

// To a point, curve, surface or any topology.
double DistanceTo(MX_ENTITY_t entity, MX_VECTOR_t position);
double DistanceBetween(MX_TOPOL_t first, MX_TOPOL_t second);

}  // namespace support
