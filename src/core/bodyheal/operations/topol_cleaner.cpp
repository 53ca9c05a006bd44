/*
 * Rebuilds a topology's relations so that neighbouring loops run along a shared edge in opposite
 * directions. Clean sorts the flat relations into shell, face, loop and edge records, OrientLoops
 * reorders and turns the fins in them, and BuildRelations writes them out again. An edge has a
 * single record that its fins point to, and through it the direction chosen in one loop reaches
 * the next. The relation arrays hold the input until BuildRelations replaces it, so the calls must
 * follow the order CheckRelations, Clean, OrientLoops, BuildRelations.
 */
#include "core/bodyheal/operations/topol_cleaner.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <mendrix/clean.h>

namespace mendrix {
namespace {

constexpr int kWith = MND_TOPOL_sense_with;
constexpr int kAgainst = MND_TOPOL_sense_against;
constexpr int kNoSense = MND_TOPOL_sense_none;

template <class T>
std::vector<T> CopyOf(const T* values, int count) {
  // A missing array gives an empty vector, which the constructor detects by comparing its size
  // with the count.
  if (values == nullptr || count <= 0) return {};
  return std::vector<T>(values, values + count);
}

}  // namespace

TopolCleaner::TopolCleaner(int topolCount, const MX_CLASS_t* classes, int relationCount,
                           const int* parents, const int* children, const int* senses)
    : parents_(CopyOf(parents, relationCount)),
      children_(CopyOf(children, relationCount)),
      senses_(CopyOf(senses, relationCount)),
      topolCount_(std::max(topolCount, 0)),
      classes_(CopyOf(classes, topolCount)),
      relationCount_(std::max(relationCount, 0)) {
  // Arrays that were not given stand for nothing, so that the check refuses their relations.
  if (static_cast<int>(classes_.size()) != topolCount_) topolCount_ = 0;
  // A count of -1 marks the relations as unusable; CheckRelations tests for it before it reads an
  // array.
  if (relationCount_ > 0 && (parents == nullptr || children == nullptr || senses == nullptr)) {
    relationCount_ = -1;
  }
}

TopolCleaner::~TopolCleaner() = default;

// Accepts body to shell, shell to face, face to loop, loop to edge or vertex, and edge to vertex.
// Only an edge in a loop carries a direction, and there it must have one. The first relation that
// does not fit ends the check.
bool TopolCleaner::CheckRelations() const {
  if (relationCount_ < 0) return false;
  const auto inRange = [&](int topol) { return topol >= 0 && topol < topolCount_; };
  for (int i = 0; i < relationCount_; ++i) {
    const int parent = parents_[static_cast<std::size_t>(i)];
    const int child = children_[static_cast<std::size_t>(i)];
    const int sense = senses_[static_cast<std::size_t>(i)];
    // The class of an index outside the topologies cannot be read.
    if (!inRange(parent) || !inRange(child)) return false;
    const MX_CLASS_t childClass = ClassOf(child);
    bool fits = true;
    switch (ClassOf(parent)) {
      case MX_CLASS_body: fits = childClass == MX_CLASS_shell && sense == kNoSense; break;
      case MX_CLASS_shell: fits = childClass == MX_CLASS_face && sense == kNoSense; break;
      case MX_CLASS_face: fits = childClass == MX_CLASS_loop && sense == kNoSense; break;
      case MX_CLASS_loop:
        fits = (childClass == MX_CLASS_edge && (sense == kAgainst || sense == kWith)) ||
               (childClass == MX_CLASS_vertex && sense == kNoSense);
        break;
      case MX_CLASS_edge: fits = childClass == MX_CLASS_vertex && sense == kNoSense; break;
      default: break;
    }
    if (!fits) return false;
  }
  return true;
}

// Works down level by level. Pointers to faces and loops are collected only after the vectors that
// hold them are complete, because a later push_back could move the records and leave the pointers
// dangling.
void TopolCleaner::Clean() {
  const auto relations = static_cast<std::size_t>(relationCount_);
  if (relations > 0 && ClassOf(parents_[0]) == MX_CLASS_body) {
    bodyPresent_ = true;
    bodyIndex_ = parents_[0];
  }
  // Shells in the order of first appearance, then their faces.
  std::unordered_map<int, std::size_t> shellSlots;
  for (std::size_t i = 0; i < relations; ++i) {
    if (ClassOf(parents_[i]) != MX_CLASS_shell) continue;
    // The slot is the size before the push, and a shell seen again adds nothing: parents 7, 4, 7
    // give shell 7 slot 0 and shell 4 slot 1.
    if (shellSlots.try_emplace(parents_[i], shells_.size()).second) {
      shells_.push_back({.shell = parents_[i], .faces = {}});
    }
  }
  for (std::size_t i = 0; i < relations; ++i) {
    if (ClassOf(parents_[i]) != MX_CLASS_shell) continue;
    shells_[shellSlots.at(parents_[i])].faces.push_back(
        {.face = children_[i], .loops = {}, .edges = {}});
  }
  // A face or a loop may be given more than once; each of its records gets its children.
  std::unordered_map<int, std::vector<FaceRecord*>> faceRecords;
  for (ShellRecord& shell : shells_) {
    for (FaceRecord& face : shell.faces) faceRecords[face.face].push_back(&face);
  }
  for (std::size_t i = 0; i < relations; ++i) {
    if (ClassOf(parents_[i]) != MX_CLASS_face) continue;
    const auto found = faceRecords.find(parents_[i]);
    // A face that no shell lists has no record, so its loops are passed over.
    if (found == faceRecords.end()) continue;
    for (FaceRecord* face : found->second) {
      face->loops.push_back({.loop = children_[i], .fins = {}, .vertex = -1, .vertexLoop = false});
    }
  }
  // Looked up by topology index. The records are held through unique_ptr, so their addresses stay
  // valid while `edgeRecords_` grows.
  std::vector<EdgeRecord*> edgeOf(static_cast<std::size_t>(topolCount_), nullptr);
  for (int topol = 0; topol < topolCount_; ++topol) {
    if (ClassOf(topol) != MX_CLASS_edge) continue;
    edgeRecords_.push_back(std::make_unique<EdgeRecord>(EdgeRecord{.edge = topol}));
    edgeOf[static_cast<std::size_t>(topol)] = edgeRecords_.back().get();
  }
  for (std::size_t i = 0; i < relations; ++i) {
    // The first vertex given for an edge becomes its start and the next one its end, so the order
    // of the relations fixes which way the edge runs.
    if (ClassOf(parents_[i]) != MX_CLASS_edge) continue;
    EdgeRecord& edge = *edgeOf[static_cast<std::size_t>(parents_[i])];
    (edge.firstVertex < 0 ? edge.firstVertex : edge.secondVertex) = children_[i];
  }
  std::unordered_map<int, std::vector<LoopRecord*>> loopRecords;
  for (ShellRecord& shell : shells_) {
    for (FaceRecord& face : shell.faces) {
      for (LoopRecord& loop : face.loops) loopRecords[loop.loop].push_back(&loop);
    }
  }
  for (std::size_t i = 0; i < relations; ++i) {
    if (ClassOf(parents_[i]) != MX_CLASS_loop) continue;
    const auto found = loopRecords.find(parents_[i]);
    if (found == loopRecords.end()) continue;
    const MX_CLASS_t childClass = ClassOf(children_[i]);
    for (LoopRecord* loop : found->second) {
      if (childClass == MX_CLASS_edge) {
        // Fins hold 1 for a use along the edge and 0 for one against it. The -1 does not occur for
        // relations that passed CheckRelations.
        const int orientation = senses_[i] == kWith ? 1 : senses_[i] == kAgainst ? 0 : -1;
        loop->fins.push_back({edgeOf[static_cast<std::size_t>(children_[i])], orientation});
      } else if (childClass == MX_CLASS_vertex) {
        loop->vertex = children_[i];
        loop->vertexLoop = true;
      }
    }
  }
}

void TopolCleaner::CollectFaceEdges(FaceRecord& face) {
  // Cleared first, so that collecting again does not double the list. An edge used by two fins of
  // the face is still listed twice.
  face.edges.clear();
  for (const LoopRecord& loop : face.loops) {
    for (const FinRecord& fin : loop.fins) face.edges.push_back(fin.edge);
  }
}

bool TopolCleaner::FacesShareEdge(const FaceRecord& a, const FaceRecord& b) {
  // Comparing pointers is enough, since each edge topology has exactly one record.
  return std::ranges::any_of(a.edges, [&](const EdgeRecord* edge) {
    return std::ranges::find(b.edges, edge) != b.edges.end();
  });
}

bool TopolCleaner::EdgeHasVertex(const EdgeRecord& edge, int vertex) {
  return edge.firstVertex == vertex || edge.secondVertex == vertex;
}

int TopolCleaner::OtherEdgeVertex(const EdgeRecord& edge, int vertex) {
  // Expects `vertex` to be an end of the edge; for any other value it returns the first vertex. An
  // edge with the same vertex at both ends gives that vertex back.
  return edge.firstVertex == vertex ? edge.secondVertex : edge.firstVertex;
}

// Each face in turn pulls the later faces that share an edge with it to the front of those not
// yet placed, so that faces reachable through shared edges follow one another.
std::vector<int> TopolCleaner::WalkingOrder(ShellRecord& shell) {
  const int count = static_cast<int>(shell.faces.size());
  std::vector<int> order(static_cast<std::size_t>(count));
  // `order` maps a place to a face and `position` maps a face to its place. They are inverses of
  // each other, and each swap must update both.
  std::vector<int> position(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[i] = position[i] = i;
  // The faces of the shell that use each edge, for the common case below.
  std::unordered_map<const EdgeRecord*, std::vector<int>> facesOfEdge;
  for (int f = 0; f < count; ++f) {
    for (const EdgeRecord* edge : shell.faces[static_cast<std::size_t>(f)].edges) {
      std::vector<int>& users = facesOfEdge[edge];
      // Faces are visited in rising order, so comparing with the last entry is enough to keep a
      // face from being listed twice for one edge.
      if (users.empty() || users.back() != f) users.push_back(f);
    }
  }
  const auto swapPositions = [&](int a, int b) {
    std::swap(order[a], order[b]);
    position[order[a]] = a;
    position[order[b]] = b;
  };
  // `next` is the first place not yet claimed by a neighbour. Say face 0 borders face 2, face 2
  // borders face 3, and face 1 borders none: the order goes from 0, 1, 2, 3 to 0, 2, 1, 3 at the
  // first step and to 0, 2, 3, 1 at the second.
  int next = 1;
  std::vector<int> adjacentPositions;
  for (int i = 0; i < count; ++i) {
    const int start = next;
    if (start > i) {
      // Every candidate lies beyond i, so the face at i stays put, and a swap moves only a face
      // already passed over: the swaps are those of a scan in position order.
      adjacentPositions.clear();
      const FaceRecord& face = shell.faces[static_cast<std::size_t>(order[i])];
      for (const EdgeRecord* edge : face.edges) {
        for (const int other : facesOfEdge[edge]) {
          if (position[other] >= start) adjacentPositions.push_back(position[other]);
        }
      }
      // A face that shares two edges with this one is found twice; a second swap for it would
      // disturb the places already given.
      std::ranges::sort(adjacentPositions);
      const auto [first, last] = std::ranges::unique(adjacentPositions);
      adjacentPositions.erase(first, last);
      for (const int j : adjacentPositions) swapPositions(j, next++);
      continue;
    }
    // The unplaced faces have fallen behind i: the face at i itself may be swapped away.
    for (int j = start; j < count; ++j) {
      // With face 0 alone and faces 1 and 2 sharing an edge, the walk arrives at place 1 with
      // `next` still 1. Face 2 is swapped into place 1, and the order becomes 0, 2, 1.
      if (j > i && FacesShareEdge(shell.faces[static_cast<std::size_t>(order[i])],
                                  shell.faces[static_cast<std::size_t>(order[j])])) {
        swapPositions(j, next++);
      }
    }
  }
  return order;
}

void TopolCleaner::OrientLoop(LoopRecord& loop) {
  std::vector<FinRecord>& fins = loop.fins;
  if (fins.empty()) return;
  const auto oriented =
      std::ranges::find_if(fins, [](const FinRecord& fin) { return fin.edge->oriented; });
  if (oriented != fins.end()) {
    // A fin whose edge already has a direction from an earlier use leads the loop and takes the
    // opposite one. The rest of the loop is then derived from it.
    std::iter_swap(fins.begin(), oriented);
    fins[0].orientation = fins[0].edge->orientation == 0 ? 1 : 0;
  } else if (!loop.vertexLoop) {
    // With no direction to follow, the sense given for the first fin decides that of the whole
    // loop.
    fins[0].edge->oriented = true;
    fins[0].edge->orientation = fins[0].orientation;
  }
  // Chain the fins so that each edge starts where the previous one ended.
  int vertex = fins[0].orientation == 1 ? fins[0].edge->secondVertex : fins[0].edge->firstVertex;
  for (std::size_t k = 1; k < fins.size(); ++k) {
    // `vertex` is where the chain has got to. For edges (1,2), (3,1), (2,3) with the first used
    // forwards, it is 2: the second edge lacks it, so the third is swapped in. The chain then
    // reaches 3, which (3,1) continues.
    if (!EdgeHasVertex(*fins[k].edge, vertex)) {
      const auto later =
          std::find_if(fins.begin() + static_cast<std::ptrdiff_t>(k) + 1, fins.end(),
                       [&](const FinRecord& fin) { return EdgeHasVertex(*fin.edge, vertex); });
      // When no remaining edge fits, the fin stays where it is and the next one is tried against
      // the same vertex.
      if (later == fins.end()) continue;
      std::iter_swap(fins.begin() + static_cast<std::ptrdiff_t>(k), later);
    }
    vertex = OtherEdgeVertex(*fins[k].edge, vertex);
  }
  // The directions are set in a second pass, because each depends on the previous fin in its final
  // place.
  for (std::size_t k = 1; k < fins.size(); ++k) {
    const EdgeRecord& previous = *fins[k - 1].edge;
    EdgeRecord& current = *fins[k].edge;
    if (previous.secondVertex == current.firstVertex ||
        previous.firstVertex == current.secondVertex) {
      // Edges that meet end to start run the same way, as (1,2) followed by (2,3).
      fins[k].orientation = fins[k - 1].orientation;
    } else if (fins[k].orientation == fins[k - 1].orientation) {
      // Edges that meet at two starts or two ends need opposite directions: after (1,2) used
      // forwards, (3,2) must be used backwards to lead from 2 to 3.
      fins[k].orientation = fins[k].orientation == 1 ? 0 : 1;
    }
    // Stored on the shared record, where the next loop that uses this edge finds it.
    current.oriented = true;
    current.orientation = fins[k].orientation;
  }
}

void TopolCleaner::OrientLoops() {
  for (ShellRecord& shell : shells_) {
    // WalkingOrder compares the faces' edge lists, so those of the whole shell must be filled
    // first.
    for (FaceRecord& face : shell.faces) CollectFaceEdges(face);
    // In this order a face tends to follow a neighbour that is already oriented, which gives
    // OrientLoop an edge to start from.
    for (const int f : WalkingOrder(shell)) {
      for (LoopRecord& loop : shell.faces[static_cast<std::size_t>(f)].loops) OrientLoop(loop);
    }
  }
}

void TopolCleaner::AddRelation(int parent, int child, int sense) {
  parents_.push_back(parent);
  children_.push_back(child);
  senses_.push_back(sense);
}

void TopolCleaner::BuildRelations() {
  // The given relations are dropped here; the records now hold what is needed. `relationCount_`
  // keeps the given number, so CheckRelations and Clean must not be run on the rebuilt arrays.
  parents_.clear();
  children_.clear();
  senses_.clear();
  for (const ShellRecord& shell : shells_) {
    if (bodyPresent_) AddRelation(bodyIndex_, shell.shell, kNoSense);
    // The faces of a shell are listed together before the contents of the first one.
    for (const FaceRecord& face : shell.faces) AddRelation(shell.shell, face.face, kNoSense);
    for (const FaceRecord& face : shell.faces) {
      for (const LoopRecord& loop : face.loops) {
        AddRelation(face.face, loop.loop, kNoSense);
        for (const FinRecord& fin : loop.fins) {
          AddRelation(loop.loop, fin.edge->edge, fin.orientation == 1 ? kWith : kAgainst);
        }
        for (const FinRecord& fin : loop.fins) {
          EdgeRecord& edge = *fin.edge;
          // The flag sits on the shared edge record, so an edge used by two loops has its vertices
          // written once, at its first use. It is not reset, so a second call would leave the
          // vertices out. An edge without vertices gets no relation of its own.
          if (edge.emitted || edge.firstVertex < 0) continue;
          AddRelation(edge.edge, edge.firstVertex, kNoSense);
          if (edge.secondVertex >= 0) AddRelation(edge.edge, edge.secondVertex, kNoSense);
          // Also with one vertex only, or a closed edge would repeat its vertex for every fin.
          edge.emitted = true;
        }
        if (loop.vertexLoop) AddRelation(loop.loop, loop.vertex, kNoSense);
      }
    }
  }
}

}  // namespace mendrix
