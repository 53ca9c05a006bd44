// Fits of helical sweeps to B-surface faces: a cylinder or cone through the long parameter line
// across the middle of the face, the helix traced on it, and a helical surface swept from the
// profile through the middle, kept when 33 lines across the face lie within the tolerance of it.
// The fit never changes the face.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/simplify/sampled/analytic_surface.h"

namespace mendrix {

struct SweepAxisRecord;

struct HelicalFitRecord {
  MX_UV_t centre{};
  MX_INTERVAL_t longRange{};
  MX_INTERVAL_t shortRange{};
  int centreIndex = 0;         // of the dense sample nearest the centre along the long direction
  std::vector<double> params;  // long parameters of the dense samples of the centre line
  bool isCone = false;
  MX_VECTOR_t axis{};
  MX_VECTOR_t location{};
  MX_SURF_t surface = MX_ENTITY_null;
  bool longIsV = false;
  double tolerance = 0.0;
  int version = 0;
};

// How many samples the two parameter lines through the middle of the box need at the angle. With
// `stopEarly`, true as soon as one count passes the limit.
bool CountCentreLineSamples(MX_SURF_t surf, const MX_UVBOX_t& box, double angle, int limit,
                            int& countV, int& countU, bool stopEarly);

// A new helical surface within the tolerance of the surface over the box, whether its normal agrees
// with the surface's, and, when asked, the helix in `axisRecord`. The deviation is left at 1000.
bool FitHelicalSurfEntry(MX_SURF_t surf, const MX_UVBOX_t& box, int version, double tolerance,
                         MX_SURF_t& helical, bool& sense, double& deviation,
                         SweepAxisRecord* axisRecord);

bool FitHelicalSurf(HelicalFitRecord& record, MX_SURF_t surf, const MX_UVBOX_t& box,
                    double tolerance, MX_SURF_t& helical, bool& sense, double& deviation,
                    SweepAxisRecord* axisRecord);
bool SuFitIsoSamples(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                     VHL_analytic_surface& fitted, double& deviation);
bool SuFitPointSets(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                    bool cone, VHL_analytic_surface& fitted, double& deviation,
                    const MX_VECTOR_t* startPoint, const MX_VECTOR_t* startAxis);
bool FitHelicalSurfFromIsoCurves(HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                                 VHL_analytic_surface& fitted, MX_SURF_t& helical, bool& sense,
                                 double& deviation, SweepAxisRecord* axisRecord);
bool MeasureHelixOnCentreLine(HelicalFitRecord& record, VHL_analytic_surface& fitted,
                              bool& rightHanded, double& angle0, double& pitch, double& growth,
                              double& turns);
bool HelixFromSamples(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& samples,
                      const MX_VECTOR_t& centre, const MX_VECTOR_t& foot, const MX_VECTOR_t& axis,
                      double& angle0, bool& rightHanded, double& pitch, double& growth,
                      double& turns);
bool SampleHelixFamily(const HelicalFitRecord& record, double turns, double pitch,
                       const std::vector<double>& shortParams, std::vector<MX_VECTOR_t>& feet,
                       std::vector<std::vector<MX_VECTOR_t>>& curves);

// Whether the new surface faces the way the old one does at their points nearest the position.
bool HelicalSurfSense(MX_SURF_t surf, const MX_VECTOR_t& position, MX_SURF_t newSurf, bool& sense);

}  // namespace mendrix
