// Keeps what the tests of an edge alone found.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "check/stages.h"
#include "model/store.h"
#include "topology/makeup.h"

namespace standin {
namespace {

constexpr std::size_t kEdgeTests = 2;

// All that the tests of an edge alone read: its curves, its fins' and its vertices.
class EdgeMakeup : public Makeup {
 public:
  void Read(Edge edge) {
    Clear();
    const EdgeRecord& record = edge.Data();
    Add(static_cast<Tag>(edge), record.precision);
    AddCurve(record.own);
    AddCurve(record.nominal);
    for (const Fin fin : edge.Fins()) {
      Add(static_cast<Tag>(fin), fin.IsPositive());
      AddCurve(fin.Data().own);
    }
    AddVertex(edge.Start());
    AddVertex(edge.End());
  }

 private:
  void AddVertex(Vertex vertex) {
    Add(static_cast<Tag>(vertex));
    if (!vertex) return;
    Add(vertex.PointTag(), vertex.Precision());
    if (const std::optional<Vec3> position = vertex.FindPosition()) {
      Add(position->x, position->y, position->z);
    }
  }
};

// What the tests of each edge found, for as long as the edge is made of the same things. An edit
// changes few edges, and each is checked with each of its faces, again after each edit.
class EdgeMemo {
 public:
  std::optional<KeptFindings>& For(Edge edge, EdgeTest test) {
    if (entries_.size() >= sweepAt_) DropDeadEdges();
    const std::uint64_t quiet = QuietGeneration();
    Entry& entry = entries_[edge];
    if (!(quiet && entry.readAt == quiet)) {
      read_.Read(edge);
      if (!(entry.makeup == read_)) entry = {read_, {}};
      entry.readAt = quiet;
      read_.Clear();
    }
    return entry.findings[static_cast<std::size_t>(test)];
  }

 private:
  static constexpr std::size_t kFewestToSweep = 256;

  struct Entry {
    EdgeMakeup makeup;
    std::array<std::optional<KeptFindings>, kEdgeTests> findings;
    std::uint64_t readAt = 0;  // the store's quiet generation when it was last read, if any
  };

  void DropDeadEdges() {
    std::erase_if(entries_, [](const auto& entry) { return !Is(entry.first, MX_CLASS_edge); });
    sweepAt_ = std::max(kFewestToSweep, 2 * entries_.size());
  }

  std::unordered_map<Tag, Entry> entries_;
  EdgeMakeup read_;
  std::size_t sweepAt_ = kFewestToSweep;
};

}  // namespace

std::optional<KeptFindings>& KeptFindingsOf(Edge edge, EdgeTest test) {
  static EdgeMemo memo;  // guarded by the session lock
  return memo.For(edge, test);
}

}  // namespace standin
