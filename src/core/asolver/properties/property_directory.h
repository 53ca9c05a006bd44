// The spatial index beside a property evaluator: a box tree with one or more small boxes per id,
// so that the ids whose values lie near one another are found without comparing every pair.
// Radii use the base class, directions NormalPropertyDirectory, axis lines AxesPropertyDirectory.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/box_tree.h"

namespace mendrix {

class PropertyEvaluator;

class PropertyDirectory {
 public:
  explicit PropertyDirectory(int version) : version_(version), tree_(version) {}
  virtual ~PropertyDirectory() = default;

  // The evaluator ids near id, its own items left out of the query. False when id has no item.
  virtual bool FindNear(int id, double tolerance, std::vector<int>& ids) const;
  // Empties the tree and fills it with the evaluator's boxes.
  virtual bool Insert(PropertyEvaluator& evaluator);
  // Takes the items of the ids out; the base does nothing and gives false.
  virtual bool Remove(const std::vector<int>& ids);
  // Turns the item ids that a query found into evaluator ids.
  virtual void Filter(std::vector<int>& /*ids*/) const {}

  int Version() const { return version_; }
  BoxTree& Tree() { return tree_; }
  const BoxTree& Tree() const { return tree_; }

 private:
  int version_;
  BoxTree tree_;
};

class NormalPropertyDirectory : public PropertyDirectory {
 public:
  using PropertyDirectory::PropertyDirectory;

  // In parallel mode the directions near the query or its opposite, otherwise those
  // perpendicular to it.
  bool FindNear(int id, double tolerance, std::vector<int>& ids) const override;
  bool Remove(const std::vector<int>& ids) override;
  void Filter(std::vector<int>& ids) const override;

  // The box of half-size halfSize about the direction under item, and with withOpposite the one
  // about its opposite under -item. False, with nothing more inserted, for an item already there.
  bool InsertDirection(int item, const MX_VECTOR_t& direction, bool withOpposite, double halfSize);
  // As FindNear, for a direction that need not be in the tree; nothing is left out.
  bool FindNearDirection(const MX_VECTOR_t& direction, double tolerance,
                         std::vector<int>& ids) const;

  bool ParallelMode() const { return parallelMode_; }
  void SetParallelMode(bool parallel) { parallelMode_ = parallel; }

 private:
  bool parallelMode_ = true;
};

class AxesPropertyDirectory : public PropertyDirectory {
 public:
  using PropertyDirectory::PropertyDirectory;

  // Queries with the axis's first key box.
  bool FindNear(int id, double tolerance, std::vector<int>& ids) const override;
  bool Remove(const std::vector<int>& ids) override;
  void Filter(std::vector<int>& ids) const override;
};

}  // namespace mendrix
