// Calls into the repair engines that do not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

namespace mendrix {}  // namespace mendrix
