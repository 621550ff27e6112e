#pragma once
// The count: the candidate number of the search, a signed 64-bit integer.

#include <cstdint>
#include <limits>

namespace pyramona {

// The highest count; the search ends there.
inline constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

}  // namespace pyramona
