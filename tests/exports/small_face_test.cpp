// Small faces through the shared library alone: the triangle that cuts a cube's corner off is found
// with its area and marked small, and the removal takes it out, leaving the cube's corner.
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/attrib.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;
using ::testing::IsEmpty;

class SmallFaces : public KernelTest {
 protected:
  int Find(MX_BODY_t body, double size) {
    // The last search's arrays are freed first, as the call below replaces both pointers.
    Release();
    MND_BODY_find_small_faces_o_t options = MND_BODY_find_small_faces_o_defaults;
    options.face_size = size;
    return MND_BODY_find_small_faces(body, &options, &count, &faces, &sizes);
  }
  // The pointers are reset after freeing, because this runs again before the next search and in
  // the destructor. Freeing a null pointer is expected to succeed, which the first search relies
  // on.
  void Release() {
    EXPECT_OK(MX_MEMORY_free(faces));
    EXPECT_OK(MX_MEMORY_free(sizes));
    faces = nullptr;
    sizes = nullptr;
  }
  ~SmallFaces() override { Release(); }

  int count = 0;
  MX_FACE_t* faces = nullptr;
  double* sizes = nullptr;
};

TEST_F(SmallFaces, FindTheCornerTriangleWithItsAreaAndNothingLarger) {
  const CorneredBlock block(1e-5);
  const MX_BODY_t body = block.body;
  const MX_FACE_t triangle = block.triangle;
  ASSERT_OK(Find(body, 1e-4));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(faces[0], triangle);
  // The triangle is equilateral with sides of 1e-5, so its area is about 4.33e-11; the tolerance
  // is a thousandth of that.
  EXPECT_NEAR(sizes[0], std::sqrt(3.0) / 4 * 1e-10, 4.33e-14);
  // The triangle stays marked small.
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  ASSERT_OK(MX_ATTDEF_find("TINY_FEATURE_FACE_ATTRIB_DEF", &attdef));
  int n = 0;
  MX_ATTRIB_t* attribs = nullptr;
  ASSERT_OK(MX_ENTITY_ask_attribs(triangle, attdef, &n, &attribs));
  ASSERT_EQ(n, 1);
  int mark = 0;
  EXPECT_OK(MX_ATTRIB_ask_nth_int(attribs[0], 5, 0, &mark));
  EXPECT_EQ(mark, 100);
  EXPECT_OK(MX_MEMORY_free(attribs));
  // The bound is a length, not an area: 1e-6 is below the triangle's side of 1e-5 and so excludes
  // it, although its area is far smaller than 1e-6.
  ASSERT_OK(Find(body, 1e-6));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(sizes, nullptr);
}

TEST_F(SmallFaces, AreRemovedIntoTheCornerTheyCut) {
  const MX_BODY_t body = CorneredBlock(1e-5).body;
  MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  // `remove_small_faces` is left at its default, and the removal below depends on that being on.
  options.remove_spikes = options.remove_small_edges = options.remove_sliver_faces =
      MX_LOGICAL_false;
  options.face_size = 1e-4;
  MX_TOPOL_track_r_t tracking{};
  MND_BODY_remove_small_entity_r_t results{};
  ASSERT_OK(MND_BODY_remove_small_entity(body, &options, &tracking, &results));
  ASSERT_EQ(results.n_small_entities, 1);
  EXPECT_EQ(results.entity_type[0], MND_small_entity_type_small_face);
  // The removal reports 0 for a small face, unlike the search, which gives the area.
  EXPECT_EQ(results.size[0], 0.0);
  EXPECT_EQ(results.status[0], MND_small_entity_status_removed);
  EXPECT_OK(MND_BODY_remove_small_entity_r_f(&results));
  EXPECT_THAT(Faults(body), IsEmpty());
  // Cutting the corner gave 7 faces, 15 edges and 10 vertices. Shrinking the triangle to one
  // vertex removes a face, three edges and two vertices.
  EXPECT_EQ(Faces(body).size(), 6u);
  EXPECT_EQ(Edges(body).size(), 12u);
  EXPECT_EQ(Vertices(body).size(), 8u);
}

}  // namespace
