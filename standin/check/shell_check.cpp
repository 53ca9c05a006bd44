// A body's type, shells and regions against how its topology is connected and divides space.
#include <map>
#include <set>

#include "check/stages.h"
#include "model/identifiers.h"
#include "topology/distinct.h"
#include "topology/regions.h"
#include "topology/space_division.h"

namespace standin {
namespace {

// Faces that are turned wrongly or do not part solid from void are faults of loops and shells.
bool IsNonManifold(Body body) {
  return std::ranges::any_of(GeneralFeatures(body), [](const GeneralFeature& feature) {
    return feature.reason != MX_GENERAL_misoriented_edge &&
           feature.reason != MX_GENERAL_two_sided_face;
  });
}

bool HasContentsOfItsType(Body body) {
  const bool hasFaces = FacesOfBody::Size(body) > 0;
  const bool hasEdges = EdgesOfBody::Size(body) > 0;
  const bool hasVertices = VerticesOfBody::Size(body) > 0;
  switch (body.Type()) {
    case MX_BODY_type_solid:
      // A laminar edge would leave the solid's skin open.
      return hasFaces && std::ranges::none_of(body.Edges(), &Edge::IsLaminar);
    case MX_BODY_type_sheet: return hasFaces;
    case MX_BODY_type_wire: return !hasFaces && hasEdges;
    case MX_BODY_type_minimum: return !hasFaces && !hasEdges && hasVertices;
    // Any other type must be empty. CheckStructure lets general bodies pass before it asks this.
    default: return !hasFaces && !hasEdges && !hasVertices;
  }
}

// The faces at edges whose two fins run the same way.
std::vector<Face> MisorientedFaces(Body body) {
  Distinct<Face> faces;
  for (Edge edge : body.Edges()) {
    // Across a properly joined edge one fin runs with the edge and the other against it. Edges
    // with any other number of fins have no such pair to compare and are left out.
    if (edge.FinCount() == 2 && edge.FirstFin().IsPositive() == edge.Fins()[1].IsPositive()) {
      faces.AddAll(edge.Faces());
    }
  }
  return faces.Take();
}

bool HasLoopFault(Face face) {
  const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  // A face for which no trimmed surface is found counts as having no loop fault.
  return trimmed && !HasConsistentLoops(*trimmed);
}

// The shells that the model names for one connected piece of a space. A sound model names exactly
// one.
std::vector<Shell> PresentShellsOf(const ShellContent& content) {
  Distinct<Shell> shells;
  for (const FaceSide& side : content.sides) shells.Add(side.Shell());
  for (Edge wire : content.wires) shells.Add(Shell(wire.Data().shell));
  for (Vertex acorn : content.acorns) shells.Add(Shell(acorn.Data().shell));
  return shells.Take();
}

// Those that hold only a part of what belongs together, or several such things, or nothing.
std::vector<Shell> BadShells(Body body, const std::vector<Space>& spaces) {
  std::map<Tag, int> holdings;
  std::set<Tag> partial;
  for (const Space& space : spaces) {
    for (const ShellContent& content : space.shells) {
      const std::vector<Shell> shells = PresentShellsOf(content);
      for (Shell shell : shells) ++holdings[shell];
      if (shells.size() > 1) partial.insert(shells.begin(), shells.end());
    }
  }
  std::vector<Shell> bad = body.Shells();
  // Looking up a shell that no content named gives 0, so an empty shell is bad too. A shell found
  // in two contents has 2 and is bad; if one content names shells A and B, each may have 1, but
  // both are partial.
  std::erase_if(bad, [&](Shell shell) { return holdings[shell] == 1 && !partial.contains(shell); });
  return bad;
}

// A general body's closed sheets may face either way.
bool IsInsideOut(Body body, const Space& outside) {
  return std::ranges::any_of(outside.shells, [&](const ShellContent& content) {
    // Seen from outside, one front side is enough to clear a piece. Pieces made of wires or acorns
    // have no sides to judge.
    if (content.sides.empty() || std::ranges::any_of(content.sides, &FaceSide::front)) return false;
    return !body.IsGeneral() || content.sides.front().Shell().Region().IsSolid();
  });
}

bool HasRightSolidity(Region region, const Space& space) {
  const Body body = region.Body();
  if (body.IsGeneral() && space.depth > 0) return true;
  // In a solid body depth 0 is the void outside, depth 1 is solid, depth 2 is a void within that,
  // and so on by turns. In a body that is not solid each region tested here must be void.
  return region.IsSolid() == (body.IsSolid() && space.depth % 2 == 1);
}

bool RegionsMatch(Body body, const std::vector<Space>& spaces) {
  Distinct<Region> matched;
  for (const Space& space : spaces) {
    Distinct<Region> regions;
    // The outside region is added even if no shell looks into it. Shells there that name another
    // region then make two, which fails the test for exactly one below.
    if (&space == &spaces.front()) regions.Add(body.Outside());
    for (const ShellContent& content : space.shells) {
      for (Shell shell : PresentShellsOf(content)) regions.Add(shell.Region());
    }
    if (regions.Items().size() != 1) return false;
    const Region region = regions.Items().front();
    // Adding a region that is already there fails, so two spaces cannot share one region.
    if (!matched.Add(region) || !HasRightSolidity(region, space)) return false;
  }
  const auto pointsIntoSolid = [](Face face) { return face.FrontShell().Region().IsSolid(); };
  // Equal counts show that no region of the body is left without a space.
  return matched.Items().size() == body.Regions().size() &&
         !(body.IsSolid() && std::ranges::any_of(body.Faces(), pointsIntoSolid));
}

}  // namespace

bool CheckStructure(Body body, bool detailed, FaultList& faults) {
  const bool isSound = body.IsGeneral() || (HasContentsOfItsType(body) && !IsNonManifold(body));
  if (!isSound) faults.Add(MX_FAULT_bad_structure, body);
  if (!isSound && detailed) faults.Add(MX_FAULT_non_manifold, body);
  if (!HasSoundIdentifiers(body)) faults.Add(MX_FAULT_bad_identifiers, body);
  return isSound;
}

void CheckShells(Body body, bool trustsGeometry, FaultList& faults) {
  if (const std::vector<Face> misoriented = MisorientedFaces(body); !misoriented.empty()) {
    // A reversed loop is the face's fault, and hides what the shells should be.
    if (std::ranges::any_of(misoriented, HasLoopFault)) return;
    if (!body.IsGeneral()) return faults.Add(MX_FAULT_bad_shell, misoriented.front().BackShell());
  }
  const std::vector<Space> spaces = DivideSpace(body);
  const std::vector<Shell> badShells = BadShells(body, spaces);
  for (Shell shell : badShells) faults.Add(MX_FAULT_bad_shell, shell);
  // What follows depends on how the shells lie in space, so it needs both sound shells and
  // geometry that can be relied on.
  if (!badShells.empty() || !trustsGeometry) return;

  if (IsInsideOut(body, spaces.front())) {
    faults.Add(MX_FAULT_inside_out, body);
  } else if (!RegionsMatch(body, spaces)) {
    faults.Add(MX_FAULT_bad_regions, body);
  }
}

}  // namespace standin
