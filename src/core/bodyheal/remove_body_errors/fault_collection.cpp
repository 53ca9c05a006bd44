// The faults of the checks of edges and faces, gathered into groups of entities that touch one
// another, so that one repair can treat what belongs together.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <vormel/check.h>
#include <vormel/mesh.h>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/fault_groups.h"
#include "core/util/graph/weighted_graph.h"
#include "kernel/common/entity.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/neighbours.h"
#include "kernel/face/checks.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/throwing/topology.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

// The defaults of the mesh-defect search, with the caller's facet quality where given.
MX_MESH_find_defects_o_t MeshDefectRecord(const MND_BODY_facet_quality_o_t* quality) {
  // With no caller quality every search but that for foldovers is on, and each have flag is false
  // beside its 1e-8. The foldover angle of 0.2 stands until a caller's quality turns that search
  // on.
  MX_MESH_find_defects_o_t options{.o_t_version = 3,
                                   .tolerances = {MX_LOGICAL_false, 1e-8, MX_LOGICAL_false, 1e-8,
                                                  MX_LOGICAL_false, 1e-8, MX_LOGICAL_false, 1e-8},
                                   .find_degenerate = MX_MESH_find_degenerate_yes,
                                   .find_flat = MX_MESH_find_flat_yes,
                                   .find_slits = MX_MESH_find_slits_yes,
                                   .find_self_ints = MX_MESH_find_self_ints_yes,
                                   .find_foldovers = MX_MESH_find_foldovers_no,
                                   .max_foldover_angle = 0.2,
                                   .find_disjoint = MX_MESH_find_disjoint_yes};
  // The later lines read through the pointer, so a null quality has to leave here with the plain
  // defaults.
  if (quality == nullptr) return options;
  ApplyFacetQualityTolerances(*quality, options.tolerances);
  options.find_self_ints = quality->mesh_fix_self_ints == MND_MESH_fix_self_int_no
                               ? MX_MESH_find_self_ints_no
                               : MX_MESH_find_self_ints_yes;
  // The caller's angle is taken over only together with the foldover search; otherwise the record
  // keeps 0.2 and the search stays off.
  if (quality->mesh_fix_foldovers != MND_MESH_fix_foldover_no) {
    options.find_foldovers = MX_MESH_find_foldovers_yes;
    options.max_foldover_angle = quality->max_foldover_angle;
  }
  return options;
}

// The check writes into a list of its own, and only a check that succeeds is appended to `faults`.
// A failing one therefore adds nothing, not even a partial result, and what earlier entities gave
// stays.
void CollectEdgeCheckFaults(MX_EDGE_t edge, std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  if (ToMXApi::Edge::CheckFaults(edge, ToMXApi::Edge::DefaultCheckOptions(), found) !=
      MX_ERROR_none)
    return;
  faults.insert(faults.end(), found.begin(), found.end());
}

// The version picks the check: from 35.0.0 the face is also searched for mesh defects under the
// caller's facet quality, while before that `quality` has no effect at all. Both branches share
// the default check options and the same handling of failure.
void CollectFaceCheckFaults(MX_FACE_t face, std::vector<FaultRecord>& faults,
                            const MND_BODY_facet_quality_o_t* quality, int version) {
  MX_FACE_check_o_t options = ToMXApi::Face::DefaultCheckOptions();
  std::vector<FaultRecord> found;
  int code = MX_ERROR_none;
  if (IsVersionAtLeast(version, Release(35, 0, 0))) {
    code = ToMXApi::Face::CheckMeshFaults(face, MeshDefectRecord(quality), options, found);
  } else {
    code = ToMXApi::Face::CheckFaults(face, options, found);
  }
  if (code != MX_ERROR_none) return;
  faults.insert(faults.end(), found.begin(), found.end());
}

