// Property evaluators: each reads one property (a direction, an axis line or a radius) of every
// surface of a list, gives each value an id, compares the values of two ids with the thread's
// relation tolerances, puts the values as small boxes into a box tree, and re-creates a surface
// with the value of another id.
//
// An evaluator lives on its driver's stack for one pass: Reset, Extract, InsertIntoTree, then any
// number of comparisons and snaps. The snaps make new kernel surfaces and never change the values,
// which keep describing the old surfaces.
#pragma once

#include <array>
#include <map>
#include <vector>

#include <vormel/types.h>

#include "core/asolver/properties/surface_snapping.h"

namespace mendrix {

class BoxTree;

enum class PropertyKind { kBase = 0, kNormal = 1, kScale = 2, kLocation = 3 };

enum class PropertyMatch {
  kExact = 0,
  kNear = 1,  // the two values differ, but within the tolerance
  kDifferent = 2,
  kMissing = 3  // an id has no value
};

enum class RelationResult;
// A comparator's answer as a match: exact, near, or different (kNoTest and kUnrelated).
PropertyMatch ToPropertyMatch(RelationResult relation);

// The half-size of the box of every value in a tree.
inline constexpr double kPropertyBoxHalfSize = 5e-9;

// The properties of one surface. Each zeroes its outputs first, and is false for a class or a
// release that gives the property no value.
//
// A point and the direction of the axis line.
bool ExtractLocationProperty(const int& version, int surface, MX_VECTOR_t& direction,
                             MX_VECTOR_t& point);
// A plane's normal, an axis, a sweep direction.
bool ExtractNormalProperty(const int& version, int surface, MX_VECTOR_t& direction);
// values[0] is the radius or a torus's minor radius, values[1] a torus's major radius, else 0.
bool ExtractScaleProperty(const int& version, int surface, std::array<double, 2>& values);

class PropertyEvaluator {
 public:
  explicit PropertyEvaluator(int version) : version_(version) {}
  virtual ~PropertyEvaluator() = default;

  // Replaces ids with those of the values read. Values already held are kept: Reset first.
  virtual bool Extract(const std::vector<int>& surfaces, std::vector<int>& ids) = 0;
  // With the tolerance times factor.
  virtual PropertyMatch CompareScaled(int id1, int id2, double factor) const;
  virtual PropertyMatch Compare(int id1, int id2) const;
  // Re-creates the surface of id with the value of referenceId; newSurface is 0 without one.
  virtual bool SnapSurface(int id, int referenceId, int& newSurface, const MX_BOX_t* box,
                           bool allowExact);
  virtual bool SnapRadius(int id, const std::vector<int>& referenceIds, int& newSurface,
                          const MX_BOX_t* box);
  // The surface an id belongs to, and which of its values it is.
  virtual bool ResolveId(int id, int& entity, int& subIndex) const;
  // The ids that stand for the values of id.
  virtual bool ExpandId(int id, std::vector<int>& ids) const;
  virtual bool IsVirtualId(int id) const;
  virtual bool IsValidId(int id) const;
  // Empties the tree and puts in a box for every id.
  virtual bool InsertIntoTree(BoxTree& tree) const;
  virtual PropertyKind Kind() const { return PropertyKind::kBase; }
  virtual void Reset() {}

  int Version() const { return version_; }

 private:
  int version_;
};

// Axis lines. An id is a surface tag; in a tree it owns the items 8 id to 8 id + 7.
class LocationEvaluator : public PropertyEvaluator {
 public:
  using PropertyEvaluator::PropertyEvaluator;

  bool Extract(const std::vector<int>& surfaces, std::vector<int>& ids) override;
  PropertyMatch CompareScaled(int id1, int id2, double factor) const override;
  PropertyMatch Compare(int id1, int id2) const override;
  // Moves the surface onto the reference axis line; box and allowExact are not used.
  bool SnapSurface(int id, int referenceId, int& newSurface, const MX_BOX_t* box,
                   bool allowExact) override;
  bool InsertIntoTree(BoxTree& tree) const override;
  PropertyKind Kind() const override { return PropertyKind::kLocation; }
  void Reset() override;

