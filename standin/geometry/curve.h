// The curve value: immutable, shared, and free of tags and topology.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/param_range.h"
#include "geometry/transform.h"

namespace standin {

class Curve;
struct CurvePieces;
struct FaultFindings;
struct KeptLengths;
using CurvePtr = std::shared_ptr<const Curve>;

enum class CurveKind {
  kLine,
  kCircle,
  kEllipse,
  kIntersection,
  kBCurve,
  kSpCurve,
  kTrimmed,
  kPolyline,
  kAuxiliary  // made for a computation, never stored in the model
};

// The highest order of derivative that curves and surfaces give.
inline constexpr int kMaxDerivative = 3;

// A position with its derivatives. Those above the order asked for are unspecified.
struct CurveJet {
  Vec3 point, d1, d2, d3;

  Vec3& operator[](int order) {
    return order == 0 ? point : order == 1 ? d1 : order == 2 ? d2 : d3;
  }
  Vec3 operator[](int order) const { return const_cast<CurveJet&>(*this)[order]; }
};

// A number that no other curve or surface of the process has, nor a copy of it, so that a memo
// may know a value by its number after another value has taken its address.
class GeometryId {
 public:
  GeometryId() : value_(Next()) {}
  GeometryId(const GeometryId&) : value_(Next()) {}
  GeometryId& operator=(const GeometryId&) {
    value_ = Next();
    return *this;
  }

  std::uint64_t Value() const { return value_; }

 private:
  static std::uint64_t Next();

  std::uint64_t value_;
};

// Always made by std::make_shared. Caches are filled on first use, under the session lock.
class Curve : public std::enable_shared_from_this<Curve> {
 public:
  virtual ~Curve() = default;

  CurveKind Kind() const { return kind_; }
  std::uint64_t Id() const { return id_.Value(); }
  // This curve as the class T, or null if it is of another class.
  template <class T>
  const T* As() const {
    return kind_ == T::kKind ? static_cast<const T*>(this) : nullptr;
  }

  const ParamRange& Param() const { return param_; }
  Interval Range() const { return param_.range; }

  // Beyond its range a periodic curve repeats and any other continues its end piece. Corrupt
  // splines may give numbers that are not finite.
  CurveJet Eval(double t, int order, Side side = Side::kAbove) const {
    return Evaluate(t, order, side);
  }
  Vec3 Point(double t) const { return Eval(t, 0).point; }
  // Unit. Where the derivative vanishes it is the limit from `side`; zero if there is none.
  Vec3 Tangent(double t, Side side = Side::kAbove) const;
  // One over the radius of curvature; infinite at a cusp.
  double Curvature(double t, Side side = Side::kAbove) const;

  // The ends of `interval` and, ascending between them, the parameters at which one formula gives
  // way to the next (knots, also those of other periods).
  virtual std::vector<double> Breaks(Interval interval) const;

  // Where a formula gives it, the parameter in the range that is nearest to `point`.
  virtual std::optional<double> ClosestByFormula(Vec3 point) const;

  // The same class of curve, running the other way. All but trimmed curves keep their range.
  virtual CurvePtr Reversed() const = 0;
  virtual double ReversedParam(double t) const { return Range().low + Range().high - t; }
  Interval ReversedInterval(Interval interval) const {
    return {ReversedParam(interval.high), ReversedParam(interval.low)};
  }

  // The same class of curve, on which the parameter t becomes t * ParamScale(transform).
  virtual CurvePtr Transformed(const Transform& transform) const = 0;
  virtual double ParamScale(const Transform& transform) const;

  // The whole range in nearly straight pieces (geometry/pieces.h).
  const CurvePieces& Pieces() const;
  // The same over an interval that is not the whole range, such as an edge's that overshoots it by
  // a rounding. The last few are kept, as edges ask for the same one again and again.
  std::shared_ptr<const CurvePieces> PiecesOver(Interval interval) const;

  // The cache of geometry/defects/geometry_faults.h.
  mutable std::shared_ptr<FaultFindings> faultFindings;
  // The cache of geometry/sampling.h.
  mutable std::shared_ptr<KeptLengths> keptLengths;

 protected:
  Curve(CurveKind kind, const ParamRange& param) : kind_(kind), param_(param) {}

 private:
  virtual CurveJet Evaluate(double t, int order, Side side) const = 0;

  GeometryId id_;
  CurveKind kind_;
  ParamRange param_;
  mutable std::shared_ptr<const CurvePieces> pieces_;
  mutable std::vector<std::pair<Interval, std::shared_ptr<const CurvePieces>>> piecesOver_;
};

}  // namespace standin
