// MND_BODY_simplify_geom, through the shared library alone: bodies made of splines get their
// analytic faces and edges back, with their shape, topology and orientation.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/partition.h>
#include <vormel/standin.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/measures.h"

namespace {

using namespace support;

// Turns analytic bodies into splines, simplifies them and compares the classes of their surfaces
// and curves with those of the original. The classes are compared as multisets, so the order of
// faces and edges does not matter but the number of each class does. Tests that must see the
// library's work by itself hold a KernelSimplification for their duration, which switches off the
// kernel's pass. The fixture's options are changed by a test before it calls Simplify or the
// export itself.
std::multiset<MX_CLASS_t> SurfClasses(MX_BODY_t body) {
  std::multiset<MX_CLASS_t> classes;
  for (const MX_FACE_t face : Faces(body)) classes.insert(ClassOf(SurfOf(face)));
  return classes;
}

std::multiset<MX_CLASS_t> CurveClasses(MX_BODY_t body) {
  std::multiset<MX_CLASS_t> classes;
  for (const MX_EDGE_t edge : Edges(body)) classes.insert(ClassOf(CurveOf(edge)));
  return classes;
}

// Switches the kernel's own simplification for the life of the holder.
class KernelSimplification {
 public:
  // The setting belongs to the session, not to a body. The destructor sets it to true whatever it
  // was before, so an inner holder would end the effect of an outer one.
  explicit KernelSimplification(bool on) { MX_STANDIN_set_simplification(on); }
  ~KernelSimplification() { MX_STANDIN_set_simplification(MX_LOGICAL_true); }
};

class BodySimplify : public KernelTest {
 protected:
  std::vector<MX_GEOM_t> Simplify(MX_BODY_t body) {
    // An impossible count, so a call that leaves it unwritten is not taken for one that found
    // nothing.
    int count = -1;
    MX_GEOM_t* made = nullptr;
    EXPECT_OK(MND_BODY_simplify_geom(body, &options_, &count, &made));
    return Take(count, made);
  }

