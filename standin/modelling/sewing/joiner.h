// Joining laminar edges two by two, within bodies and across them.
#pragma once

#include <span>
#include <unordered_map>

#include "topology/disjoint_sets.h"
#include "topology/handles.h"

namespace standin {

// A laminar edge with the shape that it had before any of its vertices were merged.
struct Border {
  Edge edge;
  CurveUse shape;  // may be missing

  static Border Of(Edge edge) { return {edge, edge.Geometry()}; }
  Fin OnlyFin() const { return edge.FirstFin(); }
};

struct Seam {
  Border kept, absorbed;
  bool sameDirection = true;
};

// Until Finish() the bodies are not consistent: edges may link faces of two bodies, or faces that
// look opposite ways. No faces may be made or killed meanwhile.
class Joiner {
 public:
  explicit Joiner(std::span<const Body> bodies);

  // Whether the seam leaves its sheet with two sides.
  bool KeepsOrientable(const Seam& seam);

  // Joins the edges and their ends, making them tolerant where they do not coincide. Returns false,
  // and changes nothing, if their geometry does not allow that.
  bool Join(const Seam& seam);

  struct Result {
    Body body;
    bool joined = false;  // it holds a new seam
  };

  // Orients each sheet like its first face, and has the first of the bodies that were joined absorb
  // the others. Shells, regions and types are left to the caller.
  std::vector<Result> Finish();

 private:
  // Face i is the two members 2i and 2i + 1, as it is and turned over.
  int MemberOf(Fin fin, bool alongEdge) const;
  void Link(int member, int other);

  std::vector<Body> bodies_;
  std::vector<Face> faces_;
  std::unordered_map<Tag, int> indices_;  // of bodies and of faces
  std::vector<bool> joined_;              // by body
  DisjointSets bodySets_;
  DisjointSets orientations_;
};

// The open edges whose two ends the seam would merge into one vertex; its own are not among them.
std::vector<Edge> EdgesPinchedBy(const Seam& seam);

}  // namespace standin
