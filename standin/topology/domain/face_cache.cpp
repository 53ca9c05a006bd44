// Keeps each face's trimmed surface for as long as the face is unchanged.
#include <cstdint>
#include <unordered_map>

#include "model/store.h"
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
    AddValue(face.Surface());
    Add(face.Sense());
    for (const Loop loop : face.Loops()) {
      Add(-static_cast<Tag>(loop));
      if (loop.IsIsolated()) AddVertex(loop.IsolatedVertex());
      for (const Fin fin : loop.Fins()) AddFin(fin);
    }
  }

 private:
  void AddVertex(Vertex vertex) {
    Add(static_cast<Tag>(vertex));
    if (const std::optional<Corner> corner = CornerOf(vertex)) {
      Add(corner->position.x, corner->position.y, corner->position.z, corner->precision);
    }
  }

  void AddFin(Fin fin) {
    const Edge edge = fin.Edge();
    const EdgeRecord& record = edge.Data();
    Add(static_cast<Tag>(fin), static_cast<Tag>(edge), fin.IsPositive(), record.precision);
    AddVertex(fin.Start());
    AddCurve(fin.Data().own);
    AddCurve(record.own);
    if (fin.Data().own.curve || record.own.curve) return;
    AddCurve(record.nominal);
    for (const Fin other : edge.Fins()) {
      Add(other.IsPositive());
      AddCurve(other.Data().own);
    }
  }
};

class FaceCache {
 public:
  // Most calls find the face unchanged, and then allocate nothing.
  TrimmedSurfacePtr Get(Face face) {
    const std::uint64_t quiet = QuietGeneration();
    const auto known = entries_.find(face);
    if (known != entries_.end() && quiet && known->second.readAt == quiet) {
      return known->second.value;
    }
    read_.Read(face);
    const bool isKnown = known != entries_.end() && known->second.ingredients == read_;
    Ingredients ingredients = isKnown ? Ingredients{} : read_;
    read_.Clear();
    if (isKnown) {
      known->second.readAt = quiet;
      return known->second.value;
    }
    // An edit seldom changes more than a few loops of a face: the others are not traced again.
    TrimmedSurfacePtr earlier = known != entries_.end() ? known->second.value : nullptr;
    auto value = std::make_shared<const TrimmedSurface>(ShapeOf(face), earlier.get());
    earlier.reset();
    if (entries_.size() >= sweepAt_) DropDeadFaces();
    entries_.insert_or_assign(face, Entry{std::move(ingredients), value, quiet});
    return value;
  }

 private:
  static constexpr size_t kFewestToSweep = 256;

  struct Entry {
    Ingredients ingredients;
    TrimmedSurfacePtr value;
    std::uint64_t readAt = 0;  // the store's quiet generation when they were last read, if any
  };

  void DropDeadFaces() {
    std::erase_if(entries_, [](const auto& entry) { return !Is(entry.first, MX_CLASS_face); });
    sweepAt_ = std::max(kFewestToSweep, 2 * entries_.size());
  }

  std::unordered_map<Tag, Entry> entries_;
  Ingredients read_;
  size_t sweepAt_ = kFewestToSweep;
};

}  // namespace

TrimmedSurfacePtr FindTrimmedSurface(Face face) {
  static FaceCache cache;  // guarded by the session lock
  return face.SurfaceTag() ? cache.Get(face) : nullptr;
}

TrimmedSurfacePtr TrimmedSurfaceOf(Face face) {
  TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  Require(trimmed != nullptr, MX_ERROR_missing_geometry, face);
  return trimmed;
}

}  // namespace standin
