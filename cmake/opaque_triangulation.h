// Debian's Open CASCADE 7.6 lacks a header that Poly_Triangulation.hxx needs, and BRep_Tool.hxx
// includes that. Where it is missing, this is included first. It leaves the class without members:
// handles to it can be passed on, but none can be made or read.
#pragma once

#include <Poly_MeshPurpose.hxx>
#include <Standard_Transient.hxx>

#define _Poly_Triangulation_HeaderFile
class Poly_Triangulation : public Standard_Transient {
  Poly_Triangulation() = delete;
};
