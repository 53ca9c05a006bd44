// What a pair of clashing faces is, the groups and colour classes of coincident faces, and the
// removal of whole duplicate shells.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/keys.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/edge/type.h"
#include "kernel/face/deletion.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

// Sorts a pair of clashing faces into one of five kinds at a given point, gathers clashing faces
// into groups, and deletes shells that duplicate each other. GroupCoincidentFaces cuts a face
// graph into connected components, colours each so that paired faces fall into different classes,
// then merges groups whose classes touch one to one along shared edges. A group with exactly two
// classes is what DeleteCoincidentShells acts on. The classifier stands apart from the grouping:
// it reads the repair options and the caller's caches, and answers through both a kind and a
// return value.
constexpr int kNotOnBoth = 0;
constexpr int kApartShells = 1;
constexpr int kLaminarContact = 2;
constexpr int kContactNearSharedEdge = 3;
constexpr int kCoincident = 4;
constexpr double kPatchSmoothAngle = 2.443460952792061;  // 140 degrees
// Applied to the fractions of both edges with a strict comparison, so a short edge lying along a
// long one, say 1.0 and 0.3, does not pass.
constexpr double kShortSideOverlap = 0.8;

MX_CLASS_t ClassOf(int entity) {
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return 0;
  return entityClass;
}

bool IsLaminar(MX_EDGE_t edge) {
  bool oneFin = false;
  return ToMXApi::Edge::IsType3701(edge, oneFin) == MX_ERROR_none && oneFin;
}

double Diagonal(const MX_BOX_t& box) {
  return Length(MX_VECTOR_t{box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin});
}

// Rounds to multiples of 2^-20, about 9.5e-7, so that the size comparisons do not hang on the last
// digits; 0.3 becomes 314573/1048576, about 0.3000002.
double OnGrid(double value) { return std::round(value * 1048576.0) / 1048576.0; }

}  // namespace

