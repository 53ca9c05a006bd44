// Sheet and wire bodies made from geometry or from faces. Geometry that no topology holds is
// adopted; any other is copied.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

Body MakeWireBody(Tag curve, Interval interval);

// One face, which closes on itself where the box goes right round the surface.
Body MakeSheetOverBox(Tag surface, const UvBox& box);

struct TrimCurve {
  CurveUse use;
  int loop = 0;  // only curves of one number are chained together
};

struct TrimmedSheet {
  Body body;
  bool isSound = true;  // the loops close within the tolerance and the face checks clean
};

// SP-curves go on the fins of tolerant edges, other curves on exact edges. A curve no longer than
// the tolerance makes no edge, unless its loop has no other.
TrimmedSheet MakeTrimmedSheet(Tag surface, std::vector<TrimCurve> curves, double tolerance);

// One body of copies of the faces.
Body MakeSheetOfCopies(std::span<const Face> faces);

// Gives a body that has gained or lost faces its shells, regions and type. A solid that has been
// opened becomes a sheet.
void SettleBody(Body body);

}  // namespace standin
