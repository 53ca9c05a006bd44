// Whether a region of a face, or a whole face, is narrow.
#pragma once

namespace mendrix {

// Shared with the narrow-feature engine, whose regions start unclassified.
enum class FaceNarrowness { kUnclassified = 8600, kNarrow = 8602, kNotNarrow = 8603 };

}  // namespace mendrix