  MND_BODY_simplify_geom_o_t options_ = MND_BODY_simplify_geom_o_defaults;
};

TEST_F(BodySimplify, RestoresTheAnalyticFacesAndEdgesOfSplineBodies) {
  for (const bool byKernel : {true, false}) {
    SCOPED_TRACE(byKernel ? "kernel simplifies too" : "the library alone");
    // Made before the bodies, so they are built and converted under the same setting as the call.
    const KernelSimplification kernel(byKernel);
    const struct {
      const char* name;
      MX_BODY_t original;
    } cases[] = {{"block", Block()},
                 {"drilled plate", DrilledPlate(4)},
                 {"cone", ConeBody(0.02, 0.01)},
                 {"sphere", SphereBody()},
                 {"filleted block", FilletedBlock()}};
    for (const auto& [name, original] : cases) {
      SCOPED_TRACE(name);
      const MX_BODY_t body = AsSplines(original);
      // Every face is a spline at this point, so a match with the original afterwards must come
      // from the call.
      ASSERT_EQ(SurfClasses(body).count(MX_CLASS_bsurf), Faces(body).size());
      const std::vector<MX_GEOM_t> made = Simplify(body);
      EXPECT_FALSE(made.empty());
      EXPECT_EQ(SurfClasses(body), SurfClasses(original));
      EXPECT_EQ(CurveClasses(body), CurveClasses(original));
      EXPECT_EQ(Faces(body).size(), Faces(original).size());
      EXPECT_EQ(Edges(body).size(), Edges(original).size());
      EXPECT_EQ(Vertices(body).size(), Vertices(original).size());
      EXPECT_NEAR(Volume(body), Volume(original), 1e-6 * Volume(original));
      EXPECT_THAT(Faults(body), ::testing::IsEmpty());
    }
  }
}

TEST_F(BodySimplify, ListsNothingForABodyThatIsAlreadySimple) {
  const MX_BODY_t body = Block();
  const auto before = Digest();
  int count = -1;
  // An address that no kernel array can have, used only for comparison: if it is unchanged, the
  // call wrote no array. It must never be freed or read through.
  MX_GEOM_t* made = reinterpret_cast<MX_GEOM_t*>(&count);
  ASSERT_OK(MND_BODY_simplify_geom(body, &options_, &count, &made));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(made, reinterpret_cast<MX_GEOM_t*>(&count));
  EXPECT_EQ(Digest(), before);
}

TEST_F(BodySimplify, OffersOnlyTheAdmittedFacesAndEdges) {
  const KernelSimplification kernel(false);
  const MX_BODY_t body = AsSplines(CylinderBody());
  options_.simplify_bsurfs = MX_LOGICAL_false;
  options_.simplify_bcurves = MX_LOGICAL_false;
  options_.simplify_rational_bgeometry = MX_LOGICAL_false;
  EXPECT_TRUE(Simplify(body).empty());
  // The side and the two caps are still splines.
  EXPECT_EQ(SurfClasses(body).count(MX_CLASS_bsurf), 3u);
}

// The option keeps the kernel's own pass and the edge curves, not the faces' rational surfaces.
TEST_F(BodySimplify, SimplifiesRationalFacesWithoutTheRationalOption) {
  const MX_BODY_t body = AsSplines(CylinderBody());
  options_.simplify_rational_bgeometry = MX_LOGICAL_false;
  options_.simplify_bcurves = MX_LOGICAL_false;
  EXPECT_FALSE(Simplify(body).empty());
  EXPECT_EQ(SurfClasses(body).count(MX_CLASS_cyl), 1u);
  // With the curve option off, the edges stay splines although the side face became a cylinder.
  EXPECT_EQ(CurveClasses(body).count(MX_CLASS_bcurve), Edges(body).size());
}

// With the caller's mark to work from, a call that fails part way leaves the body as it was, and
// one that succeeds can still be taken back to it.
TEST_F(BodySimplify, WorksFromTheCallersMark) {
  const KernelSimplification kernel(false);
  const MX_BODY_t body = AsSplines(CylinderBody());
  const auto before = Digest();
  MX_PARTITION_t partition = 0;
  ASSERT_OK(MX_ENTITY_ask_partition(body, &partition));
  MX_PMARK_t mark = 0;
  ASSERT_OK(MX_PARTITION_make_pmark(partition, &mark));
  options_.shared_pmark = mark;
  int failures = 0;
  // Fails calls 1, 4, 7 and so on up to 199, which makes 67 runs from the same mark. Positions
  // past the last call of a run simply succeed.
  for (int nth = 1; nth < 200; nth += 3) {
    SCOPED_TRACE(nth);
    FailNthCall(nth, MX_ERROR_failed, MX_SEVERITY_serious);
    int count = 0;
    MX_GEOM_t* made = nullptr;
    const int code = MND_BODY_simplify_geom(body, &options_, &count, &made);
    const std::string failed = LastFailed();
    // ClearFailures stands first in the condition so that it runs on every pass; behind the name
    // test it could be skipped, and a failure not yet reached would strike the rollback below.
    const bool orientationFailed = ClearFailures() > 0 && failed == "MX_FACE_ask_oriented_surf";
    if (code == MND_ERROR_no_errors) {
      // A face whose orientation cannot be asked is taken to have its surface's sense, in which
      // a new surface may be refused and the spline kept; every other failure that leaves success
      // is worked round.
      const std::multiset<MX_CLASS_t> classes = SurfClasses(body);
      const std::size_t kept = orientationFailed ? classes.count(MX_CLASS_bsurf) : 0;
      // The cylinder's one side face is either restored or, after a failed orientation query,
      // still the spline: 1 + 0 or 0 + 1.
      EXPECT_EQ(classes.count(MX_CLASS_cyl) + kept, 1u);
      EXPECT_EQ(classes.count(MX_CLASS_plane), 2u);
      ASSERT_OK(MX_MEMORY_free(made));
      // Undoes the successful run. The failing branch makes no rollback, so there the digest below
      // tests the export's own.
      ASSERT_OK(MX_PMARK_goto(mark));
    } else {
      ++failures;
    }
    ASSERT_EQ(Digest(), before);
  }
  // Guards against a loop in which no call ever failed and the rollback was never tried.
  EXPECT_GT(failures, 0);
  int kept = 0;
  MX_PMARK_t* keptMarks = nullptr;
  ASSERT_OK(MX_PMARK_delete(1, &mark, &kept, &keptMarks));
  MX_MEMORY_free(keptMarks);
}

TEST_F(BodySimplify, RefusesBadOptionsAndEntities) {
  const MX_BODY_t body = AsSplines(Block());
  int count = 0;
  MX_GEOM_t* made = nullptr;
  options_.o_t_version = 9;
  EXPECT_EQ(MND_BODY_simplify_geom(body, &options_, &count, &made), MND_ERROR_bad_value);
  // Starts again from the defaults, so that the next refusal can only come from the fields set
  // after it.
  options_ = MND_BODY_simplify_geom_o_defaults;
  options_.normal_constraint = MND_SURF_normal_constraint_keep_smooth;
  options_.normal_tolerance = 0.0;
  EXPECT_EQ(MND_BODY_simplify_geom(body, &options_, &count, &made), MND_ERROR_bad_tolerance);
  options_ = MND_BODY_simplify_geom_o_defaults;
  EXPECT_EQ(MND_BODY_simplify_geom(Faces(body)[0], &options_, &count, &made),
            MND_ERROR_wrong_entity);
  // None of the three refused calls may have converted a face; the block still has its six
  // splines.
  EXPECT_EQ(SurfClasses(body).count(MX_CLASS_bsurf), 6u);
}

}  // namespace
