// Transforms and their application. A transform is 0 after a failure.
#pragma once

#include <vormel/transform.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int CreateTransform(const MX_TRANSF_form_t& form, MX_TRANSF_t& transform);
int CreateTranslation(const MX_VECTOR_t& shift, MX_TRANSF_t& transform);
// The shortest turn about `centre` that takes the direction `from` to `to`. Parallel directions
// leave no axis, which the kernel refuses.
int CreateRotation(const MX_VECTOR_t& centre, const MX_VECTOR_t& from, const MX_VECTOR_t& to,
                   MX_TRANSF_t& transform);

// The turn by `angle` radians about the axis through `centre`.
int CreateRotationAbout(const MX_VECTOR_t& centre, const MX_VECTOR_t& axis, double angle,
                        MX_TRANSF_t& transform);

// A failure leaves the result untouched.
int TransformVector(const MX_VECTOR_t& vector, MX_TRANSF_t transform, MX_VECTOR_t& result);
// Moves the entity in place; `failure` is the kernel's account of a transform it could not apply.
int ApplyTransform(MX_ENTITY_t entity, MX_TRANSF_t transform, int& failure);

}  // namespace mendrix::ToMXApi::Common
