// The surface value: immutable, shared, and free of tags and topology.
#pragma once

#include "geometry/curve.h"

namespace standin {

class Surface;
struct SurfacePatches;
struct FaultFindings;
using SurfacePtr = std::shared_ptr<const Surface>;

enum class SurfaceKind {
  kPlane,
  kCylinder,
  kCone,
  kSphere,
  kTorus,
  kBSurface,
  kBlend,
  kOffset,
  kSwept,
  kSpun,
  kMesh
};

// A position with its derivatives. Those above the total order asked for are unspecified.
struct SurfaceJet {
  Vec3 point, du, dv, duu, duv, dvv, duuu, duuv, duvv, dvvv;

  Vec3& At(int uOrder, int vOrder) {
    static constexpr Vec3 SurfaceJet::*kMembers[] = {
        &SurfaceJet::point, &SurfaceJet::du,  &SurfaceJet::dv,   &SurfaceJet::duu,
        &SurfaceJet::duv,   &SurfaceJet::dvv, &SurfaceJet::duuu, &SurfaceJet::duuv,
        &SurfaceJet::duvv,  &SurfaceJet::dvvv};
    const int order = uOrder + vOrder;
    return this->*kMembers[order * (order + 1) / 2 + vOrder];
  }
  Vec3 At(int uOrder, int vOrder) const {
    return const_cast<SurfaceJet*>(this)->At(uOrder, vOrder);
  }
  Vec3 Derivative(ParamDir dir) const { return dir == ParamDir::kU ? du : dv; }
};

struct Sides {
  Side u = Side::kAbove;
  Side v = Side::kAbove;

  // The sides on which the inside of `box` lies, seen from `uv`.
  static Sides Towards(const UvBox& box, Uv uv) {
    return {uv.u >= box.u.high ? Side::kBelow : Side::kAbove,
            uv.v >= box.v.high ? Side::kBelow : Side::kAbove};
  }
};

// A curvature is positive where the surface is convex, bending away from its normal.
struct PrincipalCurvatures {
  Vec3 normal;
  Vec3 directions[2];
  double curvatures[2] = {0, 0};  // the one of greater magnitude first
};

// Always made by std::make_shared. Caches are filled on first use, under the session lock.
class Surface : public std::enable_shared_from_this<Surface> {
 public:
  virtual ~Surface() = default;

  SurfaceKind Kind() const { return kind_; }
  std::uint64_t Id() const { return id_.Value(); }
  // Plane, cylinder, cone, sphere or torus.
  bool IsAnalytic() const { return kind_ <= SurfaceKind::kTorus; }
  // This surface as the class T, or null if it is of another class.
  template <class T>
  const T* As() const {
    return kind_ == T::kKind ? static_cast<const T*>(this) : nullptr;
  }

  const ParamRange& Param(ParamDir dir) const { return dir == ParamDir::kU ? u_ : v_; }
  const ParamRange& U() const { return u_; }
  const ParamRange& V() const { return v_; }
  UvBox Range() const { return {u_.range, v_.range}; }
  Uv Wrap(Uv uv) const { return {u_.Wrap(uv.u), v_.Wrap(uv.v)}; }
  Uv Nearest(Uv uv, Uv target) const {
    return {u_.Nearest(uv.u, target.u), v_.Nearest(uv.v, target.v)};
  }

  // Beyond its range a periodic direction repeats and any other continues its end piece. Corrupt
  // splines may give numbers that are not finite.
  SurfaceJet Eval(Uv uv, int order, Sides sides = {}) const { return Evaluate(uv, order, sides); }
  Vec3 Point(Uv uv) const { return Eval(uv, 0).point; }
  // Unit, along du x dv. At a pole or apex it is the limit from inside; zero if there is none.
  Vec3 Normal(Uv uv, Sides sides = {}) const { return EvaluateNormal(uv, sides); }
  // The same, given `first` = Eval(uv, 1), which spares evaluating again where the class has no
  // normal of its own.
  Vec3 Normal(Uv uv, const SurfaceJet& first) const;
  // At a pole or apex, those of a point just inside.
  PrincipalCurvatures Curvatures(Uv uv) const;

  // As Curve::Breaks, for one parameter.
  virtual std::vector<double> Breaks(ParamDir dir, Interval interval) const;

  // Where the class has a way of its own, the parameters in the range nearest to `point`.
  virtual std::optional<Uv> ClosestByFormula(Vec3 point) const;

  // The curve on which the parameter `fixed` has the given value. Its parameter is the surface's
  // other one. It is a line, circle or B-curve where it can be; null on a collapsed side.
  virtual CurvePtr IsoCurve(ParamDir fixed, double value) const;

  // The same class of surface, on which each parameter is multiplied by its ParamScale.
  virtual SurfacePtr Transformed(const Transform& transform) const = 0;
  virtual Uv ParamScale(const Transform& transform) const;

  // The whole range in nearly flat patches (geometry/pieces.h).
  const SurfacePatches& Patches() const;

  // The cache of geometry/defects/geometry_faults.h.
  mutable std::shared_ptr<FaultFindings> faultFindings;

 protected:
  Surface(SurfaceKind kind, const ParamRange& u, const ParamRange& v) : kind_(kind), u_(u), v_(v) {}

 private:
  virtual SurfaceJet Evaluate(Uv uv, int order, Sides sides) const = 0;
  // Only analytic surfaces and meshes have one of their own (see Normal with a jet).
  virtual Vec3 EvaluateNormal(Uv uv, Sides sides) const;

  GeometryId id_;
  SurfaceKind kind_;
  ParamRange u_, v_;
  mutable std::shared_ptr<const SurfacePatches> patches_;
};

// The parameter step whose image under the first derivatives is nearest to `displacement`. A
// parameter that has no effect, as at a pole, is not stepped.
Uv ParamStepFor(const SurfaceJet& jet, Vec3 displacement);

}  // namespace standin