// The topologies that a fault stands for: a fin stands for its face, a geometry for the
// topologies that use it.
bool CollectFaultTopols(const FaultRecord& fault, std::vector<int>& topols) {
  topols.clear();
  // A fin is replaced by its face because the neighbourhood search below knows only edges and
  // faces. A fin without a face is dropped, while an entity whose class cannot be asked is kept as
  // it is.
  const auto add = [&topols](int topol) {
    MX_CLASS_t topolClass = 0;
    if (ToMXApi::Common::AskEntityClass(topol, topolClass) == MX_ERROR_none &&
        topolClass == MX_CLASS_fin) {
      MX_FACE_t face = MX_ENTITY_null;
      if (ToMXApi::Fin::AskFace(topol, face) == MX_ERROR_none && face != MX_ENTITY_null) {
        topols.push_back(face);
      }
      return;
    }
    topols.push_back(topol);
  };
  bool isTopol = false;
  // Only the first entity of a fault decides where it belongs; the second counts only when equal
  // faults are told apart.
  if (ToMXApi::Common::IsTopol(fault.entity1, isTopol) == MX_ERROR_none && isTopol) {
    add(fault.entity1);
    return !topols.empty();
  }
  bool isGeom = false;
  if (ToMXApi::Common::IsGeom(fault.entity1, isGeom) != MX_ERROR_none || !isGeom) return false;
  std::vector<int> users;
  if (ToMXApi::Geom::AskUsingTopols(fault.entity1, users) != MX_ERROR_none) return false;
  // Topologies can repeat here, for example when two fins of one face use the same curve and both
  // turn into that face. The grouping tolerates this, since it removes repeated fault indices at
  // the end.
  for (const int user : users) add(user);
  return !topols.empty();
}

// An edge or face and what lies round it.
bool CollectNeighbourhood(int entity, std::vector<int>& neighbours) {
  neighbours.clear();
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return false;
  // An edge reaches the edges that share a vertex with it and its neighbouring faces. The results
  // of these queries are not tested, so one that gives nothing merely makes the neighbourhood
  // smaller, down to the edge itself.
  if (entityClass == MX_CLASS_edge) {
    neighbours.push_back(entity);
    std::vector<int> edges;
    ToMXApi::Edge::AskVertexNeighbourEdges(entity, edges);
    neighbours.insert(neighbours.end(), edges.begin(), edges.end());
    std::set<int> faces;
    ToMXApi::Edge::AskNeighbourFacesSet(entity, faces);
    neighbours.insert(neighbours.end(), faces.begin(), faces.end());
    return true;
  }
  // Faces that meet this one only at a vertex count as adjacent too, which matches the vertex-wide
  // reach used for edges.
  if (entityClass == MX_CLASS_face) {
    neighbours.push_back(entity);
    std::vector<int> adjacent;
    ToMXApi::Face::AskAdjacentFacesVector(entity, adjacent, {.acrossVertices = true});
    neighbours.insert(neighbours.end(), adjacent.begin(), adjacent.end());
    std::set<int> edges;
    ToMXApi::Face::AskEdgesAtVerticesSet(entity, edges);
    neighbours.insert(neighbours.end(), edges.begin(), edges.end());
    return true;
  }
  // Any other class, such as a vertex, has no neighbourhood; the list is left empty and only a
  // shared fault can then link the entity to others.
  return false;
}

}  // namespace

// Fields are overwritten only where the quality has a say, so the caller must pass limits that are
// already filled: without foldover treatment the height flag and value come from there.
void ApplyFacetQualityTolerances(const MND_BODY_facet_quality_o_t& quality,
                                 MX_MESH_tolerances_t& limits) {
  limits.have_degen_tolerance = MX_LOGICAL_true;
  limits.degen_tolerance = quality.degen_tolerance;
  limits.have_slit_tolerance = MX_LOGICAL_true;
  limits.slit_tolerance = quality.slit_tolerance;
  if (quality.mesh_fix_foldovers != MND_MESH_fix_foldover_no) {
    limits.have_height_tolerance = MX_LOGICAL_true;
    limits.height_tolerance = quality.height_tolerance;
  }
  // This must follow the assignments above. With a degenerate tolerance of 1e-5 and a slit
  // tolerance of 1e-6, the slit tolerance becomes 1e-5; a slit tolerance of 1e-4 would stay.
  limits.slit_tolerance = std::max(limits.slit_tolerance, limits.degen_tolerance);
  limits.height_tolerance = std::max(limits.height_tolerance, limits.degen_tolerance);
}

void FaultGroup::AskFaces(std::vector<int>& faces) const {
  faces.clear();
  for (const int entity : entities) {
    MX_CLASS_t entityClass = 0;
    if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) continue;
    if (entityClass == MX_CLASS_face) {
      faces.push_back(entity);
    } else if (entityClass == MX_CLASS_edge) {
      // An entity that gives no faces is passed over; what was gathered stays.
      std::set<int> edgeFaces;
      if (ToMXApi::Edge::AskFacesSet(entity, edgeFaces) != MX_ERROR_none) continue;
      faces.insert(faces.end(), edgeFaces.begin(), edgeFaces.end());
    }
  }
  // Removing duplicates drops only equal neighbours in the list, so the sort has to come first.
  // Two edges of one face, or a face listed beside its own edge, would otherwise give that face
  // twice.
  ToMXApi::Topol::SortByIdentifier(faces);
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
}

