// Replacing a face's surface must cost in proportion to its surroundings, not to its body.
#include "figure.h"
#include "support/builders.h"
#include "support/local_edits.h"

namespace {

using namespace support;

// A face in the middle of a floor of square tiles gets a new plane each time.
double SecondsToReplaceTile(int rows, int columns) {
  constexpr double kPitch = 0.01;
  MX_STANDIN_start();
  Polygon corners;
  std::vector<std::vector<int>> tiles;
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      const int corner = static_cast<int>(corners.size());
      corners.push_back({column * kPitch, row * kPitch, 0});
      if (row < rows && column < columns)
        tiles.push_back({corner, corner + 1, corner + columns + 2, corner + columns + 1});
    }
  }
  const MX_BODY_t floor = Polyhedron(corners, tiles, MX_BODY_type_sheet);
  const MX_FACE_t tile = Faces(floor)[rows / 2 * columns + columns / 2];
  const double seconds = bench::Seconds([&] {
    ReplaceSurface(tile, NewPlane({0, 0, 0}, {0, 0, 1}), /*sense=*/true);
  });
  MX_STANDIN_stop();
  return seconds;
}

// The bore's two neighbours border on every other face.
double SecondsToReplaceBore(int faceCount) {
  constexpr int kBlockFaces = 6;
  MX_STANDIN_start();
  const MX_FACE_t bore = Faces(DrilledPlate(faceCount - kBlockFaces))[kBlockFaces];
  const double seconds = bench::Seconds([&] {
    ReplaceSurface(bore,
                   NewCylinder({kPlatePitch / 2, kPlatePitch / 2, 0}, {0, 0, 1}, kPlateHoleRadius),
                   /*sense=*/false);
  });
  MX_STANDIN_stop();
  return seconds;
}

const bench::Figure kTile("surface replacement, a tile of 100,000 or of 100", bench::AtMost(2), [] {
  return SecondsToReplaceTile(250, 400) / SecondsToReplaceTile(10, 10);
});

const bench::Figure kBore("surface replacement, a bore of 100,000 or of 100", bench::AtMost(2),
                          [] { return SecondsToReplaceBore(100'000) / SecondsToReplaceBore(100); });

}  // namespace
