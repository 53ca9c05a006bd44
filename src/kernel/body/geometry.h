// The geometry and attributes that a body or part holds. Containers are emptied first.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Body {

// The own, nominal and fin curves of the body's edges; empty after a failure.
int AskCurvesSet(MX_BODY_t body, std::set<int>& curves, bool withConstruction);
int AskEdgeAndFinCurvesSet(MX_BODY_t body, std::set<int>& curves);
// The surfaces of the body's faces, never the null tag; empty after a failure.
int AskSurfsSet(MX_BODY_t body, std::set<int>& surfs, bool withConstruction);

// The part's construction geometry.
int AskPartGeoms(MX_PART_t part, std::vector<int>& geoms);
// Geometry that the part holds already is no error.
int AddGeomToPart(MX_PART_t part, MX_GEOM_t geom);
// The kernel's own simplification of exactly analytic geometry; appends what it made. With
// `withinFaces` only the part of a surface that its face uses has to be analytic.
int SimplifyGeom(MX_BODY_t body, bool withinFaces, std::vector<int>& made);
// Gives coincident geometry one tag; `removed` counts what went.
int ShareGeom(MX_BODY_t body, bool analyticOnly = false, int* removed = nullptr);

int AskPartAttribs(MX_PART_t part, MX_ATTDEF_t definition, std::vector<int>& attribs);
// Skips parts that no longer exist and stops at the first failure; MX_ERROR_unsuitable_entity
// without a definition.
int DeletePartAttribs(const std::set<int>& parts, MX_ATTDEF_t definition);

}  // namespace mendrix::ToMXApi::Body