// The first test that applies decides, so their order matters: no common shell, point not on both
// faces, free boundaries in contact, and last a shared edge close by. `kind` is set on every path,
// but the return value must be read too: it is false for kNotOnBoth and also when the final
// distance query fails, where `kind` still says kCoincident.
bool RemoveBodyErrors::ClassifyCoincidentPair(MX_FACE_t first, MX_FACE_t second,
                                              const MX_VECTOR_t& point, ChordTreeCache& chordTrees,
                                              EdgePairFractionCache& fractions, int& kind) {
  kind = kCoincident;
  std::array<MX_SHELL_t, 2> shellsA{};
  std::array<MX_SHELL_t, 2> shellsB{};
  // If either query fails the shells decide nothing and the pair goes on to the geometric tests.
  if (ToMXApi::Face::AskShells(first, shellsA) == MX_ERROR_none &&
      ToMXApi::Face::AskShells(second, shellsB) == MX_ERROR_none) {
    bool shared = false;
    for (const MX_SHELL_t shell : shellsA) {
      // A face can leave a slot of its array null; without the null test, two such empty slots
      // would count as a shared shell.
      if (shell != MX_ENTITY_null && (shell == shellsB[0] || shell == shellsB[1])) shared = true;
    }
    if (!shared) {
      kind = kApartShells;
      return true;
    }
  }
  const std::array<MX_FACE_t, 2> faces{first, second};
  std::array<MX_TOPOL_t, 2> holders{};
  for (int k = 0; k < 2; ++k) {
    if (ToMXApi::Face::ContainsVectors(faces[k], point, holders[k], false) != MX_ERROR_none) {
      holders[k] = MX_ENTITY_null;
    }
  }
  if (holders[0] == MX_ENTITY_null || holders[1] == MX_ENTITY_null) {
    kind = kNotOnBoth;
    return false;
  }
  // The repair tolerance can widen the reach but not narrow it: with a tolerance of 1e-5, a repair
  // tolerance of 1e-4 is taken and one of 1e-6 is ignored.
  double tolerance = options->tolerance;
  if (options->use_repair_tolerance == MX_LOGICAL_true &&
      options->repair_tolerance >= options->tolerance) {
    tolerance = options->repair_tolerance;
  }
  // A face gets at most one of the two flags, because the class of the entity holding the point
  // picks a single branch.
  std::array<bool, 2> boundary{};
  std::array<bool, 2> atVertex{};
  std::array<MX_CLASS_t, 2> classes{};
  for (int k = 0; k < 2; ++k) {
    classes[k] = ClassOf(holders[k]);
    if (classes[k] == MX_CLASS_face) {
      // The point lies inside the face, but within the tolerance of its free boundary.
      std::vector<int> laminar;
      MX_RANGE_record_t nearest{};
      boundary[k] =
          ToMXApi::Face::AskEdgesOfType3701(faces[k], laminar) == MX_ERROR_none &&
          !laminar.empty() &&
          ToMXApi::Topol::RangeArrayVector(laminar, point, nearest, tolerance) == MX_ERROR_none &&
          nearest.end.entity == MX_ENTITY_null;
    } else if (classes[k] == MX_CLASS_edge) {
      boundary[k] = IsLaminar(holders[k]);
    } else if (classes[k] == MX_CLASS_vertex) {
      bool found = false;
      atVertex[k] = ToMXApi::Vertex::HasEdgeOfType3701(holders[k], found) == MX_ERROR_none && found;
    }
  }
  // A vertex does not set `boundary`, so a point held by a vertex of either face gets past this
  // test even when free edges end there.
  if (boundary[0] && boundary[1]) {
    kind = kLaminarContact;
    return true;
  }
  // Once entered, this branch returns true whatever it finds. If no two edges overlap enough the
  // kind stays kCoincident, and the shared-edge test further down is not reached.
  if ((boundary[0] || atVertex[0]) && IsVersionAtLeast(behaviourVersion, Release(37, 1, 8))) {
    const auto sideEdges = [&](int k) {
      std::vector<int> edges;
      // Several edges can meet at the vertex, and any of them may be the one lying along the other
      // face, so all that the query returns become candidates.
      if (atVertex[k]) {
        ToMXApi::Vertex::AskEdgesOnlyFaced(holders[k], faces[k], edges);
      } else if (boundary[k]) {
        edges.push_back(holders[k]);
      }
      return edges;
    };
    const std::vector<int> firstEdges = sideEdges(0);
    // The second face is not queried when the first has no candidate edge, since no pair could be
    // formed.
    const std::vector<int> secondEdges = firstEdges.empty() ? std::vector<int>{} : sideEdges(1);
    for (const MX_EDGE_t a : firstEdges) {
      for (const MX_EDGE_t b : secondEdges) {
        double fractionA = 0.0;
        double fractionB = 0.0;
        // One pair of edges that overlap well on both sides is enough, so the search stops at the
        // first.
        if (EdgeOverlapFractions(a, b, chordTrees, fractions, fractionA, fractionB) &&
            fractionA > kShortSideOverlap && fractionB > kShortSideOverlap) {
          kind = kLaminarContact;
          return true;
        }
      }
    }
    return true;
  }
  // With both holders a face, the point is off the edges and vertices of both, and a contact close
  // to an edge they share is told apart from a real overlap. Without a common edge the kind stays
  // kCoincident.
  if (classes[0] == MX_CLASS_face && classes[1] == MX_CLASS_face) {
    std::vector<int> common;
    if (ToMXApi::Face::FindEdgesCommonVector(first, second, common) == MX_ERROR_none &&
        !common.empty()) {
      MX_RANGE_record_t nearest{};
      if (ToMXApi::Topol::RangeArrayVector(common, point, nearest) != MX_ERROR_none) return false;
      if (nearest.distance < tolerance) kind = kContactNearSharedEdge;
    }
  }
  return true;
}

