// Lines and circular arcs through runs of points sampled along curves that lie on one analytic
// surface. Each surface class has its own working space for the points (plane coordinates, or angle
// and height on a cylinder; space itself for the others) and its own fits; a fit that finds nothing
// reports it by its ok flag, and false means a numerical fit failed.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/fit/deviation.h"

namespace mendrix {

struct SegmentLine {
  MX_VECTOR_t point{};
  MX_VECTOR_t direction{};  // unit, along the run
  double length = 0.0;
  double deviation = kFailedDeviation;
};

struct SegmentArc {
  MX_VECTOR_t centre{};
  MX_VECTOR_t axis{};  // unit; the run turns anticlockwise about it
  double radius = 0.0;
  double length = 0.0;  // the sweep times the radius
  double deviation = kFailedDeviation;
};

class CurveSuSimplificator {
 public:
  CurveSuSimplificator(double tolerance, int version) : tolerance(tolerance), version(version) {}
  virtual ~CurveSuSimplificator() = default;

  // The points in the surface's working space, in order; by default unchanged.
  virtual bool ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                              std::vector<MX_VECTOR_t>& working) const;
  // The position in space of a point of the working space.
  virtual MX_VECTOR_t ToModelSpace(const MX_VECTOR_t& working) const { return working; }
  virtual bool FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line, bool& ok) const;
  // A start for FitArc.
  virtual bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                         MX_VECTOR_t& normal, double& radius, bool& ok) const;
  virtual bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
                      const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
                      bool& ok) const;

  double tolerance;
  int version;
};

class CurvePlaneSimplificator : public CurveSuSimplificator {
 public:
  CurvePlaneSimplificator(double tolerance, int version, const MX_PLACEMENT_t& basis);
  bool ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                      std::vector<MX_VECTOR_t>& working) const override;
  MX_VECTOR_t ToModelSpace(const MX_VECTOR_t& working) const override;
  bool FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line, bool& ok) const override;
  bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, MX_VECTOR_t& normal,
                 double& radius, bool& ok) const override;
  bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
              const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
              bool& ok) const override;

  MX_VECTOR_t normal, refDirection, thirdDirection, location;
};

class CurveCylSimplificator : public CurveSuSimplificator {
 public:
  CurveCylSimplificator(double tolerance, int version, const MX_PLACEMENT_t& basis, double radius);
  bool ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                      std::vector<MX_VECTOR_t>& working) const override;
  MX_VECTOR_t ToModelSpace(const MX_VECTOR_t& working) const override;
  bool FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line, bool& ok) const override;
  bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, MX_VECTOR_t& normal,
                 double& radius, bool& ok) const override;
  bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
              const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
              bool& ok) const override;

  MX_VECTOR_t axis, location, refDirection, thirdDirection;
  double radius;
};

class CurveConeSimplificator : public CurveSuSimplificator {
 public:
  CurveConeSimplificator(double tolerance, int version, const MX_PLACEMENT_t& basis,
                         double semiAngle, double radius);
  bool FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line, bool& ok) const override;
  bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, MX_VECTOR_t& normal,
                 double& radius, bool& ok) const override;
  bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
              const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
              bool& ok) const override;

  MX_VECTOR_t axis, location;
  double semiAngle, radius;
};

class CurveSphereSimplificator : public CurveSuSimplificator {
 public:
  CurveSphereSimplificator(double tolerance, int version, const MX_VECTOR_t& centre, double radius);
  bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, MX_VECTOR_t& normal,
                 double& radius, bool& ok) const override;
  bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
              const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
              bool& ok) const override;

  MX_VECTOR_t centre;
  double radius;
};

class CurveTorusSimplificator : public CurveSuSimplificator {
 public:
  CurveTorusSimplificator(double tolerance, int version, const MX_PLACEMENT_t& basis,
                          double majorRadius, double minorRadius);
  bool FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, MX_VECTOR_t& normal,
                 double& radius, bool& ok) const override;
  bool FitArc(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& startCentre,
              const MX_VECTOR_t& startNormal, double startRadius, SegmentArc& arc,
              bool& ok) const override;

  MX_VECTOR_t centre, axis;
  double majorRadius, minorRadius;
};

// The sweep from a0 to a2 through a1, all in [0, 2 pi), and whether it runs anticlockwise.
void ArcSweepAngle(double a0, double a1, double a2, double& sweep, bool& counterClockwise);
// The same for three points given by their plane coordinates.
void ArcSweepThroughPoints(const double x[3], const double y[3], double& sweep,
                           bool& counterClockwise);
// The mean of up to eight circles through six of the points, taken in order along their chord.
bool EstimateCircleFromSamples(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                               MX_VECTOR_t& normal, double& radius, bool& ok);
// An in-place heap sort that carries the tags along; not stable. False for lists of different
// lengths.
bool HeapSortByKey(std::vector<double>& keys, std::vector<int>& tags, bool ascending);

// One run of points, for one edge of a chain.
struct CurveSegment {
  bool lineKeepsCurve = false;  // the edge's own line, running with the chain
  bool hasLine = false;
  SegmentLine line;
  bool arcKeepsCurve = false;
  bool hasArc = false;
  SegmentArc arc;
  std::vector<MX_VECTOR_t> points;  // in the working space, along the chain
};

// The edges of a loop that lie on one surface, as their curves and the parts of them they use.
struct EdgeChainOnSurface {
  EdgeChainOnSurface(std::vector<int> curves, std::vector<MX_INTERVAL_t> intervals,
                     std::vector<bool> senses, MX_SURF_t surface, int version)
      : curves(std::move(curves)),
        senses(std::move(senses)),
        intervals(std::move(intervals)),
        surface(surface),
        version(version) {}

  std::vector<int> curves;
  std::vector<bool> senses;  // true where the curve runs with the chain
  std::vector<MX_INTERVAL_t> intervals;
  bool endsMeet = false;  // merging may join the last segment to the first
  MX_SURF_t surface;
  bool chooseByDeviation = false;  // choose between line and arc, and mend arcs on planes
  double tolerance = 1e-6;
  int sampleCount = 15;
  int version;
};

struct CurveSegmentState {
  std::map<int, int> absorbed;  // segment -> the segment that took it over
  std::vector<CurveSegment> segments;
  std::unique_ptr<CurveSuSimplificator> simplificator;
};

}  // namespace mendrix
