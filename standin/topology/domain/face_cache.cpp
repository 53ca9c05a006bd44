// Keeps each face's trimmed surface for as long as the face is unchanged.
#include "topology/domain/shapes.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/makeup.h"

namespace standin {
namespace {

// All that a face's shape is read from.
class Ingredients : public Makeup {
 public:
  // Reads them afresh, in the room that the last reading left.
  void Read(Face face) {
    Clear();
    Part(face, kFace);
    Part(face.SurfaceTag(), kSurface);
    AddValue(face.Surface());
    Add(face.Sense());
    for (const Tag tag : LoopsOfFace::Of(face)) {
      const Loop loop(tag);
      Part(loop, kLoop);
      Add(-tag);
      if (loop.IsIsolated()) AddVertex(loop.IsolatedVertex());
      loop.ForEachFin([&](Fin fin) { AddFin(fin); });
    }
  }

 private:
  // A fin's edge is looked at in two parts, the second only where the shape takes the edge's
  // nominal curve and its other fins.
  enum OwnKind { kFace = kOwnKinds, kLoop, kFin, kEdge, kEdgeWithoutCurves, kOtherFin };

  bool LookAt(Tag entity, int kind) override {
    switch (kind) {
      case kFace:
        if (const FaceRecord* record = Find<FaceRecord>(entity)) {
          Look(record->surface, record->sense, record->loops.first);
          return true;
        }
        return false;
      case kLoop:
        if (const LoopRecord* record = Find<LoopRecord>(entity)) {
          Look(record->inFace.next, record->isolatedVertex, record->firstFin);
          return true;
        }
        return false;
      case kFin:
      case kOtherFin:
        if (const FinRecord* record = Find<FinRecord>(entity)) {
          Look(record->positive);
          Look(record->own);
          if (kind == kFin) Look(record->edge, record->inLoop.next);
          return true;
        }
        return false;
      case kEdge:
        if (const EdgeRecord* record = Find<EdgeRecord>(entity)) {
          Look(record->precision, record->start, record->end);
          Look(record->own);
          return true;
        }
        return false;
      case kEdgeWithoutCurves:
        if (const EdgeRecord* record = Find<EdgeRecord>(entity)) {
          Look(record->nominal);
          Look(record->fins.size());
          for (const Tag fin : record->fins) Look(fin);
          return true;
        }
        return false;
      default: return Makeup::LookAt(entity, kind);
    }
  }

  void AddVertex(Vertex vertex) {
    Add(static_cast<Tag>(vertex));
    if (vertex) {
      Part(vertex, kVertex);
      Part(vertex.PointTag(), kPoint);
    }
    if (const std::optional<Corner> corner = CornerOf(vertex)) {
      Add(corner->position.x, corner->position.y, corner->position.z, corner->precision);
    }
  }

  // Each record is read once: a face of many holes is read whole whenever the model has changed.
  void AddFin(Fin fin) {
    const FinRecord& data = fin.Data();
    const Edge edge(data.edge);
    const EdgeRecord& record = edge.Data();
    Part(fin, kFin);
    Part(edge, kEdge);
    Add(static_cast<Tag>(fin), static_cast<Tag>(edge), data.positive, record.precision);
    // Both ends: a fin that runs against its loop ends where no fin of the face starts.
    AddVertex(Vertex(data.positive ? record.start : record.end));
    AddVertex(Vertex(data.positive ? record.end : record.start));
    AddCurve(data.own);
    AddCurve(record.own);
    if (data.own.curve || record.own.curve) return;
    Part(edge, kEdgeWithoutCurves);
    AddCurve(record.nominal);
    for (const Fin other : edge.Fins()) {
      Part(other, kOtherFin);
      Add(other.IsPositive());
      AddCurve(other.Data().own);
    }
  }
};

// Most calls find the face unchanged, and then allocate nothing.
using FaceCache = MakeupMemo<Face, Ingredients, TrimmedSurfacePtr, MX_CLASS_face>;

}  // namespace

TrimmedSurfacePtr FindTrimmedSurface(Face face) {
  static FaceCache cache;  // guarded by the session lock
  if (!face.SurfaceTag()) return nullptr;
  // An edit seldom changes more than a few loops of a face: the others are not traced again.
  return cache.Find(face, [&](const TrimmedSurfacePtr& earlier) {
    return std::make_shared<const TrimmedSurface>(ShapeOf(face), earlier);
  });
}

TrimmedSurfacePtr TrimmedSurfaceOf(Face face) {
  TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  Require(trimmed != nullptr, MX_ERROR_missing_geometry, face);
  return trimmed;
}

}  // namespace standin
