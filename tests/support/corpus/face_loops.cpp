/*
 * Turns a face's wires into ordered loops without seams and degenerate edges. UsesOf lists each
 * occurrence of an edge, Chain links each one to its follower, and MarkDropped pairs those that
 * are to go. The order matters, since NextKept steps over dropped uses by way of both the links
 * and the pairs. Vertices left without an edge become poles.
 */
#include "support/corpus/face_loops.h"

#include <algorithm>
#include <stdexcept>

#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

namespace support {
namespace {

constexpr int kNone = -1;

// One passage of a wire along an edge, with its ends in the direction of travel. A seam has two,
// which run opposite ways.
struct EdgeUse {
  TopoDS_Edge edge;
  int wire = 0;
  TopoDS_Vertex start, end;
  gp_Pnt2d uvStart, uvEnd;
  int next = kNone;
  int droppedWith = kNone;  // the other use of a seam; itself for a degenerate edge
};

std::vector<EdgeUse> UsesOf(const TopoDS_Face& face) {
  std::vector<EdgeUse> uses;
  int wireIndex = 0;
  for (TopExp_Explorer wire(face, TopAbs_WIRE); wire.More(); wire.Next(), ++wireIndex) {
    for (TopExp_Explorer found(wire.Current(), TopAbs_EDGE); found.More(); found.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(found.Current());
      // Internal and external edges do not bound the face, so they belong to no loop.
      if (edge.Orientation() != TopAbs_FORWARD && edge.Orientation() != TopAbs_REVERSED) continue;
      EdgeUse& use = uses.emplace_back(EdgeUse{.edge = edge, .wire = wireIndex});
      TopExp::Vertices(edge, use.start, use.end, true);
      double first = 0, last = 0;
      const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
      if (curve.IsNull()) continue;
      // The curve runs with the edge itself, so a reversed use swaps the ends to match its start
      // and end vertices.
      if (edge.Orientation() == TopAbs_REVERSED) std::swap(first, last);
      use.uvStart = curve->Value(first);
      use.uvEnd = curve->Value(last);
    }
  }
  return uses;
}

// A wire lists its edges in any order. Of those that start where one ends, the nearest in
// parameter space follows it.
void Chain(std::vector<EdgeUse>& uses) {
  // A use can follow only one other, so the links form closed rings and walks along them come back
  // to their start.
  std::vector<bool> isFollower(uses.size());
  for (EdgeUse& use : uses) {
    for (size_t i = 0; i < uses.size(); ++i) {
      // At a seam's vertex several uses may start. Their parameters tell them apart, such as u = 0
      // from u = 2 pi.
      if (isFollower[i] || uses[i].wire != use.wire || !uses[i].start.IsSame(use.end)) continue;
      if (use.next == kNone ||
          use.uvEnd.Distance(uses[i].uvStart) < use.uvEnd.Distance(uses[use.next].uvStart)) {
        use.next = static_cast<int>(i);
      }
    }
    if (use.next == kNone) throw std::runtime_error("a wire does not close");
    isFollower[use.next] = true;
  }
}

void MarkDropped(std::vector<EdgeUse>& uses,
                 const std::function<bool(const TopoDS_Edge&)>& dropsSeam) {
  for (int i = 0; i < std::ssize(uses); ++i) {
    if (BRep_Tool::Degenerated(uses[i].edge)) {
      // Paired with itself, it is passed over by going on to its own follower.
      uses[i].droppedWith = i;
      continue;
    }
    for (int j = 0; j < i; ++j) {
      if (!uses[j].edge.IsSame(uses[i].edge) || !dropsSeam(uses[i].edge)) continue;
      uses[i].droppedWith = j;
      uses[j].droppedWith = i;
    }
  }
}

// Where a loop would turn onto a seam, it goes on with whatever follows the seam's other use.
int NextKept(const std::vector<EdgeUse>& uses, int index) {
  // Take a cylinder's side with bottom 0, seam 1, top 2 and seam 3, linked 0, 1, 2, 3, 0. After 0
  // comes 1, whose other use is 3, which leads back to 0. The bottom is thus a loop by itself, and
  // so is the top.
  int next = uses[index].next;
  while (uses[next].droppedWith != kNone) next = uses[uses[next].droppedWith].next;
  return next;
}

}  // namespace

FaceLoops FindFaceLoops(const TopoDS_Face& face,
                        const std::function<bool(const TopoDS_Edge&)>& dropsSeam) {
  std::vector<EdgeUse> uses = UsesOf(face);
  Chain(uses);
  MarkDropped(uses, dropsSeam);

  FaceLoops found;
  std::vector<bool> isTaken(uses.size());
  std::vector<TopoDS_Vertex> held;
  for (int first = 0; first < std::ssize(uses); ++first) {
    if (isTaken[first] || uses[first].droppedWith != kNone) continue;
    std::vector<TopoDS_Edge>& loop = found.loops.emplace_back();
    for (int index = first; !isTaken[index]; index = NextKept(uses, index)) {
      isTaken[index] = true;
      loop.push_back(uses[index].edge);
      held.push_back(uses[index].start);
    }
  }
  for (const EdgeUse& use : uses) {
    const auto isHere = [&](const TopoDS_Vertex& vertex) { return vertex.IsSame(use.start); };
    // A vertex of a kept edge is already in a loop. Adding each pole to the held vertices keeps it
    // from being listed twice.
    if (!BRep_Tool::Degenerated(use.edge) || std::ranges::any_of(held, isHere)) continue;
    found.poles.push_back(use.start);
    held.push_back(use.start);
  }
  return found;
}

}  // namespace support