// Colours the faces of one group so that no two of a colour are paired; with three to five colours,
// faces that join smoothly are kept together where the graph allows.
void ColourCoincidentFaceGraph(const WeightedGraph& graph, WeightedGraph::NodeLists& classes) {
  // This plain colouring stands unless the class count is three to five and the smooth patches can
  // tell the faces apart.
  graph.ColourGraph(classes);
  if (classes.size() < 3 || classes.size() > 5) return;
  // Two faces of the group belong to one patch when an edge they share is smooth. Each edge is
  // asked once, through the faces that have it, rather than once per pair of faces.
  WeightedGraph patches(graph.Version());
  std::map<int, std::vector<int>> facesOfEdge;
  for (const int face : graph.Nodes()) {
    // The node is added before the edges are asked, so a face whose query fails or that has no
    // smooth neighbour still forms a component and gets a label.
    patches.AddNode(face);
    std::set<int> edges;
    if (ToMXApi::Face::AskEdgesSet(face, edges) != MX_ERROR_none) continue;
    for (const int edge : edges) facesOfEdge[edge].push_back(face);
  }
  for (const auto& [edge, faces] : facesOfEdge) {
    if (faces.size() < 2) continue;
    bool smooth = false;
    if (ToMXApi::Edge::IsSmooth(edge, kPatchSmoothAngle, smooth) != MX_ERROR_none || !smooth) {
      continue;
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
      for (std::size_t j = i + 1; j < faces.size(); ++j) {
        // Edges of the graph are directed, so the link is entered both ways.
        patches.AddEdge(faces[i], faces[j]);
        patches.AddEdge(faces[j], faces[i]);
      }
    }
  }
  WeightedGraph::NodeLists components;
  patches.ConnectedComponents(components, true);
  // A single component would give every face the same label, which says nothing about what to keep
  // together.
  if (components.size() <= 1) return;
  std::map<int, int> labels;
  for (std::size_t c = 0; c < components.size(); ++c) {
    // Components {10, 11} and {12} in that order give the labels 10 to 0, 11 to 0 and 12 to 1.
    for (const int face : components[c]) labels[face] = static_cast<int>(c);
  }
  graph.ColourGraphByLabel(classes, labels);
}

namespace {

using ClassEdges = std::vector<std::set<int>>;

ClassEdges EdgesOfClasses(const WeightedGraph::NodeLists& classes) {
  ClassEdges edges(classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    ToMXApi::Face::AskEdgesOfFacesSet(classes[i], edges[i]);
  }
  return edges;
}

// MatchColourClasses with the edges of the classes known; on a match the edges of B's classes
// join those of their partners too.
bool MatchColourClassesWithEdges(WeightedGraph::NodeLists& a, ClassEdges& edgesA,
                                 WeightedGraph::NodeLists& b, ClassEdges& edgesB) {
  if (a.size() != b.size()) return false;
  if (a.empty()) {
    b.clear();
    edgesB.clear();
    return true;
  }
  // Counts the touching classes on both sides. If A0 touches just B1 and A1 just B0, all counts
  // are 1 and `partner` is {1, 0}; if A0 touches B0 as well, its count is 2 and the match fails.
  std::vector<int> matchesA(a.size(), 0);
  std::vector<int> matchesB(b.size(), 0);
  std::vector<std::size_t> partner(a.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      const bool touch =
          std::ranges::any_of(edgesA[i], [&](int edge) { return edgesB[j].contains(edge); });
      if (!touch) continue;
      ++matchesA[i];
      ++matchesB[j];
      // A later touch overwrites an earlier one, which does no harm because `partner` is read only
      // when every count is exactly 1.
      partner[i] = j;
    }
  }
  if (!std::ranges::all_of(matchesA, [](int n) { return n == 1; }) ||
      !std::ranges::all_of(matchesB, [](int n) { return n == 1; })) {
    // Nothing has been changed up to here, so a failed match leaves both groups as they were.
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i].insert(a[i].end(), b[partner[i]].begin(), b[partner[i]].end());
    // The grown edge set lets a third group match through edges that came in with this one.
    edgesA[i].insert(edgesB[partner[i]].begin(), edgesB[partner[i]].end());
  }
  b.clear();
  edgesB.clear();
  return true;
}

}  // namespace

// Joins the classes of B to those of A that they share an edge with, when that pairs them one to
// one; B is then empty.
bool MatchColourClasses(WeightedGraph::NodeLists& a, WeightedGraph::NodeLists& b) {
  ClassEdges edgesA = EdgesOfClasses(a);
  ClassEdges edgesB = EdgesOfClasses(b);
  return MatchColourClassesWithEdges(a, edgesA, b, edgesB);
}

