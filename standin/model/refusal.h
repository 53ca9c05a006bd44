// How work inside the kernel gives up. The call frame catches the refusal, undoes the work and
// returns the code.
#pragma once

#include <vector>

#include <vormel/errors.h>
#include <vormel/types.h>

namespace standin {

// Names an entity. Tags rise with creation and are never reused; 0 names nothing.
using Tag = int;

struct Refusal {
  MX_ERROR_t code = MX_ERROR_none;
  Tag entity = 0;  // the entity at fault, if any
  MX_SEVERITY_t severity = MX_SEVERITY_mild;
  std::vector<Tag> culprits = {};  // if any, the last error names a new group of them
};

// Throws a mild refusal.
[[noreturn]] void Refuse(MX_ERROR_t code, Tag entity = 0);

// Throws a mild refusal whose error names a group of those culprits that outlive the undoing.
[[noreturn]] void RefuseNaming(MX_ERROR_t code, std::vector<Tag> culprits);

inline void Require(bool condition, MX_ERROR_t code, Tag entity = 0) {
  if (!condition) Refuse(code, entity);
}

}  // namespace standin
