// The wrappers through which repairs work on one kernel entity for longer than a call.
//
// A wrapper holds the tag it was made for (the original) and the tag it works on (the working
// one). Only geometry wrappers ever change the working tag, by rebuilding the entity; a wrapper
// never deletes its original entity.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix {

class KW_Entity {
 public:
  // A null tag is traced, not refused: every kernel call on it then fails.
  explicit KW_Entity(MX_ENTITY_t tag);
  virtual ~KW_Entity() = default;

  KW_Entity(const KW_Entity&) = delete;
  KW_Entity& operator=(const KW_Entity&) = delete;

  // The faults of the working entity, by the rules of each class for what `faults` already holds.
  // A failed kernel check adds nothing.
  virtual void Check(std::vector<FaultRecord>& faults) = 0;

  MX_ENTITY_t OriginalTag() const { return originalTag_; }
  MX_ENTITY_t WorkingTag() const { return workingTag_; }

 protected:
  void SetWorkingTag(MX_ENTITY_t tag) { workingTag_ = tag; }

 private:
  const MX_ENTITY_t originalTag_;
  MX_ENTITY_t workingTag_;
};

// Topology: the working tag is the original for the wrapper's whole life.
class KW_Topol : public KW_Entity {
 public:
  using KW_Entity::KW_Entity;
};

// Holds a kernel transform while it is in use; it checks nothing and deletes nothing.
class KW_Transf : public KW_Entity {
 public:
  using KW_Entity::KW_Entity;
  void Check(std::vector<FaultRecord>&) override {}
};

// Appends to `to` the faults of `from` that carry the token.
void AppendFaultsWithToken(const std::vector<FaultRecord>& from, MX_FAULT_t token,
                           std::vector<FaultRecord>& to);

}  // namespace mendrix