  // Keys (azimuth, polar angle, distance of the line from a fixed point) of the axis, with copies
  // of angles near +-pi wrapped round. Gives how many were written: 1, 2 or 4.
  static int AxisAngleKey(const MX_VECTOR_t& point, const MX_VECTOR_t& direction,
                          std::array<MX_VECTOR_t, 4>& keys);

  void SetSweepFits(SweepFitMap* sweepFits) { sweepFits_ = sweepFits; }

 private:
  bool Axis(int id, MX_VECTOR_t& point, MX_VECTOR_t& direction) const;

  std::map<int, int> idToIndex_;
  std::vector<MX_VECTOR_t> axisPoints_;
  std::vector<MX_VECTOR_t> axisDirections_;
  SweepFitMap* sweepFits_ = nullptr;  // the caller's
};

// Directions, compared as lines. An id is a surface tag or a seed's id; in a tree it owns the
// items id and -id (the opposite direction).
class NormalEvaluator : public PropertyEvaluator {
 public:
  using PropertyEvaluator::PropertyEvaluator;

  bool Extract(const std::vector<int>& surfaces, std::vector<int>& ids) override;
  PropertyMatch CompareScaled(int id1, int id2, double factor) const override;
  PropertyMatch Compare(int id1, int id2) const override;
  // Turns the surface onto the reference direction, or at targetAngle to it, about the box's
  // centre. allowExact also snaps a direction that is within 1e-11 but not bit for bit the same.
  bool SnapSurface(int id, int referenceId, int& newSurface, const MX_BOX_t* box,
                   bool allowExact) override;
  bool InsertIntoTree(BoxTree& tree) const override;
  PropertyKind Kind() const override { return PropertyKind::kNormal; }
  void Reset() override;

  // A new id, one above the largest held (1 for none), with the direction. True.
  bool AddDirection(const MX_VECTOR_t& direction, int& id);
  // (0, 0, 0) for an id without a direction.
  MX_VECTOR_t GetDirection(int id) const;

  // The angle between the lines of two directions that counts as a match: 0, or pi / 2 while
  // perpendicular partners are counted.
  double TargetAngle() const { return targetAngle_; }
  void SetTargetAngle(double angle) { targetAngle_ = angle; }
  void SetSweepFits(SweepFitMap* sweepFits) { sweepFits_ = sweepFits; }

 private:
  double targetAngle_ = 0.0;
  std::map<int, MX_VECTOR_t> idToDirection_;
  SweepFitMap* sweepFits_ = nullptr;  // the caller's
};

// Radii. A surface with one radius has its tag as id; a torus has two or three virtual ids above
// the largest tag of the extraction (minor, outer and, unless it is a horn torus, inner radius),
// and its own tag has no value.
class ScaleEvaluator : public PropertyEvaluator {
 public:
  using PropertyEvaluator::PropertyEvaluator;

  bool Extract(const std::vector<int>& surfaces, std::vector<int>& ids) override;
  PropertyMatch CompareScaled(int id1, int id2, double factor) const override;
  PropertyMatch Compare(int id1, int id2) const override;
  // One reference id for a surface with one radius; three (the groups of a torus's minor, outer
  // and inner radius, 0 for none) for a torus.
  bool SnapRadius(int id, const std::vector<int>& referenceIds, int& newSurface,
                  const MX_BOX_t* box) override;
  // Throws std::out_of_range for a virtual id that was never given out.
  bool ResolveId(int id, int& entity, int& subIndex) const override;
  bool ExpandId(int id, std::vector<int>& ids) const override;
  bool IsVirtualId(int id) const override { return id > maxEntity_; }
  bool IsValidId(int id) const override { return !idToEntity_.contains(id); }
  bool InsertIntoTree(BoxTree& tree) const override;
  PropertyKind Kind() const override { return PropertyKind::kScale; }
  void Reset() override;

  int MaxEntity() const { return maxEntity_; }

 private:
  bool Value(int id, double& value) const;

  int maxEntity_ = 0;
  int nextId_ = 0;
  std::map<int, double> idToValue_;
  std::map<int, std::array<int, 3>> entityToIds_;  // c is 0 for a torus with two values
  std::map<int, int> idToEntity_;
};

}  // namespace mendrix
