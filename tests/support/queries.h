// One-line questions about a model. Each fails the test if the kernel refuses.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/topology.h>
#include <vormel/transmit.h>

#include "support/kernel_test.h"

namespace support {

using Tags = std::vector<MX_ENTITY_t>;

// What a piece of topology holds or lies on, as the kernel's query for its class lists it.
Tags Regions(MX_BODY_t body);
Tags Shells(MX_TOPOL_t bodyOrRegion);
Tags Faces(MX_TOPOL_t topol);     // of a body, shell, edge or vertex
Tags Loops(MX_TOPOL_t topol);     // of a body or face
Tags Fins(MX_TOPOL_t topol);      // of a body, face, loop or edge
Tags Edges(MX_TOPOL_t topol);     // of a body, face, loop or vertex
Tags Vertices(MX_TOPOL_t topol);  // of a body, face, loop or edge (start first, each once)
Tags LaminarEdges(MX_BODY_t body);

MX_BODY_t BodyOf(MX_TOPOL_t topol);
MX_BODY_type_t TypeOf(MX_BODY_t body);
MX_SURF_t SurfOf(MX_FACE_t face);
MX_CURVE_t CurveOf(MX_TOPOL_t edgeOrFin);  // its own; 0 if it has none
MX_EDGE_t EdgeOf(MX_FIN_t fin);
MX_FACE_t FaceOf(MX_FIN_t fin);
MX_FIN_t FinOf(MX_EDGE_t edge, MX_FACE_t face);  // the first; 0 if there is none
bool IsPositive(MX_FIN_t fin);
std::array<MX_VERTEX_t, 2> EndsOf(MX_TOPOL_t edgeOrFin);  // in its own direction
double Precision(MX_TOPOL_t edgeOrVertex);
MX_VECTOR_t Position(MX_ENTITY_t vertexOrPoint);

// At a fraction of the parameter interval, in the direction of the edge or fin.
MX_VECTOR_t PositionAlong(MX_TOPOL_t edgeOrFin, double fraction = 0.5);

// The face, edge or vertex of a body that is nearest to a position.
MX_FACE_t FaceAt(MX_BODY_t body, MX_VECTOR_t position);
MX_EDGE_t EdgeAt(MX_BODY_t body, MX_VECTOR_t position);
MX_VERTEX_t VertexAt(MX_BODY_t body, MX_VECTOR_t position);

// The faces of a body whose surfaces are of the class.
Tags FacesOfClass(MX_BODY_t body, MX_CLASS_t surfaceClass);

// The bytes of the body transmitted in the format.
std::string Transmitted(MX_BODY_t body, MX_TRANSMIT_format_t format);

}  // namespace support
