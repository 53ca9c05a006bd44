#include "topology/space_division.h"

#include <array>
#include <map>

#include "topology/disjoint_sets.h"
#include "topology/measure/enclosure.h"
#include "topology/regions.h"

namespace standin {
namespace {

constexpr int kOutside = 0;

// A skin, a wire edge or an acorn: something that lies in one space as a whole.
struct Member {
  ShellContent content;
  int lump = 0;  // skins that share faces have one number; everything else has its own
  double volume = 0;
  bool bounds = false;  // a skin that closes round the space it looks into
  int space = kOutside;
};

// The skins in front of each face and behind it.
using SkinsOfFaces = std::map<Tag, std::array<int, 2>>;

SkinsOfFaces IndexSkins(const std::vector<Member>& members) {
  SkinsOfFaces skins;
  for (int index = 0; index < std::ssize(members); ++index) {
    for (const FaceSide& side : members[index].content.sides) skins[side.face][side.front] = index;
  }
  return skins;
}

std::vector<Member> MembersOf(Body body) {
  std::vector<Member> members;
  for (std::vector<FaceSide>& skin : Skins(body.Faces())) {
    members.emplace_back().content.sides = std::move(skin);
  }
  for (Edge edge : body.Edges()) {
    if (edge.IsWire()) members.emplace_back().content.wires = {edge};
  }
  for (Vertex vertex : body.Vertices()) {
    if (vertex.IsAcorn()) members.emplace_back().content.acorns = {vertex};
  }
  return members;
}

// Of the skins of one lump, the one that faces the least volume looks outwards; the others bound
// spaces. Where geometry cannot tell, the first skin, which has a front side, looks outwards.
void FindBoundingSkins(std::vector<Member>& members, const SkinsOfFaces& skinsOfFaces) {
  DisjointSets lumps(members.size());
  for (const auto& [face, skins] : skinsOfFaces) lumps.Unite(skins[0], skins[1]);
  const std::vector<std::vector<int>> sets = lumps.Sets();
  // Where one lump is all there is, only the signs of its volumes count; else their sizes are
  // compared too.
  const bool rough = sets.size() == 1;
  for (const std::vector<int>& lump : sets) {
    int outermost = lump.front();
    for (const int index : lump) {
      Member& skin = members[index];
      skin.lump = lump.front();
      if (lump.size() > 1) skin.volume = VolumeFacedBy(skin.content.sides, rough);
      if (skin.volume < members[outermost].volume) outermost = index;
    }
    for (const int index : lump) members[index].bounds = index != outermost;
  }
}

std::optional<Vec3> PointOn(const ShellContent& content) {
  if (!content.sides.empty()) return PointOnFaces(content.sides);
  if (!content.acorns.empty()) return content.acorns.front().FindPosition();
  const CurveUse use = content.wires.front().Geometry();
  return use ? std::optional(use.PointAt(0.5)) : std::nullopt;
}

// Numbers the spaces, puts every other member into the smallest that holds it, and returns their
// count.
int AssignSpaces(std::vector<Member>& members) {
  std::vector<const Member*> bounding;
  for (Member& member : members) {
    if (!member.bounds) continue;
    bounding.push_back(&member);
    member.space = static_cast<int>(bounding.size());
  }
  std::stable_sort(bounding.begin(), bounding.end(),
                   [](const Member* a, const Member* b) { return a->volume < b->volume; });
  for (Member& member : members) {
    if (member.bounds) continue;
    std::optional<Vec3> position;
    for (const Member* around : bounding) {
      if (around->lump == member.lump || around->volume < -member.volume) continue;
      if (!position) position = PointOn(member.content);
      if (!position || !Encloses(around->content.sides, *position)) continue;
      member.space = around->space;
      break;
    }
  }
  return static_cast<int>(bounding.size()) + 1;
}

std::vector<Vertex> VerticesOf(const ShellContent& content) {
  std::vector<Vertex> vertices;
  for (const FaceSide& side : content.sides) {
    for (Vertex vertex : side.face.Vertices()) vertices.push_back(vertex);
  }
  for (Edge wire : content.wires) {
    for (Vertex vertex : wire.Vertices()) vertices.push_back(vertex);
  }
  return vertices;
}

// The members of one space that touch at vertices make one shell.
void GatherShells(const std::vector<Member>& members, std::vector<Space>& spaces) {
  DisjointSets touching(members.size());
  std::map<std::pair<int, Tag>, int> firstAt;  // by space and vertex
  for (int index = 0; index < std::ssize(members); ++index) {
    for (Vertex vertex : VerticesOf(members[index].content)) {
      touching.Unite(index,
                     firstAt.try_emplace({members[index].space, vertex}, index).first->second);
    }
  }
  for (const std::vector<int>& set : touching.Sets()) {
    ShellContent shell;
    bool bounds = false;
    for (const int index : set) {
      const ShellContent& part = members[index].content;
      shell.sides.insert(shell.sides.end(), part.sides.begin(), part.sides.end());
      shell.wires.insert(shell.wires.end(), part.wires.begin(), part.wires.end());
      shell.acorns.insert(shell.acorns.end(), part.acorns.begin(), part.acorns.end());
      bounds = bounds || members[index].bounds;
    }
    std::vector<ShellContent>& shells = spaces[members[set.front()].space].shells;
    shells.insert(bounds ? shells.begin() : shells.end(), std::move(shell));
  }
}

void MeasureDepths(const std::vector<Member>& members, const SkinsOfFaces& skinsOfFaces,
                   std::vector<Space>& spaces) {
  std::vector<std::vector<int>> neighbours(spaces.size());
  for (const auto& [face, skins] : skinsOfFaces) {
    neighbours[members[skins[0]].space].push_back(members[skins[1]].space);
    neighbours[members[skins[1]].space].push_back(members[skins[0]].space);
  }
  std::vector<int> reached = {kOutside};
  for (std::size_t i = 0; i < reached.size(); ++i) {
    for (const int next : neighbours[reached[i]]) {
      if (next == kOutside || spaces[next].depth > 0) continue;
      spaces[next].depth = spaces[reached[i]].depth + 1;
      reached.push_back(next);
    }
  }
}

}  // namespace

std::vector<Space> DivideSpace(Body body) {
  std::vector<Member> members = MembersOf(body);
  const SkinsOfFaces skinsOfFaces = IndexSkins(members);
  FindBoundingSkins(members, skinsOfFaces);
  std::vector<Space> spaces(AssignSpaces(members));
  GatherShells(members, spaces);
  MeasureDepths(members, skinsOfFaces, spaces);
  return spaces;
}

}  // namespace standin
