/*
 * Runs the surface simplifier on its three kinds of input: faces on splines, meshes, and bare
 * point clouds handed over by a small sampler. Shapes with known dimensions are turned into
 * splines, facets or points, and the tests ask for the original class back within a tolerance.
 * Face and mesh calls return finished surfaces with their senses, while the point fit returns a
 * list of candidates and the index of the one chosen. The sampling of meshes and the size of its
 * lattices are also tested on their own.
 */
#include <numbers>

#include <vormel/facet.h>
#include <vormel/sheets.h>

#include "core/simplify/sampled/candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/face/queries.h"
#include "kernel/surf/faces.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kTolerance = 1e-5;

class SampleDrivers : public OperationTest {
 protected:
  // GoogleTest builds a new fixture for each test, so flags that one test turns off do not reach
  // the next.
  VHL_SurfSimplifier simplifier_{kTolerance, kCurrentBehaviour};
};

TEST_F(SampleDrivers, FacesOfSplinesGetTheirShapesBack) {
  const struct {
    const char* name;
    MX_BODY_t body;
    MX_CLASS_t curved;
  } cases[] = {{"cylinder", CylinderBody(), MX_CLASS_cyl},
               {"cone", ConeBody(0.02, 0.01), MX_CLASS_cone},
               {"sphere", SphereBody(), MX_CLASS_sphere},
               {"torus", TorusBody(), MX_CLASS_torus}};
  for (const auto& [name, body, curved] : cases) {
    SCOPED_TRACE(name);
    // Bodies such as the cylinder have flat ends as well, so the classes are gathered over all
    // faces and only the curved one is required.
    std::set<MX_CLASS_t> found;
    for (const MX_FACE_t face : Faces(AsSplines(body))) {
      MX_SURF_t surf = 0;
      bool sense = false, fitsAll = false;
      ASSERT_TRUE(simplifier_.SimplifyFace(face, false, nullptr, surf, sense, fitsAll));
      found.insert(AskEntityClass(surf));
      EXPECT_LT(GreatestGap(SurfOf(face), surf), kTolerance);
      EXPECT_TRUE(fitsAll);
      // The splines run as the analytic faces did, so the face keeps its orientation.
      bool orientation = false;
      ToMXApi::Face::AskOrientation(face, orientation);
      EXPECT_EQ(sense, orientation);
    }
    EXPECT_TRUE(found.contains(curved));
  }
  MX_SURF_t surf = 0;
  bool sense = false, fitsAll = false;
  EXPECT_FALSE(
      simplifier_.SimplifyFace(Faces(Block()).front(), false, nullptr, surf, sense, fitsAll));
  EXPECT_EQ(surf, 0);
}

TEST_F(SampleDrivers, AFaceOnPartOfASplineFitsTheWholeSurface) {
  const MX_SURF_t spline =
      SurfAsSpline(NewCylinder({0.1, 0.2, 0}, UnitVector({1, 1, 2}), 0.03), {0, 0, 3, 0.06});
  MX_BODY_t sheet = 0;
  // The face covers u from 0.2 to 1.0 and v from 0.01 to 0.03 of a spline made over 0 to 3 and 0
  // to 0.06, about a ninth of it by parameters. The gap below is measured on the face's underlying
  // surface, not just on this piece.
  ASSERT_EQ(MX_SURF_make_sheet_body(spline, {0.2, 0.01, 1.0, 0.03}, &sheet), 0);
  const MX_FACE_t face = Faces(sheet).front();
  for (const bool keepShared : {false, true}) {
    SCOPED_TRACE(keepShared);
    // The sheet's one face is also the only entry in the filter, so neither the filter nor
    // keepShared may change the outcome in any of the four combinations.
    const std::set<int> filter{face};
    // The loop deduces one element type from the whole list, and a bare nullptr beside a set
    // pointer would not compile; hence the cast.
    for (const std::set<int>* faces : {static_cast<const std::set<int>*>(nullptr), &filter}) {
      MX_SURF_t surf = 0;
      bool sense = false, fitsAll = false;
      ASSERT_TRUE(simplifier_.SimplifyFace(face, keepShared, faces, surf, sense, fitsAll));
      EXPECT_EQ(AskEntityClass(surf), MX_CLASS_cyl);
      EXPECT_TRUE(fitsAll);
      EXPECT_LT(GreatestGap(SurfOf(face), surf), 1e-7);
    }
  }
  // With neither kind of candidate allowed nothing is tried.
  simplifier_.allowAnalytic = simplifier_.allowSwept = false;
  MX_SURF_t surf = 0;
  bool sense = false, fitsAll = false;
  EXPECT_FALSE(simplifier_.SimplifyFace(face, false, nullptr, surf, sense, fitsAll));
}

