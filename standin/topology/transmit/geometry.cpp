// The records of points, curves and surfaces.
#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "mesh/mesh.h"
#include "model/geom.h"
#include "topology/transmit/part.h"

namespace standin {
namespace {

void AddForm(const BCurveForm& form, Writer& out) {
  out.Add(form.Degree(), form.spline.basis.knots, form.periodic, form.closed);
  out.Add(form.rational, form.spline.dimension, form.spline.coefficients);
}

void AddForm(const BSurfaceForm& form, Writer& out) {
  for (const ParamDir dir : kParamDirs) {
    out.Add(form[dir].basis.degree, form[dir].basis.knots, form[dir].periodic, form[dir].closed);
  }
  out.Add(form.rational, form.vertices);
}

void WriteCurve(const Curve& curve, Writer& out) {
  if (const auto* line = curve.As<Line>()) {
    out.Record("line", line->axis);
  } else if (const auto* circle = curve.As<Circle>()) {
    out.Record("circle", circle->frame, circle->radius);
  } else if (const auto* ellipse = curve.As<Ellipse>()) {
    out.Record("ellipse", ellipse->frame, ellipse->firstRadius, ellipse->secondRadius);
  } else if (const auto* spline = curve.As<BCurve>()) {
    out.Record("bcurve");
    AddForm(spline->form, out);
  } else if (const auto* intersection = curve.As<IntersectionCurve>()) {
    out.Record("icurve");
    AddForm(intersection->chart->form, out);
  } else if (const auto* polyline = curve.As<Polyline>()) {
    out.Record("polyline", polyline->Range().low, polyline->closed, polyline->positions);
  } else {
    out.Record(curve.As<SpCurve>() ? "spcurve" : "trimmed", curve.Range());
  }
}

void WriteSurface(const Surface& surface, Writer& out) {
  if (const auto* plane = surface.As<Plane>()) {
    out.Record("plane", plane->frame);
  } else if (const auto* cylinder = surface.As<Cylinder>()) {
    out.Record("cylinder", cylinder->frame, cylinder->radius);
  } else if (const auto* cone = surface.As<Cone>()) {
    out.Record("cone", cone->frame, cone->radius, cone->halfAngle);
  } else if (const auto* sphere = surface.As<Sphere>()) {
    out.Record("sphere", sphere->frame, sphere->radius);
  } else if (const auto* torus = surface.As<Torus>()) {
    out.Record("torus", torus->frame, torus->majorRadius, torus->minorRadius);
  } else if (const auto* spline = surface.As<BSurface>()) {
    out.Record("bsurface");
    AddForm(spline->form, out);
  } else if (const auto* offset = surface.As<OffsetSurface>()) {
    out.Record("offset", offset->distance);
  } else if (const auto* swept = surface.As<SweptSurface>()) {
    out.Record("swept", swept->direction);
  } else if (const auto* spun = surface.As<SpunSurface>()) {
    out.Record("spun", spun->axis, spun->U().range);
  } else if (const auto* blend = surface.As<BlendSurface>()) {
    const BlendSurface::Definition& definition = blend->definition;
    out.Record("blend", definition.offsets[0], definition.offsets[1], definition.stretch);
  } else if (const auto* mesh = surface.As<Mesh>()) {
    out.Record("mesh", mesh->positions, mesh->FacetCount());
    for (const auto& [a, b, c] : mesh->facets) out.Add(a, b, c);
  }
}

}  // namespace

void WriteGeometryValue(Tag geometry, Writer& out) {
  const GeomRecord& record = ReadGeom(geometry);
  if (record.curve) return WriteCurve(*record.curve, out);
  if (record.surface) return WriteSurface(*record.surface, out);
  out.Record("point", record.position);
}

}  // namespace standin
