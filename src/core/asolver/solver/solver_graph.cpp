// The node graph of the solver: its nodes, links and components, which end of each link adapts,
// and the order in which the nodes are solved.

#include <algorithm>
#include <set>
#include <tuple>

#include <vormel/types.h>

#include "core/asolver/solver/asolver.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

bool IsCurved(MX_CLASS_t surfaceClass) {
  return surfaceClass == MX_CLASS_cyl || surfaceClass == MX_CLASS_cone ||
         surfaceClass == MX_CLASS_sphere || surfaceClass == MX_CLASS_torus;
}

// Nodes that are not held come first, and among those equal in that, fewer free links.
bool OrientsBefore(const ASolverNode* a, const ASolverNode* b) {
  return std::pair(a->Held(), a->FreeLinkCount()) < std::pair(b->Held(), b->FreeLinkCount());
}

}  // namespace

// Nodes.

ASolverNode* ASolverNode::FindNeighbour(int tag) const {
  for (ASolverNode* neighbour : neighbours_) {
    if (neighbour->Tag() == tag) return neighbour;
  }
  return nullptr;
}

void ASolverNode::OrientLinks() {
  for (ASolverLink* link : links_) {
    if (link->State() != ASolverLink::kFree) continue;
    link->SetState(link->First() == this ? ASolverLink::kByFirst : ASolverLink::kBySecond);
  }
}

void ASolverNode::CountFreeLinks() {
  freeLinkCount_ =
      static_cast<int>(std::count_if(links_.begin(), links_.end(), [](const auto* link) {
        return link->State() == ASolverLink::kFree;
      }));
}

void ASolverNode::ClassifyLinks() {
  for (ASolverLink* link : links_) {
    const int state = link->State();
    if (state == ASolverLink::kFree) continue;
    const bool isFirst = link->First() == this;
    const bool oriented = isFirst == (state == ASolverLink::kByFirst);
    (oriented ? targets_ : dependents_).push_back(link->Other(this));
  }
}

bool ASolverUnstableNode::HasPair(int member, int partner) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) {
    return pair == std::pair(member, partner) || pair == std::pair(partner, member);
  });
}

void ASolverUnstableNode::AddPair(int member, int partner) { pairs_.emplace_back(member, partner); }

ASolverLink::ASolverLink(ASolverNode* first, ASolverNode* second) : first_(first), second_(second) {
  first->links_.push_back(this);
  second->links_.push_back(this);
  first->neighbours_.push_back(second);
  second->neighbours_.push_back(first);
}

void ASolverComponent::AddNode(ASolverNode* node) {
  nodes.push_back(node);
  nodeSet.insert(node);
  for (ASolverLink* link : node->Links()) {
    if (linkSet.contains(link) || !nodeSet.contains(link->Other(node))) continue;
    links.push_back(link);
    linkSet.insert(link);
  }
}

// The solver's graph.

ASolver::~ASolver() {
  for (ASolverNode* node : nodes_) delete node;
  for (ASolverLink* link : links_) delete link;
  for (ASolverComponent* component : components_) delete component;
}

ASolverNode* ASolver::MakeNode(int tag) {
  MX_CLASS_t tagClass{};
  ToMXApi::Common::AskEntityClass(tag, tagClass);
  if (tagClass == MX_CLASS_group) return new ASolverUnstableNode(tag, version_);
  return new ASolverNode(tag, version_);
}

ASolverNode* ASolver::FindNode(int tag) const {
  const auto found = nodeByTag_.find(tag);
  return found == nodeByTag_.end() ? nullptr : found->second;
}

ASolverNode* ASolver::AddNode(int tag) {
  ASolverNode* node = MakeNode(tag);
  nodes_.push_back(node);
  nodeByTag_[tag] = node;
  return node;
}

void ASolver::LinkNodes(ASolverNode*& node1, ASolverNode*& node2, int t1, int t2, int s1, int s2,
                        bool linked) {
  if (!node1) node1 = AddNode(t1);
  if (!node2) node2 = AddNode(t2);
  if (!linked) links_.push_back(new ASolverLink(node1, node2));
  if (auto* group = dynamic_cast<ASolverUnstableNode*>(node1); group && !group->HasPair(s1, s2)) {
    group->AddPair(s1, s2);
  }
  if (auto* group = dynamic_cast<ASolverUnstableNode*>(node2); group && !group->HasPair(s2, s1)) {
    group->AddPair(s2, s1);
  }
}

int ASolver::FindComponents() {
  if (nodes_.empty()) return -1;
  // Each component is grown from the first node, in creation order, that no earlier one took, as
  // from the front of a list of the remaining nodes; the list need not be kept.
  std::unordered_set<const ASolverNode*> taken;
  for (ASolverNode* node : nodes_) {
    if (taken.contains(node)) continue;
    components_.push_back(new ASolverComponent);
    std::vector<ASolverNode*> start{node};
    GrowComponent(components_.back(), start);
    taken.insert(components_.back()->nodes.begin(), components_.back()->nodes.end());
  }
  return 0;
}

