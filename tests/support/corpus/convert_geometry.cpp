/*
 * Rebuilds Open CASCADE's curves and surfaces as kernel geometry, with lengths scaled to metres.
 * Each conversion tries the classes in turn, unwraps trimmed geometry first, makes an analytic
 * form where there is one and falls back to a B-spline. A surface comes with a UvMap from Open
 * CASCADE's parameters to the kernel's, and a curve with its interval in the kernel's parameters.
 * ConvertUvCurve needs the map of a surface that is already converted, so the surface has to come
 * first. Kernel errors become exceptions through Succeed.
 */
#include "support/corpus/convert_geometry.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>

#include <vormel/analytic.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>

namespace support {
namespace {

constexpr double kPi = std::numbers::pi;
// Ends nearer than this, in the file's units, are joined as far as the kernel can tell.
constexpr double kJoined = 5e-9 / kMetresPerUnit;

// Gives null if the geometry is of another class. The pointer is borrowed and lives no longer than
// the geometry.
template <class T, class Base>
const T* As(const Base& geometry) {
  return dynamic_cast<const T*>(&geometry);
}

template <class Form>
MX_GEOM_t Create(MX_ERROR_t (*create)(const Form*, MX_GEOM_t*), const Form& form) {
  MX_GEOM_t geom = 0;
  Succeed(create(&form, &geom), "creating geometry");
  return geom;
}

// Directions are unit vectors without a length, so they are not scaled to metres.
MX_VECTOR_t Direction(const gp_Dir& direction) {
  return {direction.X(), direction.Y(), direction.Z()};
}

MX_PLACEMENT_t Placement(const gp_Pnt& location, const gp_Dir& axis, const gp_Dir& reference) {
  // The double cross product, axis x (reference x axis), leaves the part of the reference that is
  // square to the axis. With axis (0, 0, 1), the reference (0.6, 0, 0.8) becomes (1, 0, 0). A
  // reference parallel to the axis leaves nothing to normalise, and Open CASCADE throws.
  return {InMetres(location), Direction(axis), Direction(axis.CrossCrossed(reference, axis))};
}

MX_PLACEMENT_t Placement(const gp_Ax2& axes) {
  return Placement(axes.Location(), axes.Direction(), axes.XDirection());
}

// Splines

struct Knots {
  // Copies Open CASCADE's arrays into vectors whose data() can go into a kernel form. The object
  // must outlive the call that reads the form.
  Knots(const TColStd_Array1OfReal& distinct, const TColStd_Array1OfInteger& counts)
      : values(distinct.begin(), distinct.end()), multiplicities(counts.begin(), counts.end()) {}

  int Count() const { return static_cast<int>(values.size()); }

