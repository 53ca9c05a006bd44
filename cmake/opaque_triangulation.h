// Debian's Open CASCADE 7.6 lacks a header that Poly_Triangulation.hxx needs, and BRep_Tool.hxx
// includes that. Where it is missing, this is included first and leaves the class opaque.
#pragma once

#define _Poly_Triangulation_HeaderFile
class Poly_Triangulation;

#include <Poly_MeshPurpose.hxx>
