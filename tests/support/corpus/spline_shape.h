// Real solids in Open CASCADE's own spline form, so that a checker of Open CASCADE's and the
// kernel's check can be run on the same shapes.
#pragma once

class TopoDS_Shape;

namespace support {

// The shape with every face on a B-surface and every edge on a B-curve. Open CASCADE's conversion
// joins some curves of edges on their faces from pieces whose tangents part, by up to a hundredth
// of a radian, where the curves that they replace are smooth: those are written anew from the
// edges' curves, as smooth in space as the edges are. Where one crosses a line along which the new
// surface's parameters change speed, it turns in the plane of the parameters to keep to the edge.
// The conversion also leaves some edges a range, and a curve on a face, that stop short of a vertex
// that their curves met: they are given the range at which the new curve meets it, and a new curve
// on the face. And a periodic surface that it makes a spline of one period, no longer periodic, is
// made periodic again where a curve on the face runs past the seam.
TopoDS_Shape AsSplines(const TopoDS_Shape& shape);

}  // namespace support
