/*
 * Turns a mesh or a non-analytic surface into the sample points on which shapes are fitted. A mesh
 * sampler keeps one list of points for each requested count and fills it on demand: the mesh's
 * oriented box is found, then the list takes either the mesh's own points or a lattice laid over
 * the box and brought onto the mesh. For a surface, a fine grid of points and a coarse grid with
 * normals are evaluated once into a record, and a spun surface also supplies its axis.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/surf_simplifier.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kFewestSamples = 10;
constexpr double kLeastLayeredExtent = 5e-7;
constexpr int kLeastLayers = 3;
// A lattice larger than both of these is thinned, however thin the mesh.
constexpr double kLatticeLimit = 1e6;
constexpr double kLatticeLimitPerSample = 100.0;

bool WithBoundaryMidpoints(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

// The mesh's own points, for a mesh with few of them.
bool OwnPoints(const mesh_sampler& sampler, MX_MESH_t mesh, std::vector<MX_VECTOR_t>& samples) {
  if (Common::AskMeshVertexPositions(mesh, samples) != MX_ERROR_none) return false;
  if (sampler.onePerFacet) return true;
  // Both queries are told to keep what the list holds, so centroids and midpoints join the
  // vertices, and a failure leaves the earlier points in place.
  return Common::AskMeshFacetCentroids(mesh, samples, Existing::kKeep) == MX_ERROR_none &&
         Common::AskMeshEdgeMidpoints(mesh, samples, WithBoundaryMidpoints(sampler.version),
                                      Existing::kKeep) == MX_ERROR_none;
}

}  // namespace

// Solves for s, the count along the shortest axis, so that about `count` lattice points lie on the
// outside of the box. With counts a·s, b·s and s the outside has 2·quadratic·s² − 4·linear·s + 8
// points, and the equation sets this to count + 2. For a cube and a count of 98, s is (√588 + 6) /
// 6 = 5.04, giving 5 × 5 × 5 points with 98 outside. extents[2] must not be zero.
std::array<int, 3> MeshLatticeCounts(const std::array<double, 3>& extents, int count) {
  const double a = extents[0] / extents[2];
  const double b = extents[1] / extents[2];
  const double quadratic = a * b + a + b;
  const double linear = a + b + 1.0;
  const double constant = 3.0 - count / 2.0;
  const double discriminant = 4.0 * linear * linear - 4.0 * quadratic * constant;
  const double s = (std::sqrt(discriminant) + 2.0 * linear) / (2.0 * quadratic);
  const std::array<double, 3> targets{a * s, b * s, s};
  std::array<int, 3> counts{};
  for (int k = 0; k < 3; ++k) {
    counts[k] = static_cast<int>(std::round(targets[k]));
    // Three layers put one between the two opposite faces of the box. An axis too thin for that
    // collapses to a single layer when its count rounds below two.
    if (counts[k] < kLeastLayers && extents[k] > kLeastLayeredExtent) counts[k] = kLeastLayers;
    if (counts[k] < 2) counts[k] = 1;
  }
  // A needle would otherwise get a lattice that grows with its length over its thickness.
  const double limit = std::max(kLatticeLimit, kLatticeLimitPerSample * count);
  const auto total = [&counts] { return double(counts[0]) * counts[1] * counts[2]; };
  // Each pass scales the largest count by limit over total and rounds down. For 3 × 3 × 1,000,000
  // points and a limit of 1e6 the long axis drops to 111,111, which makes 999,999 in all.
  while (total() > limit) {
    const auto widest = std::ranges::max_element(counts);
    if (*widest <= kLeastLayers) break;
    *widest = std::max(kLeastLayers, static_cast<int>(*widest * limit / total()));
  }
  return counts;
}

namespace {

bool LatticePoints(const mesh_sampler& sampler, MX_MESH_t mesh, const MX_VECTOR_t& centre,
                   const std::array<MX_VECTOR_t, 3>& axes, const std::array<double, 3>& extents,
                   int count, std::vector<MX_VECTOR_t>& samples) {
  const std::array<int, 3> counts = MeshLatticeCounts(extents, count);
  std::array<MX_VECTOR_t, 3> steps{};
  MX_VECTOR_t corner = centre;
  double cellSquared = 0.0;
  for (int k = 0; k < 3; ++k) {
    if (counts[k] == 1) continue;  // one layer through the centre
    const double spacing = extents[k] / (counts[k] - 1);
    steps[k] = axes[k] * spacing;
    corner -= axes[k] * (extents[k] / 2);
    cellSquared += spacing * spacing;
  }
  // Half the diagonal of a cell is as far as a point in the cell can be from its nearest corner;
  // spacings of 3, 4 and 12 give 6.5.
  const double reach = 0.5 * std::sqrt(cellSquared);
  std::vector<MX_VECTOR_t> lattice;
  lattice.reserve(static_cast<std::size_t>(counts[0]) * counts[1] * counts[2]);
  for (int i = 0; i < counts[0]; ++i) {
    for (int j = 0; j < counts[1]; ++j) {
      for (int l = 0; l < counts[2]; ++l) {
        lattice.push_back(corner + steps[0] * i + steps[1] * j + steps[2] * l);
      }
    }
  }
  if (sampler.onePerFacet) {
    return Common::SnapPositionsToMeshVertices(mesh, lattice, samples, reach, true) ==
           MX_ERROR_none;
  }
  return Geom::RangeVectorManyPointsWithin(mesh, lattice, samples, Existing::kClear, reach) ==
         MX_ERROR_none;
}

}  // namespace

// The counts are copied, and a null pointer gives a sampler without sets. Sizing `samples` from
// the member relies on `counts` being declared before it.
mesh_sampler::mesh_sampler(int version, MX_MESH_t mesh, const std::vector<int>* counts,
                           bool onePerFacet)
    : counts(counts ? *counts : std::vector<int>{}),
      mesh(mesh),
      samples(this->counts.size()),
      version(version),
      onePerFacet(onePerFacet) {}

bool mesh_sampler::GetSamples(int index, const std::vector<MX_VECTOR_t>*& set) {
  set = nullptr;
  if (index < 0 || index >= Count()) return false;
  bool sampled = true;
  // Empty means not yet sampled, so a set that came out empty is tried again at the next request,
  // while one with points is handed out as it is.
  if (samples[index].empty())
    sampled = SampleMeshFacets(*this, mesh, counts[index], samples[index]);
  set = &samples[index];
  return sampled;
}

bool SampleMeshFacets(const mesh_sampler& sampler, MX_MESH_t mesh, int count,
                      std::vector<MX_VECTOR_t>& samples) {
  count = std::max(kFewestSamples, count);
  MX_VECTOR_t centre{};
  std::array<MX_VECTOR_t, 3> axes{};
  std::array<double, 3> extents{};
  // The lattice counts divide by the smallest extent, so a flat mesh is refused before they are
  // worked out.
  if (Surf::FindNonAlignedBox(mesh, MX_UVBOX_t{}, &centre, axes.data(), extents.data()) !=
          MX_ERROR_none ||
      extents[2] < kLinearResolution) {
    return false;
  }
  int vertices = 0, facets = 0;
  if (Common::AskMeshVertexCount(mesh, vertices) != MX_ERROR_none) return false;
  if (!sampler.onePerFacet && Common::AskMeshFacetCount(mesh, facets) != MX_ERROR_none) {
    return false;
  }
  // For a count of 100 the mesh's own points serve when vertices and facets together are fewer
  // than 150. With one sample per facet `facets` stays 0 and the vertices decide alone.
  if (vertices + facets < (3 * count) / 2) return OwnPoints(sampler, mesh, samples);
  return LatticePoints(sampler, mesh, centre, axes, extents, count, samples);
}

bool SampleSurfGridForSimplify(const VHL_SurfSimplifier& simplifier, MX_SURF_t surf,
                               const MX_UVBOX_t& box, SurfSampleSet& samples) {
  if (samples.surf != MX_ENTITY_null) return true;
  // Recorded before anything can fail, so a second call returns true without another attempt;
  // `sampled` tells whether the grids are there.
  samples.surf = surf;
  samples.axisTried = false;
  samples.axisValid = false;
  samples.uvBox = box;
  samples.sampled = false;
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) return false;
  samples.surfClass = surfClass;
  // Relies on the class numbers from plane to torus holding just the analytic classes.
  if (surfClass >= MX_CLASS_plane && surfClass <= MX_CLASS_torus) return false;
  const int n = simplifier.sampleCount;
  if (Surf::EvalGrid(surf, n, n, box, samples.finePoints) != MX_ERROR_none ||
      Surf::EvalGridNormals(surf, kCoarseGridSize, kCoarseGridSize, box, samples.coarsePoints,
                            samples.coarseNormals) != MX_ERROR_none) {
    return false;
  }
  samples.sampled = true;
  if (surfClass == MX_CLASS_spun) {
    samples.axisTried = true;
    if (Common::AskSpunAxis(surf, samples.axisPoint, samples.axisDir) == MX_ERROR_none) {
      samples.axisValid = true;
      samples.axisExact = true;
      samples.axisFromSecondFamily = false;
    }
  }
  return true;
}

}  // namespace mendrix