TEST_F(SampleDrivers, MeshesOfShapesGetAnalyticSurfaces) {
  std::vector<int> meshes;
  for (const MX_BODY_t body : {CylinderBody(0.02, 0.05), SphereBody(0.03)}) {
    for (const MX_FACE_t face : FacesOfClass(Faceted(body, 1e-4), MX_CLASS_mesh)) {
      meshes.push_back(SurfOf(face));
    }
  }
  ASSERT_GE(meshes.size(), 2u);
  const std::vector<int> counts{50, 800, 4000};
  // The bodies are faceted to 1e-4, so the fixture's 1e-5 would be finer than the meshes
  // themselves. This simplifier gets twice the faceting value instead.
  VHL_SurfSimplifier simplifier(2e-4, kCurrentBehaviour);
  std::vector<int> surfaces;
  std::vector<bool> senses;
  std::vector<double> deviations;
  ASSERT_TRUE(simplifier.SimplifyMesh(meshes, &counts, surfaces, senses, deviations));
  ASSERT_EQ(surfaces.size(), meshes.size());
  std::set<MX_CLASS_t> classes;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(surfaces[i], 0);
    classes.insert(AskEntityClass(surfaces[i]));
    EXPECT_LT(deviations[i], 2e-4);
    // Their normals, like those of the meshes, point out of the solid.
    if (AskEntityClass(surfaces[i]) != MX_CLASS_plane) {
      EXPECT_TRUE(senses[i]);
    }
  }
  EXPECT_TRUE(classes.contains(MX_CLASS_cyl));
  EXPECT_TRUE(classes.contains(MX_CLASS_sphere));
  EXPECT_TRUE(classes.contains(MX_CLASS_plane));

  // No meshes counts as success, and the three lists still filled by the call above must come back
  // empty.
  ASSERT_TRUE(simplifier.SimplifyMesh({}, &counts, surfaces, senses, deviations));
  EXPECT_TRUE(surfaces.empty() && senses.empty() && deviations.empty());
}

TEST_F(SampleDrivers, MeshSamplesComeFromTheMeshOrALatticeOnIt) {
  const MX_FACE_t side =
      FacesOfClass(Faceted(CylinderBody(0.02, 0.05), 1e-4), MX_CLASS_mesh).front();
  const MX_MESH_t mesh = SurfOf(side);
  int vertices = 0;
  ToMXApi::Common::AskMeshVertexCount(mesh, vertices);
  const std::vector<int> counts{5, 4 * vertices};
  mesh_sampler sampler(kCurrentBehaviour, mesh, &counts, false);
  const Points* samples = nullptr;
  ASSERT_TRUE(sampler.GetSamples(0, samples));  // a lattice for ten samples, drawn onto the mesh
  ASSERT_FALSE(samples->empty());
  for (const MX_VECTOR_t& point : *samples) EXPECT_NEAR(std::hypot(point.x, point.y), 0.02, 2e-4);
  // The size is kept now because the next call sets the samples pointer anew.
  const std::size_t lattice = samples->size();
  ASSERT_TRUE(sampler.GetSamples(1, samples));  // the vertices, facet centres and edge middles
  // The vertices alone would give just their own number, so passing twice that shows that the
  // other points were added.
  EXPECT_GT(samples->size(), 2u * vertices);
  EXPECT_NE(samples->size(), lattice);
  // Only two counts were given, so index 2 is out of range: the call fails and also clears the
  // pointer left by the one before.
  EXPECT_FALSE(sampler.GetSamples(2, samples));
  EXPECT_EQ(samples, nullptr);
}

TEST_F(SampleDrivers, ANeedleGetsABoundedLattice) {
  // Length over thickness would ask for 500000 × 3 × 3 points, whatever the count.
  const std::array<double, 3> needle{1.0, 2e-6, 2e-6};
  // The limit is the larger of a million and a hundred times the count: 1e6 for 10 and 2e6 for
  // 20000. With three points across each thin side, that leaves at most 111111 along the needle in
  // the first case, so the total comes close to the limit without passing it.
  for (const int count : {10, 20000}) {
    SCOPED_TRACE(count);
    const std::array<int, 3> counts = MeshLatticeCounts(needle, count);
    const double total = double(counts[0]) * counts[1] * counts[2];
    EXPECT_LE(total, std::max(1e6, 100.0 * count));
    EXPECT_GT(total, 0.9 * std::max(1e6, 100.0 * count));
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 3);
  }
  // A box of ordinary proportions keeps about the count asked.
  const std::array<int, 3> counts = MeshLatticeCounts({0.05, 0.04, 0.01}, 800);
  EXPECT_LT(double(counts[0]) * counts[1] * counts[2], 10 * 800);
}

