// Models that come within a hair of a data fault, and that another kernel would accept: each
// checks clean.
#include <functional>

#include <vormel/geom_defects.h>

#include "capi/call.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/derived_curves.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace standin {
namespace {

using NearFaults = support::KernelTest;

template <class Geometry>
Tag New(const Geometry& geometry) {
  Tag tag = 0;
  EXPECT_OK(Call("test", [&] {
    if constexpr (std::is_convertible_v<Geometry, CurvePtr>) {
      tag = CreateCurve(geometry);
    } else {
      tag = CreateSurface(geometry);
    }
  }));
  return tag;
}

std::vector<MX_FAULT_record_t> GeometryFaults(Tag geom) {
  const MX_GEOM_check_o_t options{3, 20, MX_CHECK_geometry_thorough, MX_CHECK_scope_default,
                                  MX_CHECK_detail_fine};
  int count = 0;
  MX_FAULT_record_t* faults = nullptr;
  EXPECT_OK(MX_GEOM_check(geom, &options, &count, &faults));
  return support::Take(count, faults);
}

SplineBasis Even(int degree, int count) {
  return SplineBasis::Clamped(degree, EvenParams({0, 1}, count - degree));
}

// A bicubic over a square a tenth across, six by five vertices; `move` may shift them.
BSurfacePtr Patch(const std::function<void(int, int, Vec3&)>& move = {}) {
  BSurfaceForm form{.u = {Even(3, 6)}, .v = {Even(3, 5)}};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 5; ++j) {
      Vec3 vertex{0.02 * i, 0.025 * j, 0.002 * j * (4 - j)};
      if (move) move(i, j, vertex);
      form.vertices.insert(form.vertices.end(), {vertex.x, vertex.y, vertex.z});
    }
  }
  return MakeBSurface(form);
}

TEST_F(NearFaults, AClosedSpCurveWhoseEndsMeetWithinTheResolution) {
  // The patch runs a tenth of a metre over each unit of its parameters, so a gap of 5e-8 in the
  // plane of parameters is one of 5e-9 in space.
  const std::vector<Uv> vertices{{0.5, 0.2}, {0.8, 0.2},        {0.8, 0.8},
                                 {0.2, 0.8}, {0.2, 0.2 + 5e-8}, {0.5, 0.2 + 5e-8}};
  BCurveForm loop = BCurveForm::Of(Even(3, std::ssize(vertices)), vertices);
  loop.closed = true;
  const auto curve = std::make_shared<SpCurve>(Patch(), MakeBCurve(loop));
  EXPECT_LT(Distance(curve->Point(0), curve->Point(1)), kLengthResolution);
  EXPECT_THAT(GeometryFaults(New(CurvePtr(curve))), ::testing::IsEmpty());
}

TEST_F(NearFaults, GeometryOnAPlaneWhoseOriginLiesFarFromIt) {
  // Its parameters lie beyond the range that the plane's unbounded ones report, as they do where a
  // model a thousand times its size keeps a plane's origin far from its own.
  constexpr double kFar = 2 * kUnboundedExtent;
  const auto plane = std::make_shared<Plane>(Frame{{0, -kFar, 0}});
  const std::vector<Uv> vertices{{0, kFar}, {0.05, kFar + 0.05}, {0.1, kFar}};
  const auto curve =
      std::make_shared<SpCurve>(plane, MakeBCurve(BCurveForm::Of(Even(2, 3), vertices)));
  EXPECT_THAT(GeometryFaults(New(CurvePtr(curve))), ::testing::IsEmpty());

  const MX_BODY_t sheet = support::RectangleSheet();
  MX_FACE_t face = support::Faces(sheet)[0];
  support::RemoveGeometry(face);
  MX_SURF_t far = support::NewPlane({0, -kFar, 0}, {0, 0, 1});
  const MX_LOGICAL_t sense = true;
  ASSERT_OK(MX_FACE_attach_surfs(1, &face, &far, &sense));
  EXPECT_THAT(sheet, support::ChecksClean());
}

TEST_F(NearFaults, APeriodicBSurfaceWhoseKnotsRepeatToATrillionthOfThePeriod) {
  // A tube: uniform cubic round a square of vertices, straight along v.
  constexpr double kRadius = 0.05, kPeriod = 4;
  BSurfaceForm form{.u = {.basis = {.degree = 3}, .periodic = true, .closed = true},
                    .v = {Even(1, 2)}};
  for (int knot = -3; knot <= 7; ++knot) form.u.basis.knots.push_back(knot);
  const Vec3 ring[] = {{kRadius, 0, 0}, {0, kRadius, 0}, {-kRadius, 0, 0}, {0, -kRadius, 0}};
  for (int i = 0; i < 7; ++i) {
    for (const double height : {0.0, 0.1}) {
      const Vec3 vertex = ring[i % 4] + Vec3{0, 0, height};
      form.vertices.insert(form.vertices.end(), {vertex.x, vertex.y, vertex.z});
    }
  }
  ASSERT_THAT(GeometryFaults(New(SurfacePtr(MakeBSurface(form)))), ::testing::IsEmpty());
  // The knots beyond the range, each a period from one inside it, give or take a trillionth.
  for (const int index : {0, 1, 2, 8, 9, 10}) {
    form.u.basis.knots[index] += (index % 2 == 0 ? 1e-12 : -1e-12) * kPeriod;
  }
  EXPECT_THAT(GeometryFaults(New(SurfacePtr(MakeBSurface(form)))), ::testing::IsEmpty());
}

TEST_F(NearFaults, ABSurfaceWithASideCollapsedToWithinTheResolution) {
  // The side at u = 0 shrinks to within 4e-10 of one point.
  const BSurfacePtr pointed = Patch([](int i, int j, Vec3& p) {
    if (i == 0) p = {0, 0.05 + 1e-10 * j, 0};
  });
  EXPECT_THAT(GeometryFaults(New(SurfacePtr(pointed))), ::testing::IsEmpty());
}

TEST_F(NearFaults, SolidsWithCavitiesAndThinWalls) {
  // Thin walls also bring the volumes that each face adds close to cancelling out.
  const support::Polygon channel = {{0, 0, 0},        {0.1, 0, 0},       {0.1, 0.1, 0},
                                    {0.0999, 0.1, 0}, {0.0999, 1e-4, 0}, {1e-4, 1e-4, 0},
                                    {1e-4, 0.1, 0},   {0, 0.1, 0}};
  const std::pair<const char*, MX_BODY_t> bodies[] = {
      {"three cavities", support::BlockWithCavities(3)},
      {"thin wall round a cavity", support::HollowBlock(0.1, 1e-4)},
      {"thin channel", support::Prism(channel, 0.1)}};
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    EXPECT_THAT(body, support::ChecksClean());
    EXPECT_THAT(support::Rotate(body, {{3, -2, 1}, {0.6, 0, 0.8}}, 1), support::ChecksClean());
  }
  const MX_BODY_t cavities = support::BlockWithCavities(3);
  EXPECT_EQ(support::Regions(cavities).size(), 5u);  // the outside, the solid and three voids
}

}  // namespace
}  // namespace standin
