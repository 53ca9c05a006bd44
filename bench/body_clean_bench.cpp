// Cleaning a damaged solid must cost in proportion to its faces and faults.
#include <vector>

#include <mendrix/clean.h>
#include <vormel/tracking.h>

#include "block_ring.h"
#include "figure.h"
#include "support/damage.h"
#include "support/queries.h"

namespace {

// The ring of blocks with an outer top corner of every even section moved 1 um up, off its edges
// and faces, and the line of the inner lower edge of every odd block shifted 1 um down.
MX_BODY_t DamagedRing(int segments) {
  const support::Polygon corners = bench::RingCorners(segments);
  const MX_BODY_t ring = bench::BlockRing(segments);
  std::vector<MX_VERTEX_t> moved;
  std::vector<MX_EDGE_t> shifted;
  for (int k = 0; k < segments; ++k) {
    const int next = (k + 1) % segments;
    if (k % 2 == 0) {
      moved.push_back(support::VertexAt(ring, corners[k * 4 + 2]));
    } else {
      shifted.push_back(support::EdgeAt(ring, bench::Midpoint(corners, k * 4, next * 4)));
    }
  }
  for (const MX_VERTEX_t vertex : moved) support::DisplaceVertex(vertex, {0, 0, 1e-6});
  for (const MX_EDGE_t edge : shifted) support::ShiftCurve(edge, {0, 0, -1e-6});
  return ring;
}

double SecondsToClean(int segments) {
  MX_BODY_t body = 0;
  return bench::SecondsInNewSessions([&] { body = DamagedRing(segments); },
                                     [&] {
                                       MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
                                       options.clean_copy = MND_ENTITY_copy_input_no;
                                       MX_BODY_t cleaned = 0;
                                       MX_TOPOL_track_r_t tracking{};
                                       MND_BODY_clean(body, &options, &cleaned, &tracking);
                                       MX_TOPOL_track_r_f(&tracking);
                                     });
}

// 80 faces and 20 faults of each kind, then 800 and 200.
const bench::Figure kClean("body clean, 10 times the faces and faults", bench::AtMost(13),
                           [] { return SecondsToClean(200) / SecondsToClean(20); });

}  // namespace
