// Colourings of a WeightedGraph by the DSatur heuristic.
#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "core/util/graph/weighted_graph.h"

namespace mendrix {
namespace {

using NodeLists = WeightedGraph::NodeLists;
using Colour = std::size_t;

// An uncoloured node; the one whose neighbours have the most colours goes next.
struct Waiting {
  // Negation puts the largest counts first in an ascending set: (-2, -3, 7) comes before (-2, -1,
  // 4). The id breaks the last ties and keeps the keys of different nodes distinct.
  auto Priority(int id) const { return std::tuple(-std::ssize(neighbourColours), -degree, id); }

  // Starts as the out-degree and falls by one for each coloured node that leads here. With edges
  // stored both ways, it is the number of neighbours still uncoloured.
  int degree;
  std::set<Colour> neighbourColours;
};

// Only successors are looked up, so two adjacent nodes are sure to differ only if their edge is
// stored both ways. An empty result means that a new colour is needed.
std::vector<Colour> FreeColours(const std::set<int>& neighbours,
                                const std::unordered_map<int, Colour>& colourOf,
                                Colour colourCount) {
  std::vector<bool> taken(colourCount);
  for (const int neighbour : neighbours) {
    const auto coloured = colourOf.find(neighbour);
    if (coloured != colourOf.end()) taken[coloured->second] = true;
  }
  std::vector<Colour> free;
  for (Colour colour = 0; colour < colourCount; ++colour) {
    if (!taken[colour]) free.push_back(colour);
  }
  return free;
}

// choose(id, free, classes) picks one of at least two free colours, which are in ascending order.
template <typename Choose>
NodeLists ColourBySaturation(const WeightedGraph& graph, Choose choose) {
  std::unordered_map<int, Waiting> waiting;
  std::set<decltype(Waiting().Priority(0))> queue;
  for (const int id : graph.Nodes()) {
    waiting[id].degree = graph.OutDegreeOrZero(id);
    queue.insert(waiting[id].Priority(id));
  }

  NodeLists classes;
  std::unordered_map<int, Colour> colourOf;
  while (!queue.empty()) {
    const int id = std::get<2>(queue.extract(queue.begin()).value());
    const std::vector<Colour> free = FreeColours(graph.SuccessorSet(id), colourOf, classes.size());
    if (free.empty()) classes.emplace_back();
    // This is the class just opened when no colour was free; otherwise the next line replaces it.
    // The first node finds no classes, so one is opened and the subtraction cannot wrap.
    Colour colour = classes.size() - 1;
    if (!free.empty()) colour = free.size() == 1 ? free.front() : choose(id, free, classes);
    classes[colour].push_back(id);
    colourOf[id] = colour;

    for (const int successor : graph.SuccessorSet(id)) {
      if (colourOf.contains(successor)) continue;
      Waiting& node = waiting.at(successor);
      // The key is computed from the fields, so the old one must leave the queue before they
      // change, or it could no longer be found.
      queue.erase(node.Priority(successor));
      node.neighbourColours.insert(colour);
      --node.degree;
      queue.insert(node.Priority(successor));
    }
  }

  for (std::vector<int>& members : classes) std::sort(members.begin(), members.end());
  // Stable, so classes of equal size stay in the order in which they were opened. From here on,
  // positions no longer match the colours in colourOf.
  std::stable_sort(classes.begin(), classes.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return classes;
}

// Counts the labels in each class, reading a node's label only once a choice depends on it.
class LabelTally {
 public:
  explicit LabelTally(const std::map<int, int>& labels) : labels_(labels) {}

  // Works only while classes grow at the end: with 3 of 5 members counted, just the last 2 are
  // read. A node without a label throws std::out_of_range.
  int CountLike(int id, Colour colour, const std::vector<int>& members) {
    Tally& tally = tallies_[colour];
    for (; tally.counted < members.size(); ++tally.counted) {
      ++tally.byLabel[labels_.at(members[tally.counted])];
    }
    return tally.byLabel[labels_.at(id)];
  }

 private:
  struct Tally {
    std::size_t counted = 0;
    std::unordered_map<int, int> byLabel;
  };

  const std::map<int, int>& labels_;
  std::unordered_map<Colour, Tally> tallies_;
};

}  // namespace

void WeightedGraph::ColourGraph(NodeLists& classes) const {
  classes = ColourBySaturation(
      *this, [](int, const std::vector<Colour>& free, const NodeLists&) { return free.front(); });
}

void WeightedGraph::ColourGraphByLabel(NodeLists& classes, const std::map<int, int>& labels) const {
  // Cleared before the search, so that a missing label, which throws, leaves no old classes
  // behind.
  classes.clear();
  LabelTally tally(labels);
  classes = ColourBySaturation(
      *this, [&](int id, const std::vector<Colour>& free, const NodeLists& soFar) {
        // Of equal counts max_element takes the first, so ties go to the lowest colour.
        return *std::max_element(free.begin(), free.end(), [&](Colour a, Colour b) {
          return tally.CountLike(id, a, soFar[a]) < tally.CountLike(id, b, soFar[b]);
        });
      });
}

}  // namespace mendrix