bool RemoveBodyErrors::GroupCoincidentFaces(WeightedGraph& faceGraph,
                                            std::vector<CoincidentGroup>& groups,
                                            std::vector<std::set<std::uint64_t>>& groupPairKeys) {
  // `groups`, `groupPairKeys` and the local `edges` are parallel: index i means the same group in
  // all three, so each insertion or removal must be made in all of them.
  groups.clear();
  groupPairKeys.clear();
  WeightedGraph::NodeLists components;
  faceGraph.ConnectedComponents(components, false);
  for (const std::vector<int>& component : components) {
    WeightedGraph subgraph(faceGraph.Version());
    WeightedGraph::CopySubgraph(faceGraph, component, subgraph);
    groups.emplace_back();
    groupPairKeys.emplace_back();
    ColourCoincidentFaceGraph(subgraph, groups.back());
    subgraph.CollectEdgeKeySet(groupPairKeys.back(), true, IdCoding::kRaw);
  }
  // The edges of each group's classes are asked once, and grow with the groups merged in.
  std::vector<ClassEdges> edges;
  for (const CoincidentGroup& group : groups) edges.push_back(EdgesOfClasses(group));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (std::size_t j = i + 1; j < groups.size();) {
      // A match empties group j into group i, so its entries are erased and j stays put, now
      // naming the next group. Only a failed match advances j.
      if (MatchColourClassesWithEdges(groups[i], edges[i], groups[j], edges[j])) {
        groupPairKeys[i].insert(groupPairKeys[j].begin(), groupPairKeys[j].end());
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
        groupPairKeys.erase(groupPairKeys.begin() + static_cast<std::ptrdiff_t>(j));
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  return true;
}

void DeleteCoincidentShells(const CoincidentGroup& group, TopolBoxCache& boxes) {
  // Two classes mean two sides lying on each other; with more, no single class is the duplicate of
  // the rest.
  if (group.size() != 2) return;
  for (std::size_t i = 0; i < 2; ++i) {
    std::set<int> shells;
    if (ToMXApi::Face::AskShellsOfFacesSet2(group[i], shells) != MX_ERROR_none) continue;
    if (shells.size() == 1) {
      // The class is a whole shell of its own: a duplicate that can go.
      std::vector<MX_FACE_t> shellFaces;
      // The faces of the class all lie in this one shell, so equal counts mean the class is the
      // entire shell. The return after deleting it keeps the other class, the remaining copy, in
      // place.
      if (ToMXApi::Common::AskShellFacesVector(*shells.begin(), shellFaces) == MX_ERROR_none &&
          shellFaces.size() == group[i].size() &&
          ToMXApi::Face::DeleteFacesTracked({group[i].begin(), group[i].end()}, true, true) ==
              MX_ERROR_none) {
        return;
      }
    } else if (shells.size() == 2 && i == 0) {
      // Adds the shells of the second class to those of the first. A count that is still two shows
      // that the second class brings in no further shell.
      if (ToMXApi::Face::AskShellsOfFacesSet2(group[1], shells, Existing::kKeep) != MX_ERROR_none ||
          shells.size() != 2) {
        continue;
      }
      std::set<int> faces;
      for (const MX_SHELL_t shell : shells) {
        std::set<MX_FACE_t> shellFaces;
        ToMXApi::Common::AskShellFacesSet(shell, shellFaces);
        faces.insert(shellFaces.begin(), shellFaces.end());
      }
      // Equal counts show that the two shells hold no faces besides those of the group, so
      // deleting them takes nothing else along.
      if (faces.empty() || faces.size() != group[0].size() + group[1].size()) continue;
      // Two small shells lying on each other, far smaller than the body.
      const double diagonal = OnGrid(Diagonal(BoxOfFaceSet(faces, boxes)));
      const double bodyDiagonal = OnGrid(Diagonal(CachedTopolBox(0, boxes)));
      // Here both shells go, not one of them, hence the strict size limit: in a body with a
      // diagonal of 100, theirs must be below 2.
      if (diagonal < 0.02 * bodyDiagonal &&
          ToMXApi::Face::DeleteFacesTracked(faces, true, true) == MX_ERROR_none) {
        return;
      }
    }
  }
}

}  // namespace mendrix
