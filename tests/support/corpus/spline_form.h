// The form in which simplification is measured on real solids: their analytic faces made splines,
// with the kernel's own simplification off, and test points attached for the fidelity check.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <vormel/check.h>
#include <vormel/types.h>

namespace support {

// Every check of the body but the one of face pairs: the checks that the solids are chosen by
// and their faults are counted with.
MX_BODY_check_o_t WithoutFacePairs();

enum class SplineForm {
  kExact,        // rational B-surfaces of the same shapes
  kApproximated  // polynomial cubic B-surfaces and B-curves within kApproximation, as translated
                 // models carry them
};

// The greatest distance of an approximated surface or curve from the one that it replaces.
inline constexpr double kApproximation = 1e-7;

// An analytic face that has been given a spline: the class that it had, and positions on its old
// surface spread over the face, by which the surface that it is given back is judged.
struct SplinedFace {
  MX_CLASS_t surfClass = MX_CLASS_none;
  std::vector<MX_VECTOR_t> samples;
};

// The analytic faces of a body that have been given splines, and in the approximated form the
// greatest distances, as sampled, of the new surfaces and curves from the old.
struct SplinedBody {
  std::map<MX_FACE_t, SplinedFace> faces;
  double surfaceDeviation = 0;
  double curveDeviation = 0;
  int tolerantEdges = 0;  // made tolerant to cover their gaps
};

// Gives each analytic face of the body a spline of its surface. A face too small for the kernel to
// make a spline of stays as it is, and is not among the faces returned. In the approximated form
// the edges' curves become cubic B-curves too, and an edge that then strays from one of its faces
// or vertices beyond its precision is made tolerant to the gap measured, as a translator would.
SplinedBody GiveAnalyticFacesSplines(MX_BODY_t body, SplineForm form = SplineForm::kExact);

// Positions on the face's surface, in a grid over its parameter box, that lie on the face.
std::vector<MX_VECTOR_t> SamplesOn(MX_FACE_t face);

// The greatest distance of the positions from the geometry.
double GreatestDistance(MX_GEOM_t geometry, const std::vector<MX_VECTOR_t>& positions);

// Puts a polynomial cubic B-surface of the face's surface in its place, and returns its greatest
// distance from the old surface at the samples; none, and the face as it was, where the kernel
// makes no such surface.
std::optional<double> ApproximateSurface(MX_FACE_t face, const std::vector<MX_VECTOR_t>& samples);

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
