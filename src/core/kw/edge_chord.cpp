/*
 * Builds a chord's midpoint, length and trimmed line from its two ends, and copies the line along
 * with the values.
 */
#include "core/kw/edge_chord.h"

#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

EdgeChord::EdgeChord(const MX_VECTOR_t& from, const MX_VECTOR_t& to, int chordId)
    : start(from), end(to), midpoint(Midpoint(from, to)), length(Distance(from, to)), id(chordId) {
  // Also guards the division by the length below.
  if (length < kLinearResolution) return;
  ScopedEntity line;
  // The direction is a unit vector, so the line's parameter is distance: a chord from (0, 0, 0) to
  // (3, 4, 0) is trimmed to 0 through 5.
  if (ToMXApi::Common::CreateLine(start, (end - start) / length, line.Out()) != MX_ERROR_none)
    return;
  MX_ERROR_t failure = 0;
  MX_CURVE_make_trimmed(line.Get(), 0.0, length, &curve.Out(), &failure);
  if (curve) line.Release();  // it ends with the trimmed curve
}

EdgeChord::EdgeChord(const EdgeChord& other)
    : start(other.start),
      end(other.end),
      midpoint(other.midpoint),
      length(other.length),
      id(other.id) {
  if (other.curve) ToMXApi::Common::CopyEntity(other.curve.Get(), curve.Out());
}

EdgeChord& EdgeChord::operator=(const EdgeChord& other) {
  // The temporary selects the move assignment, which avoids recursion.
  if (this != &other) *this = EdgeChord(other);
  return *this;
}

}  // namespace mendrix
