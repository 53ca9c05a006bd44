// The type that a body's topology fits; declared in topology/regions.h.
#include "topology/edit.h"
#include "topology/regions.h"

namespace standin {
namespace {

// Open fans may meet at a vertex: that is how the holes of a half-sewn sheet touch.
bool IsManifold(Vertex vertex) {
  // A wire end forms a fan by itself, so one or two of them pass if no faces meet there. Without
  // wires, open fans pass in any number, but a closed fan must be alone: two cones tip to tip give
  // closedFans 2 and fans 2, which fails.
  int wires = 0;
  int openFans = 0;
  // The face of an isolated loop surrounds the vertex completely, which amounts to a closed fan.
  int closedFans = static_cast<int>(vertex.IsolatedLoops().size());
  for (const std::vector<EdgeEnd>& fan : vertex.Fans()) {
    // Fans begins with laminar ends where there are any, so the first edge tells whether the whole
    // fan is open.
    const Edge first = fan.front().edge;
    ++(first.IsWire() ? wires : first.IsLaminar() ? openFans : closedFans);
  }
  const int fans = openFans + closedFans;
  if (wires > 0) return wires <= 2 && fans == 0;
  return closedFans == 0 || fans == 1;
}

bool HasSolids(Body body) {
  const std::vector<Region> regions = body.Regions();
  return std::any_of(regions.begin(), regions.end(),
                     [](Region region) { return region.IsSolid(); });
}

bool IsSolidAt(Shell shell) { return shell && shell.Region().IsSolid(); }

}  // namespace

std::vector<GeneralFeature> GeneralFeatures(Body body) {
  std::vector<GeneralFeature> features;
  const bool hasFaces = FacesOfBody::Size(body) > 0;
  // The single vertex of a minimum body is an acorn by nature, so it is not reported.
  const bool isOneVertex = !hasFaces && VerticesOfBody::Size(body) == 1 && !EdgesOfBody::Size(body);
  for (Vertex vertex : body.Vertices()) {
    if (vertex.IsAcorn() && !isOneVertex) features.push_back({vertex, MX_GENERAL_acorn_vertex});
    if (!IsManifold(vertex)) features.push_back({vertex, MX_GENERAL_non_manifold_vertex});
  }
  for (Edge edge : body.Edges()) {
    if (edge.IsWire() && hasFaces) features.push_back({edge, MX_GENERAL_wire_edge});
    if (edge.FinCount() > 2) features.push_back({edge, MX_GENERAL_non_manifold_edge});
    if (edge.FinCount() == 2 && edge.FirstFin().IsPositive() == edge.Fins()[1].IsPositive()) {
      features.push_back({edge, MX_GENERAL_misoriented_edge});
    }
  }
  // Without solids every face has the same on both sides, and the test below would report them
  // all.
  if (!HasSolids(body)) return features;
  for (Face face : body.Faces()) {
    // Equal sides mean either a sheet outside the material or a wall within it.
    if (IsSolidAt(face.BackShell()) == IsSolidAt(face.FrontShell())) {
      features.push_back({face, MX_GENERAL_two_sided_face});
    }
  }
  return features;
}

MX_BODY_type_t FittingType(Body body) {
  if (!GeneralFeatures(body).empty()) return MX_BODY_type_general;
  if (FacesOfBody::Size(body) > 0) return HasSolids(body) ? MX_BODY_type_solid : MX_BODY_type_sheet;
  if (EdgesOfBody::Size(body) > 0) return MX_BODY_type_wire;
  return VerticesOfBody::Size(body) > 0 ? MX_BODY_type_minimum : MX_BODY_type_empty;
}

void SettleType(Body body) {
  const MX_BODY_type_t type = FittingType(body);
  // A general body keeps its type even if a narrower one would fit, unless it has become empty.
  if (!body.IsGeneral() || type == MX_BODY_type_empty) SetType(body, type);
}

bool TurnFacesOutwards(Body body) {
  bool turned = false;
  for (Face face : body.Faces()) {
    // Faces with solid on both sides or on neither have no outward direction and are left alone.
    if (!IsSolidAt(face.FrontShell()) || IsSolidAt(face.BackShell())) continue;
    ReverseFace(face);
    turned = true;
  }
  return turned;
}

}  // namespace standin
