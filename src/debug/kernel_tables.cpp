// The journal form of the kernel's structures.

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/copy.h>
#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/sheets.h>
#include <vormel/tracking.h>

#include "debug/structure_table.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

Arguments Coordinates(std::initializer_list<double> coordinates) {
  Arguments list;
  for (const double coordinate : coordinates) list.push_back(ValueArgument("coord", coordinate));
  return list;
}

// "name[0]", "name[1]" and so on.
Arguments Indexed(const std::string& name, std::initializer_list<double> numbers) {
  Arguments list;
  for (const double number : numbers) {
    list.push_back(ValueArgument(name + "[" + std::to_string(list.size()) + "]", number));
  }
  return list;
}

// A minimum body that carries copies of loose geometry into the report.
class HolderBody {
 public:
  // Without a body, the point goes again and nothing travels.
  HolderBody() {
    const MX_POINT_form_t origin{};
    ScopedEntity point;
    MX_POINT_create(&origin, &point.Out());
    if (MX_POINT_make_minimum_body(point.Get(), &body_.Out()) == MX_ERROR_none) {
      point.Release();
    } else {
      body_.Reset();
    }
  }

  MX_BODY_t Body() const { return body_.Get(); }

  // The copy, or the null tag when it could not be made or given to the body.
  MX_GEOM_t AddCopyOf(MX_GEOM_t geom) const {
    ScopedGeomTag copy;
    MX_ENTITY_copy(geom, &copy.Out());
    MX_GEOM_t tag = copy.Get();
    if (!copy || MX_PART_add_geoms(body_.Get(), 1, &tag) != MX_ERROR_none) return MX_ENTITY_null;
    return copy.Release();
  }

 private:
  ScopedEntity body_;
};

// The holder has to outlive the building of the argument: its data is taken at the writing.
class ArgumentWithHolder : public serial_object {
 public:
  ArgumentWithHolder(Argument argument, std::unique_ptr<HolderBody> holder)
      : argument_(std::move(argument)), holder_(std::move(holder)) {}

  bool Write(ReportXmlWriter& writer) const override { return argument_->Write(writer); }

 private:
  Argument argument_;
  std::unique_ptr<HolderBody> holder_;
};

}  // namespace

// clang-format off

STRUCTURE_TABLE(MX_VECTOR_t, "VECTOR", "vector", Coordinates({value.x, value.y, value.z}))

STRUCTURE_TABLE(MX_BOX_t, "BOX", "box",
    Coordinates({value.xmin, value.ymin, value.zmin, value.xmax, value.ymax, value.zmax}))

STRUCTURE_TABLE(MX_UVBOX_t, "UVBOX", "uvbox",
    Indexed("param", {value.umin, value.vmin, value.umax, value.vmax}))

STRUCTURE_TABLE(MX_INTERVAL_t, "INTERVAL", "interval", Indexed("value", {value.low, value.high}))

STRUCTURE_TABLE(MX_TOPOL_track_record_r_t, "MX_TOPOL_track_record_r_t", "track_record",
    TOKEN(MX_TOPOL_track_t, track), PARTS("TOPOL", original_topols, TopolReference, kNo),
    NUMBERS(MX_CLASS_t, original_classes, value.n_original_topols),
    PARTS("TOPOL", product_topols, TopolReference, kNo))

STRUCTURE_TABLE(MX_TOPOL_track_r_t, "MX_TOPOL_track_r_t", "tracking",
    VALUE(n_track_records),
    STRUCTURES(MX_TOPOL_track_record_r_t, track_records, value.n_track_records),
    NUMBERS(int, internal_origs, value.n_track_records),
    NUMBERS(MX_CLASS_t, internal_classes, value.n_track_records),
    NUMBERS(int, internal_prods, value.n_track_records))

// clang-format on

Argument TrimDataArgument(const MX_SURF_trim_data_t& value, Embed embed) {
  auto holder = embed == Embed::kYes ? std::make_unique<HolderBody>() : nullptr;
  const MX_BODY_t body = holder ? holder->Body() : MX_ENTITY_null;
  // A curve whose copy could not travel is named as itself, as when nothing travels.
  const auto refer = [&](MX_CURVE_t spcurve, Embed) {
    const MX_CURVE_t copy = body != MX_ENTITY_null ? holder->AddCopyOf(spcurve) : MX_ENTITY_null;
    return serial_qv_part(embed, copy != MX_ENTITY_null ? body : MX_ENTITY_null,
                          IdentifierOrZero(copy != MX_ENTITY_null ? copy : spcurve),
                          "MX_CLASS_spcurve", HasNoGeomOwners(spcurve));
  };
  Arguments fields = ArgumentList(
      PartArray("CURVE", "spcurves", CallerArray(value.n_spcurves, value.spcurves), refer, embed),
      StructureArray("INTERVAL", "intervals", value.n_spcurves, value.intervals),
      NUMBERS(int, trim_loop, value.n_spcurves), NUMBERS(int, trim_set, value.n_spcurves));
  return std::make_unique<ArgumentWithHolder>(
      CompoundArgument("MX_SURF_trim_data_t", "trim_data", std::move(fields)), std::move(holder));
}

}  // namespace mendrix
