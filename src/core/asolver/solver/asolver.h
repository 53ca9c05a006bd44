// The relation solver: near relations between the analytic surfaces of neighbouring faces are made
// exact by moving whole surfaces rigidly.
//
// Surfaces (or kernel groups of surfaces) are the nodes of a graph whose links join related pairs.
// Each link is oriented: one end adapts to the other. The nodes are then solved in an order in
// which every node comes after all those it adapts to, each against their present surfaces.
//
// Three solves use the graph. The edge-driven solve (Solve) moves the surfaces under the faces of a
// body across its edges between analytic faces. The face-group solve (SolveFaceGroups) and the
// weighted solve (SolveWeighted) move nothing: they make the moved surfaces, add them to the body's
// part and record them as the working surfaces of the faces, for a later pass to put on the faces.
#pragma once

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <vormel/types.h>

#include "core/util/relations/comparators.h"
#include "core/util/relations/rigid_transform.h"

namespace mendrix {

class ASolverLink;
class RelationContext;
class WeightedGraph;

class ASolverNode {
 public:
  ASolverNode(int tag, int version) : tag_(tag), version_(version) {}
  virtual ~ASolverNode() = default;
  ASolverNode(const ASolverNode&) = delete;
  ASolverNode& operator=(const ASolverNode&) = delete;

  // 0 for both node classes.
  virtual int Kind() const { return 0; }
  // Relates the surface to those of its targets and, when it can be corrected and `move` is set,
  // puts the moved surface on the faces of the old one. The tag follows a move. kExact,
  // kCorrectable
  // (`transform` holds the move), else kUnrelated.
  virtual RelationResult Solve(RigidTransform& transform, bool move);

  // A surface, or a kernel group of surfaces.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  bool Held() const { return held_; }
  void SetHeld() { held_ = true; }
  int Version() const { return version_; }

  const std::vector<ASolverLink*>& Links() const { return links_; }
  const std::vector<ASolverNode*>& Neighbours() const { return neighbours_; }
  // The first neighbour with the tag, or null.
  ASolverNode* FindNeighbour(int tag) const;

  // Takes every link that is still free: the node adapts to the other end.
  void OrientLinks();
  void CountFreeLinks();
  // As last counted.
  int FreeLinkCount() const { return freeLinkCount_; }
  // Sorts the other ends of the oriented links into targets and dependents.
  void ClassifyLinks();
  // The nodes this node adapts to, and those that adapt to it.
  const std::vector<ASolverNode*>& Targets() const { return targets_; }
  const std::vector<ASolverNode*>& Dependents() const { return dependents_; }

  // The relate-and-move step of Solve: relates the tag to `related` and, for kCorrectable with
  // `move`, replaces the surface of every face on the old surface by the moved one. A moved
  // surface that no face takes is deleted. The old surface is never deleted here.
  RelationResult MoveSurface(RigidTransform& transform, bool move);

 private:
  friend class ASolverLink;

  int tag_;
  std::vector<ASolverLink*> links_;       // not owned; in creation order
  std::vector<ASolverNode*> neighbours_;  // the other end of each link
  std::vector<ASolverNode*> targets_;
  std::vector<ASolverNode*> dependents_;
  int freeLinkCount_ = 0;
  bool held_ = false;  // its surface stays where it is
  int version_;
};

// A node for a kernel group of surfaces. It also keeps the (member, partner) surface pairs of the
// edges that linked it; nothing reads them while group nodes answer Kind 0.
class ASolverUnstableNode : public ASolverNode {
 public:
  using ASolverNode::ASolverNode;

  // In either order.
  bool HasPair(int member, int partner) const;
  void AddPair(int member, int partner);

 private:
  std::vector<std::pair<int, int>> pairs_;
};

// Two related nodes. The one that orients the link moves to make their relation exact.
class ASolverLink {
 public:
  enum State : int { kFree = 0, kByFirst = 1, kBySecond = 2 };

  // Joins the two nodes: each gets the link, and the other as its neighbour.
  ASolverLink(ASolverNode* first, ASolverNode* second);

  ASolverNode* First() const { return first_; }
  ASolverNode* Second() const { return second_; }
  ASolverNode* Other(const ASolverNode* end) const { return end == first_ ? second_ : first_; }
  int State() const { return state_; }
  void SetState(int state) { state_ = state; }

 private:
  ASolverNode* first_;
  ASolverNode* second_;
  int state_ = kFree;
};

// The nodes of one connected part of the graph, and the links among them.
struct ASolverComponent {
  // Adds the node's links whose other end is already in, each once.
  void AddNode(ASolverNode* node);
  bool Contains(const ASolverNode* node) const { return nodeSet.contains(node); }

