// Small typed handles for finding the way round a body:
//
//   for (Fin fin : loop.Fins()) length += fin.Edge().Length();
//
// A handle is a tag and converts to one, so `if (edge)` tests for null. Using a null or dead
// handle, or one of the wrong class, refuses. Lists are snapshots: the model may be edited while
// one is read.
#pragma once

#include <optional>
#include <vector>

#include "geometry/surface.h"
#include "topology/curve_use.h"
#include "topology/records.h"

namespace standin {

class Body;
class Region;
class Shell;
class Face;
class Loop;
class Fin;
class Edge;
class Vertex;
struct FaceSide;
struct EdgeEnd;

template <class RecordType>
class Handle {
 public:
  Handle() = default;
  explicit Handle(Tag tag) : tag_(tag) {}

  operator Tag() const { return tag_; }
  const RecordType& Data() const { return Read<RecordType>(tag_); }

 private:
  Tag tag_ = 0;
};

// Handles for a range of tags.
template <class H, class Tags>
std::vector<H> HandlesOf(const Tags& tags) {
  std::vector<H> handles;
  for (Tag tag : tags) handles.emplace_back(tag);
  return handles;
}

class Body : public Handle<BodyRecord> {
 public:
  using Handle::Handle;

  MX_BODY_type_t Type() const { return Data().type; }
  bool IsSolid() const { return Type() == MX_BODY_type_solid; }
  bool IsGeneral() const { return Type() == MX_BODY_type_general; }

  Region Outside() const;  // the first region
  std::vector<Region> Regions() const;
  std::vector<Shell> Shells() const;
  std::vector<Face> Faces() const;
  std::vector<Loop> Loops() const;
  std::vector<Fin> Fins() const;
  std::vector<Edge> Edges() const;
  std::vector<Vertex> Vertices() const;
};

class Region : public Handle<RegionRecord> {
 public:
  using Handle::Handle;

  standin::Body Body() const { return standin::Body(Data().body); }
  bool IsSolid() const { return Data().solid; }
  std::vector<Shell> Shells() const;
};

class Shell : public Handle<ShellRecord> {
 public:
  using Handle::Handle;

  standin::Region Region() const { return standin::Region(Data().region); }
  standin::Body Body() const { return Region().Body(); }

  // Each of these searches the whole body.
  std::vector<FaceSide> Sides() const;
  std::vector<Edge> WireEdges() const;
  std::vector<Vertex> Acorns() const;
};

class Face : public Handle<FaceRecord> {
 public:
  using Handle::Handle;

  standin::Body Body() const { return standin::Body(Data().body); }
  Shell FrontShell() const { return Shell(Data().frontShell); }  // the normal points into it
  Shell BackShell() const { return Shell(Data().backShell); }
  std::vector<Loop> Loops() const;
  std::vector<Fin> Fins() const;
  std::vector<Edge> Edges() const;       // each once
  std::vector<Vertex> Vertices() const;  // each once, isolated ones included

  Tag SurfaceTag() const { return Data().surface; }
  SurfacePtr Surface() const;                  // null if it is missing
  bool Sense() const { return Data().sense; }  // the face's normal is the surface's
  Vec3 Normal(Uv uv) const;                    // the face's; refuses without a surface
};

class Loop : public Handle<LoopRecord> {
 public:
  using Handle::Handle;

  standin::Face Face() const { return standin::Face(Data().face); }
  standin::Body Body() const { return Face().Body(); }
  bool IsIsolated() const { return Data().isolatedVertex != 0; }
  Vertex IsolatedVertex() const;
  Fin FirstFin() const;
  std::vector<Fin> Fins() const;
  // Calls visit(fin) for each fin in the order of Fins(), without the list: a face of many holes
  // is read fin by fin each time that it may have changed.
  template <class Visit>
  void ForEachFin(Visit visit) const;
  std::vector<Vertex> Vertices() const;  // where the fins start, or the isolated one
};

class Vertex : public Handle<VertexRecord> {
 public:
  using Handle::Handle;

  standin::Body Body() const { return standin::Body(Data().body); }
  std::vector<Edge> Edges() const;  // each once, in no geometric order
  std::vector<Loop> IsolatedLoops() const;
  std::vector<Face> Faces() const;  // each once
  bool IsAcorn() const { return Data().edges.empty() && Data().isolatedLoops.empty(); }

