// Keeps what the tests of an edge alone found.
#include <array>

#include "check/stages.h"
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
    Part(edge, kEdge);
    Add(static_cast<Tag>(edge), record.precision);
    AddCurve(record.own);
    AddCurve(record.nominal);
    for (const Fin fin : edge.Fins()) {
      Part(fin, kFin);
      Add(static_cast<Tag>(fin), fin.IsPositive());
      AddCurve(fin.Data().own);
    }
    AddVertex(edge.Start());
    AddVertex(edge.End());
  }

 private:
  enum OwnKind { kEdge = kOwnKinds, kFin };

  bool LookAt(Tag entity, int kind) override {
    switch (kind) {
      case kEdge:
        if (const EdgeRecord* record = Find<EdgeRecord>(entity)) {
          Look(record->precision, record->start, record->end);
          Look(record->own);
          Look(record->nominal);
          Look(record->fins.size());
          for (const Tag fin : record->fins) Look(fin);
          return true;
        }
        return false;
      case kFin:
        if (const FinRecord* record = Find<FinRecord>(entity)) {
          Look(record->positive);
          Look(record->own);
          return true;
        }
        return false;
      default: return Makeup::LookAt(entity, kind);
    }
  }

  void AddVertex(Vertex vertex) {
    Add(static_cast<Tag>(vertex));
    if (!vertex) return;
    Part(vertex, kVertex);
    Part(vertex.PointTag(), kPoint);
    Add(vertex.PointTag(), vertex.Precision());
    if (const std::optional<Vec3> position = vertex.FindPosition()) {
      Add(position->x, position->y, position->z);
    }
  }
};

// What the tests of each edge found, for as long as the edge is made of the same things. An edit
// changes few edges, and each is checked with each of its faces, again after each edit.
using EdgeFindings = std::array<std::optional<KeptFindings>, kEdgeTests>;
using EdgeMemo = MakeupMemo<Edge, EdgeMakeup, EdgeFindings, MX_CLASS_edge>;

}  // namespace

std::optional<KeptFindings>& KeptFindingsOf(Edge edge, EdgeTest test) {
  static EdgeMemo memo;  // guarded by the session lock
  EdgeFindings& findings = memo.Find(edge, [](const EdgeFindings&) { return EdgeFindings{}; });
  return findings[static_cast<std::size_t>(test)];
}

}  // namespace standin