// The list is moved rather than copied. The explicit clear is needed because a moved-from vector
// has no promised content, and callers are told that it ends up empty.
EntityFaultCollector::EntityFaultCollector(std::vector<int>& entities, int version)
    : entities_(std::move(entities)), version_(version) {
  entities.clear();
}

// Answers are kept for the life of the collector, because the sort and the comparison of faults
// ask for the same tags again and again.
int EntityFaultCollector::IdentifierOf(int tag) {
  const auto found = identifiers_.find(tag);
  if (found != identifiers_.end()) return found->second;
  const int identifier = MXCall::EntityAskIdentifier(tag);
  identifiers_.emplace(tag, identifier);
  return identifier;
}

// Works in four steps: gather the faults, drop repeats, link the topologies they stand for in a
// graph, and turn each connected component into a group.
std::vector<FaultGroup> EntityFaultCollector::CollectEntityFaults(
    const MND_BODY_facet_quality_o_t* facetQuality) {
  std::vector<FaultGroup> groups;
  std::vector<FaultRecord> faults;
  for (const int entity : entities_) {
    MX_CLASS_t entityClass = 0;
    if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) continue;
    if (entityClass == MX_CLASS_edge) {
      CollectEdgeCheckFaults(entity, faults);
    } else if (entityClass == MX_CLASS_face) {
      CollectFaceCheckFaults(entity, faults, facetQuality, version_);
    }
  }

  // The same fault on the same entities counts once, wherever it was found.
  std::stable_sort(faults.begin(), faults.end(),
                   [this](const FaultRecord& a, const FaultRecord& b) {
                     // Token first, then the identifiers of both entities: the same three keys as
                     // the test for equality below, so that equal faults end up side by side. The
                     // sort is stable, so among equals the one found first is kept.
                     if (a.token != b.token) return a.token < b.token;
                     const int a1 = IdentifierOf(a.entity1);
                     const int b1 = IdentifierOf(b.entity1);
                     if (a1 != b1) return a1 < b1;
                     return IdentifierOf(a.entity2) < IdentifierOf(b.entity2);
                   });
  faults.erase(std::unique(faults.begin(), faults.end(),
                           [this](const FaultRecord& a, const FaultRecord& b) {
                             return a.token == b.token &&
                                    IdentifierOf(a.entity1) == IdentifierOf(b.entity1) &&
                                    IdentifierOf(a.entity2) == IdentifierOf(b.entity2);
                           }),
               faults.end());

  // From here on a fault is known by its index, so `faults` must not be reordered or shortened any
  // more.
  std::vector<std::vector<int>> faultTopols(faults.size());
  std::map<int, std::vector<int>> faultsOfTopol;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    // A fault for which no topology is found leaves its list empty, enters no node and so appears
    // in no group.
    CollectFaultTopols(faults[i], faultTopols[i]);
    for (const int topol : faultTopols[i]) faultsOfTopol[topol].push_back(static_cast<int>(i));
  }

  WeightedGraph graph(version_);
  // Every topology becomes a node before any link is made, so one without faulty neighbours still
  // comes out as a group of its own.
  for (const auto& entry : faultsOfTopol) graph.AddNode(entry.first);
  std::vector<int> neighbours;
  for (const auto& entry : faultsOfTopol) {
    CollectNeighbourhood(entry.first, neighbours);
    for (const int neighbour : neighbours) {
      // Only topologies that carry faults themselves are linked. Two faulty faces with a faultless
      // face between them stay apart unless they also touch directly or share a fault.
      if (faultsOfTopol.contains(neighbour)) graph.AddEdge(entry.first, neighbour);
    }
  }
  // Topologies named by one fault belong together even when they do not touch, as with distant
  // faces on one surface. Three of them give three links: 0-1, 0-2 and 1-2. This also keeps a
  // fault from being split over two groups.
  for (const std::vector<int>& topols : faultTopols) {
    for (std::size_t i = 0; i < topols.size(); ++i) {
      for (std::size_t j = i + 1; j < topols.size(); ++j) graph.AddEdge(topols[i], topols[j]);
    }
  }

  WeightedGraph::NodeLists components;
  graph.ConnectedComponents(components, true);
  for (const std::vector<int>& component : components) {
    FaultGroup group;
    std::vector<int> indices;
    for (const int topol : component) {
      group.AddEntity(topol);
      const std::vector<int>& own = faultsOfTopol[topol];
      indices.insert(indices.end(), own.begin(), own.end());
    }
    // A fault is listed once for each of its topologies in the component. Indices 4, 1, 4 become
    // 1, 4, so it enters the group once and the faults keep their sorted order.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (const int index : indices) group.AddFault(faults[index]);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace mendrix
