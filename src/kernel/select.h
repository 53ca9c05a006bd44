// Choosing tags by a test that can fail.
#pragma once

#include <vormel/errors.h>
#include <vormel/types.h>

#include "kernel/common/entity.h"

namespace mendrix {

// Adds the tags for which test(tag, flag) sets the flag. The first test that fails ends the walk
// and gives its code; what was found before it stays.
template <class Tags, class Test, class Container>
int SelectWhere(const Tags& tags, Test test, Container& selected) {
  for (const int tag : tags) {
    bool passes = false;
    if (const int code = test(tag, passes)) return code;
    if (passes) selected.insert(selected.end(), tag);
  }
  return MX_ERROR_none;
}

// Whether test(tag, flag) succeeds and sets the flag.
template <class Test>
bool Passes(Test test, int tag) {
  bool flag = false;
  return test(tag, flag) == MX_ERROR_none && flag;
}

// A tag that names nothing is of no class, and no error.
inline int IsOfClass(MX_ENTITY_t tag, MX_CLASS_t wanted, bool& is) {
  is = false;
  bool exists = false;
  if (const int code = ToMXApi::Common::EntityExists(tag, exists); code != MX_ERROR_none || !exists)
    return code;
  MX_CLASS_t found = MX_CLASS_none;
  const int code = ToMXApi::Common::AskEntityClass(tag, found);
  is = code == MX_ERROR_none && found == wanted;
  return code;
}

}  // namespace mendrix