  std::vector<double> values;
  std::vector<int> multiplicities;
};

// Rational vertices are homogeneous: the coordinates are multiplied by the weight, which then
// follows them. (2, 3, 4) with weight 0.5 is stored as 1, 1.5, 2, 0.5, and without weights as 2,
// 3, 4.
void AppendVertex(std::initializer_list<double> coordinates, bool isRational, double weight,
                  std::vector<double>& vertices) {
  for (const double coordinate : coordinates)
    vertices.push_back(coordinate * (isRational ? weight : 1));
  if (isRational) vertices.push_back(weight);
}

// The kernel's periodic splines repeat their first vertices, as these do once they are opened.
template <class Spline>
MX_CURVE_t CreateBCurve(const Spline& opened, std::vector<double>& vertices, bool isClosed) {
  Knots knots(opened.Knots(), opened.Multiplicities());
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.degree = opened.Degree();
  form.n_vertices = opened.NbPoles();
  // Worked out from the data, so that one template serves curves in space and in parameter space.
  // Five rational poles in space give 20 / 5 = 4, and five plain ones in u and v give 10 / 5 = 2.
  form.dimension = static_cast<int>(vertices.size()) / opened.NbPoles();
  form.is_rational = opened.IsRational();
  form.vertices = vertices.data();
  form.n_knots = knots.Count();
  form.multiplicities = knots.multiplicities.data();
  form.knots = knots.values.data();
  form.is_periodic = form.is_closed = isClosed;
  return Create(MX_BCURVE_create, form);
}

MX_CURVE_t ConvertSpline(const Geom_BSplineCurve& original) {
  // Opening a periodic spline changes it in place, and the original still belongs to the shape, so
  // a copy is opened.
  const auto spline = Handle(Geom_BSplineCurve)::DownCast(original.Copy());
  if (spline->IsPeriodic()) spline->SetNotPeriodic();
  std::vector<double> vertices;
  for (int i = 1; i <= spline->NbPoles(); ++i) {
    const MX_VECTOR_t pole = InMetres(spline->Pole(i));
    AppendVertex({pole.x, pole.y, pole.z}, spline->IsRational(), spline->Weight(i), vertices);
  }
  const gp_Pnt start = spline->StartPoint();
  const gp_Pnt middle = spline->Value(0.5 * (spline->FirstParameter() + spline->LastParameter()));
  // Distances here are in the file's units, in which kJoined is 5e-6. The middle has to lie away
  // from the start, or a spline shorter than the tolerance would count as closed.
  const bool isClosed =
      start.Distance(spline->EndPoint()) <= kJoined && start.Distance(middle) > kJoined;
  return CreateBCurve(*spline, vertices, isClosed);
}

// Open CASCADE has no flag for a clamped spline whose ends join, so the shape decides.
bool IsClosed(const Geom_BSplineSurface& surface, bool inU) {
  constexpr int kSteps = 16;
  MX_UVBOX_t box;
  surface.Bounds(box.umin, box.umax, box.vmin, box.vmax);
  // Both arguments run from 0 to 1. The first follows the direction that is tested and the second
  // the other one.
  const auto pointAt = [&](double along, double across) {
    return surface.Value(std::lerp(box.umin, box.umax, inU ? along : across),
                         std::lerp(box.vmin, box.vmax, inU ? across : along));
  };
  // Compares the two opposite borders at 17 places; a single gap is enough to call the surface
  // open.
  for (int step = 0; step <= kSteps; ++step) {
    const double across = static_cast<double>(step) / kSteps;
    if (pointAt(0, across).Distance(pointAt(1, across)) > kJoined) return false;
  }
  // A surface that has shrunk to nothing in this direction also has joined borders, so the point
  // half-way must lie elsewhere.
  return pointAt(0, 0.5).Distance(pointAt(0.5, 0.5)) > kJoined;
}

MX_SURF_t ConvertSpline(const Geom_BSplineSurface& original) {
  const auto spline = Handle(Geom_BSplineSurface)::DownCast(original.Copy());
  if (spline->IsUPeriodic()) spline->SetUNotPeriodic();
  if (spline->IsVPeriodic()) spline->SetVNotPeriodic();
  // Weights in either direction make the whole net rational, as every vertex must have the same
  // dimension.
  const bool isRational = spline->IsURational() || spline->IsVRational();
  std::vector<double> vertices;
  // The second index runs fastest: a net of 2 by 3 is stored as (1,1), (1,2), (1,3), (2,1), (2,2),
  // (2,3).
  for (int i = 1; i <= spline->NbUPoles(); ++i) {
    for (int j = 1; j <= spline->NbVPoles(); ++j) {
      const MX_VECTOR_t pole = InMetres(spline->Pole(i, j));
      AppendVertex({pole.x, pole.y, pole.z}, isRational, spline->Weight(i, j), vertices);
    }
  }
  Knots u(spline->UKnots(), spline->UMultiplicities());
  Knots v(spline->VKnots(), spline->VMultiplicities());
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.u_degree = spline->UDegree();
  form.v_degree = spline->VDegree();
  form.n_u_vertices = spline->NbUPoles();
  form.n_v_vertices = spline->NbVPoles();
  form.dimension = isRational ? 4 : 3;
  form.is_rational = isRational;
  form.vertices = vertices.data();
  form.n_u_knots = u.Count();
  form.n_v_knots = v.Count();
  form.u_multiplicities = u.multiplicities.data();
  form.v_multiplicities = v.multiplicities.data();
  form.u_knots = u.values.data();
  form.v_knots = v.values.data();
  form.is_u_periodic = form.is_u_closed = IsClosed(original, true);
  form.is_v_periodic = form.is_v_closed = IsClosed(original, false);
  return Create(MX_BSURF_create, form);
}

// Surfaces of revolution

// The kernel's frame for a round surface, with its axis or its reference direction turned round,
// and the map of the angle. Open CASCADE's frames may be left-handed.
struct RoundFrame {
  RoundFrame(const gp_Ax3& axes, bool turnsAxis = false, bool turnsReference = false)
      : placement(Placement(axes.Location(), turnsAxis ? -axes.Direction() : axes.Direction(),
                            turnsReference ? -axes.XDirection() : axes.XDirection())) {
    // A placement holds no third direction, so handedness has to go into the angle. A left-handed
    // frame or a turned axis makes the angle run backwards, u becoming 2 pi - u, so pi / 2 maps to
    // 3 pi / 2. Both together cancel out. Turning the reference needs no shift, because the
    // callers do it only where the radius is negative, and there it brings the angle back to u.
    if (axes.Direct() == turnsAxis) map = {.scale = {-1, 1}, .shift = {2 * kPi, 0}};
  }

