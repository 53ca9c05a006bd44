// Working out a body's shells, regions and type from how its faces and edges are connected.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

// The fins anticlockwise about the edge's direction; as they are stored if geometry is missing.
std::vector<Fin> FinsAround(Edge edge);

// The sets of face sides that look into one space and are joined across edges, in the order of
// their first faces. An open sheet is one such skin; a closed one is two.
std::vector<std::vector<FaceSide>> Skins(std::span<const Face> faces);

// The sets of topology that are joined by edges or vertices.
struct Piece {
  std::vector<Face> faces;
  std::vector<Edge> edges;
  std::vector<Vertex> vertices;
};
std::vector<Piece> ConnectedPieces(Body body);

// Which regions are solid after a rebuild.
enum class Solidity {
  kByType,  // kAlternating for a solid body, kInherited for a general one, else kNone
  kNone,
  kAlternating,  // void outside, and changing at each closed skin
  kInherited     // as most of the region's face sides were before
};

// Gives every face side, wire edge and acorn the shell, and every shell the region, that connection
// and containment call for. Shells and regions keep their tags where they can, and their splits and
// merges are announced. With alternating solidity faces are turned to point out of the material.
// The body's type stays. Returns whether anything changed.
bool RebuildRegions(Body body, Solidity solidity = Solidity::kByType);

// Reverses the faces that have solid in front and void behind; returns whether there were any.
bool TurnFacesOutwards(Body body);

struct GeneralFeature {
  Tag topology = 0;
  MX_GENERAL_t reason = 0;
};

// All that keeps the body from being a solid, sheet, wire or minimum body.
std::vector<GeneralFeature> GeneralFeatures(Body body);

// The type that the topology and the regions' solidity fit; general only if no other does.
MX_BODY_type_t FittingType(Body body);

// Gives the body its fitting type. A general body stays general unless it is empty.
void SettleType(Body body);

}  // namespace standin
