// Giving topology its geometry and taking it away. Nothing here tests shape or fit.
#pragma once

#include "topology/handles.h"

namespace standin {

// What becomes of geometry that loses its last user.
enum class Leftover { kDelete, kKeep };

// Each of these takes the place of what was there, which is deleted if nothing else uses it. Tag 0
// leaves the topology bare. A sense is the topology's against the geometry.

void SetSurface(Face face, Tag surface, bool sense = true);
void SetPoint(Vertex vertex, Tag point);

// The interval, if any, settles which stretch is meant where the vertices leave that open.
void SetCurve(Edge edge, Tag curve, bool sense = true, Interval interval = {});
void SetNominalCurve(Edge edge, Tag curve, bool sense = true, Interval interval = {});

// Makes the fin's trimmed curve. An empty interval is the whole curve.
void SetCurve(Fin fin, Tag curve, bool sense = true, Interval interval = {});

// The same with new entities for the given values; they return the new tag.
Tag SetSurface(Face face, SurfacePtr surface, bool sense = true);
Tag SetCurve(Edge edge, CurvePtr curve, bool sense = true, Interval interval = {});
Tag SetPosition(Vertex vertex, Vec3 position);

// Gives the fin a new SP-curve on its face's surface from a two-dimensional B-curve.
Tag SetUvCurve(Fin fin, CurvePtr uvCurve, bool sense = true, Interval interval = {});

void Detach(Face face, Leftover leftover);
void Detach(Edge edge, Leftover leftover);  // its own curve
void Detach(Fin fin, Leftover leftover);
void Detach(Vertex vertex, Leftover leftover);
void DetachNominalCurve(Edge edge, Leftover leftover);

// These change the number and nothing else.
void StorePrecision(Edge edge, double precision);
void StorePrecision(Vertex vertex, double precision);

// The users of geometry, in order of attachment. Those of a curve include the users of the trimmed
// curves on it.
std::vector<Face> FacesOn(Tag surface);
std::vector<Edge> EdgesOn(Tag curve);
std::vector<Edge> EdgesWithNominalCurve(Tag curve);
std::vector<Fin> FinsOn(Tag curve);
Vertex VertexOn(Tag point);

// Construction geometry: orphans that a body keeps until they are attached, deleted or taken out by
// RemoveFromConstruction (model/geom.h).
void AddConstruction(Body body, Tag geometry);
std::vector<Tag> ConstructionOf(Body body);

Tag MakeFrame(Body body, Tag geometry);
void KillFrame(Tag frame);

}  // namespace standin
