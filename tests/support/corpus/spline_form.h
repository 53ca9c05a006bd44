// The form in which simplification is measured on real solids: their analytic faces made splines,
// with the kernel's own simplification off, and test points attached for the fidelity check.
#pragma once

#include <map>

#include <vormel/check.h>
#include <vormel/types.h>

namespace support {

// Every check of the body but the one of face pairs: the checks that the solids are chosen by
// and their faults are counted with.
MX_BODY_check_o_t WithoutFacePairs();

// Gives each analytic face of the body a spline of its surface, and returns those faces with the
// classes they had. A face too small for the kernel to make a spline of stays as it is, and is
// not among them.
std::map<MX_FACE_t, MX_CLASS_t> GiveAnalyticFacesSplines(MX_BODY_t body);

// As many test points as the default density gives the solid at its own size, wherever it was
// scaled by `scale`: the density is per area on a face and per length on an edge.
void AttachFidelity(MX_BODY_t body, double scale);

// Switches the kernel's own simplification off for the life of the holder.
class WithoutKernelSimplification {
 public:
  WithoutKernelSimplification();
  ~WithoutKernelSimplification();
  WithoutKernelSimplification(const WithoutKernelSimplification&) = delete;
  WithoutKernelSimplification& operator=(const WithoutKernelSimplification&) = delete;
};

}  // namespace support
