// The choice that many collecting wrappers offer.
#pragma once

namespace mendrix {

// What becomes of the elements that an output container already holds.
enum class Existing { kClear, kKeep };

}  // namespace mendrix
