// Healing and sewing the sheets of a solid must cost in proportion to its faces.
#include <array>
#include <map>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "figure.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/queries.h"

namespace {

constexpr double kPitch = 0.01;

// A box of a x b x c cells whose every side is tiled by square faces, one per cell.
MX_BODY_t TiledBox(int a, int b, int c) {
  const std::array<int, 3> size{a, b, c};
  support::Polygon corners;
  std::map<std::array<int, 3>, int> index;
  // Gives the number of the corner at a grid position, adding it on first sight, so that
  // neighbouring tiles share corners, also across the edges of the box.
  const auto corner = [&](std::array<int, 3> at) {
    // The size before the push is the index the new corner will get; for a known position it is
    // ignored.
    const auto [found, isNew] = index.try_emplace(at, static_cast<int>(corners.size()));
    if (isNew) corners.push_back({at[0] * kPitch, at[1] * kPitch, at[2] * kPitch});
    return found->second;
  };
  std::vector<std::vector<int>> faces;
  for (int axis = 0; axis < 3; ++axis) {
    // Taken in cyclic order, so that u, v and axis are right-handed: axis 1 gives u = 2, v = 0.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (const int side : {0, 1}) {
      for (int i = 0; i < size[u]; ++i) {
        for (int j = 0; j < size[v]; ++j) {
          std::array<std::array<int, 3>, 4> quad{};
          for (int k = 0; k < 4; ++k) {
            quad[k][axis] = side * size[axis];
            // For k = 0 to 3 the steps in (u, v) are (0, 0), (1, 0), (1, 1), (0, 1), once round
            // the cell.
            quad[k][u] = i + (k == 1 || k == 2);
            quad[k][v] = j + (k >= 2);
          }
          // (u, v) turns anticlockwise about +axis; the low side faces the other way.
          std::vector<int> face;
          for (const auto& at : quad) face.push_back(corner(at));
          // Swapping the second and fourth corners reverses the loop: 0, 1, 2, 3 becomes 0, 3, 2,
          // 1.
          if (side == 0) std::swap(face[1], face[3]);
          faces.push_back(face);
        }
      }
    }
  }
  return support::Polyhedron(corners, faces);
}

double SecondsToHealAndSew(int a, int b, int c) {
  MX_STANDIN_start();
  const MX_BODY_t solid = TiledBox(a, b, c);
  // Made once, untimed; every repetition sews these same sheets.
  const std::vector<MX_BODY_t> sheets = support::Explode(solid, 1e-5);
  std::vector<MX_BODY_t> results;
  // Runs untimed before each repetition, so that results do not pile up in the session, and once
  // more at the end for the last ones.
  const auto clear = [&] {
    for (MX_BODY_t body : results) MX_ENTITY_delete(1, &body);
    results.clear();
  };
  const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
  const double seconds = bench::Seconds(clear, [&] {
    int count = 0;
    MX_BODY_t* bodies = nullptr;
    MND_BODY_fault_list_r_t* faults = nullptr;
    MND_BODY_heal_and_sew(static_cast<int>(sheets.size()), sheets.data(), 1e-4, &options, &count,
                          &bodies, &faults);
    for (int index = 0; index < count; ++index) {
      results.push_back(bodies[index]);
      // Frees what each list holds, so it must come before the array of lists is freed below.
      MND_BODY_fault_list_r_f(&faults[index]);
    }
    // Frees only the array; the bodies live on until `clear` deletes them.
    MX_MEMORY_free(bodies);
    MX_MEMORY_free(faults);
  });
  clear();
  MX_STANDIN_stop();
  return seconds;
}

// 24 faces, then 240.
const bench::Figure kHealAndSew("heal-and-sew of a solid with 10 times the faces",
                                bench::AtMost(13), [] {
                                  // 2 * (6 * 6 + 6 * 7 + 7 * 6) = 240 faces, against 2 * 3 * 4 =
                                  // 24.
                                  return SecondsToHealAndSew(6, 6, 7) /
                                         SecondsToHealAndSew(2, 2, 2);
                                });

}  // namespace
