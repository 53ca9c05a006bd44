/*
 * Answers questions about single geometries, and creates, copies and deletes them. The queries
 * read the stored record of a geometry and convert what they find for the caller. Copying is the
 * one operation with several stages: all copies are made first, then announced through OnCopy, and
 * only then written to the caller's array and tracked.
 */
#include "model/geom.h"

#include <vormel/geom.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "geometry/coincidence.h"
#include "model/events.h"

using namespace standin;

MX_ERROR_t MX_POINT_create(const MX_POINT_form_t* form, MX_POINT_t* point) {
  return Call(__func__, [&] { Out(point) = CreatePoint(InVector(In(form).position)); });
}

MX_ERROR_t MX_POINT_ask(MX_POINT_t point, MX_POINT_form_t* form) {
  return Call(__func__, [&] { Out(form) = {ToC(PositionOf(point))}; });
}

MX_ERROR_t MX_GEOM_ask_dependents(MX_GEOM_t geom, int* n_dependents, MX_GEOM_t** dependents) {
  return Call(__func__, [&] { HandOut(ReadGeom(geom).dependents, n_dependents, dependents); });
}

MX_ERROR_t MX_GEOM_ask_geom_owners(MX_GEOM_t geom, int* n_owners, MX_GEOM_t** owners) {
  return Call(__func__, [&] { HandOut(ReadGeom(geom).owners, n_owners, owners); });
}

MX_ERROR_t MX_GEOM_ask_geom_category(MX_GEOM_t geom, const MX_GEOM_ask_geom_category_o_t*,
                                     MX_CATEGORY_t* category) {
  return Call(__func__, [&] {
    // The basis decides, not the class of the geometry itself, so one whose basis is a mesh or a
    // pline is also put in the mesh category.
    const Tag basis = BasisOf(Checked(geom, MX_CLASS_geom));
    const bool isFaceted = Is(basis, MX_CLASS_mesh) || Is(basis, MX_CLASS_pline);
    Out(category) = isFaceted ? MX_CATEGORY_mesh : MX_CATEGORY_ordinary;
  });
}

MX_ERROR_t MX_GEOM_is_coincident(MX_GEOM_t first, MX_GEOM_t second, MX_LOGICAL_t* coincident) {
  return Call(__func__, [&] {
    const GeomRecord &a = ReadGeom(first), &b = ReadGeom(second);
    // The first geometry picks the comparison, and a second one of another kind gives false, not
    // an error. Where the first has neither curve nor surface, positions are compared, and a
    // distance of exactly kLengthResolution still counts as coincident.
    if (a.curve) {
      Out(coincident) = b.curve && AreCoincident(*a.curve, *b.curve);
    } else if (a.surface) {
      Out(coincident) = b.surface && AreCoincident(*a.surface, *b.surface);
    } else {
      Out(coincident) =
          Is(second, MX_CLASS_point) && Distance(a.position, b.position) <= kLengthResolution;
    }
  });
}

MX_ERROR_t MX_GEOM_copy(int n_geoms, const MX_GEOM_t* geoms, const MX_GEOM_copy_o_t* options,
                        MX_GEOM_t* copies, MX_ENTITY_track_r_t* tracking) {
  return Call(__func__, [&] {
    const std::span<const Tag> originals = InTags(n_geoms, geoms, MX_CLASS_geom);
    // Called only to check the caller's output array before anything is copied.
    InArray(n_geoms, copies);
    if (In(options).partition) PlaceNewEntitiesIn(options->partition);
    GeomCopies made;
    for (Tag geom : originals) CopyGeom(geom, made, CopyDepth::kShareSurfaces);
    std::vector<CopyPair> pairs;
    std::vector<Track> tracks;
    // The loop runs over what was recorded in made, not over the caller's list, so whatever else
    // CopyGeom enters there is announced and tracked too.
    for (const auto& [original, copy] : made) {
      pairs.push_back({original, copy});
      tracks.push_back({TrackKind::kDerived, {original}, {ClassOf(original)}, {copy}});
    }
    OnCopy(pairs);
    // Looked up by original, so a geometry listed twice gets the same copy in both places.
    for (int k = 0; k < n_geoms; ++k) copies[k] = made[originals[k]];
    HandOut(tracks, tracking);
  });
}

MX_ERROR_t MX_GEOM_delete_single(MX_GEOM_t geom) {
  return Call(__func__, [&] { DeleteSingle(geom); });
}
