// Stepping round the fins of a loop.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// A loop has no last fin, so a position is a fin and the number of steps that led to it.
class LoopFinIterator {
 public:
  static LoopFinIterator Begin(MX_LOOP_t loop) { return {loop, 0}; }
  static LoopFinIterator End(MX_LOOP_t loop, int finCount) { return {loop, finCount}; }

  MX_FIN_t operator*() const { return fin_; }
  bool operator==(const LoopFinIterator&) const = default;

  // Throws mnd_unexpected when the kernel gives no next fin.
  LoopFinIterator& operator++();

 private:
  LoopFinIterator(MX_LOOP_t loop, int index);

  MX_FIN_t fin_ = MX_ENTITY_null;
  int index_;
};

}  // namespace mendrix
