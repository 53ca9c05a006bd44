/*
 * Walks round a loop by asking the kernel for each next fin while counting steps; End is the first
 * fin with index finCount, so it is reached only if finCount is the loop's true number of fins.
 */
#include "core/util/topology/loop_fin_iterator.h"

#include <vormel/errors.h>

#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/unexpected.h"

namespace mendrix {

LoopFinIterator::LoopFinIterator(MX_LOOP_t loop, int index) : index_(index) {
  ToMXApi::Loop::AskFirstFin(loop, fin_);
}

LoopFinIterator& LoopFinIterator::operator++() {
  MX_FIN_t next = MX_ENTITY_null;
  if (const int code = ToMXApi::Fin::AskNextInLoop(fin_, next)) throw mnd_unexpected{code};
  if (next == MX_ENTITY_null) throw mnd_unexpected{MX_ERROR_unsuitable_entity};
  // Replaced only after both checks, so an exception leaves the position unchanged.
  fin_ = next;
  ++index_;
  return *this;
}

}  // namespace mendrix