  std::vector<ASolverNode*> nodes;
  std::vector<ASolverLink*> links;
  std::unordered_set<const ASolverNode*> nodeSet;
  std::unordered_set<const ASolverLink*> linkSet;
};

class ASolver {
 public:
  // For the edge-driven solve of the body.
  ASolver(MX_BODY_t body, int version) : body_(body), version_(version) {}
  // For the solves of topology optimisation: the faces to work on (all faces of no body when
  // empty), those whose surfaces keep their place, and those whose edges only show exact relations.
  ASolver(const std::vector<int>& faces, const std::set<int>& heldFaces,
          const std::set<int>& blendFaces, int version)
      : faces_(faces), heldFaces_(heldFaces), blendFaces_(blendFaces), version_(version) {}
  ~ASolver();
  ASolver(const ASolver&) = delete;
  ASolver& operator=(const ASolver&) = delete;

  // Run one of these, once.
  //
  // Moves the surfaces across the body's edges between analytic faces. Gives 0.
  int Solve();
  // Records the moved surfaces on the faces (origin 0). Gives 0.
  int SolveFaceGroups();
  // Records the moved surfaces on the faces (origin 1). False when the graph could not be built or
  // ordered; nothing has then been recorded.
  bool SolveWeighted();

  // The steps of the node graph.
  //
  // A group node for a kernel group, else a plain one. The caller keeps it.
  ASolverNode* MakeNode(int tag);
  int BuildEdgeGraph();
  // -1 when there are no nodes.
  int FindComponents();
  void GrowComponent(ASolverComponent* component, std::vector<ASolverNode*>& remaining);
  int OrientComponent(ASolverComponent* component);
  // The nodes that adapt to something, each before the nodes it adapts to.
  int OrderComponent(ASolverComponent* component, std::vector<ASolverNode*>& order);

  // The steps of the face-group solve.
  int BuildFaceGraph();
  // True when the surfaces relate and are linked now. fixSide 1 holds the first surface's node, 2
  // the second's.
  bool LinkSurfaces(const int& surface1, const int& surface2, int fixSide);

  // The steps of the weighted solve. An edge a -> b of the adaptation graph lets b move to fit a.
  bool BuildWeightedGraph(WeightedGraph& adaptation, WeightedGraph& exact,
                          std::set<int>& ownSurfaces);
  bool AddWeightedLinks(WeightedGraph& adaptation, WeightedGraph& exact, int surface0, int surface1,
                        int kind);
  // The box of the surface's recorded faces; the zero box when the kernel cannot give it.
  MX_BOX_t SurfaceBox(int surface);
  // Its diagonal.
  double SurfaceSize(int surface);
  // The angular tolerance for relating the surface, widened for a small one.
  double AdaptAngularTolerance(int surface, double linear, double angular);
  bool CollectAnchors(const WeightedGraph& exact, const std::set<int>& ownSurfaces,
                      std::set<int>& anchors);
  // Leaves the graph without a cycle.
  bool PruneGraph(WeightedGraph& adaptation, const std::set<int>& anchors,
                  const std::set<int>& ownSurfaces);
  bool PruneGraphLegacy(WeightedGraph& adaptation, const std::set<int>& anchors,
                        const std::set<int>& ownSurfaces);
  bool RelateAndMove(WeightedGraph& adaptation, const std::set<int>& anchors);

  const std::vector<ASolverNode*>& Nodes() const { return nodes_; }
  const std::vector<ASolverLink*>& Links() const { return links_; }
  const std::vector<ASolverComponent*>& Components() const { return components_; }
  // For each working surface, the faces that carry it.
  const std::map<int, std::set<int>>& SurfaceFaces() const { return surfaceFaces_; }

 private:
  ASolverNode* FindNode(int tag) const;
  ASolverNode* AddNode(int tag);
  // Links the nodes of t1 and t2 (made as needed) unless they are linked; records the surface
  // pairs of group nodes.
  void LinkNodes(ASolverNode*& node1, ASolverNode*& node2, int t1, int t2, int s1, int s2,
                 bool linked);
  // The centre of the box of all faces of the surface, asked once while the surfaces stay put.
  MX_VECTOR_t SurfaceCentre(int surface);
  // Puts `moved` in the body's part and records it on the faces of `surface`, with `origin`. False
  // when no face carries `surface`.
  bool RecordMovedSurface(int surface, MX_SURF_t moved, int origin);
  bool IsHeldFace(int face, const std::set<int>& given) const;
  // SolveRelation, from release 16 with the angular tolerance adapted to the moving surface.
  RelationResult SolveAdapted(const RelationContext& context, RigidTransform& transform);

  MX_BODY_t body_ = MX_ENTITY_null;
  std::vector<ASolverNode*> nodes_;            // owned
  std::vector<ASolverLink*> links_;            // owned
  std::vector<ASolverComponent*> components_;  // owned
  std::vector<int> faces_;
  std::set<int> heldFaces_;
  std::set<int> blendFaces_;
  std::map<int, std::set<int>> surfaceFaces_;
  std::map<int, MX_BOX_t> boxCache_;
  int version_;

  std::unordered_map<int, ASolverNode*> nodeByTag_;  // one node per tag
  std::unordered_map<int, MX_VECTOR_t> centreCache_;
};

}  // namespace mendrix
