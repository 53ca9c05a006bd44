// A straight chord between two points of an edge.
#pragma once

#include <vormel/types.h>

#include "kernel/scoped_geom.h"

namespace mendrix {

// Owns a trimmed kernel line along the chord, unless the ends coincide or the kernel refuses. A
// copy owns a copy of it.
struct EdgeChord {
  EdgeChord(const MX_VECTOR_t& from, const MX_VECTOR_t& to, int chordId);
  EdgeChord(const EdgeChord& other);
  EdgeChord& operator=(const EdgeChord& other);
  EdgeChord(EdgeChord&&) noexcept = default;
  EdgeChord& operator=(EdgeChord&&) noexcept = default;
  ~EdgeChord() = default;

  ScopedEntity curve;
  MX_VECTOR_t start;
  MX_VECTOR_t end;
  MX_VECTOR_t midpoint;
  double length;
  int id;  // the creator's own, such as the tag of the edge
};

}  // namespace mendrix
