#include "core/fit/shapes/section_fit.h"

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/measures.h"

namespace mendrix {
namespace {

ConeShape AsCone(const CylinderShape& cylinder) {
  return {cylinder.point, cylinder.direction, 0.0, cylinder.radius};
}

SpaceCircle SectionAt(const ConeShape& cone, double height) {
  return {cone.point + height * cone.direction, cone.direction,
          cone.radius + height * std::tan(cone.halfAngle)};
}

// The same cone, described at the level of a point.
ConeShape LevelWith(const ConeShape& cone, const MX_VECTOR_t& point) {
  const SpaceCircle section = SectionAt(cone, Dot(point - cone.point, cone.direction));
  return {section.centre, cone.direction, cone.halfAngle, section.radius};
}

// Varies the height of the section.
struct ConeSectionModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CircleDistance(p, SectionAt(cone, x[0]));
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const CircleOffset offset(p, SectionAt(cone, x[0]));
    if (offset.IsOnCircle()) return {slopeOnSection};
    return {Dot(offset.ByCentre(), cone.direction) + offset.ByRadius() * std::tan(cone.halfAngle)};
  }

  ConeShape cone;
  double slopeOnSection = 0.0;
};

// A cylinder's sections and rulings are those of a cone without angle.
ConeSectionModel CylinderSectionModel(const CylinderShape& cylinder, const MX_VECTOR_t& seed) {
  return {LevelWith(AsCone(cylinder), seed), 1.0};
}

// Varies the angle of the ruling about the axis, from `first`. It serves cylinders too.
struct ConeRulingModel {
  MX_VECTOR_t Second() const { return UnitVector(Cross(first, cone.direction)); }
  LineShape Ruling(double angle) const {
    const MX_VECTOR_t radial = std::cos(angle) * first + std::sin(angle) * Second();
    return {cone.point + cone.radius * radial,
            std::cos(cone.halfAngle) * cone.direction + std::sin(cone.halfAngle) * radial};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    const auto [point, direction] = Ruling(x[0]);
    return LineDistance(p, point, direction);
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const auto [point, direction] = Ruling(x[0]);
    const MX_VECTOR_t onwards = std::cos(x[0]) * Second() - std::sin(x[0]) * first;
    return {Dot(cone.radius * LineDistanceGradPoint(p, point, direction) +
                    std::sin(cone.halfAngle) * LineDistanceGradDirection(p, point, direction),
                onwards)};
  }

  ConeShape cone;
  MX_VECTOR_t first;
};

// Starts from the seed's side of the axis.
ConeRulingModel RulingFromSeed(const ConeShape& cone, const MX_VECTOR_t& seed) {
  const ConeShape level = LevelWith(cone, seed);
  const bool isSeedOnAxis = DistanceSquared(seed, level.point) < kLinearResolutionSquared;
  return {level,
          isSeedOnAxis ? PerpendicularUnitVector(cone.direction) : UnitVector(seed - level.point)};
}

ConeRulingModel CylinderRulingModel(const CylinderShape& cylinder, const MX_VECTOR_t& seed) {
  return RulingFromSeed(AsCone(cylinder), seed);
}

bool FitRuling(PointSpan points, const ConeRulingModel& model, LineShape& line, double& largest) {
  line = {};
  Params<1> x{};
  if (!FitPointModel(points, model, x, largest)) return false;
  line = model.Ruling(x[0]);
  return true;
}

bool FitCylinderLineLM(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                       LineShape& line, double& largest) {
  return FitRuling(points, CylinderRulingModel(cylinder, seed), line, largest);
}

bool FitConeArcLM(PointSpan points, const ConeSectionModel& model, SpaceCircle& arc,
                  double& largest) {
  Params<1> x{};
  if (!FitPointModel(points, model, x, largest)) return false;
  arc = SectionAt(model.cone, x[0]);
  return true;
}

template <class HeightOf>
bool FitMeanSection(PointSpan points, const ConeShape& cone, const HeightOf& heightOf,
                    SpaceCircle& arc, double& largest) {
  if (points.empty()) return false;
  const double mean = heightOf(Centroid(points));
  const auto offLevel = [&](const MX_VECTOR_t& p) { return heightOf(p) - mean; };
  largest = MeasureDeviation(points, offLevel).largest / std::cos(cone.halfAngle);
  arc = SectionAt(cone, mean);
  return true;
}

bool FitConeArcMean(PointSpan points, const ConeShape& cone, SpaceCircle& arc, double& largest) {
  const auto heightOf = [&](const MX_VECTOR_t& p) { return Dot(p - cone.point, cone.direction); };
  return FitMeanSection(points, cone, heightOf, arc, largest);
}