  MX_PLACEMENT_t placement;
  UvMap map;
};

ConvertedSurface ConvertCone(const Geom_ConicalSurface& cone, double usedV) {
  const double sine = std::sin(cone.SemiAngle());
  // The radius at v is RefRadius + v * sine, which changes sign at the apex. The middle of the
  // face decides which side is meant.
  const bool isFarNappe = cone.RefRadius() + usedV * sine < 0;
  // The kernel's cone has to widen along its axis. A negative angle or the far nappe each reverse
  // that, and together they cancel.
  const bool turnsAxis = (sine < 0) != isFarNappe;
  RoundFrame frame(cone.Position(), turnsAxis, isFarNappe);
  // Open CASCADE measures v along the slanted side and the kernel along the axis, hence the
  // cosine.
  frame.map.scale.v = (turnsAxis ? -1 : 1) * std::cos(cone.SemiAngle()) * kMetresPerUnit;
  MX_CONE_form_t form{frame.placement, cone.RefRadius() * kMetresPerUnit,
                      std::abs(cone.SemiAngle())};
  if (isFarNappe) {
    form.placement.location = InMetres(cone.Apex());
    form.radius = 0;
    // Moves the zero of v to the apex, at v = -RefRadius / sine. With radius 10, sine 0.5 and v =
    // -30, the apex is at -20 and the radius at v is -5. The axis is turned, the scale is
    // -0.000866 and the shift -0.01732, so v maps to 0.00866, on the widening side.
    frame.map.shift.v = frame.map.scale.v * cone.RefRadius() / sine;
  }
  return {Create(MX_CONE_create, form), frame.map};
}

// The part of a tube beyond the axis is a torus with a negative major radius.
ConvertedSurface ConvertTorus(const Geom_ToroidalSurface& torus, double usedV) {
  // The distance from the axis is negative only where the tube is thicker than the major radius
  // and the face lies on its inner part.
  const bool isBeyondAxis = torus.MajorRadius() + torus.MinorRadius() * std::cos(usedV) < 0;
  RoundFrame frame(torus.Position(), false, isBeyondAxis);
  if (isBeyondAxis) {
    // With the major radius negated and the reference turned, pi - v reaches the same point: its
    // cosine changes sign and its sine, the height, stays.
    frame.map.scale.v = -1;
    frame.map.shift.v = kPi;
  }
  // Takes off whole turns so that the middle of the face lands within half a turn of 0. A middle
  // of 3 pi / 2 rounds 0.75 to 1 and becomes -pi / 2.
  frame.map.shift.v -= 2 * kPi * std::round(frame.map(0, usedV).v / (2 * kPi));
  const double major = (isBeyondAxis ? -1 : 1) * torus.MajorRadius();
  return {Create(MX_TORUS_create, MX_TORUS_form_t{frame.placement, major * kMetresPerUnit,
                                                  torus.MinorRadius() * kMetresPerUnit}),
          frame.map};
}

// A profile keeps its parameter but for a line's scale.
struct Profile {
  MX_CURVE_t curve = 0;
  // Multiplies Open CASCADE's parameter: a line's is a length and becomes metres, while the others
  // stay as they are.
  double scale = 1;
};

// A line or conic that is spun may cross the axis outside the face, so only its used stretch is.
Profile ConvertProfile(const Geom_Curve& curve, MX_INTERVAL_t used, bool isSpun) {
  // Has to come first, as a trimmed curve is itself a bounded curve and would hide the line or
  // conic inside it.
  if (const auto* trimmed = As<Geom_TrimmedCurve>(curve)) {
    return ConvertProfile(*trimmed->BasisCurve(), used, isSpun);
  }
  const bool isLine = As<Geom_Line>(curve);
  const bool isConic = As<Geom_Circle>(curve) || As<Geom_Ellipse>(curve);
  if (!isLine && !isConic && !As<Geom_BoundedCurve>(curve)) {
    throw std::runtime_error(std::string("no profile like a ") + curve.DynamicType()->Name());
  }
  const MX_INTERVAL_t whole{curve.FirstParameter(), curve.LastParameter()};
  // A line has no ends of its own and a conic is periodic, so they take the used stretch. A
  // bounded curve is converted over its full range.
  const MX_INTERVAL_t stretch = isLine || isConic ? used : whole;
  const ConvertedCurve converted = ConvertCurve(curve, stretch.low, stretch.high);
  Profile profile{converted.curve, isLine ? kMetresPerUnit : 1};
  // The margin of 1e-9 lets a full turn with rounding errors pass as whole. A half circle, with a
  // range of pi, is trimmed if it is spun.
  const bool isWholeConic = isConic && used.high - used.low > 2 * kPi - 1e-9;
  if (isSpun && (isLine || isConic) && !isWholeConic) {
    MX_ERROR_t failure = 0;
    Succeed(MX_CURVE_make_trimmed(converted.curve, converted.interval.low, converted.interval.high,
                                  &profile.curve, &failure),
            "trimming a profile");
  }
  return profile;
}

ConvertedSurface ConvertAnalytic(const Geom_ElementarySurface& surface, double usedV) {
  const gp_Ax3& axes = surface.Position();
  // Cones and tori go first because only they need usedV, to choose the sheet that the face lies
  // on.
  if (const auto* cone = As<Geom_ConicalSurface>(surface)) return ConvertCone(*cone, usedV);
  if (const auto* torus = As<Geom_ToroidalSurface>(surface)) return ConvertTorus(*torus, usedV);
  RoundFrame frame(axes);
  if (const auto* sphere = As<Geom_SphericalSurface>(surface)) {
    const MX_SPHERE_form_t form{frame.placement, sphere->Radius() * kMetresPerUnit};
    return {Create(MX_SPHERE_create, form), frame.map};
  }
  if (const auto* cylinder = As<Geom_CylindricalSurface>(surface)) {
    const MX_CYL_form_t form{frame.placement, cylinder->Radius() * kMetresPerUnit};
    frame.map.scale.v = kMetresPerUnit;
    return {Create(MX_CYL_create, form), frame.map};
  }
  // What is left is a plane. Its normal is X x Y and not the frame's own direction, which points
  // the other way if the frame is left-handed. That way u and v only need scaling.
  const MX_PLANE_form_t form{
      Placement(axes.Location(), axes.XDirection().Crossed(axes.YDirection()), axes.XDirection())};
  return {Create(MX_PLANE_create, form), {.scale = {kMetresPerUnit, kMetresPerUnit}}};
}

}  // namespace

void Succeed(MX_ERROR_t code, const char* what) {
  if (code != 0) throw std::runtime_error("error " + std::to_string(code) + " " + what);
}

MX_VECTOR_t InMetres(const gp_Pnt& point) {
  return {point.X() * kMetresPerUnit, point.Y() * kMetresPerUnit, point.Z() * kMetresPerUnit};
}

// Scale and shift are in Open CASCADE's order even if the result is exchanged. For a spun line
// with scale (1, 0.001), the parameters (0.5, 20) become (0.02, 0.5).
MX_UV_t UvMap::operator()(double u, double v) const {
  const MX_UV_t mapped{scale.u * u + shift.u, scale.v * v + shift.v};
  return exchanges ? MX_UV_t{mapped.v, mapped.u} : mapped;
}

ConvertedCurve ConvertCurve(const Geom_Curve& curve, double first, double last) {
  if (const auto* trimmed = As<Geom_TrimmedCurve>(curve)) {
    return ConvertCurve(*trimmed->BasisCurve(), first, last);
  }
  if (const auto* line = As<Geom_Line>(curve)) {
    const MX_LINE_form_t form{InMetres(line->Position().Location()),
                              Direction(line->Position().Direction())};
    // A line's parameter is its length, so 10 to 30 becomes 0.01 to 0.03. Conics below are run by
    // angle and keep their ends.
    return {Create(MX_LINE_create, form), {first * kMetresPerUnit, last * kMetresPerUnit}};
  }
  if (const auto* circle = As<Geom_Circle>(curve)) {
    const MX_CIRCLE_form_t form{Placement(circle->Position()), circle->Radius() * kMetresPerUnit};
    return {Create(MX_CIRCLE_create, form), {first, last}};
  }
  if (const auto* ellipse = As<Geom_Ellipse>(curve)) {
    const MX_ELLIPSE_form_t form{Placement(ellipse->Position()),
                                 ellipse->MajorRadius() * kMetresPerUnit,
                                 ellipse->MinorRadius() * kMetresPerUnit};
    return {Create(MX_ELLIPSE_create, form), {first, last}};
  }
  if (const auto* spline = As<Geom_BSplineCurve>(curve)) {
    return {ConvertSpline(*spline), {first, last}};
  }
  // Makes a handle from a plain reference, which works because the count is inside the object. The
  // caller must hold a handle too, or the curve would be deleted when this one goes.
  const Handle(Geom_Curve) stretch = new Geom_TrimmedCurve(&curve, first, last);
  const Handle(Geom_BSplineCurve) spline = GeomConvert::CurveToBSplineCurve(stretch);
  // The interval is read from the new spline, as the conversion may change the parameter.
  return {ConvertSpline(*spline), {spline->FirstParameter(), spline->LastParameter()}};
}

ConvertedSurface ConvertSurface(const Geom_Surface& surface, const MX_UVBOX_t& used) {
  if (const auto* trimmed = As<Geom_RectangularTrimmedSurface>(surface)) {
    return ConvertSurface(*trimmed->BasisSurface(), used);
  }
  if (const auto* analytic = As<Geom_ElementarySurface>(surface)) {
    return ConvertAnalytic(*analytic, 0.5 * (used.vmin + used.vmax));
  }
  if (const auto* swept = As<Geom_SurfaceOfLinearExtrusion>(surface)) {
    const Profile profile = ConvertProfile(*swept->BasisCurve(), {used.umin, used.umax}, false);
    // u runs along the profile and v along the sweep, where it is a length.
    return {Create(MX_SWEPT_create, MX_SWEPT_form_t{profile.curve, Direction(swept->Direction())}),
            {.scale = {profile.scale, kMetresPerUnit}}};
  }
  if (const auto* spun = As<Geom_SurfaceOfRevolution>(surface)) {
    const Profile profile = ConvertProfile(*spun->BasisCurve(), {used.vmin, used.vmax}, true);
    const MX_AXIS_t axis{InMetres(spun->Location()), Direction(spun->Direction())};
    // Open CASCADE has the angle in u and the profile in v; the kernel has them the other way
    // round.
    return {Create(MX_SPUN_create, MX_SPUN_form_t{profile.curve, axis}),
            {.scale = {1, profile.scale}, .exchanges = true}};
  }
  if (const auto* offset = As<Geom_OffsetSurface>(surface)) {
    const ConvertedSurface base = ConvertSurface(*offset->BasisSurface(), used);
    // The offset follows the surface's normal, which is reversed if the map turns the parameters
    // over. An offset of 2 from a left-handed cylinder becomes -0.002.
    const double distance = (base.map.TurnsOver() ? -1 : 1) * offset->Offset() * kMetresPerUnit;
    return {Create(MX_OFFSET_create, MX_OFFSET_form_t{base.surface, distance}), base.map};
  }
  if (const auto* spline = As<Geom_BSplineSurface>(surface)) return {ConvertSpline(*spline), {}};
  return {ConvertSpline(*GeomConvert::SurfaceToBSplineSurface(&surface)), {}};
}

ConvertedCurve ConvertUvCurve(const Geom2d_Curve& curve, double first, double last,
                              const ConvertedSurface& surface) {
  if (const auto* trimmed = As<Geom2d_TrimmedCurve>(curve)) {
    return ConvertUvCurve(*trimmed->BasisCurve(), first, last, surface);
  }
  if (!curve.IsPeriodic()) {
    // An edge's range may stick out of the curve's by a rounding error, and trimming a curve
    // outside its range throws. A periodic curve has no such ends.
    first = std::max(first, curve.FirstParameter());
    last = std::min(last, curve.LastParameter());
  }
  const Handle(Geom2d_BSplineCurve) spline =
      Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(&curve, first, last));
  if (spline->IsPeriodic()) spline->SetNotPeriodic();
  std::vector<double> vertices;
  for (int i = 1; i <= spline->NbPoles(); ++i) {
    // The map only scales, shifts and exchanges, so mapping the poles maps the curve exactly.
    // Weights, knots and the parameter stay the same.
    const MX_UV_t pole = surface.map(spline->Pole(i).X(), spline->Pole(i).Y());
    AppendVertex({pole.u, pole.v}, spline->IsRational(), spline->Weight(i), vertices);
  }
  // Closed here means in parameter space. A circle round a cylinder runs from u = 0 to 2 pi and
  // stays open, although its ends meet in space.
  const bool isClosed = spline->StartPoint().Distance(spline->EndPoint()) <= 1e-12;
  const MX_SPCURVE_form_t form{surface.surface, CreateBCurve(*spline, vertices, isClosed)};
  return {Create(MX_SPCURVE_create, form), {spline->FirstParameter(), spline->LastParameter()}};
}

}  // namespace support
