#include "kernel/topol/edits.h"

#include <vormel/attach.h>
#include <vormel/facet.h>
#include <vormel/imprinting.h>

#include "api/scoped_mark.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix::ToMXApi::Topol {

namespace {

// 0 where there is none or it cannot be asked; nothing for a class that carries no geometry.
std::optional<MX_GEOM_t> AttachedGeometry(MX_TOPOL_t topol) {
  MX_GEOM_t geom = MX_ENTITY_null;
  switch (Common::AskEntityClass(topol)) {
    case MX_CLASS_vertex: MX_VERTEX_ask_point(topol, &geom); break;
    case MX_CLASS_edge: Edge::AskOrientedCurve(topol, geom); break;
    case MX_CLASS_face: MX_FACE_ask_surf(topol, &geom); break;
    case MX_CLASS_fin: MX_FIN_ask_curve(topol, &geom); break;
    default: return std::nullopt;
  }
  return geom;
}

MX_FRAME_OPTION_t FrameOption(bool on) { return on ? MX_FRAME_OPTION_on : MX_FRAME_OPTION_off; }

}  // namespace

int DeleteRedundant(MX_TOPOL_t topol) { return MX_TOPOL_delete_redundant(topol); }

int DeleteRedundantSingle(MX_TOPOL_t topol) { return DeleteRedundantTracked({topol}, {}, nullptr); }

int DeleteRedundantWithOptions(const std::vector<int>& topols,
                               const MX_TOPOL_delete_redundant_2_o_t& options,
                               MX_TOPOL_track_r_t* tracking) {
  ScopedTracking unwanted;
  if (tracking) *tracking = {};
  return MX_TOPOL_delete_redundant_2(CountOf(topols), topols.data(), &options,
                                     tracking ? tracking : &unwanted);
}

int DeleteRedundantTracked(const std::vector<int>& topols, const std::vector<int>& protectedTopols,
                           MX_TOPOL_track_r_t* tracking) {
  MX_TOPOL_delete_redundant_2_o_t options = MX_TOPOL_delete_redundant_2_o_defaults;
  options.n_protected = CountOf(protectedTopols);
  options.protected_topols = protectedTopols.empty() ? nullptr : protectedTopols.data();
  return DeleteRedundantWithOptions(topols, options, tracking);
}

int DeleteRedundantGuarded(const std::vector<int>& topols, MX_TOPOL_track_r_t* tracking,
                           bool useMark) {
  ScopedMark mark(useMark);
  return mark.RollBackOnError(DeleteRedundantTracked(topols, {}, tracking));
}

int DetachGeom(MX_TOPOL_t topol, bool deleteDetached) {
  if (!deleteDetached) return MX_TOPOL_detach_geom(topol);
  const std::optional<MX_GEOM_t> geom = AttachedGeometry(topol);
  if (!geom) return kGoalNotReached;
  const int code = MX_TOPOL_detach_geom(topol);
  if (code == MX_ERROR_none) ScopedEntity(*geom).DeleteNow(Common::DeleteEntity);
  return code;
}

int ImprintFrames(MX_TOPOL_t topol, bool firstOption, bool secondOption) {
  const MX_TOPOL_imprint_frames_o_t options{.o_t_version = 1,
                                            .second_option = FrameOption(secondOption),
                                            .first_option = FrameOption(firstOption)};
  KernelResult<MX_TOPOL_imprint_frames_r_t, MX_TOPOL_imprint_frames_r_f> result;
  return MX_TOPOL_imprint_frames(1, &topol, &options, &result);
}

int MakeFacetTopol(const std::vector<int>& topols, double tolerance, const FacetLimits& limits) {
  const MX_TOPOL_make_facet_topol_o_t options{
      .o_t_version = 1,
      .have_angular_tolerance = limits.angularTolerance.has_value(),
      .angular_tolerance = limits.angularTolerance.value_or(0.0),
      .have_max_chord_length = limits.maxChordLength.has_value(),
      .max_chord_length = limits.maxChordLength.value_or(0.0),
      .have_max_facet_width = limits.maxFacetWidth.has_value(),
      .max_facet_width = limits.maxFacetWidth.value_or(0.0),
      .store_normals = limits.storeNormals,
      .tracking = MX_FACET_tracking_default};
  ScopedEntityTracking geomTracking;
  ScopedTracking topolTracking;
  KernelIntArray unconverted;
  return MX_TOPOL_make_facet_topol(CountOf(topols), topols.data(), tolerance, &options,
                                   &geomTracking, &topolTracking, unconverted.CountOut(),
                                   unconverted.DataOut());
}

}  // namespace mendrix::ToMXApi::Topol
