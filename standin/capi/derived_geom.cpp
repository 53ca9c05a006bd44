#include <vormel/derived_geom.h>
#include <vormel/standin_geometry.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/intersect/curve_curve.h"

using namespace standin;

namespace {

Tag CreateSpCurveOf(Tag surf, Tag bcurve) {
  Require(CurveAs<BCurve>(bcurve).IsTwoDimensional(), MX_ERROR_unsuitable_entity, bcurve);
  SmoothSurfaceOf(surf);
  return CreateCurve(std::make_shared<SpCurve>(SurfaceOf(surf), AsBCurve(CurveOf(bcurve))),
                     {surf, bcurve});
}

Tag CreateSwept(Tag profile, Vec3 direction) {
  return CreateSurface(std::make_shared<SweptSurface>(CurveOf(profile), direction), {profile});
}

Tag CreateSpun(Tag profile, const Axis& axis, std::optional<Interval> stretch = {}) {
  return CreateSurface(std::make_shared<SpunSurface>(CurveOf(profile), axis, stretch), {profile});
}

// From the meeting with the axis before `t` to the one after it; nothing if there is none at all.
std::optional<Interval> StretchOffAxis(const Curve& profile, const Axis& axis, double t) {
  const CurvePtr line = std::make_shared<Line>(axis);
  const std::vector<CurveMeeting> meetings =
      IntersectCurves(profile, profile.Range(), *line, line->Range());
  if (meetings.empty()) return std::nullopt;
  const ParamRange& param = profile.Param();
  Interval stretch = param.periodic ? Interval{-kInfinity, kInfinity} : param.range;
  for (const CurveMeeting& meeting : meetings) {
    for (int turns = -1; turns <= 1; ++turns) {
      const double at = param.Nearest(meeting.first, t) + turns * param.Period();
      if (at <= t) stretch.low = std::max(stretch.low, at);
      if (at > t) stretch.high = std::min(stretch.high, at);
    }
  }
  Require(stretch.Length() > kAngleResolution, MX_ERROR_bad_interval);
  return stretch;
}

}  // namespace

MX_ERROR_t MX_SPCURVE_create(const MX_SPCURVE_form_t* form, MX_SPCURVE_t* spcurve) {
  return Call(__func__, [&] { Out(spcurve) = CreateSpCurveOf(In(form).surf, In(form).bcurve); });
}

MX_ERROR_t MX_SPCURVE_ask(MX_SPCURVE_t spcurve, MX_SPCURVE_form_t* form) {
  return Call(__func__, [&] {
    const std::vector<Tag>& parts = ReadGeom(spcurve, MX_CLASS_spcurve).dependents;
    Out(form) = {parts[0], parts[1]};
  });
}

MX_ERROR_t MX_CURVE_embed_in_surf_2(MX_CURVE_t curve, MX_SURF_t surf,
                                    const MX_CURVE_embed_in_surf_2_o_t* options, int* n_spcurves,
                                    MX_SPCURVE_t** spcurves) {
  return Call(__func__, [&] {
    Tag uvCurve = curve;
    if (In(options).has_interval) {
      const BCurve& whole = CurveAs<BCurve>(curve);
      uvCurve = CreateCurve(Segment(whole, InProperInterval(options->interval, whole.Param())));
    }
    HandOut(std::array{CreateSpCurveOf(surf, uvCurve)}, n_spcurves, spcurves);
  });
}

MX_ERROR_t MX_TRCURVE_ask(MX_TRCURVE_t trcurve, MX_TRCURVE_form_t* form) {
  return Call(__func__, [&] {
    Out(form) = {BasisOf(trcurve), ToC(CurveAs<TrimmedCurve>(trcurve).Range())};
  });
}

MX_ERROR_t MX_CURVE_convert_parm_to_internal(MX_CURVE_t curve, double t, double* internal) {
  return Call(__func__, [&] {
    Checked(curve, MX_CLASS_curve);
    Out(internal) = InParam(t);
  });
}

MX_ERROR_t MX_CURVE_make_trimmed(MX_CURVE_t curve, double low, double high, MX_TRCURVE_t* trcurve,
                                 MX_ERROR_t* failure) {
  const MX_ERROR_t code = Call(__func__, [&] {
    Out(trcurve) =
        CreateTrimmedCurve(curve, InProperInterval({low, high}, CurveOf(curve)->Param()));
  });
  SetOptional(failure, code);
  return code;
}

MX_ERROR_t MX_PLINE_create(const MX_PLINE_form_t* form, MX_PLINE_t* pline) {
  return Call(__func__, [&] {
    const std::vector<Vec3> positions = InVectors(In(form).n_positions, In(form).positions);
    Require(positions.size() >= 2, MX_ERROR_too_few_points);
    Require(form->first_parameter + 0.5 > InParam(form->first_parameter),
            MX_ERROR_parameter_out_of_range);
    Out(pline) =
        CreateCurveOfClass<Polyline>(positions, form->is_closed != 0, form->first_parameter);
  });
}