  // The ends of edges in order round the vertex, one list for each fan of faces or lone wire. A
  // fan that does not close starts and ends with a laminar edge.
  std::vector<std::vector<EdgeEnd>> Fans() const;
  std::vector<EdgeEnd> FanEnds() const;  // the ends of the fans, one fan after another

  Tag PointTag() const { return Data().point; }
  std::optional<Vec3> FindPosition() const;
  Vec3 Position() const;  // refuses without a point
  double Precision() const { return Data().precision; }
  bool IsTolerant() const { return Precision() > kExactPrecision; }
};

class Edge : public Handle<EdgeRecord> {
 public:
  using Handle::Handle;

  standin::Body Body() const { return standin::Body(Data().body); }
  Vertex Start() const { return Vertex(Data().start); }
  Vertex End() const { return Vertex(Data().end); }
  Vertex VertexAt(bool atEnd) const { return atEnd ? End() : Start(); }
  Vertex OtherVertex(Vertex vertex) const { return vertex == Start() ? End() : Start(); }
  std::vector<Vertex> Vertices() const;  // each once
  bool IsRing() const { return Data().start == 0; }
  bool IsClosed() const { return Data().start == Data().end; }  // rings too

  int FinCount() const { return static_cast<int>(Data().fins.size()); }
  bool IsWire() const { return FinCount() == 0; }
  bool IsLaminar() const { return FinCount() == 1; }
  Fin FirstFin() const;
  std::vector<Fin> Fins() const;
  std::vector<Face> Faces() const;  // each once

  double Precision() const { return Data().precision; }
  bool IsTolerant() const { return Precision() > kExactPrecision; }

  // The intervals follow from the vertices. All senses are the edge's.
  CurveUse OwnCurve() const;
  CurveUse NominalCurve() const;
  // The same curves alone, without working out their intervals; null where missing.
  CurvePtr OwnCurveAlone() const;
  CurvePtr NominalCurveAlone() const;
  // Its own curve, or else that of the first fin that has one.
  CurveUse Geometry() const;
  // Along Geometry(); 0 if that is missing.
  double Length() const;

  // Whether the edge's shape runs the other way than its nominal curve says it does.
  bool ContradictsNominalCurve() const;
};

class Fin : public Handle<FinRecord> {
 public:
  using Handle::Handle;

  standin::Loop Loop() const { return standin::Loop(Data().loop); }
  standin::Face Face() const { return Loop().Face(); }
  standin::Edge Edge() const { return standin::Edge(Data().edge); }
  standin::Body Body() const { return Edge().Body(); }
  bool IsPositive() const { return Data().positive; }
  Vertex Start() const { return VertexAt(false); }
  Vertex End() const { return VertexAt(true); }

  // All cyclic.
  Fin Next() const { return Fin(Data().inLoop.next); }
  Fin Previous() const { return Fin(Data().inLoop.previous); }
  Fin NextOfEdge() const;
  // The other fin of an edge with exactly two, else null.
  Fin Mate() const { return Edge().FinCount() == 2 ? NextOfEdge() : Fin(); }

  // Both senses are the fin's.
  CurveUse OwnCurve() const;
  // Its own curve, or else its edge's own.
  CurveUse Geometry() const;

 private:
  // Reads the fin once: the faces of many holes ask for the ends of all their fins again and again.
  Vertex VertexAt(bool atEnd) const {
    const FinRecord& data = Data();
    return standin::Edge(data.edge).VertexAt(atEnd == data.positive);
  }
};

template <class Visit>
void Loop::ForEachFin(Visit visit) const {
  const Fin first = FirstFin();
  if (!first) return;
  visit(first);
  for (Fin fin = first.Next(); fin != first; fin = fin.Next()) visit(fin);
}

struct FaceSide {
  Face face;
  bool front = true;

  standin::Shell Shell() const { return front ? face.FrontShell() : face.BackShell(); }
  friend bool operator==(const FaceSide&, const FaceSide&) = default;
};

struct EdgeEnd {
  Edge edge;
  bool atEnd = true;

  standin::Vertex Vertex() const { return edge.VertexAt(atEnd); }
  friend bool operator==(const EdgeEnd&, const EdgeEnd&) = default;
};

}  // namespace standin
