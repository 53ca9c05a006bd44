/*
 * Exercises test points stored on faces, edges and vertices for an application's entities, and the
 * checks that measure how far the model has strayed from them. Information is attached with given
 * points or generated, read back through AskFirst, and then checked through CheckBody or the call
 * for a single topology. The cases cover how many points are made and how long that takes, refused
 * arguments, deletion and failed writes, and how the options choose among several deviations.
 * Others change the body between attaching and checking, to see which changes are reported. Arrays
 * returned by the library belong to the caller, so the helpers take over or free each one.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <mendrix/fidelity.h>
#include <vormel/attach.h>
#include <vormel/attrib.h>
#include <vormel/copy.h>
#include <vormel/entity.h>
#include <vormel/facet.h>
#include <vormel/geom.h>
#include <vormel/imprinting.h>
#include <vormel/mesh.h>
#include <vormel/precision.h>
#include <vormel/transform.h>

#include "core/inspect/kernel_record.h"
#include "kernel/face/measures.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;

constexpr int kEntity = 7;
constexpr MX_VECTOR_t kOrigin{0, 0, 0};

struct Checked {
  MND_ERROR_t code = MND_ERROR_no_errors;
  std::vector<MND_BODY_check_fidelity_r_t> infidelities;
};

Checked CheckBody(MX_BODY_t body, const MND_BODY_check_fidelity_o_t& options) {
  Checked checked;
  // The count starts at -1, so it has to be written for the comparison below to hold. Calls
  // refused for bad options leave it alone, which is why tests of those call the library directly.
  int count = -1;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  checked.code = MND_BODY_check_fidelity(body, &options, &count, &infidelities);
  if (infidelities != nullptr) checked.infidelities = Take(count, infidelities);
  EXPECT_EQ(count, static_cast<int>(checked.infidelities.size()));
  return checked;
}

// Options not set here keep the library's defaults, under which topology without information goes
// unreported.
MND_BODY_check_fidelity_o_t Finding(MND_BODY_find_infidelity_t find, double tolerance = 1e-6) {
  MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
  options.find_infidelity = find;
  options.tolerance = tolerance;
  return options;
}

// The block's top face lies in z = 0.1.
std::vector<MX_VECTOR_t> FivePointsAbove(double height) {
  // The points lie well inside the top face's outline, so they differ from it in height alone: a
  // height of 1e-3 puts them at z = 0.101.
  const double z = 0.1 + height;
  return {{0.02, 0.02, z}, {0.08, 0.02, z}, {0.05, 0.05, z}, {0.02, 0.08, z}, {0.08, 0.08, z}};
}

// What a test needs from a stored record, held apart from the kernel's memory so that the record
// can be freed at once.
struct Asked {
  int entity = 0;
  std::vector<MX_VECTOR_t> points;
  bool hasParameters = false;
};

// The first record only: the call gives no count.
std::optional<Asked> AskFirst(MX_TOPOL_t topology) {
  MND_TOPOL_fidelity_info_t* found = nullptr;
  EXPECT_OK(MND_TOPOL_ask_fidelity_info(topology, &found));
  // Topology without information is no error: the call succeeds and leaves the pointer null, which
  // becomes an empty optional.
  if (found == nullptr) return std::nullopt;
  Asked asked{.entity = found->application_entity_id,
              .points = Take(found->n_test_points, found->test_points),
              .hasParameters = found->test_parameters != nullptr};
  if (found->test_parameters != nullptr) {
    EXPECT_OK(MX_MEMORY_free(found->test_parameters));
  }
  // The record goes last, since the pointers to its arrays are read from it until then.
  EXPECT_OK(MX_MEMORY_free(found));
  return asked;
}

class Fidelity : public KernelTest {};

TEST_F(Fidelity, GeneratesOnePointOnAVertexAndTheBoundsElsewhere) {
  const MX_BODY_t body = Block();
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  const MX_VERTEX_t vertex = Vertices(body)[0];
  ASSERT_OK(MND_TOPOL_generate_fidelity_info(vertex, kEntity, &options));
  const std::optional<Asked> atVertex = AskFirst(vertex);
  ASSERT_TRUE(atVertex);
  // A vertex is a single place, so it gets one point whatever the bounds say, and no parameter to
  // go with it.
  EXPECT_EQ(atVertex->points.size(), 1u);
  EXPECT_FALSE(atVertex->hasParameters);

  options.quantity_lower_bound = options.quantity_upper_bound = 8;
  const MX_EDGE_t edge = Edges(body)[0];
  ASSERT_OK(MND_TOPOL_generate_fidelity_info(edge, kEntity, &options));
  const std::optional<Asked> onEdge = AskFirst(edge);
  ASSERT_TRUE(onEdge);
  // The bounds steer the spacing and are not met exactly: with both at 8, anything from 6 to 9
  // points is accepted.
  EXPECT_GE(onEdge->points.size(), 6u);
  EXPECT_LE(onEdge->points.size(), 9u);
  EXPECT_TRUE(onEdge->hasParameters);

  const MX_EDGE_t other = Edges(body)[1];
  // A count with no array asks the library to make the points itself, unlike the calls below that
  // bring their own.
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(other, kEntity, 5, nullptr));
  const std::optional<Asked> asked = AskFirst(other);
  ASSERT_TRUE(asked);
  // The curve output gives six points at the spacing aimed at, and the first never counts.
  EXPECT_EQ(asked->points.size(), 5u);

  const MX_FACE_t face = Faces(body)[0];
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(face, kEntity, 5, nullptr));
  const std::optional<Asked> onFace = AskFirst(face);
  ASSERT_TRUE(onFace);
  // Faceting is steered to five vertices, and thinning always drops one.
  EXPECT_EQ(onFace->points.size(), 4u);
  EXPECT_TRUE(onFace->hasParameters);
  EXPECT_EQ(CheckBody(body, Finding(MND_BODY_find_infidelity_all)).infidelities.size(), 0u);
}

// With the defaults, a face gets about its area times the density of test points, however large
// it is, and the time goes with the points: a rod several metres long takes a few seconds.
TEST_F(Fidelity, GeneratesTheDefaultPointsOnASolidSeveralMetresLong) {
  // The density is 10 points to a square centimetre, and 1e4 of those make a square metre, so a
  // face should get about 100000 points for each unit of area.
  constexpr double kPointsPerArea = 10.0 * 1e4;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's build runs ten to twenty times slower, and more on a machine busy with a whole
  // test run.
  constexpr auto kFewSeconds = std::chrono::seconds(300);
#else
  constexpr auto kFewSeconds = std::chrono::seconds(20);
#endif
  const MX_BODY_t rod = CylinderBody(0.01, 4.6);
  const MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  const auto start = std::chrono::steady_clock::now();
  for (const MX_FACE_t face : Faces(rod)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(face, kEntity, &options));
    const std::optional<Asked> asked = AskFirst(face);
    ASSERT_TRUE(asked);
    // For an end of the rod the area is about 3.14e-4, which aims at 31 points and accepts roughly
    // 26 to 49. The side has about 0.289 and aims at some 28900. The square root term leaves room
    // for points along the boundary, which weigh more on a small face.
    const double aimed = Area(face) * kPointsPerArea;
    EXPECT_GT(static_cast<double>(asked->points.size()), 0.8 * aimed);
    EXPECT_LT(static_cast<double>(asked->points.size()), 1.2 * aimed + 2 * std::sqrt(aimed) + 1);
  }
  for (const MX_EDGE_t edge : Edges(rod)) {
    ASSERT_OK(MND_TOPOL_generate_fidelity_info(edge, kEntity, &options));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kFewSeconds);
}

MX_BODY_t Scaled(MX_BODY_t body, double factor) {
  // A position becomes (rotation p + translation) / corner.
  const MX_TRANSF_form_t form{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1 / factor}}};
  MX_TRANSF_t transf = MX_ENTITY_null;
  EXPECT_OK(MX_TRANSF_create(&form, &transf));
  int failure = 0;
  // The body is changed in place, so the tag returned is the one passed in.
  EXPECT_OK(MX_ENTITY_apply_transf(body, transf, &failure));
  EXPECT_OK(MX_ENTITY_delete(1, &transf));
  return body;
}

// The points are those of the faces alone, while the seconds cover faces and edges. The ratio of
// the two therefore serves to compare bodies built alike, not as the cost of a point.
struct Generation {
  int points = 0;
  double seconds = 0;
};

// Every face with its points per unit of area at `density`, and every edge at its square root,
// as a solid scaled down to keep its points would ask.
Generation GenerateAll(MX_BODY_t body, double density) {
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  Generation generation;
  const auto start = std::chrono::steady_clock::now();
  options.preferred_density = density;
  for (const MX_FACE_t face : Faces(body)) {
    EXPECT_OK(MND_TOPOL_generate_fidelity_info(face, kEntity, &options));
  }
  // Edges are measured by length and not by area, so the square root keeps their spacing in line
  // with that of the faces: 100 to a unit of area goes with 10 to a unit of length.
  options.preferred_density = std::sqrt(density);
  for (const MX_EDGE_t edge : Edges(body)) {
    EXPECT_OK(MND_TOPOL_generate_fidelity_info(edge, kEntity, &options));
  }
  // The clock stops before the points are read back, so that copying them does not count towards
  // the time of making them.
  generation.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const MX_TOPOL_t topology : Faces(body)) {
    if (const std::optional<Asked> asked = AskFirst(topology)) {
      generation.points += static_cast<int>(asked->points.size());
    }
  }
  return generation;
}

// The time of a solid's test points goes with their number, not with its size or its length: a
// plate 4.6 m across asked for as many points as a hundredth of it takes about as long, and a
// beam 18 m long that gets thirty times the points of one 46 cm long takes about thirty times as
// long. Each is timed at its best of a few runs, the small one, quicker and so more at the mercy
// of a busy machine, at more of them; a faceting whose work grows with the square of a face's
// boundary points takes about twelve times as long per point on the long beam, and the factor
// allowed leaves room for a machine busy with a whole test run.
TEST_F(Fidelity, GeneratesPointsInTimeThatGoesWithTheirNumberAtAnySizeAndLength) {
  constexpr double kGenerousFactor = 8;
  struct Case {
    const char* name;
    std::function<MX_BODY_t()> large, small;
    double largeDensity, smallDensity;
  };
  // A model a hundredth as long has a ten-thousandth of the area, so its density is divided by
  // 0.0001: 0.01 for the large plate becomes 100 for the small one, and both ask for the same
  // number of points.
  constexpr double kHundredth = 0.01;
  const Case cases[] = {
      {"drilled plate", [] { return Scaled(DrilledPlate(12), 4.6 / 0.08); },
       [] { return Scaled(DrilledPlate(12), kHundredth * 4.6 / 0.08); }, 0.01,
       0.01 / (kHundredth * kHundredth)},
      {"beam", [] { return Block(18.4, 0.02, 0.02); }, [] { return Block(0.46, 0.02, 0.02); }, 1,
       1},
  };
  // Each run builds a new body, so none of them meets information left by the one before. The
  // shortest time is kept, as a busy machine can lengthen a run but not shorten it, and the number
  // of points comes from the first run.
  const auto best = [](const std::function<MX_BODY_t()>& make, double density, int runs) {
    Generation generation = GenerateAll(make(), density);
    for (int run = 1; run < runs; ++run) {
      generation.seconds = std::min(generation.seconds, GenerateAll(make(), density).seconds);
    }
    return generation;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Generation large = best(c.large, c.largeDensity, 3);
    const Generation small = best(c.small, c.smallDensity, 5);
    // The time per point is divided by this number, so an empty result has to stop the test here.
    ASSERT_GT(small.points, 0);
    // Times are compared per point, so making more points is no fault in itself. The limit of 8
    // lies below the factor of about twelve that growth with the square of the boundary points
    // would bring.
    EXPECT_LT(large.seconds / large.points, kGenerousFactor * small.seconds / small.points)
        << large.points << " points in " << large.seconds << " s, " << small.points << " in "
        << small.seconds << " s";
  }
}

TEST_F(Fidelity, OlderReleasesTakeTheLowerBoundAsTheUpper) {
  const MX_BODY_t body = Block();
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  options.quantity_lower_bound = 4;
  options.quantity_upper_bound = 40;
  const auto generated = [&](int version) {
    options.mnd_version = version;
    const MX_FACE_t face = Faces(body)[1];
    const MND_TOPOL_delete_fidelity_o_t only = MND_TOPOL_delete_fidelity_o_defaults;
    // AskFirst reads the first record alone, so the face is cleared before each version and the
    // count belongs to the points just made.
    EXPECT_OK(MND_TOPOL_delete_fidelity_info(face, &only));
    EXPECT_OK(MND_TOPOL_generate_fidelity_info(face, kEntity, &options));
    const std::optional<Asked> asked = AskFirst(face);
    return asked ? asked->points.size() : 0u;
  };
  // A face aims at its upper bound, and keeps within it.
  for (const int version : {0, 260100}) {
    EXPECT_LE(generated(version), 40u);
    EXPECT_GE(generated(version), 30u);
  }
  // Here the upper bound of 40 is passed over and the lower bound of 4 is aimed at in its place.
  EXPECT_LT(generated(260000), 10u);
}

TEST_F(Fidelity, SamplesAMeshFaceAtEveryMeshVertexAndFacet) {
  const MX_BODY_t body = Faceted(Block(), 1e-4);
  const Tags meshFaces = FacesOfClass(body, MX_CLASS_mesh);
  ASSERT_FALSE(meshFaces.empty());
  const MX_FACE_t face = meshFaces[0];
  int nVertices = 0, nFacets = 0;
  ASSERT_OK(MX_MESH_ask_n_mvertices(SurfOf(face), &nVertices));
  ASSERT_OK(MX_MESH_ask_n_mfacets(SurfOf(face), &nFacets));
  // The bounds play no part.
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  options.quantity_lower_bound = options.quantity_upper_bound = 1;
  ASSERT_OK(MND_TOPOL_generate_fidelity_info(face, kEntity, &options));
  const std::optional<Asked> asked = AskFirst(face);
  ASSERT_TRUE(asked);
  // The number follows from the mesh itself, one point for each vertex and one for each facet, so
  // it is compared exactly and not within a range.
  EXPECT_EQ(asked->points.size(), static_cast<std::size_t>(nVertices + nFacets));
  EXPECT_FALSE(asked->hasParameters);
  const Checked checked = CheckBody(body, Finding(MND_BODY_find_infidelity_all));
  EXPECT_EQ(checked.code, MND_ERROR_no_errors);
  EXPECT_TRUE(checked.infidelities.empty());
}

TEST_F(Fidelity, RefusesBadOptionsAndTargets) {
  const MX_BODY_t body = Block();
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  options.o_t_version = 4;
  EXPECT_EQ(MND_TOPOL_generate_fidelity_info(Faces(body)[0], kEntity, &options),
            MND_ERROR_bad_value);
  // Each bad value is put right before the next is tried, so that every refusal has one cause.
  options.o_t_version = 3;
  options.preferred_density = -1;
  EXPECT_EQ(MND_TOPOL_generate_fidelity_info(Faces(body)[0], kEntity, &options),
            MND_ERROR_bad_value);
  options.preferred_density = 10;
  EXPECT_EQ(MND_TOPOL_generate_fidelity_info(Loops(body)[0], kEntity, &options),
            MND_ERROR_wrong_entity);
  EXPECT_EQ(MND_TOPOL_attach_fidelity_info(body, kEntity, 0, nullptr), MND_ERROR_wrong_entity);
  RemoveGeometry(Edges(body)[0]);
  // With its curve gone the edge offers nothing to place points on. The failure must also leave no
  // empty record behind, which the next line looks at.
  EXPECT_EQ(MND_TOPOL_generate_fidelity_info(Edges(body)[0], kEntity, &options),
            MND_ERROR_cant_generate_test_points);
  EXPECT_FALSE(AskFirst(Edges(body)[0]));
  MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
  check.o_t_version = 4;
  int count = -1;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  EXPECT_EQ(MND_BODY_check_fidelity(body, &check, &count, &infidelities), MND_ERROR_bad_value);
  // A refused version is turned down before anything is written, so the count is still what the
  // caller put there.
  EXPECT_EQ(count, -1);
}

TEST_F(Fidelity, ReportsTopologyWithoutInformationOnlyWhenAsked) {
  const MX_BODY_t body = Block();
  for (const MX_FACE_t face : Faces(body)) {
    // Information with no points still names an entity, and that is enough for the face not to
    // count as missing it.
    ASSERT_OK(MND_TOPOL_attach_fidelity_info(face, kEntity, 0, nullptr));
  }
  MND_BODY_check_fidelity_o_t options = Finding(MND_BODY_find_infidelity_all);
  EXPECT_TRUE(CheckBody(body, options).infidelities.empty());
  options.ignore_missing_info = MX_LOGICAL_false;
  // The edges lie between faces of one application entity; only the vertices lack information.
  const Checked missing = CheckBody(body, options);
  ASSERT_EQ(missing.infidelities.size(), Vertices(body).size());
  for (const MND_BODY_check_fidelity_r_t& found : missing.infidelities) {
    EXPECT_EQ(found.type, MND_BODY_infidelity_type_missing_info);
    // There is no entity to name when information is missing, and -1 stands in its place.
    EXPECT_EQ(found.application_entity_id, -1);
    EXPECT_EQ(ClassOf(found.vormel_tag), MX_CLASS_vertex);
  }
  // A class that would visit nothing is refused.
  options.topology_class = MX_CLASS_body;
  int count = -1;
  MND_BODY_check_fidelity_r_t* none = nullptr;
  EXPECT_EQ(MND_BODY_check_fidelity(body, &options, &count, &none), MND_ERROR_bad_value);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Fidelity, ChecksOneTopologyAndClearsARecord) {
  const MX_BODY_t body = Block();
  const MX_FACE_t top = Faces(body)[1];
  const std::vector<MX_VECTOR_t> points = FivePointsAbove(1e-3);
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(top, kEntity, 5, points.data()));
  MND_TOPOL_check_fidelity_o_t options = MND_TOPOL_check_fidelity_o_defaults;
  options.find_infidelity = MND_BODY_find_infidelity_worst;
  int count = 0;
  MND_BODY_check_fidelity_r_t* found = nullptr;
  // The information is on the top face alone, so the bottom one gives a count of 0 and no array to
  // free.
  ASSERT_OK(MND_TOPOL_check_fidelity(Faces(body)[0], &options, &count, &found));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(found, nullptr);
  ASSERT_OK(MND_TOPOL_check_fidelity(top, &options, &count, &found));
  std::vector<MND_BODY_check_fidelity_r_t> records = Take(count, found);
  ASSERT_EQ(records.size(), 1u);
  // Clearing works on a record in place. A type of 0 and a position at zero show that it can be
  // used again with nothing left of the old result.
  ASSERT_OK(MND_BODY_check_fidelity_r_f(&records[0]));
  EXPECT_EQ(records[0].type, 0);
  EXPECT_EQ(records[0].application_position.z, 0.0);
}

TEST_F(Fidelity, DeletesInformationFromTopologyAndBodies) {
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  // A face, an edge and a vertex on its boundary, and a second face that no deletion aimed at the
  // first one may touch.
  for (const MX_TOPOL_t topology : {face, Edges(face)[0], Vertices(face)[0], Faces(body)[1]}) {
    ASSERT_OK(MND_TOPOL_attach_fidelity_info(topology, kEntity, 1, &kOrigin));
  }
  const MND_TOPOL_delete_fidelity_o_t only = MND_TOPOL_delete_fidelity_o_defaults;
  ASSERT_OK(MND_TOPOL_delete_fidelity_info(face, &only));
  EXPECT_FALSE(AskFirst(face));
  EXPECT_TRUE(AskFirst(Edges(face)[0]));
  MND_TOPOL_delete_fidelity_o_t within = only;
  // With this off, the deletion also reaches the edges and vertices bounding the face, but not the
  // neighbouring face. Given a body, it reaches everything in it.
  within.specified_topol_only = MX_LOGICAL_false;
  ASSERT_OK(MND_TOPOL_delete_fidelity_info(face, &within));
  EXPECT_FALSE(AskFirst(Edges(face)[0]));
  EXPECT_FALSE(AskFirst(Vertices(face)[0]));
  EXPECT_TRUE(AskFirst(Faces(body)[1]));
  ASSERT_OK(MND_TOPOL_delete_fidelity_info(body, &within));
  EXPECT_FALSE(AskFirst(Faces(body)[1]));
  // Attached again because the body has just been emptied; otherwise the deletion for a whole body
  // would have nothing to remove.
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(face, kEntity, 1, &kOrigin));
  ASSERT_OK(MND_BODY_delete_fidelity_info(body));
  EXPECT_FALSE(AskFirst(face));
}

TEST_F(Fidelity, ReportsAFailedWriteOrDeletionThatLeavesInformationBehind) {
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  Fail("MX_ATTRIB_set_named_vectors", MX_ERROR_failed);
  EXPECT_EQ(MND_TOPOL_attach_fidelity_info(face, kEntity, 1, &kOrigin), MND_ERROR_kernel_mild);
  // A record that fails while its points are being written must not stay behind half filled. The
  // same call then succeeds as soon as the failure has passed.
  EXPECT_FALSE(AskFirst(face));
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(face, kEntity, 1, &kOrigin));
  const MND_TOPOL_delete_fidelity_o_t options = MND_TOPOL_delete_fidelity_o_defaults;
  Fail("MX_ENTITY_delete_attribs", MX_ERROR_failed, {.times = kAlways});
  // The kernel's deletion fails on both faces, but this one has no information to leave behind, so
  // the call still succeeds. The error is kept for the face whose information is still there.
  EXPECT_OK(MND_TOPOL_delete_fidelity_info(Faces(body)[1], &options));
  EXPECT_EQ(MND_TOPOL_delete_fidelity_info(face, &options), MND_ERROR_kernel_mild);
  ClearFailures();
  EXPECT_TRUE(AskFirst(face));
  // Built before the failure is planned, and left without information, so that it can show the
  // same distinction for whole bodies.
  const MX_BODY_t bare = Block();
  Fail("MX_PART_delete_attribs", MX_ERROR_failed, {.times = kAlways});
  EXPECT_OK(MND_BODY_delete_fidelity_info(bare));
  EXPECT_EQ(MND_BODY_delete_fidelity_info(body), MND_ERROR_kernel_mild);
  ClearFailures();
  EXPECT_TRUE(AskFirst(face));
}

TEST_F(Fidelity, CountsPointsOffTheFaceAsTheOptionsSay) {
  const MX_BODY_t body = Block();
  const MX_FACE_t top = Faces(body)[1];
  const std::vector<MX_VECTOR_t> points = FivePointsAbove(1e-3);
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(top, kEntity, 5, points.data()));
  const auto before = Digest();

  const Checked all = CheckBody(body, Finding(MND_BODY_find_infidelity_all));
  ASSERT_EQ(all.code, MND_ERROR_no_errors);
  // The points lie 1e-3 off the face and the tolerance is 1e-6, so all five are reported, in the
  // order they were attached.
  ASSERT_EQ(all.infidelities.size(), 5u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const MND_BODY_check_fidelity_r_t& found = all.infidelities[i];
    EXPECT_EQ(found.type, MND_BODY_infidelity_type_deviation);
    EXPECT_EQ(found.vormel_tag, top);
    EXPECT_EQ(found.application_entity_id, kEntity);
    // The model's position is the nearest place on the face, at z = 0.1, while the application's
    // position is the point as it was given.
    EXPECT_NEAR(found.vormel_position.z, 0.1, 1e-9);
    EXPECT_EQ(found.application_position.x, points[i].x);
  }
  for (const MND_BODY_find_infidelity_t one :
       {MND_BODY_find_infidelity_first, MND_BODY_find_infidelity_worst,
        MND_BODY_find_infidelity_worst_per_entity}) {
    // All the points belong to one entity on one face, so the first, the worst and the worst of
    // each entity all come down to a single record.
    EXPECT_EQ(CheckBody(body, Finding(one)).infidelities.size(), 1u) << one;
  }
  // A tolerance of 2e-3 is wider than the 1e-3 between points and face, so the same information
  // now passes.
  EXPECT_TRUE(CheckBody(body, Finding(MND_BODY_find_infidelity_all, 2e-3)).infidelities.empty());
  EXPECT_EQ(Digest(), before);
}

TEST_F(Fidelity, MeasuresAnEntityOnEveryTopologyOfItsClassThatCarriesIt) {
  const MX_BODY_t body = Block();
  const MX_FACE_t bottom = Faces(body)[0], top = Faces(body)[1];
  const MX_EDGE_t edge = Edges(body)[0];
  // Stored on the top face, the point lies on the bottom face of the same entity.
  const MX_VECTOR_t onBottom{0.05, 0.05, 0};
  const MX_VECTOR_t farOff{1, 1, 1};
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(top, kEntity, 1, &onBottom));
  // No points are added here; this just makes the bottom face one of those that carry the entity,
  // so that the point stored on the top face may be measured against it.
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(bottom, kEntity, 0, nullptr));
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(edge, kEntity, 1, &farOff));
  // The entity is measured once, at the faces, which are visited first.
  const Checked onFaces = CheckBody(body, Finding(MND_BODY_find_infidelity_all));
  EXPECT_EQ(onFaces.code, MND_ERROR_no_errors);
  EXPECT_TRUE(onFaces.infidelities.empty());
  MND_TOPOL_check_fidelity_o_t options = MND_TOPOL_check_fidelity_o_defaults;
  options.find_infidelity = MND_BODY_find_infidelity_all;
  int count = 0;
  MND_BODY_check_fidelity_r_t* found = nullptr;
  ASSERT_OK(MND_TOPOL_check_fidelity(edge, &options, &count, &found));
  // Asked about the edge alone, the check does find the far point that the check of the whole body
  // passed over.
  EXPECT_EQ(Take(count, found).size(), 1u);

  // An attribute that names two entities belongs to none, and nothing else carries entity 0.
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  ASSERT_OK(MX_ATTDEF_find("MND/DUVE_FIDELITY_INFO_3", &attdef));
  int nAttribs = 0;
  MX_ATTRIB_t* attribs = nullptr;
  ASSERT_OK(MX_ENTITY_ask_attribs(top, attdef, &nAttribs, &attribs));
  const std::vector<MX_ATTRIB_t> onTop = Take(nAttribs, attribs);
  ASSERT_EQ(onTop.size(), 1u);
  // The value is the same twice over, which shows that it is the number of values that makes the
  // attribute unusable, not a conflict between them.
  const int two[] = {kEntity, kEntity};
  ASSERT_OK(MX_ATTRIB_set_named_ints(onTop[0], "application_entity_id", 2, two));
  const Checked refused = CheckBody(body, Finding(MND_BODY_find_infidelity_all));
  EXPECT_EQ(refused.code, MND_ERROR_kernel_mild);
  EXPECT_TRUE(refused.infidelities.empty());
}

TEST_F(Fidelity, KeepsTheWorstDeviationOfTheCallWhateverTheOrder) {
  for (const bool worstFirst : {false, true}) {
    const MX_BODY_t body = Block();
    // The bottom face lies in z = 0, the top one in z = 0.1.
    const MX_VECTOR_t below{0.05, 0.05, worstFirst ? -0.03 : -0.01};
    const MX_VECTOR_t above{0.05, 0.05, worstFirst ? 0.11 : 0.13};
    ASSERT_OK(MND_TOPOL_attach_fidelity_info(Faces(body)[0], 1, 1, &below));
    ASSERT_OK(MND_TOPOL_attach_fidelity_info(Faces(body)[1], 2, 1, &above));
    const Checked worst = CheckBody(body, Finding(MND_BODY_find_infidelity_worst));
    ASSERT_EQ(worst.infidelities.size(), 1u);
    EXPECT_EQ(worst.infidelities[0].application_entity_id, worstFirst ? 1 : 2);
    EXPECT_EQ(
        CheckBody(body, Finding(MND_BODY_find_infidelity_worst_per_entity)).infidelities.size(),
        2u);
  }
}

TEST_F(Fidelity, KeepsTheWorstDeviationBesideMissingInformation) {
  const MX_BODY_t body = Block();
  // The bottom face comes first and carries nothing; two entities on the top face deviate by 1 and
  // 3 mm.
  const MX_VECTOR_t nearer{0.05, 0.05, 0.101};
  const MX_VECTOR_t farther{0.05, 0.05, 0.103};
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(Faces(body)[1], 1, 1, &nearer));
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(Faces(body)[1], 2, 1, &farther));
  MND_BODY_check_fidelity_o_t options = Finding(MND_BODY_find_infidelity_worst);
  options.ignore_missing_info = MX_LOGICAL_false;
  const Checked checked = CheckBody(body, options);
  ASSERT_EQ(checked.code, MND_ERROR_no_errors);
  std::vector<MND_BODY_check_fidelity_r_t> deviations;
  std::size_t missing = 0;
  for (const MND_BODY_check_fidelity_r_t& found : checked.infidelities) {
    if (found.type == MND_BODY_infidelity_type_deviation) deviations.push_back(found);
    // Adds 1 for each record of missing information and 0 for any other.
    missing += found.type == MND_BODY_infidelity_type_missing_info;
  }
  // Five faces, twelve edges and eight vertices of the block carry nothing, 25 in all. Asking for
  // the worst deviation thins out the deviations but not these reports.
  EXPECT_EQ(missing, Faces(body).size() - 1 + Edges(body).size() + Vertices(body).size());
  ASSERT_EQ(deviations.size(), 1u);
  // Entity 2 is attached second and lies 3 mm off against 1 mm for entity 1, so the reports of
  // missing information in between must not stop the comparison.
  EXPECT_EQ(deviations[0].application_entity_id, 2);
}

TEST_F(Fidelity, LetsOnlyPointsWithinATolerantVertexOffTheCurve) {
  // A spline ends where its edge ends, whereas a line would run on through both points and show no
  // deviation at all.
  const MX_BODY_t body = AsSplines(Block());
  const MX_EDGE_t edge = Edges(body)[0];
  const auto [start, end] = EndsOf(edge);
  ASSERT_OK(MX_VERTEX_set_precision(end, 1e-3));
  const MX_VECTOR_t from = Position(start), to = Position(end);
  const double length = std::hypot(to.x - from.x, to.y - from.y, to.z - from.z);
  const auto beyondEnd = [&](double distance) {
    // On an edge 0.1 long, a distance of 5e-4 gives s = 1.005 and one of 0.05 gives s = 1.5. The
    // first point is within the 1e-3 set for the end vertex and the second is far outside it.
    const double s = 1 + distance / length;
    return MX_VECTOR_t{from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s,
                       from.z + (to.z - from.z) * s};
  };
  // Both lie nearest the end of the curve; only the first lies within the vertex.
  const std::vector<MX_VECTOR_t> points{beyondEnd(5e-4), beyondEnd(0.05)};
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(edge, kEntity, 2, points.data()));
  MND_TOPOL_check_fidelity_o_t options = MND_TOPOL_check_fidelity_o_defaults;
  options.find_infidelity = MND_BODY_find_infidelity_all;
  options.check_geometrically_only = MX_LOGICAL_true;
  int count = 0;
  MND_BODY_check_fidelity_r_t* found = nullptr;
  ASSERT_OK(MND_TOPOL_check_fidelity(edge, &options, &count, &found));
  const std::vector<MND_BODY_check_fidelity_r_t> records = Take(count, found);
  ASSERT_EQ(records.size(), 1u);
  // The one record has to be the farther point, so its position is compared as well as the number
  // of records.
  EXPECT_NEAR(records[0].application_position.x, points[1].x, 1e-12);
  EXPECT_NEAR(records[0].application_position.y, points[1].y, 1e-12);
  EXPECT_NEAR(records[0].application_position.z, points[1].z, 1e-12);
}

TEST_F(Fidelity, GeneratedPointsOutliveASplitButNotAMovedSurface) {
  const MX_BODY_t body = Block();
  const MX_FACE_t top = Faces(body)[1];
  const MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
  ASSERT_OK(MND_TOPOL_generate_fidelity_info(top, kEntity, &generate));
  const MND_BODY_check_fidelity_o_t options = Finding(MND_BODY_find_infidelity_all);
  EXPECT_TRUE(CheckBody(body, options).infidelities.empty());

  MX_UVBOX_t box{};
  ASSERT_OK(mendrix::ToMXApi::Face::FindUVBox(top, box));
  const MX_FACE_split_at_param_o_t split = MX_FACE_split_at_param_o_defaults;
  int nEdges = 0, nFaces = 0;
  // Half way along u, so that the generated points fall on both sides of the cut.
  MX_EDGE_t* edges = nullptr;
  MX_FACE_t* faces = nullptr;
  ASSERT_OK(MX_FACE_split_at_param(top, (box.umin + box.umax) / 2, MX_DIRECTION_u, &split, &nEdges,
                                   &edges, &nFaces, &faces));
  const std::vector<MX_FACE_t> halves = Take(nFaces, faces);
  Take(nEdges, edges);
  // The split returns just the new face. The other half keeps the tag of the face that was cut,
  // which is why both are named when the surfaces are moved.
  ASSERT_EQ(halves.size(), 1u);
  const Checked afterSplit = CheckBody(body, options);
  EXPECT_EQ(afterSplit.code, MND_ERROR_no_errors);
  // The points were made on the whole face and now belong to two halves that carry the same
  // entity. Each point lies on one of them, so none counts as a deviation.
  EXPECT_TRUE(afterSplit.infidelities.empty());

  for (const MX_FACE_t half : {top, halves[0]}) {
    RemoveGeometry(half);
    // Raised by 1e-4, a hundred times the tolerance of 1e-6, so the stored points no longer lie on
    // the surface.
    const MX_SURF_t moved = NewPlane({0, 0, 0.1 + 1e-4}, {0, 0, 1});
    const MX_LOGICAL_t sense = MX_LOGICAL_true;
    ASSERT_OK(MX_FACE_attach_surfs(1, &half, &moved, &sense));
  }
  const Checked afterMove = CheckBody(body, options);
  EXPECT_EQ(afterMove.code, MND_ERROR_no_errors);
  ASSERT_FALSE(afterMove.infidelities.empty());
  EXPECT_EQ(afterMove.infidelities[0].application_entity_id, kEntity);
  EXPECT_NEAR(afterMove.infidelities[0].vormel_position.z, 0.1 + 1e-4, 1e-9);
}

TEST_F(Fidelity, FreesAKernelRecordWithItsTwoArrays) {
  struct Record {
    int count;
    int* first;
    double* second;
  };
  void* memory[3] = {};
  // Four doubles take 32 bytes, which is room enough for the record itself as well as for the four
  // elements of either array.
  for (void*& block : memory) ASSERT_OK(MX_MEMORY_alloc(4 * sizeof(double), &block));
  auto* record = static_cast<Record*>(memory[0]);
  *record = {4, static_cast<int*>(memory[1]), static_cast<double*>(memory[2])};
  // The fixture fails the test if any of the three is left.
  EXPECT_EQ(mendrix::FreeKernelRecordArrays(record), 0);
  // A null record is accepted and reported as success, so callers need no test of their own.
  EXPECT_EQ(mendrix::FreeKernelRecordArrays(static_cast<const Record*>(nullptr)), 0);
}

}  // namespace