void ASolver::GrowComponent(ASolverComponent* component, std::vector<ASolverNode*>& remaining) {
  // A node that the walk reaches is connected to the first remaining one, so no earlier component
  // holds it: it is still remaining exactly when this component does not hold it yet.
  std::vector<ASolverNode*> frontier{remaining.front()};
  while (!frontier.empty()) {
    std::vector<ASolverNode*> next;
    std::unordered_set<const ASolverNode*> inNext;
    for (ASolverNode* node : frontier) {
      if (!component->Contains(node)) component->AddNode(node);
      for (ASolverNode* neighbour : node->Neighbours()) {
        if (component->Contains(neighbour) || !inNext.insert(neighbour).second) continue;
        next.push_back(neighbour);
      }
    }
    frontier = std::move(next);
  }
  std::erase_if(remaining,
                [component](const ASolverNode* node) { return component->Contains(node); });
}

int ASolver::OrientComponent(ASolverComponent* component) {
  std::vector<ASolverNode*>& nodes = component->nodes;
  for (ASolverNode* node : nodes) node->CountFreeLinks();
  std::stable_sort(nodes.begin(), nodes.end(), OrientsBefore);
  if (nodes.empty()) return 0;

  // Curved surfaces first among those that tie at the front; the last of the run is never chosen.
  const auto runEnd = std::find_if(nodes.begin(), nodes.end(), [&](const ASolverNode* node) {
    return node->FreeLinkCount() != nodes.front()->FreeLinkCount();
  });
  if (runEnd - nodes.begin() > 1) {
    const auto curved = std::find_if(nodes.begin(), runEnd - 1, [](const ASolverNode* node) {
      return IsCurved(ToMXApi::Common::AskEntityClass(node->Tag()));
    });
    if (curved != runEnd - 1) std::iter_swap(nodes.begin(), curved);
  }

  // The node that comes first takes all the links it still has. After each, the nodes behind it
  // are put in order again. Only the node's neighbours change their count, so they alone are
  // moved: a stable sort places each behind the unchanged nodes of its new key, and the changed
  // ones among themselves in their earlier order. The entry's sequence number keeps that.
  using Entry = std::tuple<bool, int, int, ASolverNode*>;  // held, free links, sequence, node
  const auto entryOf = [](ASolverNode* node, int sequence) {
    return Entry{node->Held(), node->FreeLinkCount(), sequence, node};
  };
  std::vector<ASolverNode*> taken{nodes.front()};
  ASolverNode* first = nodes.front();
  if (first->FreeLinkCount() > 0) first->OrientLinks();
  std::vector<ASolverNode*> rest(nodes.begin() + 1, nodes.end());
  for (ASolverNode* node : rest) node->CountFreeLinks();
  std::stable_sort(rest.begin(), rest.end(), OrientsBefore);
  std::set<Entry> queue;
  std::unordered_map<const ASolverNode*, Entry> entries;
  int sequence = 0;
  for (ASolverNode* node : rest) {
    const Entry entry = entryOf(node, sequence++);
    queue.insert(entry);
    entries[node] = entry;
  }
  while (!queue.empty()) {
    ASolverNode* node = std::get<3>(*queue.begin());
    queue.erase(queue.begin());
    entries.erase(node);
    taken.push_back(node);
    if (node->FreeLinkCount() == 0) continue;
    std::vector<Entry> changed;
    for (ASolverLink* link : node->Links()) {
      if (link->State() != ASolverLink::kFree) continue;
      const auto entry = entries.find(link->Other(node));
      if (entry != entries.end()) changed.push_back(entry->second);
    }
    node->OrientLinks();
    std::sort(changed.begin(), changed.end());
    for (const Entry& old : changed) {
      ASolverNode* neighbour = std::get<3>(old);
      queue.erase(old);
      neighbour->CountFreeLinks();
      const Entry entry = entryOf(neighbour, sequence++);
      queue.insert(entry);
      entries[neighbour] = entry;
    }
  }
  nodes = std::move(taken);
  return 0;
}

int ASolver::OrderComponent(ASolverComponent* component, std::vector<ASolverNode*>& order) {
  order.clear();
  std::unordered_set<const ASolverNode*> ordered;
  std::vector<ASolverNode*> frontier;
  for (ASolverNode* node : component->nodes) {
    if (node->Dependents().empty()) frontier.push_back(node);
  }
  while (!frontier.empty()) {
    std::vector<ASolverNode*> next;
    for (ASolverNode* node : frontier) {
      if (ordered.contains(node)) continue;
      const auto& dependents = node->Dependents();
      if (!std::all_of(dependents.begin(), dependents.end(),
                       [&](const ASolverNode* d) { return ordered.contains(d); })) {
        continue;
      }
      if (node->Targets().empty()) continue;
      order.push_back(node);
      ordered.insert(node);
      next.insert(next.end(), node->Targets().begin(), node->Targets().end());
    }
    frontier = std::move(next);
  }
  return 0;
}

}  // namespace mendrix
