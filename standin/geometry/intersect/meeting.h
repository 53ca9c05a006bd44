// The ways in which a curve can meet other geometry.
#pragma once

namespace standin {

enum class MeetingKind {
  kCrossing,
  kTangent,
  kOverlap  // they coincide over a stretch
};

}  // namespace standin