MX_ERROR_t MX_PLINE_ask(MX_PLINE_t pline, MX_PLINE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = CurveAs<Polyline>(pline);
    Out(form).is_closed = value.closed;
    form->first_parameter = value.Range().low;
    HandOut(ToC(value.positions), &form->n_positions, &form->positions);
  });
}

MX_ERROR_t MX_OFFSET_create(const MX_OFFSET_form_t* form, MX_OFFSET_t* offset) {
  return Call(__func__, [&] {
    SmoothSurfaceOf(In(form).base);
    Out(offset) = CreateSurface(
        std::make_shared<OffsetSurface>(SurfaceOf(form->base), InNumber(form->distance)),
        {form->base});
  });
}

MX_ERROR_t MX_OFFSET_ask(MX_OFFSET_t offset, MX_OFFSET_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<OffsetSurface>(offset);
    Out(form) = {ReadGeom(offset).dependents[0], value.distance};
  });
}

MX_ERROR_t MX_SWEPT_create(const MX_SWEPT_form_t* form, MX_SWEPT_t* swept) {
  return Call(__func__, [&] {
    Out(swept) = CreateSwept(In(form).profile, InUnitVector(In(form).direction));
  });
}

MX_ERROR_t MX_SWEPT_ask(MX_SWEPT_t swept, MX_SWEPT_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<SweptSurface>(swept);
    Out(form) = {ReadGeom(swept).dependents[0], ToC(value.direction)};
  });
}

MX_ERROR_t MX_CURVE_sweep(MX_CURVE_t curve, MX_VECTOR_t direction, MX_SURF_t* surf) {
  return Call(__func__, [&] {
    const Vec3 along = Unit(InNonZeroVector(direction));
    const Curve& profile = Untrimmed(*CurveOf(curve));
    const auto* circle = profile.As<Circle>();
    if (const auto* line = profile.As<Line>()) {
      const auto& [location, tangent] = line->axis;
      Require(!AreParallel(tangent, along), MX_ERROR_unsuitable_entity, curve);
      Out(surf) =
          CreateSurfaceOfClass<Plane>(Frame{location, Unit(Cross(tangent, along)), tangent});
    } else if (circle && AreParallel(circle->frame.axis, along)) {
      Out(surf) = CreateSurfaceOfClass<Cylinder>(circle->frame, circle->radius);
    } else {
      Out(surf) = CreateSwept(curve, along);
    }
  });
}

MX_ERROR_t MX_SPUN_create(const MX_SPUN_form_t* form, MX_SPUN_t* spun) {
  return Call(__func__, [&] { Out(spun) = CreateSpun(In(form).profile, InAxis(In(form).axis)); });
}

MX_ERROR_t MX_SPUN_ask(MX_SPUN_t spun, MX_SPUN_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<SpunSurface>(spun);
    Out(form) = {ReadGeom(spun).dependents[0], ToC(value.axis)};
  });
}

MX_ERROR_t MX_CURVE_spin(MX_CURVE_t curve, MX_AXIS_t axis, MX_SURF_t* surf) {
  return Call(__func__, [&] { Out(surf) = CreateSpun(curve, InAxis(axis)); });
}

MX_ERROR_t MX_CURVE_spin_2(MX_CURVE_t curve, MX_AXIS_t axis, const MX_CURVE_spin_2_o_t* options,
                           MX_SURF_t* surf) {
  return Call(__func__, [&] {
    std::optional<Interval> stretch;
    if (In(options).has_range) {
      const Curve& profile = *CurveOf(curve);
      stretch = StretchOffAxis(profile, InAxis(axis),
                               InInterval(options->range, profile.Param()).Middle());
    }
    Out(surf) = CreateSpun(curve, InAxis(axis), stretch);
  });
}

MX_ERROR_t MX_BLENDSF_ask(MX_BLENDSF_t blendsf, MX_BLENDSF_form_t* form) {
  return Call(__func__, [&] {
    const BlendSurface::Definition& value = SurfaceAs<BlendSurface>(blendsf).definition;
    const std::vector<Tag>& parts = ReadGeom(blendsf).dependents;
    Out(form) = {
        {parts[0], parts[1]}, {value.offsets[0], value.offsets[1]}, parts[2], ToC(value.stretch)};
  });
}

MX_ERROR_t MX_STANDIN_create_blend(const MX_BLENDSF_form_t* form, MX_BLENDSF_t* blendsf) {
  return Call(__func__, [&] {
    const auto& [supports, offsets, spine, interval] = In(form);
    const SurfacePtr blend =
        BlendSurface::Make({{SurfaceOf(supports[0]), SurfaceOf(supports[1])},
                            {InNumber(offsets[0]), InNumber(offsets[1])},
                            CurveOf(spine),
                            InProperInterval(interval, CurveOf(spine)->Param())});
    Require(blend != nullptr, MX_ERROR_no_solution);
    Out(blendsf) = CreateSurface(blend, {supports[0], supports[1], spine});
  });
}