bool FitConeArcParam(PointSpan points, const ConeShape& cone, SpaceCircle& arc, double& largest) {
  return FitMeanSection(
      points, cone, [](const MX_VECTOR_t& p) { return p.y; }, arc, largest);
}

bool FitCylinderArcMean(PointSpan points, const CylinderShape& cylinder, SpaceCircle& arc,
                        double& largest) {
  return FitConeArcMean(points, AsCone(cylinder), arc, largest);
}

bool FitCylinderArcParam(PointSpan points, const CylinderShape& cylinder, SpaceCircle& arc,
                         double& largest) {
  return FitConeArcParam(points, AsCone(cylinder), arc, largest);
}

// The angle of a sum of unit vectors; 0 where they cancel.
double MeanAngle(double x, double y) {
  if (std::abs(x) < kAngularResolution && std::abs(y) < kAngularResolution) return 0.0;
  const double angle = std::atan2(y, x);
  return std::abs(angle) < kAngularResolution ? 0.0 : angle;
}

void FitCylinderLineMean(PointSpan points, const CylinderShape& cylinder, LineShape& line,
                         double& largest) {
  const MX_VECTOR_t second = PerpendicularUnitVector(cylinder.direction);
  const MX_VECTOR_t first = UnitVector(Cross(second, cylinder.direction));
  const MX_VECTOR_t centroid = Centroid(points);
  const MX_VECTOR_t foot = ProjectPointOnLine(centroid, cylinder.point, cylinder.direction);
  const MX_VECTOR_t sum =
      (centroid - foot) * (static_cast<double>(points.size()) / cylinder.radius);
  const double angle = MeanAngle(Dot(sum, first), Dot(sum, second));
  line = {foot + cylinder.radius * (std::cos(angle) * first + std::sin(angle) * second),
          cylinder.direction};
  const auto distance = [&](const MX_VECTOR_t& p) {
    return LineDistance(p, line.point, line.direction);
  };
  largest = MeasureDeviation(points, distance).largest;
}

void FitCylinderLineParam(PointSpan points, const CylinderShape& cylinder,
                          const MX_VECTOR_t& reference, LineShape& line, double& largest) {
  MX_VECTOR_t sum{};
  for (const MX_VECTOR_t& p : points) sum += {std::cos(p.x), std::sin(p.x), 0.0};
  const double angle = MeanAngle(sum.x, sum.y);
  const MX_VECTOR_t radial =
      std::cos(angle) * reference + std::sin(angle) * Cross(cylinder.direction, reference);
  line = {cylinder.point + Centroid(points).y * cylinder.direction + cylinder.radius * radial,
          cylinder.direction};
  const auto chord = [&](const MX_VECTOR_t& p) {
    return 2.0 * cylinder.radius * std::sin((angle - p.x) / 2.0);
  };
  largest = MeasureDeviation(points, chord).largest;
}

}  // namespace

bool FitCylinderArc(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                    SpaceCircle& arc, double& largest, bool closedForm, bool inParams) {
  arc.normal = cylinder.direction;
  arc.radius = cylinder.radius;
  if (!closedForm && inParams) return false;
  arc.centre = {};
  largest = kFailedDeviation;
  if (!closedForm) return FitConeArcLM(points, CylinderSectionModel(cylinder, seed), arc, largest);
  return inParams ? FitCylinderArcParam(points, cylinder, arc, largest)
                  : FitCylinderArcMean(points, cylinder, arc, largest);
}

bool FitConeArc(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed, SpaceCircle& arc,
                double& largest, bool closedForm, bool inParams) {
  arc.normal = cone.direction;
  if (!closedForm && inParams) return false;
  arc.centre = {};
  largest = kFailedDeviation;
  if (!closedForm) return FitConeArcLM(points, {LevelWith(cone, seed)}, arc, largest);
  return inParams ? FitConeArcParam(points, cone, arc, largest)
                  : FitConeArcMean(points, cone, arc, largest);
}

bool FitCylinderLine(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                     LineShape& line, double& largest, bool closedForm, bool inParams,
                     const MX_VECTOR_t* reference) {
  if (!closedForm) {
    return !inParams && FitCylinderLineLM(points, cylinder, seed, line, largest);
  }
  line = {};
  largest = kFailedDeviation;
  if (points.empty()) return false;
  if (!inParams) {
    FitCylinderLineMean(points, cylinder, line, largest);
    return true;
  }
  if (!reference) return false;
  FitCylinderLineParam(points, cylinder, *reference, line, largest);
  return true;
}

bool FitConeLine(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed, LineShape& line,
                 double& largest) {
  return FitRuling(points, RulingFromSeed(cone, seed), line, largest);
}

}  // namespace mendrix
