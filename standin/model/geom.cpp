/*
 * Keeps geometry as a graph of entities around values that are replaced, not altered: a record
 * lists the dependents its value is built on, and each dependent lists its owners in return.
 * Creation takes a value apart and finds or makes an entity for each part. A change goes the other
 * way: Refresh rebuilds the owners' values from the new values of their dependents. Deletion goes
 * down the graph and stops at whatever is still held. Both lists have to change together, since
 * users and owners decide what may be deleted.
 */
#include "model/geom.h"

#include <set>

#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"

namespace standin {
namespace {

// A curve, a surface or, with neither, a point.
struct Value {
  CurvePtr curve = {};
  SurfacePtr surface = {};

  // Compares the pointers, not the shapes: two equal lines made separately are different values.
  // Reassembled and CreateValue both rely on this.
  bool operator==(const Value&) const = default;
};

Value ValueOf(Tag geom) { return {ReadGeom(geom).curve, ReadGeom(geom).surface}; }

// In the order of GeomRecord::dependents.
std::vector<Value> PartsOf(const Value& value) {
  if (const CurvePtr& curve = value.curve) {
    if (const auto* trimmed = curve->As<TrimmedCurve>()) return {{trimmed->basis}};
    if (const auto* sp = curve->As<SpCurve>()) return {{.surface = sp->surface}, {sp->uvCurve}};
    if (const auto* crossing = curve->As<IntersectionCurve>()) {
      return {{.surface = crossing->surfaces[0]}, {.surface = crossing->surfaces[1]}};
    }
  } else if (const SurfacePtr& surface = value.surface) {
    if (const auto* offset = surface->As<OffsetSurface>()) return {{.surface = offset->base}};
    if (const auto* swept = surface->As<SweptSurface>()) return {{swept->profile}};
    if (const auto* spun = surface->As<SpunSurface>()) return {{spun->profile}};
    if (const auto* blend = surface->As<BlendSurface>()) {
      const BlendSurface::Definition& parts = blend->definition;
      return {{.surface = parts.supports[0]}, {.surface = parts.supports[1]}, {parts.spine}};
    }
  }
  return {};
}

// The same geometry on the present values of the given dependents.
Value Reassembled(const Value& value, const std::vector<Tag>& dependents) {
  std::vector<Value> parts;
  for (Tag dependent : dependents) parts.push_back(ValueOf(dependent));
  // Returns early if the dependents still hold the very parts of this value. Points and geometry
  // without parts end here too, so the code below meets only kinds that PartsOf takes apart.
  if (parts == PartsOf(value)) return value;
  if (const CurvePtr& curve = value.curve) {
    if (curve->As<TrimmedCurve>())
      return {std::make_shared<TrimmedCurve>(parts[0].curve, curve->Range())};
    if (curve->As<SpCurve>())
      return {std::make_shared<SpCurve>(parts[0].surface, AsBCurve(parts[1].curve))};
    // The chart is carried over as it is, not computed anew for the changed surfaces; the blend
    // below does the same.
    return {std::make_shared<IntersectionCurve>(parts[0].surface, parts[1].surface,
                                                curve->As<IntersectionCurve>()->chart)};
  }
  const Surface& surface = *value.surface;
  if (const auto* offset = surface.As<OffsetSurface>()) {
    return {.surface = std::make_shared<OffsetSurface>(parts[0].surface, offset->distance)};
  }
  if (const auto* swept = surface.As<SweptSurface>()) {
    return {.surface = std::make_shared<SweptSurface>(parts[0].curve, swept->direction)};
  }
  if (const auto* spun = surface.As<SpunSurface>()) {
    return {.surface = std::make_shared<SpunSurface>(parts[0].curve, spun->axis, spun->stretch)};
  }
  BlendSurface::Definition definition = surface.As<BlendSurface>()->definition;
  definition.supports = {parts[0].surface, parts[1].surface};
  definition.spine = parts[2].curve;
  return {.surface = std::make_shared<BlendSurface>(definition, surface.As<BlendSurface>()->chart)};
}

// The surfaces under a curve or blend exist in their own right; other dependents serve their owner.
bool IsSupport(const GeomRecord& owner, Tag dependent) {
  // The base of an offset surface is a surface too, but its owner is neither a curve nor a blend,
  // so it is no support and goes with its owner.
  return ReadGeom(dependent).surface && (owner.curve || owner.surface->As<BlendSurface>());
}

// Takes out a single entry, the last, because a tag stands in the list once for each hold: {5, 7,
// 5} without one 5 is {5, 7}. The base of the next reverse iterator points at the element found.
void RemoveOne(std::vector<Tag>& tags, Tag tag) {
  const auto found = std::find(tags.rbegin(), tags.rend(), tag);
  if (found != tags.rend()) tags.erase(std::next(found).base());
}

Tag CreateOn(GeomRecord record, const std::vector<Tag>& dependents) {
  record.dependents = dependents;
  const Tag geom = Create(std::move(record));
  // An owner that has the same surface in two places is entered twice among its owners, and has to
  // be removed as often.
  for (Tag dependent : dependents) Write<GeomRecord>(dependent).owners.push_back(geom);
  return geom;
}

Tag CreateValue(const Value& value, const std::vector<Tag>& known) {
  std::vector<Tag> dependents;
  for (const Value& part : PartsOf(value)) {
    // Entries of 0 in `known` are passed over. A part that matches nothing gets a new entity, and
    // `known` goes down with it, so that a surface deeper in the value can still be found.
    const auto match = std::find_if(known.begin(), known.end(),
                                    [&](Tag tag) { return tag && ValueOf(tag) == part; });
    dependents.push_back(match != known.end() ? *match : CreateValue(part, known));
  }
  GeomRecord record;
  record.curve = value.curve;
  record.surface = value.surface;
  return CreateOn(std::move(record), dependents);
}

void Store(Tag geom, const Value& value) {
  GeomRecord& record = Write<GeomRecord>(geom);
  record.curve = value.curve;
  record.surface = value.surface;
  // The claims were given with the old value and do not hold for the new one.
  record.claims = {};
  ++record.revision;
}

// Brings the value into line with the dependents, and then those of the owners.
void Refresh(Tag geom) {
  const Value value = Reassembled(ValueOf(geom), ReadGeom(geom).dependents);
  if (value != ValueOf(geom)) Store(geom, value);
  // Goes on to the owners even if this value has not changed here, since callers such as SetCurve
  // have stored the new one already. Owners that are up to date come back from Reassembled as they
  // are.
  for (Tag owner : ReadGeom(geom).owners) Refresh(owner);
}

// Dependents first. A uv curve does not move, but is rescaled with its surface's parameters.
void Move(Tag geom, const Transform& transform, std::set<Tag>& moved) {
  // Entered before its dependents are visited, so geometry reached along several ways, such as a
  // surface under two curves, moves once.
  if (!geom || !moved.insert(geom).second) return;
  const GeomRecord& record = ReadGeom(geom);
  if (const auto* sp = record.curve ? record.curve->As<SpCurve>() : nullptr) {
    Move(record.dependents[0], transform, moved);
    // The SP-curve has not been rebuilt yet, so sp->surface is still the surface as it was before
    // the move. A scale of (1, 1) leaves the uv curve alone, and the insertion keeps a shared one
    // from being scaled twice.
    const Uv scale = sp->surface->ParamScale(transform);
    if (scale != Uv{1, 1} && moved.insert(record.dependents[1]).second) {
      Store(record.dependents[1], {MappedInPlane(*sp->uvCurve, scale, {})});
    }
    // The SP-curve itself gets its new value from the Refresh in TransformInPlace.
    return;
  }
  for (Tag dependent : record.dependents) Move(dependent, transform, moved);
  if (record.curve) {
    // The transformed value brings parts of its own, which Refresh later exchanges for those of
    // the dependents. The step is still needed for what only this value holds, such as a range, a
    // sweep direction or an axis.
    Store(geom, {record.curve->Transformed(transform)});
  } else if (record.surface) {
    Store(geom, {.surface = record.surface->Transformed(transform)});
  } else {
    SetPosition(geom, transform.OfPoint(record.position));
  }
}

enum class Supports { kStay, kGo };

void DeleteIfFree(Tag geom, Supports supports);

void DeleteWithDependents(Tag geom, Supports supports) {
  const GeomRecord& record = ReadGeom(geom);
  // Gathered before the deletion, after which the record can't be read. The dependents are tried
  // only afterwards, because until then they have this geometry as an owner and count as in use.
  std::vector<Tag> following;
  for (Tag dependent : record.dependents) {
    if (supports == Supports::kGo || !IsSupport(record, dependent)) following.push_back(dependent);
  }
  DeleteSingle(geom);
  for (Tag dependent : following) DeleteIfFree(dependent, supports);
}

void DeleteIfFree(Tag geom, Supports supports) {
  // The first test matters when a dependent is listed twice, as one surface on both sides of a
  // blend: the first visit may have deleted it, and ReadGeom refuses dead tags.
  if (IsLive(geom) && !IsInUse(geom) && !ReadGeom(geom).constructionPart) {
    DeleteWithDependents(geom, supports);
  }
}

}  // namespace

MX_CLASS_t GeomRecord::Class() const {
  // In the order of CurveKind and of SurfaceKind.
  static constexpr MX_CLASS_t kCurveClasses[] = {
      MX_CLASS_line,    MX_CLASS_circle,  MX_CLASS_ellipse, MX_CLASS_icurve, MX_CLASS_bcurve,
      MX_CLASS_spcurve, MX_CLASS_trcurve, MX_CLASS_pline,   MX_CLASS_fcurve};
  static constexpr MX_CLASS_t kSurfaceClasses[] = {
      MX_CLASS_plane, MX_CLASS_cyl,   MX_CLASS_cone,    MX_CLASS_sphere,
      MX_CLASS_torus, MX_CLASS_bsurf, MX_CLASS_blendsf, MX_CLASS_offset,
      MX_CLASS_swept, MX_CLASS_spun,  MX_CLASS_mesh};
  if (curve) return kCurveClasses[static_cast<int>(curve->Kind())];
  return surface ? kSurfaceClasses[static_cast<int>(surface->Kind())] : MX_CLASS_point;
}

// A value never changes, so its revision and one of its points stand for it.
void GeomRecord::Describe(Description& out) const {
  const Vec3 sample = curve     ? curve->Point(curve->Range().At(0.3))
                      : surface ? surface->Point(surface->Range().At(0.3, 0.6))
                                : position;
  out.Names(dependents, owners, users, constructionPart, inConstruction)
      .Values(revision, sample.x, sample.y, sample.z)
      .Bytes(claims.data(), sizeof claims);
}

Tag GeomRecord::Part() const {
  if (!users.empty()) return PartOf(users.front());
  if (constructionPart) return constructionPart;
  // An owner may have no part, as an orphan curve on a surface that a curve of some body also
  // uses, so the search goes on to the first owner that has one.
  for (Tag owner : owners) {
    if (const Tag part = PartOf(owner)) return part;
  }
  return 0;
}

// Doesn't go through DeleteIfFree, which would silently pass over geometry in use; here
// DeleteSingle refuses it. Construction geometry can be deleted this way.
void GeomRecord::Delete() const { DeleteWithDependents(header.tag, Supports::kStay); }

void TransformRecord::Describe(Description& out) const { out.Bytes(&value, sizeof value); }

Tag BasisOf(Tag curve) {
  return Is(curve, MX_CLASS_trcurve) ? ReadGeom(curve).dependents[0] : curve;
}

Tag CreatePoint(Vec3 position) {
  GeomRecord record;
  record.position = position;
  return Create(std::move(record));
}

Tag CreateCurve(CurvePtr curve, const std::vector<Tag>& known) {
  Require(curve != nullptr, MX_ERROR_missing_geometry);
  return CreateValue({std::move(curve)}, known);
}

Tag CreateSurface(SurfacePtr surface, const std::vector<Tag>& known) {
  Require(surface != nullptr, MX_ERROR_missing_geometry);
  return CreateValue({.surface = std::move(surface)}, known);
}

Tag CreateSpCurve(Tag surf, BCurvePtr uvCurve) {
  return CreateCurve(std::make_shared<SpCurve>(SurfaceOf(surf), std::move(uvCurve)), {surf});
}

Tag CreateTrimmedCurve(Tag curve, Interval interval) {
  const Tag basis = BasisOf(curve);
  return CreateCurve(std::make_shared<TrimmedCurve>(CurveOf(basis), interval), {basis});
}

Tag CreateReversedCurve(Tag curve) {
  // The reversed value still has the same surfaces, which are found among these dependents. For a
  // trimmed curve they are those of its basis, so the new basis lies on the old surfaces.
  return CreateCurve(CurveOf(curve)->Reversed(), ReadGeom(BasisOf(curve)).dependents);
}

void SetPosition(Tag point, Vec3 position) {
  // Needs no Refresh, because PartsOf never yields a point. The revision can stay, as Describe
  // puts out the position itself.
  Write<GeomRecord>(Checked(point, MX_CLASS_point)).position = position;
}

void SetCurve(Tag curve, CurvePtr value) {
  // The kind must stay, because the number and order of the dependents follow from it. If the
  // parts of the new value are not the dependents' values, Refresh puts those back: a trimmed
  // curve on another basis keeps its new range but gets the old basis.
  Require(value && value->Kind() == CurveOf(curve)->Kind(), MX_ERROR_wrong_class, curve);
  Store(curve, {std::move(value)});
  Refresh(curve);
}

void SetSurface(Tag surf, SurfacePtr value) {
  Require(value && value->Kind() == SurfaceOf(surf)->Kind(), MX_ERROR_wrong_class, surf);
  Store(surf, {.surface = std::move(value)});
  Refresh(surf);
}

void ReplaceDependent(Tag owner, Tag dependent, Tag replacement) {
  for (Tag& entry : Write<GeomRecord>(owner).dependents) {
    // Goes through all places, since the dependent may fill more than one; the lists of owners
    // change once for each.
    if (entry != dependent) continue;
    entry = replacement;
    RemoveOne(Write<GeomRecord>(dependent).owners, owner);
    Write<GeomRecord>(replacement).owners.push_back(owner);
  }
  Refresh(owner);
}

void TransformInPlace(std::span<const Tag> geoms, const Transform& transform) {
  std::set<Tag> moved;
  for (Tag geom : geoms) Move(geom, transform, moved);
  // Waits until everything has moved, as a rebuild in between would mix moved and unmoved parts.
  // The order within the set doesn't matter: an owner refreshed too early is reached again from
  // its dependent.
  for (Tag geom : moved) Refresh(geom);
}

void AddUser(Tag geom, Tag topol) {
  if (geom) Write<GeomRecord>(geom).users.push_back(topol);
}

void RemoveUser(Tag geom, Tag topol) {
  if (geom) RemoveOne(Write<GeomRecord>(geom).users, topol);
}

bool IsInUse(Tag geom) { return !ReadGeom(geom).users.empty() || !ReadGeom(geom).owners.empty(); }

void DeleteIfUnused(Tag geom) { DeleteIfFree(geom, Supports::kStay); }

void DeleteWithSurfacesIfUnused(Tag geom) { DeleteIfFree(geom, Supports::kGo); }

void DeleteSingle(Tag geom) {
  Require(!IsInUse(geom), MX_ERROR_geometry_in_use, geom);
  // Has to leave the body's list before it is destroyed, or the list would name a dead entity.
  if (ReadGeom(geom).constructionPart) RemoveFromConstruction(geom);
  for (Tag dependent : ReadGeom(geom).dependents)
    RemoveOne(Write<GeomRecord>(dependent).owners, geom);
  Destroy(geom);
}

Tag CopyGeom(Tag geom, GeomCopies& copies, CopyDepth depth) {
  if (!geom) return 0;
  if (const auto known = copies.find(geom); known != copies.end()) return known->second;
  const GeomRecord& original = ReadGeom(geom);
  std::vector<Tag> dependents;
  for (Tag dependent : original.dependents) {
    // A surface that is already in `copies` is not shared: the call below then finds its copy, so
    // a copied curve lies on the copied surface.
    const bool isShared = depth == CopyDepth::kShareSurfaces && IsSupport(original, dependent) &&
                          !copies.contains(dependent);
    dependents.push_back(isShared ? dependent : CopyGeom(dependent, copies, depth));
  }
  GeomRecord copy;
  copy.position = original.position;
  // Original and copy hold the same value, and so do their dependents, so nothing has to be
  // rebuilt. Users, owners and the place in construction geometry are not taken over.
  copy.curve = original.curve;
  copy.surface = original.surface;
  copy.claims = original.claims;
  return copies[geom] = CreateOn(std::move(copy), dependents);
}

Tag CopyGeom(Tag geom) {
  GeomCopies copies;
  return CopyGeom(geom, copies, CopyDepth::kShareSurfaces);
}

}  // namespace standin
