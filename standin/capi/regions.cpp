// Regions, shells and body types.
#include "topology/regions.h"

#include <vormel/regions.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "modelling/body_division.h"
#include "topology/edit.h"

using namespace standin;

namespace {

// A body that is general by choice stays so; any other takes the type that fits after the edit.
template <class Edit>
void EditAndRetype(Body body, Edit edit) {
  // Has to be worked out before the edit, which may change the fitting type. A general body that
  // would fit as a solid was made general on purpose and stays so; one that fits nothing narrower
  // is typed afresh afterwards.
  const bool isGeneralByChoice = body.IsGeneral() && FittingType(body) != MX_BODY_type_general;
  edit();
  if (!isGeneralByChoice) SetType(body, FittingType(body));
}

// Shared by the make_solid and make_void calls. The outside region of a body can be made void but
// not solid, and that is tested before the shortcut for a region that already has the wanted
// state.
void ChangeSolidity(Region region, bool solid) {
  const Body body = region.Body();
  Require(!solid || region != body.Outside(), MX_ERROR_unsuitable_entity, region);
  // With nothing to change, the faces are not turned and the body keeps its type, even if another
  // type would fit.
  if (region.IsSolid() == solid) return;
  EditAndRetype(body, [&] {
    SetSolid(region, solid);
    // Comes after SetSolid, because which way is outwards depends on which side of a face is
    // solid.
    TurnFacesOutwards(body);
  });
}

// Any body can be general, so that type is set without a check. For another type the regions are
// rebuilt only if the body does not fit already, and the fit is then tested again before the type
// is stored.
void ChangeType(Body body, MX_BODY_type_t type) {
  if (type != MX_BODY_type_general && FittingType(body) != type) {
    RebuildRegions(body, type == MX_BODY_type_solid ? Solidity::kAlternating : Solidity::kNone);
    Require(FittingType(body) == type, MX_ERROR_unsuitable_entity, body);
  }
  SetType(body, type);
}

// Refuses a solid that is open, since no arrangement of shells makes that sound.
bool RepairShells(Body body, MX_BODY_type_t type) {
  // Kept from before the first SetType, so that a change of type alone counts as a repair in the
  // return value.
  const MX_BODY_type_t oldType = body.Type();
  // The wanted type is put on the body before the rebuild, and ChangeType then confirms it against
  // the regions that came out. With an unspecified type both steps are skipped and the body keeps
  // the type it has.
  if (type != MX_BODY_type_unspecified) SetType(body, type);
  const bool changed = RebuildRegions(body);
  if (type != MX_BODY_type_unspecified) ChangeType(body, type);
  // Tested last, on the final type: a laminar edge is normal in a sheet but means a gap in a
  // solid.
  const bool isOpenSolid = body.IsSolid() && std::ranges::any_of(body.Edges(), &Edge::IsLaminar);
  Require(!isOpenSolid, MX_ERROR_unsuitable_entity, body);
  return changed || body.Type() != oldType;
}

}  // namespace

MX_ERROR_t MX_REGION_make_solid(MX_REGION_t region) {
  return Call(__func__, [&] { ChangeSolidity(Region(region), true); });
}

MX_ERROR_t MX_REGION_make_void(MX_REGION_t region) {
  return Call(__func__, [&] { ChangeSolidity(Region(region), false); });
}

MX_ERROR_t MX_REGION_combine_bodies(MX_REGION_t region, MX_BODY_t body) {
  return Call(__func__, [&] {
    const Body survivor = Region(region).Body();
    // The body that owns the region survives and takes in the other one; only the survivor is
    // typed again.
    EditAndRetype(survivor, [&] { AbsorbBody(survivor, Body(body), Region(region)); });
  });
}

MX_ERROR_t MX_BODY_set_type(MX_BODY_t body, MX_BODY_type_t type, const MX_BODY_set_type_o_t*) {
  return Call(__func__, [&] { ChangeType(Body(body), type); });
}

MX_ERROR_t MX_BODY_repair_shells(MX_BODY_t body, const MX_BODY_repair_shells_o_t* options,
                                 MX_SHELL_REPAIR_t* status, MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    // Checked outside the Try below, so a wrong tag fails the call itself, whereas a repair that
    // cannot be done is reported through the status.
    Checked(body, MX_CLASS_body);
    const MX_BODY_repair_shells_o_t& given = In(options);
    MX_SHELL_REPAIR_t& outcome = Out(status);
    const Tracking watch;
    bool changed = false;
    if (Try([&] { changed = RepairShells(Body(body), given.type); })) {
      outcome = changed ? MX_SHELL_REPAIR_done : MX_SHELL_REPAIR_not_needed;
    } else {
      outcome = MX_SHELL_REPAIR_failed;
    }
    const bool tracks = given.tracking == MX_SHELL_TRACKING_on;
    // With tracking off an empty list is handed out, so the caller's tracking output is still
    // filled in.
    HandOut(tracks ? watch.Tracks({MX_CLASS_shell, MX_CLASS_region}) : std::vector<Track>{},
            tracking);
  });
}

MX_ERROR_t MX_BODY_disjoin(MX_BODY_t body, int* n_bodies, MX_BODY_t** bodies) {
  return Call(__func__,
              [&] { HandOut(Disjoin(Body(Checked(body, MX_CLASS_body))), n_bodies, bodies); });
}

MX_ERROR_t MX_BODY_make_manifold_bodies(MX_BODY_t body, int* n_bodies, MX_BODY_t** bodies) {
  return Call(__func__, [&] {
    HandOut(SplitIntoManifoldBodies(Body(Checked(body, MX_CLASS_body))), n_bodies, bodies);
  });
}
