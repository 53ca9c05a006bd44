/*
 * Builds transform records from C arguments and applies them to copies of geometry or to single
 * vectors. Each entry point works inside a lambda handed to Call, where arguments pass through the
 * In functions before a value is assigned through Out. The right side of an assignment is
 * evaluated first, so a refused argument leaves the result unwritten.
 */
#include <vormel/transform.h>

#include "capi/call.h"
#include "capi/values.h"
#include "model/geom.h"

using namespace standin;

namespace {

Tag CreateTransform(const Transform& transform) {
  TransformRecord record;
  record.value = transform;
  return Create(std::move(record));
}

// Accepts a rotation with a uniform scale and a shift. Each row must equal the unit cross product
// of the next two, which makes the rows unit, perpendicular and right-handed at once. A mirror
// with rows (1,0,0), (0,1,0), (0,0,-1) fails at row 0: the product is (-1,0,0), at distance 2.
Transform InTransform(const MX_TRANSF_form_t& form) {
  constexpr double kRotationSlack = 1e-8;
  const auto rowOf = [&](int row) {
    return InVector({form.matrix[row][0], form.matrix[row][1], form.matrix[row][2]});
  };
  Transform transform;
  // The scale is the reciprocal of the corner element: 0.5 gives 2. The outer check catches a tiny
  // corner whose reciprocal is too large to use.
  transform.scale = InPositive(1 / InPositive(form.matrix[3][3]));
  for (int row = 0; row < 3; ++row) {
    transform.rotation[row] = rowOf(row);
    // The shift is divided by the corner too: 3 with a corner of 0.5 becomes 6.
    transform.translation[row] = transform.scale * InNumber(form.matrix[row][3]);
    const Vec3 expected = Cross(rowOf((row + 1) % 3), rowOf((row + 2) % 3));
    // Parallel rows have a zero product, which has no direction to compare with, so it is refused
    // separately.
    Require(Distance(rowOf(row), Unit(expected)) <= kRotationSlack && expected != Vec3{},
            MX_ERROR_not_supported);
  }
  Require(rowOf(3) == Vec3{}, MX_ERROR_not_supported);
  return transform;
}

}  // namespace

MX_ERROR_t MX_TRANSF_create(const MX_TRANSF_form_t* form, MX_TRANSF_t* transf) {
  return Call(__func__, [&] { Out(transf) = CreateTransform(InTransform(In(form))); });
}

MX_ERROR_t MX_TRANSF_create_translation(MX_VECTOR_t shift, MX_TRANSF_t* transf) {
  return Call(__func__,
              [&] { Out(transf) = CreateTransform(Transform::Translation(InVector(shift))); });
}

MX_ERROR_t MX_TRANSF_create_rotation(MX_VECTOR_t location, MX_VECTOR_t axis, double angle,
                                     MX_TRANSF_t* transf) {
  return Call(__func__, [&] {
    // The axis may have any length above zero: (0,0,5) becomes (0,0,1).
    const Axis line{InVector(location), Unit(InNonZeroVector(axis))};
    Out(transf) = CreateTransform(Transform::Rotation(line, InNumber(angle)));
  });
}

MX_ERROR_t MX_GEOM_transform_2(int n_geoms, const MX_GEOM_t* geoms, MX_TRANSF_t transf,
                               const MX_GEOM_transform_2_o_t*, MX_GEOM_t* results,
                               MX_LOGICAL_t* exact) {
  return Call(__func__, [&] {
    // Called only for its check, before any copy is made.
    InArray(n_geoms, results);
    GeomCopies made;
    std::vector<Tag> copies;
    for (Tag geom : InTags(n_geoms, geoms, MX_CLASS_geom)) {
      copies.push_back(CopyGeom(geom, made, CopyDepth::kEverything));
    }
    // The copies are transformed, not the caller's geometry, and the results are filled only once
    // this has succeeded.
    TransformInPlace(copies, TransformOf(transf));
    std::copy(copies.begin(), copies.end(), results);
    if (exact) std::fill_n(exact, n_geoms, MX_LOGICAL_true);
  });
}

MX_ERROR_t MX_VECTOR_transform(MX_VECTOR_t position, MX_TRANSF_t transf, MX_VECTOR_t* result) {
  return Call(__func__,
              [&] { Out(result) = ToC(TransformOf(transf).OfPoint(InVector(position))); });
}

MX_ERROR_t MX_VECTOR_normalise(MX_VECTOR_t vector, MX_VECTOR_t* unit) {
  return Call(__func__, [&] { Out(unit) = ToC(Unit(InNonZeroVector(vector))); });
}

MX_ERROR_t MX_VECTOR_is_parallel(MX_VECTOR_t first, MX_VECTOR_t second, MX_LOGICAL_t* parallel) {
  return Call(__func__, [&] {
    Out(parallel) = AreParallel(InNonZeroVector(first), InNonZeroVector(second));
  });
}
