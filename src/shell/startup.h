#pragma once

#include "appdescription.h"

#include <cstddef>
#include <functional>

namespace kelvo {

inline constexpr std::size_t kDescriptionStackBytes = 8 * 1024 * 1024;
inline constexpr int kStartupFailureStatus = 101;

/// Builds the application description on a thread of its own with a large stack, joins
/// it, then runs the application with it. Every start-up failure (no thread, a failed
/// description, a failed run) is reported on standard error and ends with status 101.
int startApplication(const std::function<AppDescription()> &describe,
                     const std::function<int(const AppDescription &)> &run,
                     std::size_t stackBytes = kDescriptionStackBytes);

} // namespace kelvo
