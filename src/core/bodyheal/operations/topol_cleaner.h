// The worker of MND_TOPOL_clean: a topology described by classes and parent-child relations is
// built into shells, faces, loops, fins and edges, its faces walked in adjacency order, the fins
// of every loop chained end to end and their senses made consistent, and the relations written
// again from it. Nothing of the kernel model is touched.
#pragma once

#include <memory>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class TopolCleaner {
 public:
  // Copies the arrays; a positive count needs its arrays.
  TopolCleaner(int topolCount, const MX_CLASS_t* classes, int relationCount, const int* parents,
               const int* children, const int* senses);
  ~TopolCleaner();
  TopolCleaner(const TopolCleaner&) = delete;
  TopolCleaner& operator=(const TopolCleaner&) = delete;

  // Whether every relation joins classes that may be parent and child, with a sense that fits
  // them, and names topologies that exist. No relations pass.
  bool CheckRelations() const;
  // Only after CheckRelations passed, and in this order.
  void Clean();
  void OrientLoops();
  void BuildRelations();

  // The relations: the caller's until BuildRelations, the rebuilt ones after. The rebuilt ones
  // may be fewer or more than were given.
  const std::vector<int>& Parents() const { return parents_; }
  const std::vector<int>& Children() const { return children_; }
  const std::vector<int>& Senses() const { return senses_; }

 private:
  struct EdgeRecord {
    int edge = -1;
    int firstVertex = -1;
    int secondVertex = -1;
    bool emitted = false;  // its vertex relations are written
    bool oriented = false;
    int orientation = 0;  // what the last fin that used it gave it
  };
  struct FinRecord {
    EdgeRecord* edge = nullptr;
    int orientation = -1;  // 1 with the edge, 0 against it
  };
  struct LoopRecord {
    int loop = -1;
    std::vector<FinRecord> fins;
    int vertex = -1;
    bool vertexLoop = false;
  };
  struct FaceRecord {
    int face = -1;
    std::vector<LoopRecord> loops;
    std::vector<EdgeRecord*> edges;
  };
  struct ShellRecord {
    int shell = -1;
    std::vector<FaceRecord> faces;
  };

  MX_CLASS_t ClassOf(int topol) const { return classes_[static_cast<std::size_t>(topol)]; }
  void CollectFaceEdges(FaceRecord& face);
  static bool FacesShareEdge(const FaceRecord& a, const FaceRecord& b);
  static bool EdgeHasVertex(const EdgeRecord& edge, int vertex);
  static int OtherEdgeVertex(const EdgeRecord& edge, int vertex);
  std::vector<int> WalkingOrder(ShellRecord& shell);
  static void OrientLoop(LoopRecord& loop);
  void AddRelation(int parent, int child, int sense);

  std::vector<int> parents_;
  std::vector<int> children_;
  std::vector<int> senses_;
  bool bodyPresent_ = false;
  int bodyIndex_ = -1;
  std::vector<ShellRecord> shells_;
  std::vector<std::unique_ptr<EdgeRecord>> edgeRecords_;
  int topolCount_;
  std::vector<MX_CLASS_t> classes_;
  int relationCount_;
};

}  // namespace mendrix
