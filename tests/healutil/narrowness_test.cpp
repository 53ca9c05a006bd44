// Telling narrow faces from others.
#include <vormel/imprinting.h>

#include "core/healutil/faces/face_narrowness.h"
#include "kernel/face/facets.h"
#include "support/builders.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using FaceNarrownessTest = OperationTest;

// The band of a sphere between two latitudes, in radians either side of the equator.
void SplitIntoZone(MX_BODY_t sphere, double halfAngle) {
  for (const double v : {-halfAngle, halfAngle}) {
    for (const MX_FACE_t face : Faces(sphere)) {
      int count = 0;
      MX_FACE_t* made = nullptr;
      ASSERT_OK(MX_FACE_split_at_param(face, v, MX_DIRECTION_v, nullptr, nullptr, nullptr, &count,
                                       &made));
      ASSERT_OK(MX_MEMORY_free(made));
      if (count > 0) break;
    }
  }
}

MX_FACE_t SphereZone(double radius, double halfAngle) {
  const MX_BODY_t sphere = SphereBody(radius);
  SplitIntoZone(sphere, halfAngle);
  for (const MX_FACE_t face : Faces(sphere))
    if (Loops(face).size() == 2) return face;
  return 0;
}

int FacetPointCount(MX_FACE_t face, double width) {
  const double tolerance = std::clamp(0.05 * width, 5e-8, 5e-4);
  std::vector<MX_VECTOR_t> points;
  EXPECT_OK(ToMXApi::Face::FacetInUVBox(face, tolerance, tolerance, points, nullptr, 0.0));
  return static_cast<int>(points.size());
}

FaceNarrowness Measured(MX_FACE_t face, double width, int version = kCurrentBehaviour,
                        bool emptyIsSpecial = false) {
  FaceNarrowness state{};
  EXPECT_TRUE(MeasureFaceByFacets(face, width, state, version, emptyIsSpecial));
  return state;
}

// A band 6 mm wide: narrow for a width above half that, whether its interior points are measured
// against the edges or, from release 31.1 and for more than 300 points, against the sampled loops.
// (A faceting without inner points counts as narrow whatever its size.)
TEST_F(FaceNarrownessTest, AZoneIsNarrowWhenItsMiddleLiesWithinTheWidth) {
  const MX_FACE_t zone = SphereZone(0.02, 0.15);
  ASSERT_NE(zone, 0);
  for (const int version : {kCurrentBehaviour, Release(31, 0, 0)}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(Measured(zone, 0.0035, version), FaceNarrowness::kNarrow);
    EXPECT_EQ(Measured(zone, 0.002, version), FaceNarrowness::kNotNarrow);
  }
  // Finer faceting of a taller zone gives more than 300 points.
  const MX_FACE_t tall = SphereZone(0.02, 0.5);
  ASSERT_GT(FacetPointCount(tall, 0.0008), 300);
  EXPECT_EQ(Measured(tall, 0.0008), FaceNarrowness::kNotNarrow);
  EXPECT_EQ(Measured(tall, 0.0008, Release(31, 0, 0)), FaceNarrowness::kNotNarrow);
}

// From release 31.0.4 points whose box is twenty times flatter than its middle extent are narrow
// without any distance test: a zone 3 mm tall round a sphere 24 cm across.
TEST_F(FaceNarrownessTest, AFlatSpreadOfPointsIsNarrowFromRelease31_0_4) {
  const MX_FACE_t wide = SphereZone(0.12, 0.012);
  EXPECT_EQ(Measured(wide, 0.0008, Release(31, 0, 4)), FaceNarrowness::kNarrow);
  EXPECT_EQ(Measured(wide, 0.0008, Release(31, 0, 3)), FaceNarrowness::kNotNarrow);
  // A zone 6 mm tall round a sphere 4 cm across is not that flat.
  EXPECT_EQ(Measured(SphereZone(0.02, 0.15), 0.002), FaceNarrowness::kNotNarrow);
}

TEST_F(FaceNarrownessTest, ThinBoxesSettleIt) {
  // A quarter round of 0.5 mm along a 10 cm edge, and an L of two such strips.
  EXPECT_EQ(Measured(Faces(FilletedBlock(0.1, 0.0005)).back(), 0.002), FaceNarrowness::kNarrow);
  const MX_BODY_t ell = PolygonSheet({{0, 0, 0},
                                      {0.05, 0, 0},
                                      {0.05, 0.001, 0},
                                      {0.001, 0.001, 0},
                                      {0.001, 0.05, 0},
                                      {0, 0.05, 0}});
  EXPECT_EQ(Measured(Faces(ell)[0], 0.002), FaceNarrowness::kNarrow);
  EXPECT_EQ(Measured(Faces(SphereBody(0.02))[0], 0.002), FaceNarrowness::kNotNarrow);
}

TEST_F(FaceNarrownessTest, FailedQueriesClassifyNothing) {
  // A sphere has no edges to measure against: the old edge test cannot run.
  FaceNarrowness state{};
  EXPECT_FALSE(
      MeasureFaceByFacets(Faces(SphereBody(0.02))[0], 0.002, state, Release(31, 0, 0), false));
  const MX_FACE_t zone = SphereZone(0.02, 0.15);
  Fail("MX_TOPOL_range_array_vector", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(MeasureFaceByFacets(zone, 0.0035, state, Release(31, 0, 0), false));
  ClearFailures();

  // A faceting without a unique answer classifies nothing from release 31.1.1; before it the face
  // is sampled on a grid instead.
  Fail("MX_TOPOL_facet_2", MX_ERROR_no_unique_answer, {.times = kAlways});
  EXPECT_FALSE(MeasureFaceByFacets(zone, 0.0035, state, kCurrentBehaviour, false));
  EXPECT_TRUE(MeasureFaceByFacets(zone, 0.0035, state, Release(31, 1, 0), false));
  EXPECT_EQ(state, FaceNarrowness::kNarrow);
}

}  // namespace
}  // namespace mendrix
