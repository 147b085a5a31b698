#pragma once

namespace kelvo {

/// Milliseconds (with sub-millisecond resolution) on the program's one monotonic clock,
/// counted from its first use. Feeders and readers of the LevelMeter take their "now" here.
[[nodiscard]] double monotonicMs();

} // namespace kelvo
