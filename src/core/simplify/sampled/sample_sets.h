// The samples from which the surface simplifier recognises surfaces: grids over a parameter box of
// a surface, and numbered sets of points taken from a mesh or given as a cloud.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class VHL_SurfSimplifier;

// Numbered sets of positions, sparse to dense.
class VHL_SurfSampler {
 public:
  virtual ~VHL_SurfSampler() = default;

  // Points `samples` at the set, which stays valid while the sampler lives. False when the set does
  // not exist or cannot be sampled.
  virtual bool GetSamples(int index, const std::vector<MX_VECTOR_t>*& samples) = 0;
  virtual int Count() const = 0;
  // Whether every set is there from the start, so that asking for one before it is needed costs
  // nothing and changes no answer. A sampler that samples a set when it is first asked for may
  // fail, or keep what it gathered before failing, for a set that would never have been asked for.
  virtual bool HoldsEverySet() const { return false; }
};

// Samples a mesh, each set when it is first asked for. A set whose sampling failed may hold the
// points gathered before the failure.
class mesh_sampler : public VHL_SurfSampler {
 public:
  mesh_sampler(int version, MX_MESH_t mesh, const std::vector<int>* counts, bool onePerFacet);

  bool GetSamples(int index, const std::vector<MX_VECTOR_t>*& samples) override;
  int Count() const override { return static_cast<int>(counts.size()); }

  std::vector<int> counts;
  MX_MESH_t mesh = MX_ENTITY_null;
  std::vector<std::vector<MX_VECTOR_t>> samples;
  int version = 0;
  bool onePerFacet = false;  // at most one sample on each facet, and no facet centres
};

// Fills `samples` with about `count` points of the mesh: its own vertices, facet centres and edge
// midpoints when it is small, else a lattice over its oriented box drawn onto it.
bool SampleMeshFacets(const mesh_sampler& sampler, MX_MESH_t mesh, int count,
                      std::vector<MX_VECTOR_t>& samples);
// The point counts along the axes of a mesh's box, of full extents largest first, for a lattice of
// about `count` points near the mesh. The spacing widens where the lattice would exceed both a
// million points and 100 times the count.
std::array<int, 3> MeshLatticeCounts(const std::array<double, 3>& extents, int count);

// The samples of one surface over one parameter box. Grids run u fastest: a point of the fine grid
// has the index row × n + column, and one of the coarse grid i + 4 j.
struct SurfSampleSet {
  MX_SURF_t surf = MX_ENTITY_null;  // 0 while the record is blank
  int surfClass = MX_CLASS_none;
  bool axisTried = false;
  bool axisValid = false;
  bool axisExact = false;  // the axis of a spun surface, not an estimate
  MX_VECTOR_t axisDir{};
  MX_VECTOR_t axisPoint{};
  bool axisFromSecondFamily = false;  // the estimate came from the rows, not the columns
  MX_UVBOX_t uvBox{};
  bool sampled = false;
  std::vector<MX_VECTOR_t> coarsePoints;  // 4 × 4
  std::vector<MX_VECTOR_t> coarseNormals;
  std::vector<MX_VECTOR_t> finePoints;  // n × n, n being the simplifier's sample count
};

inline constexpr int kCoarseGridSize = 4;

// Samples the surface once into a blank record; a record with a surface is left alone. False for
// an analytic surface, or when the grids cannot be evaluated.
bool SampleSurfGridForSimplify(const VHL_SurfSimplifier& simplifier, MX_SURF_t surf,
                               const MX_UVBOX_t& box, SurfSampleSet& samples);

}  // namespace mendrix
