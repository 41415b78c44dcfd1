// The shared CAT port's TCP port unless the operator chose another: rigctld's own,
// where its clients look first.
#pragma once

#include <cstdint>

namespace kestrane {

inline constexpr std::uint16_t kCatDefaultPort = 4532;

} // namespace kestrane
