// Points, curves, surfaces and transforms as entities: a value, what it is built on and what uses
// it. The functions refuse a tag that is null, dead or of the wrong class.
#pragma once

#include <array>
#include <map>
#include <span>

#include "geometry/bcurve.h"
#include "geometry/surface.h"
#include "model/store.h"

namespace standin {

// Serves every class of point, curve and surface. Change it only through the functions below.
struct GeomRecord : Record<GeomRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_geom;

  Vec3 position;  // of a point, which has neither a curve nor a surface
  CurvePtr curve;
  SurfacePtr surface;
  int revision = 0;                // counts the changes of the value
  std::array<int, 5> claims = {};  // the descriptive tokens given with a spline; 0 for none

  // The geometry whose values are parts of this value: a trimmed curve's basis; an SP-curve's
  // surface and uv curve; an intersection curve's surfaces; a base or a profile; a blend's
  // supports and spine.
  std::vector<Tag> dependents;
  std::vector<Tag> owners;  // the geometry that has this one as a dependent
  std::vector<Tag> users;   // the vertices, edges, fins and faces that hold it, once for each hold

  // Kept by the topology: the body that has this as construction geometry, and its place there.
  Tag constructionPart = 0;
  Link inConstruction;

  MX_CLASS_t Class() const override;
  void Describe(Description& out) const override;
  // That of a user, else the construction part, else that of an owner.
  Tag Part() const override;
  // Refuses geometry in use; takes along as DeleteIfUnused does.
  void Delete() const override;
};

struct TransformRecord : Record<TransformRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_transf;
  Transform value;

  void Describe(Description& out) const override;
  void Delete() const override { Destroy(header.tag); }
};

inline const GeomRecord& ReadGeom(Tag geom, MX_CLASS_t wanted = MX_CLASS_geom) {
  return Read<GeomRecord>(Checked(geom, wanted));
}
inline Vec3 PositionOf(Tag point) { return ReadGeom(point, MX_CLASS_point).position; }
inline const CurvePtr& CurveOf(Tag curve) { return ReadGeom(curve, MX_CLASS_curve).curve; }
inline const SurfacePtr& SurfaceOf(Tag surf) { return ReadGeom(surf, MX_CLASS_surf).surface; }
inline const Transform& TransformOf(Tag transf) { return Read<TransformRecord>(transf).value; }

// The basis of a trimmed curve; any other curve, and 0, as it is.
Tag BasisOf(Tag curve);

// Each makes an orphan. A part of the value (a surface, basis, profile, ...) that is the very value
// of one of `known` gets that entity as its dependent; any other part gets a new one.
Tag CreatePoint(Vec3 position);
Tag CreateCurve(CurvePtr curve, const std::vector<Tag>& known = {});
Tag CreateSurface(SurfacePtr surface, const std::vector<Tag>& known = {});
Tag CreateSpCurve(Tag surf, BCurvePtr uvCurve);
// On the basis of `curve`, if that is itself trimmed.
Tag CreateTrimmedCurve(Tag curve, Interval interval);
// The reversed curve, on the same surfaces and with its own basis or uv curve.
Tag CreateReversedCurve(Tag curve);

// Change a value in place, and with it the values of all geometry built on it. The class stays,
// and the parts of the new value must be the present dependents' values.
void SetPosition(Tag point, Vec3 position);
void SetCurve(Tag curve, CurvePtr value);
void SetSurface(Tag surf, SurfacePtr value);

// Puts another entity in the place of one of the owner's dependents, which stays alive.
void ReplaceDependent(Tag owner, Tag dependent, Tag replacement);

// Moves the geometry and all that it is built on, each entity once. Other geometry that is built
// on any of it follows, but for the shape of an intersection curve or blend.
void TransformInPlace(std::span<const Tag> geoms, const Transform& transform);

// Each hold of topology on geometry is announced here; the geometry may be 0.
void AddUser(Tag geom, Tag topol);
void RemoveUser(Tag geom, Tag topol);

// Whether topology or other geometry holds it.
bool IsInUse(Tag geom);

// Deletes the geometry, which may be 0 or dead, unless it is in use or construction geometry. What
// it is built on goes too, by the same rule, except for the surfaces under a curve or blend.
void DeleteIfUnused(Tag geom);
// The same with no exception: for geometry whose body goes.
void DeleteWithSurfacesIfUnused(Tag geom);
// Deletes only this entity; refuses one that is in use.
void DeleteSingle(Tag geom);

// Takes construction geometry out of its body. Defined with the topology, which holds the list.
void RemoveFromConstruction(Tag geom);

enum class CopyDepth {
  kShareSurfaces,  // the surfaces under a curve or blend are shared, unless they have been copied
  kEverything
};

// From each original to its copy. Copying announces nothing: that is left to OnCopy.
using GeomCopies = std::map<Tag, Tag>;

// An orphan copy, with copies of what it is built on. An entity in `copies` is not copied again.
// 0 gives 0.
Tag CopyGeom(Tag geom, GeomCopies& copies, CopyDepth depth);
// One copy, sharing surfaces.
Tag CopyGeom(Tag geom);

}  // namespace standin
