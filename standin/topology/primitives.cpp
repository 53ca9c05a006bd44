#include "topology/primitives.h"

#include <map>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "topology/attach.h"
#include "topology/edit.h"

namespace standin {
namespace {

// The corners of a block's faces, anticlockwise from outside; bits 0 to 2 of a corner are x, y, z.
constexpr int kBlockFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// A solid body of one lump, as yet without faces.
struct Lump {
  Body body = MakeBody(MX_BODY_type_solid);
  Shell outer = MakeShell(body.Outside());
  Shell inner = MakeShell(MakeRegion(body, true));

  Face AddFace(SurfacePtr surface) const {
    const Face face = MakeFace(body, inner, outer);
    SetSurface(face, std::move(surface));
    return face;
  }

  Vertex AddVertex(Vec3 position) const {
    const Vertex vertex = MakeVertex(body);
    SetPosition(vertex, position);
    return vertex;
  }
};

void AddRingLoop(Face face, Edge ring, bool positive) {
  const Fin fins[] = {MakeFin(ring, positive)};
  SetFins(MakeLoop(face), fins);
}

// Ends the side of a frustum in a disc or an apex. The frame's axis points from base to top.
void AddCap(const Lump& lump, Face side, const Frame& frame, double radius, bool isTop) {
  if (radius == 0) {
    MakeIsolatedLoop(side, lump.AddVertex(frame.location));
    return;
  }
  const Edge ring = MakeEdge(lump.body, {}, {});
  SetCurve(ring, std::make_shared<Circle>(frame, radius));
  const Frame outwards{frame.location, isTop ? frame.axis : -frame.axis, frame.reference};
  AddRingLoop(side, ring, !isTop);
  AddRingLoop(lump.AddFace(std::make_shared<Plane>(outwards)), ring, isTop);
}

SurfacePtr SideOfFrustum(Frame frame, double baseRadius, double topRadius, double height) {
  if (baseRadius == topRadius) return std::make_shared<Cylinder>(frame, baseRadius);
  if (topRadius < baseRadius) frame.axis = -frame.axis;  // a cone widens along its axis
  return std::make_shared<Cone>(frame, baseRadius,
                                std::atan2(std::abs(topRadius - baseRadius), height));
}

}  // namespace

Body MakeBlock(const Frame& frame, Vec3 size) {
  const Lump lump;
  std::vector<Vertex> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(lump.AddVertex(frame.ToModel(Box{{}, size}.Corner(i))));

  std::map<std::pair<int, int>, Edge> edges;
  const auto finBetween = [&](int from, int to) {
    Edge& edge = edges[std::minmax(from, to)];
    if (!edge) {
      edge = MakeEdge(lump.body, corners[std::min(from, to)], corners[std::max(from, to)]);
      SetCurve(edge, LineThrough(edge.Start().Position(), edge.End().Position()));
    }
    return MakeFin(edge, from < to);
  };
  for (const auto& indices : kBlockFaces) {
    const Vec3 origin = corners[indices[0]].Position();
    const Vec3 along = Unit(corners[indices[1]].Position() - origin);
    const Vec3 normal = Unit(Cross(along, corners[indices[3]].Position() - origin));
    const Face face = lump.AddFace(std::make_shared<Plane>(Frame{origin, normal, along}));
    std::vector<Fin> fins;
    for (int i = 0; i < 4; ++i) fins.push_back(finBetween(indices[i], indices[(i + 1) % 4]));
    SetFins(MakeLoop(face), fins);
  }
  return lump.body;
}

Body MakeFrustum(const Frame& frame, double baseRadius, double topRadius, double height) {
  const Lump lump;
  const Face side = lump.AddFace(SideOfFrustum(frame, baseRadius, topRadius, height));
  const Frame top{frame.location + height * frame.axis, frame.axis, frame.reference};
  AddCap(lump, side, frame, baseRadius, false);
  AddCap(lump, side, top, topRadius, true);
  return lump.body;
}

Body MakeSolidWithin(SurfacePtr surface) {
  const Lump lump;
  lump.AddFace(std::move(surface));
  return lump.body;
}

Body MakeMinimumBody(Tag point) {
  const Body body = MakeBody(MX_BODY_type_minimum);
  const Vertex vertex = MakeVertex(body);
  SetPoint(vertex, point);
  SetShell(vertex, MakeShell(body.Outside()));
  return body;
}

}  // namespace standin
