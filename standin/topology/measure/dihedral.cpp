/*
 * Walks along an edge and compares the normals of its two faces at matching points, keeping the
 * largest angle met at these samples. Each Flank joins a fin's path to its face, so that a
 * parameter on the path leads to a normal.
 */
#include "topology/measure/dihedral.h"

#include "geometry/sampling.h"
#include "topology/domain/shapes.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

// The very ends are left out, as a normal at an apex or a collapsed corner has no one direction.
constexpr double kEndMargin = 1e-4;

struct Flank {
  explicit Flank(Fin fin) : path(PathOf(fin)), face(TrimmedSurfaceOf(fin.Face())) {}

  Vec3 NormalAt(double t) const { return face->Domain().Normal(face->UvOnFin(path, t)); }

  Path path;
  TrimmedSurfacePtr face;
};

}  // namespace

double LargestDihedralAngle(Edge edge) {
  const Flank first(edge.FirstFin());
  const Flank second(edge.FirstFin().Mate());
  const Interval inner = first.path.interval.Grown(-kEndMargin * first.path.interval.Length());
  const std::vector<double> stations = first.path.Stations();

  double largest = 0;
  for (const double station : Subdivided(stations, stations.size() == 2 ? 8 : 2)) {
    // On an interval from 0 to 10 the end stations move to 0.001 and 9.999.
    const double t = inner.Clamp(station);
    // A parameter carries over only on a shared curve; otherwise the nearest point of the second
    // path stands in.
    const double facing =
        first.path.curve == second.path.curve
            ? t
            : ClosestPoint(*second.path.curve, first.path.curve->Point(t), second.path.interval).t;
    largest = std::max(largest, AngleBetween(first.NormalAt(t), second.NormalAt(facing)));
  }
  return largest;
}

}  // namespace standin
