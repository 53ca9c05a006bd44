/*
 * Refines a cylinder from a start, varying any of its radius, axis position and axis direction
 * that the caller leaves free. Each model supplies a point's residual, its distance from the axis
 * less the radius, and the derivatives of that by the free values, and FitPointModel adjusts those
 * values. Where the position is free, the points first move into a frame at the start's axis point
 * and the result is mapped back. The fits clear their outputs before solving, so a failed solve
 * leaves zeros there and not the start.
 */
#include "core/fit/shapes/cylinder_fit.h"

#include <utility>

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"

namespace mendrix {
namespace {

// The axis crosses the local plane x = 0 at (y, z).
MX_VECTOR_t AxisPoint(const double* yz) { return {0.0, yz[0], yz[1]}; }

// Varies the radius.
struct CylinderRadiusModel {
  // Positive outside the cylinder and negative inside: with radius 5, a point 5.2 from the axis
  // gives 0.2.
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return LineDistance(p, point, direction) - x[0];
  }
  // The radius enters the residual only by subtraction, so the derivative is the same for every
  // point.
  Params<1> Gradient(const MX_VECTOR_t&, const double*) const { return {-1.0}; }

  MX_VECTOR_t point;
  MX_VECTOR_t direction;
};

// Varies azimuth and polar angle.
struct CylinderDirectionModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return LineDistance(p, point, DirectionAngles{x[0], x[1]}.Direction()) - radius;
  }
  Params<2> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const DirectionAngles axis{x[0], x[1]};
    // Chain rule: the change of the distance with the direction vector, projected on the change of
    // that vector with each angle.
    const MX_VECTOR_t byDirection = LineDistanceGradDirection(p, point, axis.Direction());
    return {Dot(byDirection, axis.ByAzimuth()), Dot(byDirection, axis.ByPolar())};
  }

  MX_VECTOR_t point;
  double radius;
};

// Varies y and z.
struct CylinderOffsetModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return LineDistance(p, AxisPoint(x), direction) - radius;
  }
  Params<2> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const MX_VECTOR_t byPoint = LineDistanceGradPoint(p, AxisPoint(x), direction);
    // The x part is dropped because the axis point is held in the plane x = 0. Sliding it along
    // the axis would leave the cylinder the same, and a free x would give the solver a value that
    // the points cannot settle.
    return {byPoint.y, byPoint.z};
  }

  MX_VECTOR_t direction;
  double radius;
};

// Varies the radius, y and z.
struct CylinderOffsetRadiusModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CylinderOffsetModel{direction, x[0]}.Residual(p, x + 1);
  }
  Params<3> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const auto [byY, byZ] = CylinderOffsetModel{direction, x[0]}.Gradient(p, x + 1);
    return {-1.0, byY, byZ};
  }

  MX_VECTOR_t direction;
};

// Varies y, z, azimuth and polar angle.
struct CylinderOffsetDirectionModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CylinderDirectionModel{AxisPoint(x), radius}.Residual(p, x + 2);
  }
  Params<4> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const MX_VECTOR_t direction = DirectionAngles{x[2], x[3]}.Direction();
    const auto [byY, byZ] = CylinderOffsetModel{direction, radius}.Gradient(p, x);
    const auto [byAzimuth, byPolar] =
        CylinderDirectionModel{AxisPoint(x), radius}.Gradient(p, x + 2);
    return {byY, byZ, byAzimuth, byPolar};
  }

  double radius;
};

// Varies the radius, y, z, azimuth and polar angle.
struct CylinderModel {
  // One cylinder, with its axis and the axis's derivatives worked out once for all the points.
  struct Evaluator {
    explicit Evaluator(const double* x) : Evaluator(x, DirectionAngles{x[3], x[4]}.WithRates()) {}
    // Order of the values: radius, y, z, azimuth, polar angle. FitCylinderLM packs and unpacks
    // them in this order, so a change here must be made there too.
    Evaluator(const double* x, const DirectionAngles::Turning& axis)
        : point(AxisPoint(x + 1)),
          direction(axis.direction),
          byAzimuth(axis.byAzimuth),
          byPolar(axis.byPolar),
          radius(x[0]) {}

    double Residual(const MX_VECTOR_t& p) const {
      return LineDistance(p, point, direction) - radius;
    }
    Params<5> Gradient(const MX_VECTOR_t& p) const {
      const MX_VECTOR_t byPoint = LineDistanceGradPoint(p, point, direction);
      const MX_VECTOR_t byDirection = LineDistanceGradDirection(p, point, direction);
      return {-1.0, byPoint.y, byPoint.z, Dot(byDirection, byAzimuth), Dot(byDirection, byPolar)};
    }

    MX_VECTOR_t point;
    MX_VECTOR_t direction;
    MX_VECTOR_t byAzimuth;
    MX_VECTOR_t byPolar;
    double radius;
  };

  Evaluator At(const double* x) const { return Evaluator(x); }
  // Builds a new evaluator at each call, so for many points with the same values one evaluator
  // from At saves repeating the work on the angles.
  double Residual(const MX_VECTOR_t& p, const double* x) const { return At(x).Residual(p); }
  Params<5> Gradient(const MX_VECTOR_t& p, const double* x) const { return At(x).Gradient(p); }
};