// A point cloud as the one set of a sampler.
struct CloudSampler : VHL_SurfSampler {
  bool GetSamples(int, const Points*& samples) override {
    samples = points;
    return true;
  }
  int Count() const override { return 1; }
  // Borrowed, so the cloud must outlive the sampler. It has to be set before any fit, since
  // GetSamples reports success with whatever stands here, null included.
  const Points* points = nullptr;
};

TEST_F(SampleDrivers, PointCloudsGetEveryFittingCandidate) {
  Points cloud;
  // 144 points on a cylinder of radius 0.03 about z, over an angle of 1.1 and a height of 0.044.
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      const double angle = 0.1 * i, height = 0.004 * j;
      cloud.push_back({0.03 * std::cos(angle), 0.03 * std::sin(angle), height});
    }
  }
  CloudSampler sampler;
  sampler.points = &cloud;
  const VHL_NonAlignedBox box(cloud);
  int chosen = -1;
  std::vector<VHL_analytic_surface> surfaces;
  std::vector<double> deviations;
  ASSERT_TRUE(simplifier_.FitCandidates(&sampler, &box, chosen, surfaces, deviations));
  ASSERT_FALSE(surfaces.empty());
  EXPECT_TRUE(std::ranges::is_sorted(deviations));
  EXPECT_EQ(surfaces[chosen].type, MX_CLASS_cyl);
  EXPECT_NEAR(surfaces[chosen].radius, 0.03, 1e-9);

  // Points on one straight line lie on endlessly many planes and cylinders, so they settle no
  // candidate and the fit must fail.
  const Points line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  sampler.points = &line;
  const VHL_NonAlignedBox thin(line);
  EXPECT_FALSE(simplifier_.FitCandidates(&sampler, &thin, chosen, surfaces, deviations));
}

// A caller that takes the choice alone within a bound gets the same choice without the tori and
// cones when a plane, cylinder or sphere ends it there, and every candidate otherwise.
TEST_F(SampleDrivers, PointCloudsFitTheRounderClassesOnlyWhereTheyCanMatter) {
  const auto grid = [](auto point) {
    Points cloud;
    for (int i = 0; i < 12; ++i) {
      for (int j = 0; j < 12; ++j) cloud.push_back(point(0.1 * i, 0.1 * j));
    }
    return cloud;
  };
  const struct {
    const char* name;
    Points cloud;
    bool rounderLeftOut;
  } cases[] = {
      {"cylinder", grid([](double a, double b) {
         return MX_VECTOR_t{0.03 * std::cos(a), 0.03 * std::sin(a), 0.04 * b};
       }),
       true},
      {"torus", grid([](double a, double b) {
         const double r = 0.06 + 0.015 * std::cos(b);
         return MX_VECTOR_t{r * std::cos(a), r * std::sin(a), 0.015 * std::sin(b)};
       }),
       false},
  };
  const auto isRounder = [](const VHL_analytic_surface& surface) {
    return surface.type == MX_CLASS_torus || surface.type == MX_CLASS_cone;
  };
  for (const auto& [name, cloud, rounderLeftOut] : cases) {
    SCOPED_TRACE(name);
    CloudSampler sampler;
    sampler.points = &cloud;
    const VHL_NonAlignedBox box(cloud);
    int allChosen = -1, boundChosen = -1;
    std::vector<VHL_analytic_surface> all, bound;
    std::vector<double> allDeviations, boundDeviations;
    ASSERT_TRUE(simplifier_.FitCandidates(&sampler, &box, allChosen, all, allDeviations));
    ASSERT_TRUE(
        simplifier_.FitCandidates(&sampler, &box, boundChosen, bound, boundDeviations, kTolerance));
    // Shows that the unbounded fit does offer a torus or cone for this cloud; without one, their
    // absence from the bounded list would prove nothing.
    ASSERT_TRUE(std::ranges::any_of(all, isRounder));
    EXPECT_EQ(std::ranges::any_of(bound, isRounder), !rounderLeftOut);
    if (!rounderLeftOut) {
      EXPECT_EQ(boundDeviations, allDeviations);
    }
    // The two lists can differ in length, so the chosen entries are compared by content and not by
    // index. The equality is exact because the bound may change which candidates are fitted, but
    // not the numbers of the one chosen.
    EXPECT_EQ(bound[boundChosen].type, all[allChosen].type);
    EXPECT_EQ(bound[boundChosen].radius, all[allChosen].radius);
    EXPECT_EQ(boundDeviations[boundChosen], allDeviations[allChosen]);
  }
}

}  // namespace
}  // namespace mendrix