bool FitRadius(PointSpan points, CylinderShape& cylinder, Deviation& deviation) {
  // Reads the start and clears the output in one step. The axis stays fixed, so the points need no
  // local frame.
  Params<1> x{std::exchange(cylinder.radius, 0.0)};
  const CylinderRadiusModel model{cylinder.point, cylinder.direction};
  if (!FitPointModel(points, model, x, deviation)) return false;
  cylinder.radius = x[0];
  return true;
}

// Turns the axis about cylinder.point, which stays fixed. The angles refer to the points' own
// coordinates here, as no frame is used.
bool FitDirection(PointSpan points, CylinderShape& cylinder, Deviation& deviation) {
  const auto axis = DirectionAngles::Of(std::exchange(cylinder.direction, {}));
  Params<2> x{axis.azimuth, axis.polar};
  const CylinderDirectionModel model{cylinder.point, cylinder.radius};
  if (!FitPointModel(points, model, x, deviation)) return false;
  cylinder.direction = DirectionAngles{x[0], x[1]}.Direction();
  return true;
}

}  // namespace

bool FitCylinder(PointSpan points, CylinderShape& cylinder, Deviation& deviation) {
  // The same object is start and output. This works because the start is passed by value, so
  // clearing `fitted` does not touch it.
  return FitCylinderLM(points, cylinder, cylinder, deviation);
}

bool FitCylinderLM(PointSpan points, CylinderShape start, CylinderShape& fitted,
                   Deviation& deviation) {
  fitted = {};
  const auto frame = LocalFrame::AlongAxis(start.point, start.direction);
  const auto axis = DirectionAngles::Of(frame.LocalDirection(start.direction));
  // The start's axis passes through the origin of the frame, hence the zeros for y and z. As the
  // frame is built along that axis, the axis also crosses x = 0 squarely at first; one parallel to
  // that plane would have no crossing to describe.
  Params<5> x{start.radius, 0.0, 0.0, axis.azimuth, axis.polar};
  if (!FitPointModel(frame.LocalPoints(points), CylinderModel{}, x, deviation)) return false;
  // The point is where the fitted axis crosses the plane through start.point, so it shifts
  // sideways from there but not along the start's axis.
  fitted = {.point = frame.ModelPoint(AxisPoint(&x[1])),
            .direction = frame.ModelVector(DirectionAngles{x[3], x[4]}.Direction()),
            .radius = x[0]};
  return true;
}

bool FitCylinderConstrained(PointSpan points, FreeParts free, CylinderShape& cylinder,
                            Deviation& deviation) {
  if (!free.position) {
    // With the position fixed, just one other part may be free. Both or neither is refused, and
    // then the cylinder and the deviation are left untouched.
    if (free.direction == free.size) return false;
    return (free.size ? FitRadius : FitDirection)(points, cylinder, deviation);
  }
  if (free.direction && free.size) return FitCylinder(points, cylinder, deviation);
  if (free.direction) {
    // The cylinder goes in by value as the start, and its own fields by reference as outputs. Only
    // those fields change, so the radius is kept here, and the direction in the call for a free
    // size.
    return FitCylinderAxisOffsetDirection(points, cylinder, cylinder.point, cylinder.direction,
                                          deviation);
  }
  if (free.size) {
    return FitCylinderAxisOffsetRadius(points, cylinder, cylinder.point, cylinder.radius,
                                       deviation);
  }
  return FitCylinderAxisOffset(points, cylinder, cylinder.point, deviation);
}

bool FitCylinderAxisOffset(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                           Deviation& deviation) {
  point = {};
  const auto frame = LocalFrame::AlongAxis(start.point, start.direction);
  // The direction is held in local coordinates, because the model meets only local points.
  const CylinderOffsetModel model{frame.LocalDirection(start.direction), start.radius};
  Params<2> x{};
  if (!FitPointModel(frame.LocalPoints(points), model, x, deviation)) return false;
  point = frame.ModelPoint(AxisPoint(&x[0]));
  return true;
}

bool FitCylinderAxisOffsetDirection(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                                    MX_VECTOR_t& direction, Deviation& deviation) {
  // If the solve fails, both stay zero, so a caller that passed a cylinder's own fields has lost
  // its starting axis.
  point = direction = {};
  const auto frame = LocalFrame::AlongAxis(start.point, start.direction);
  const auto axis = DirectionAngles::Of(frame.LocalDirection(start.direction));
  const CylinderOffsetDirectionModel model{start.radius};
  Params<4> x{0.0, 0.0, axis.azimuth, axis.polar};
  if (!FitPointModel(frame.LocalPoints(points), model, x, deviation)) return false;
  point = frame.ModelPoint(AxisPoint(&x[0]));
  direction = frame.ModelVector(DirectionAngles{x[2], x[3]}.Direction());
  return true;
}

bool FitCylinderAxisOffsetRadius(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                                 double& radius, Deviation& deviation) {
  point = {};
  radius = 0.0;
  const auto frame = LocalFrame::AlongAxis(start.point, start.direction);
  const CylinderOffsetRadiusModel model{frame.LocalDirection(start.direction)};
  Params<3> x{start.radius, 0.0, 0.0};
  if (!FitPointModel(frame.LocalPoints(points), model, x, deviation)) return false;
  // y and z follow the radius in this model, so the axis point is read from the second value on.
  point = frame.ModelPoint(AxisPoint(&x[1]));
  radius = x[0];
  return true;
}

}  // namespace mendrix
